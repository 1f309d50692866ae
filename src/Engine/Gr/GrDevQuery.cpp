// Questions to the back end that the application shell asks.
#include "Engine/Gr/grint.h"

OsWindow GrDeviceGetWindow(HGrDevice device) {
    GrDevice * found = IGrDev::Resolve(device);
    ASSERT(!found->sceneOpen);
    IGrDev::ApplyPending(found);
    OsWindow window = nullptr;
    IGrDev::Append<DdiCmdGetWindow>(found, DDI_BUFFER_MAIN, DDI_CMD_GET_WINDOW)->window = &window;
    IGrDev::Flush(found);
    return window;
}

bool GrDeviceEnumAdapter(int32_t backEnd, uint32_t adapter, uint32_t textChars, wchar_t text[], uint32_t * caps,
                         uint32_t * videoMemory) {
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
