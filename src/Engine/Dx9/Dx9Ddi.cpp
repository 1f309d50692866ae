// The back end's entry: the slot table of device records, the walk over a command buffer and
// the dispatch of each record to the module that owns its work.
#include "Engine/Dx9/Dx9Hud.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrId.h"
#include "Os/OsFpu.h"
#include "Os/OsThread.h"

#include <algorithm>
#include <vector>

namespace IDx9Ddi {

using IDx9::DxDevice;

// Device records by slot; null for a free slot.
std::vector<DxDevice *> s_slots;
// The thread that runs the back end; 0 while no slot is in use.
uint32_t s_owner;

DxDevice * Device(uint32_t slot) {
    return slot < s_slots.size() ? s_slots[slot] : nullptr;
}

DxDevice *& SlotEntry(uint32_t slot) {
    if (s_slots.size() <= slot)
        s_slots.resize(size_t(slot) + 1, nullptr);
    return s_slots[slot];
}

// Drops trailing free slots; an empty table frees the back end for another thread.
void Trim() {
    while (!s_slots.empty() && !s_slots.back())
        s_slots.pop_back();
    if (s_slots.empty())
        s_owner = 0;
}

template <class Record>
const Record * As(const DdiCommand * command) {
    return reinterpret_cast<const Record *>(command);
}

} // namespace IDx9Ddi

DdiResult Dx9DdiExecute(uint32_t slot, uint32_t bytes, const void * buffer) {
    using namespace IDx9Ddi;
    const uint32_t thread = OsThreadGetCurrentId();
    if (!s_owner)
        s_owner = thread;
    ASSERTMSG(s_owner == thread, "Direct3D back end called from a second thread");
    SlotEntry(slot);
    // Direct3D expects single precision while it runs.
    const uint32_t precision = OsFpuSetPrecision(OS_FPU_PRECISION_SINGLE);
    DdiResult result = DDI_OK;
    auto * at = static_cast<const uint8_t *>(buffer);
    for (uint32_t remaining = bytes; remaining;) {
        ASSERT(remaining >= sizeof(DdiCommand));
        uint32_t size = 0;
        result = Dx9DdiRunCommand(slot, Device(slot), reinterpret_cast<const DdiCommand *>(at), &size);
        // The core learns of losses and resets through its callbacks, never from here.
        if (result == DDI_LOST || result == DDI_RESET)
            result = DDI_OK;
        at += size;
        remaining -= std::min(size, remaining);
    }
    OsFpuSetPrecision(precision);
    return result;
}

