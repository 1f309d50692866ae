// Questions to the back end that the application shell asks.
#include "Engine/Gr/GrDevInt.h"
#include "Base/rtl/Log.h"

OsWindow GrDeviceGetWindow(HGrDevice device) {
    GrDevice * found = IGrDev::Resolve(device);
    ASSERT(!found->sceneOpen);
    // Sent first, so that the window asked for reflects the latest mode and options.
    IGrDev::ApplyPending(found);
    OsWindow window = nullptr;
    // The record carries the address of a local, so it must be flushed before this function
    // returns; if the back end writes nothing, the result is null.
    IGrDev::Append<DdiCmdGetWindow>(found, DDI_BUFFER_MAIN, DDI_CMD_GET_WINDOW)->window = &window;
    IGrDev::Flush(found);
    return window;
}

bool GrDeviceEnumAdapter(int32_t backEnd, uint32_t adapter, uint32_t textChars, wchar_t text[], uint32_t * caps,
                         uint32_t * videoMemory) {
    // Each output is optional and is cleared before the back end is asked, so callers do not read
    // old contents after a failure.
    if (text && textChars)
        text[0] = 0;
    if (caps)
        *caps = 0;
    if (videoMemory)
        *videoMemory = 0;
    if (backEnd == DDI_BACKEND_PROBE)
        backEnd = IGrDdi::ProbedBackEnd();
    return IGrDdi::EnumAdapter(backEnd, adapter, textChars, text, caps, videoMemory) == DDI_OK;
}

bool GrDeviceImeControl(HGrDevice device, uint32_t operation, uint32_t list, uint32_t index) {
    GrDevice * found = IGrDev::Resolve(device);
    ASSERT(!found->sceneOpen);
#ifdef OV_DEV
    LogPrintA(0, "GrDeviceImeControl: code %u list %u index %u", operation, list, index);
#endif
    // Flushed at once, so the result is this request's own answer and not that of a later frame.
    auto * command = IGrDev::Append<DdiCmdImeControl>(found, DDI_BUFFER_MAIN, DDI_CMD_IME_CONTROL);
    command->operation = operation;
    command->list = list;
    command->index = index;
    return IGrDev::Flush(found);
}

bool GrDeviceEnumDisplayMode(int32_t backEnd, uint32_t adapter, uint32_t index, uint32_t * width, uint32_t * height,
                             uint32_t * bitsPerPixel, uint32_t * refresh) {
    ASSERT(width && height && bitsPerPixel && refresh);
    *width = *height = *bitsPerPixel = *refresh = 0;
    if (backEnd == DDI_BACKEND_PROBE)
        backEnd = IGrDdi::ProbedBackEnd();
    // Needs no device: the record is built on the stack and run directly on slot 0, bypassing the
    // command buffers. The back end writes through the four pointers during the call, which is why
    // all of them are required.
    DdiCmdEnumDisplayMode command{};
    command.hdr = {sizeof(command), DDI_CMD_ENUM_DISPLAY_MODE};
    command.adapter = adapter;
    command.index = index;
    command.width = width;
    command.height = height;
    command.bitsPerPixel = bitsPerPixel;
    command.refresh = refresh;
    return IGrDdi::Execute(backEnd, 0, sizeof(command), &command) == DDI_OK;
}
