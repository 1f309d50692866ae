// Stands in for the UI frame framework until it is built: records the call only.
#include "Engine/Frame/Frame.h"
#include "Base/rtl/Log.h"

int FrInitialize(HandleRec * device) {
    LogPrintA(0, "FrInitialize(%p)", static_cast<void *>(device));
    return 1;
}