DdiResult Dx9DdiRunCommand(uint32_t slot, IDx9::DxDevice * device, const DdiCommand * command, uint32_t * size) {
    using namespace IDx9Ddi;
    ASSERT(command->size >= sizeof(DdiCommand));
    // A draw batch's own size covers its header; the records inside it follow.
    *size = command->type == DDI_CMD_DRAW_BATCH ? As<DdiCmdDrawBatch>(command)->total : command->size;
    ASSERT(*size >= sizeof(DdiCommand));
    switch (command->type) {
    case DDI_CMD_DESTROY_WINDOW:
        return Dx9DevDestroyWindow(device);
    case DDI_CMD_DISABLE_FEATURES:
        return Dx9DevDisableFeatures(device, As<DdiCmdWord>(command));
    case DDI_CMD_GET_WINDOW:
        return Dx9DevGetWindow(device, As<DdiCmdGetWindow>(command));
    case DDI_CMD_IME_CONTROL:
        return Dx9DevImeControl(device, As<DdiCmdImeControl>(command));
    case DDI_CMD_END_SCENE:
        return Dx9DevEndScene(device);
    case DDI_CMD_PRESENT:
        return Dx9DevPresent(device, As<DdiCmdWord>(command));
    case DDI_CMD_APPLY_CHANGES:
        if (!Dx9BindGet())
            return DDI_NO_D3D;
        if (!device)
            return DDI_NO_DEVICE;
        // Without a window there is nothing to apply yet.
        if (!device->window)
            return DDI_OK;
        return Dx9DevApplyChanges(device, As<DdiCmdWord>(command)->value) ? DDI_OK : DDI_NOT_APPLIED;
    case DDI_CMD_CLEAR:
    case DDI_CMD_SET_CLIP_PLANES:
    case DDI_CMD_COPY_BACK_BUFFER:
    case DDI_CMD_SET_FOG:
    case DDI_CMD_SET_FOG_RANGE:
    case DDI_CMD_READ_BACK_BUFFER:
    case DDI_CMD_SET_RENDER_TARGET:
    case DDI_CMD_SET_VIEWPORT:
        return Dx9DevFrameCommand(device, command);
    case DDI_CMD_SET_CURSOR:
        return Dx9DevSetCursor(device, As<DdiCmdSetCursor>(command));
    case DDI_CMD_SET_LIGHT:
        return Dx9DrawSetLight(device, As<DdiCmdSetLight>(command));
    case DDI_CMD_ENABLE_PERF_HUD:
        return Dx9HudEnable(device, As<DdiCmdWord>(command));
    case DDI_CMD_PERF_GRAPH_DATA:
        return Dx9HudGraphData(device, As<DdiCmdPerfGraphData>(command));
    case DDI_CMD_DESTROY_DEVICE: {
        if (!device)
            return DDI_OK;
        const DdiResult result = Dx9DevTeardown(device);
        delete device;
        s_slots[slot] = nullptr;
        Trim();
        return result;
    }
    case DDI_CMD_GET_DEVICE_INFO:
        return Dx9DeviceInfoCommand(device, As<DdiCmdGetDeviceInfo>(command));
    case DDI_CMD_CREATE_DEVICE: {
        ASSERTMSG(!device, "Device slot opened twice");
        device = new IDx9::DxDevice{};
        device->slot = slot;
        SlotEntry(slot) = device;
        return Dx9DevOpen(device, As<DdiCmdCreateDevice>(command));
    }
    case DDI_CMD_DRAW_BATCH:
        // A lost device inside an open scene skips the whole batch.
        if (device && device->sceneOpen && (device->lost || device->resetRequested))
            return DDI_OK;
        return Dx9DrawBatch(device, As<DdiCmdDrawBatch>(command));
    case DDI_CMD_BATCH_TEXTURES:
    case DDI_CMD_BATCH_GEOMETRY_PART:
    case DDI_CMD_BATCH_GEOSET_PART:
        FATAL("Encountered draw command outside of draw batch");
    case DDI_CMD_ENUM_ADAPTER: {
        // May come before any device exists: it must not keep the back end bound.
        const DdiResult result = Dx9EnumAdapterCommand(As<DdiCmdEnumAdapter>(command));
        Trim();
        return result;
    }
    case DDI_CMD_ENUM_DISPLAY_MODE:
        return Dx9EnumDisplayModeCommand(As<DdiCmdEnumDisplayMode>(command));
    case DDI_CMD_RELEASE_RESOURCE:
        Dx9DdiReleaseResource(device, As<DdiCmdReleaseResource>(command));
        return DDI_OK;
    case DDI_CMD_PREPARE_MATERIAL:
        if (!device)
            return DDI_NO_DEVICE;
        if (device->lost)
            return DDI_LOST;
        return Dx9ShaderPrepareMaterial(device, As<DdiCmdId>(command));
    case DDI_CMD_TOUCH_TEXTURES:
        if (device && !device->lost)
            Dx9TexTouch(device, As<DdiCmdTouchTextures>(command));
        return DDI_OK;
    case DDI_CMD_UPDATE_TEXTURE:
        if (device) {
            const auto * update = As<DdiCmdUpdateTexture>(command);
            // A lost device's contents are stale: the texture is made again when next used.
            if (device->lost)
                Dx9TexRelease(device, update->textureId);
            else
                Dx9TexUpdate(device, update);
        }
        return DDI_OK;
    default:
        return DDI_UNKNOWN;
    }
}

void Dx9DdiReleaseResource(IDx9::DxDevice * device, const DdiCmdReleaseResource * command) {
    switch (command->kind) {
    case GR_KIND_GEOSET:
        if (device)
            Dx9BufReleaseGeoset(device, command->id);
        break;
    case GR_KIND_PERF_GRAPH:
        if (device && device->perf)
            Dx9PerfReleaseGraph(device, command->id);
        break;
    case GR_KIND_MATERIAL_OBJECT:
        if (device)
            Dx9ShaderRelease(device, command->id);
        break;
    case GR_KIND_TEXTURE:
        if (device)
            Dx9TexRelease(device, command->id);
        break;
    default:
        FATAL("Unknown resource kind released");
    }
}

#ifdef OV_DEV
IDx9::DxDevice * Dx9DdiTestDevice(uint32_t slot) {
    return IDx9Ddi::Device(slot);
}

uint32_t Dx9DdiTestOwner() {
    return IDx9Ddi::s_owner;
}

uint32_t Dx9DdiTestSlotCount() {
    return uint32_t(IDx9Ddi::s_slots.size());
}
#endif
