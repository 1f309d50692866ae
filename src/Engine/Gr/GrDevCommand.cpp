// The three command buffers of a device and their flush.
#include "Engine/Gr/GrDevInt.h"
#include "Engine/Gr/GrTexture.h"

#include <vector>

DdiCommand * IGrDev::Append(GrDevice * device, uint32_t buffer, uint32_t type, uint32_t bytes) {
    ASSERT(buffer < DDI_BUFFER_COUNT);
    ASSERT(bytes >= sizeof(DdiCommand) && bytes % 4 == 0);
    // A callback of the back end may append while a buffer is being sent: that one stays as it is.
    if (buffer == device->sendingIndex)
        buffer = (buffer + 1) % DDI_BUFFER_COUNT;
    // Records stay pointer-aligned one after the other.
    bytes = (bytes + alignof(DdiCommand) - 1) & ~uint32_t(alignof(DdiCommand) - 1);
    auto * command = reinterpret_cast<DdiCommand *>(device->buffers[buffer].Append(bytes));
    MemZero(command, bytes);
    command->size = bytes;
    command->type = type;
    return command;
}

bool IGrDev::Flush(GrDevice * device) {
    ASSERT(device->sendingIndex == DDI_BUFFER_NONE);
    // The back end learns which textures are in use before it applies their updates.
    GrIdFlushTouched(device->Id());
    GrTextureFlushDirty();
    bool ok = true;
    for (uint32_t n = 0; n < DDI_BUFFER_COUNT; ++n) {
        device->sendingIndex = n;
        TArray<uint8_t> & buffer = device->buffers[n];
        if (buffer.Empty())
            continue;
        DdiResult result = IGrDdi::Execute(device->backEnd, device->Id(), uint32_t(buffer.Count()), buffer.Data());
        buffer.Truncate(0);
        ok = result == DDI_OK;
    }
    device->sendingIndex = DDI_BUFFER_NONE;
    GrIdClearTouched(device->Id());
    return ok;
}

DdiCommand * GrDeviceAllocCommand(uint32_t deviceId, uint32_t buffer, uint32_t bytes) {
    return IGrDev::Append(IGrDev::FromId(deviceId), buffer, 0, bytes);
}

void GrDeviceTouchTextures(HGrDevice device, uint32_t count, HandleRec * const textures[]) {
    GrDevice * found = IGrDev::Resolve(device);
    std::vector<uint32_t> ids(count);
    for (uint32_t i = 0; i < count; ++i)
        ids[i] = IGrDev::Texture(textures[i])->Id();
    GrIdTouch(found->Id(), count, ids.data(), ~0u, 0.0f);
    IGrDev::Flush(found);
}

#ifdef OV_DEV
uint32_t GrDeviceTestSendingBuffer(uint32_t deviceId) {
    return IGrDev::FromId(deviceId)->sendingIndex;
}
#endif
