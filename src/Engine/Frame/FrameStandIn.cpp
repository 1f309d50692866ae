// Stands in for the framework's start-up until it is built: builds the root frame and follows the
// window size only; key bindings are recorded.
#include "Engine/Frame/Frame.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrRect.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

int FrInitialize(HandleRec * device) {
    LogPrintA(0, "FrInitialize(%p)", static_cast<void *>(device));
    IFrame::Start();
    IFrame::DisplayStart();
    return 1;
}

void FrSetKeyBindings(uint32_t count, const uint32_t entries[]) {
    ASSERT(count == 117 && entries);
    LogPrintA(0, "FrSetKeyBindings(%u, %p)", count, static_cast<const void *>(entries));
}
