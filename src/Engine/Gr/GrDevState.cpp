// Drawing state of a device: clearing, clip planes, viewport, fog and its stack, shader
// constants and disabled features. Changes made outside a frame wait for the next scene.
#include "Engine/Gr/GrDevInt.h"

#include <cstring>

namespace IGrDev {

// Inside a frame the back end applies at once; outside, the change is marked pending.
uint32_t ApplyNow(GrDevice * device, uint32_t pendingBit) {
    // The command is queued in either case. Outside a frame it carries 0 and the bit stays in
    // pending, where BeginScene finds it before opening the next scene.
    if (!device->inFrame)
        device->pending |= pendingBit;
    return device->inFrame;
}

void SendFog(GrDevice * device, const GrFogEntry & fog) {
    auto * command = Append<DdiCmdSetFog>(device, DDI_BUFFER_MAIN, DDI_CMD_SET_FOG);
    command->argb = fog.argb;
    command->start = fog.start;
    command->end = fog.end;
    command->applyNow = ApplyNow(device, GR_CHANGE_FOG);
}

// Uses the same pending bit as SendFog, so one bit stands for both halves of a fog entry.
void SendFogRange(GrDevice * device, const GrFogEntry & fog) {
    auto * command = Append<DdiCmdSetFogRange>(device, DDI_BUFFER_MAIN, DDI_CMD_SET_FOG_RANGE);
    command->nearDist = fog.rangeNear;
    command->farDist = fog.rangeFar;
    command->applyNow = ApplyNow(device, GR_CHANGE_FOG);
}

// The stack must hold at least one entry, since Count() - 1 has no valid meaning on an empty one;
// GrDevicePopFog keeps that rule. The reference points into the array, so it should not be held
// across a push.
GrFogEntry & TopFog(GrDevice * device) {
    return device->fog[device->fog.Count() - 1];
}

} // namespace IGrDev

void GrDeviceClear(HGrDevice device, uint32_t flags, uint32_t argb) {
    GrDevice * found = IGrDev::Resolve(device);
    IGrDev::BeginScene(found);
    // The hook gets the addresses of the local copies, so whatever it writes there is what the
    // command below records.
    if (const GrDebugDraw * debug = found->debugDraw.Get())
        GrDebugClearHook(debug, &flags, &argb);
    auto * command = IGrDev::Append<DdiCmdClear>(found, DDI_BUFFER_MAIN, DDI_CMD_CLEAR);
    command->flags = flags;
    command->argb = argb;
}

void GrDeviceSetClipPlanes(HGrDevice device, uint32_t count, const Plane planes[]) {
    ASSERT(planes || !count);
    GrDevice * found = IGrDev::Resolve(device);
    // The record has a variable length: the fixed header with the planes packed directly behind
    // it. Two planes take the header plus 2 * sizeof(Plane); with none, only the header is sent
    // and planes may be null.
    uint32_t bytes = uint32_t(sizeof(DdiCmdSetClipPlanes) + count * sizeof(Plane));
    auto * command = reinterpret_cast<DdiCmdSetClipPlanes *>(
        IGrDev::Append(found, DDI_BUFFER_MAIN, DDI_CMD_SET_CLIP_PLANES, bytes));
    command->applyNow = IGrDev::ApplyNow(found, GR_CHANGE_CLIP_PLANES);
    command->count = count;
    MemCopy(command + 1, planes, count * sizeof(Plane));
}

void GrDeviceSetViewport(HGrDevice device, const RectF & rect) {
    // Equal edges pass, so an empty rectangle is accepted. The left half of the target is x from 0
    // to 0.5 and y from 0 to 1.
    ASSERT(rect.minX >= 0 && rect.minX <= rect.maxX && rect.maxX <= 1);
    ASSERT(rect.minY >= 0 && rect.minY <= rect.maxY && rect.maxY <= 1);
    GrDevice * found = IGrDev::Resolve(device);
    auto * command = IGrDev::Append<DdiCmdSetViewport>(found, DDI_BUFFER_MAIN, DDI_CMD_SET_VIEWPORT);
    command->left = rect.minX;
    command->top = rect.minY;
    command->right = rect.maxX;
    command->bottom = rect.maxY;
    command->applyNow = IGrDev::ApplyNow(found, GR_CHANGE_VIEWPORT);
}

void GrDeviceSetFog(HGrDevice device, uint32_t argb, float start, float end) {
    GrDevice * found = IGrDev::Resolve(device);
    // The values are stored in the top entry as well as sent, so that a later push copies them and
    // a pop can bring them back. The entry's range is left as it was.
    GrFogEntry & top = IGrDev::TopFog(found);
    top.argb = argb;
    top.start = start;
    top.end = end;
    IGrDev::SendFog(found, top);
}

void GrDeviceSetFogRange(HGrDevice device, float nearDist, float farDist) {
    GrDevice * found = IGrDev::Resolve(device);
    GrFogEntry & top = IGrDev::TopFog(found);
    top.rangeNear = nearDist;
    top.rangeFar = farDist;
    IGrDev::SendFogRange(found, top);
}

void GrDevicePushFog(HGrDevice device) {
    GrDevice * found = IGrDev::Resolve(device);
    // Copied to a local first, because a reference into the array could dangle while Push grows
    // it. Nothing is sent, as the new top equals the old one.
    GrFogEntry top = IGrDev::TopFog(found);
    found->fog.Push(top);
}

void GrDevicePopFog(HGrDevice device) {
    GrDevice * found = IGrDev::Resolve(device);
    ASSERT(found->fog.Count() > 1);
    found->fog.Truncate(found->fog.Count() - 1);
    const GrFogEntry & top = IGrDev::TopFog(found);
    // Both halves are sent again, because either may have changed since the matching push.
    IGrDev::SendFog(found, top);
    IGrDev::SendFogRange(found, top);
}

// A device named by handle, or a register not yet used (the new registers zero).
void GrDeviceSetShaderConstantSlowly(HGrDevice device, uint32_t reg, const float vector[4]) {
    GrDevice * found = IGrDev::Resolve(device);
    TArray<GrVector4> & constants = found->shaderConstants;
    if (reg >= constants.Count()) {
        // With 3 registers in use and reg 5, three are added: 3, 4 and 5 become zero, then 5 takes
        // the vector.
        size_t added = reg + 1 - constants.Count();
        MemZero(constants.Append(added), added * sizeof(GrVector4));
        // The inline setter writes through the published pointer and count, so both must be
        // renewed once the array has grown.
        if (found == IGrDev::s_default)
            IGrDev::PublishDefaultConstants();
    }
    std::memcpy(constants.Data() + reg, vector, sizeof(GrVector4));
}

void GrDeviceDisableFeatures(HGrDevice device, uint32_t bits) {
    GrDevice * found = IGrDev::Resolve(device);
    IGrDev::Append<DdiCmdWord>(found, DDI_BUFFER_MAIN, DDI_CMD_DISABLE_FEATURES)->value = bits;
}
