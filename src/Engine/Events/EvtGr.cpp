/*
 * Keeps a duplicated handle to a single Gr device between attach and detach; attaching also
 * installs EvtGrDetach as shutdown callback, and a second attach needs a detach first.
 */
#include "Engine/Events/Evt.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrDevice.h"

namespace IEvtGr {
HandleRec * s_device;
}

void EvtGrAttach(HandleRec * device) {
    ASSERT(device);
    ASSERT(!IEvtGr::s_device);
    IEvtGr::s_device = HandleDuplicate(device);
    EvtSetShutdownCallback(EvtGrDetach);
    ASSERTMSG(GrDeviceValidate(IEvtGr::s_device), "Failed to validate Gr device");
}

void EvtGrDetach() {
    ASSERT(IEvtGr::s_device);
    HandleClose(IEvtGr::s_device);
    IEvtGr::s_device = nullptr;
}
