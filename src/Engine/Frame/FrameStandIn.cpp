// Stands in for the UI frame framework until it is built: records the calls only.
#include "Engine/Frame/Frame.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

namespace IFrame {

#ifdef OV_DEV
FrTestBroadcastHook s_broadcastHook;
#endif

} // namespace IFrame

int FrInitialize(HandleRec * device) {
    LogPrintA(0, "FrInitialize(%p)", static_cast<void *>(device));
    return 1;
}

void FrBroadcastMessage(uint32_t message, const void * record, uint32_t flags) {
    LogPrintA(0, "FrBroadcastMessage(%#x, %p, %u)", message, record, flags);
#ifdef OV_DEV
    if (IFrame::s_broadcastHook)
        IFrame::s_broadcastHook(message, record);
#endif
}

void FrSetKeyBindings(uint32_t count, const uint32_t entries[]) {
    ASSERT(count == 117 && entries);
    LogPrintA(0, "FrSetKeyBindings(%u, %p)", count, static_cast<const void *>(entries));
}

#ifdef OV_DEV
void FrTestSetBroadcastHook(FrTestBroadcastHook hook) {
    IFrame::s_broadcastHook = hook;
}
#endif
