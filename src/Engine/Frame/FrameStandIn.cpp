// Stands in for the key bindings until the keyboard is built: they are recorded only.
#include "Engine/Frame/Frame.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

void FrSetKeyBindings(uint32_t count, const uint32_t entries[]) {
    ASSERT(count == 117 && entries);
    LogPrintA(0, "FrSetKeyBindings(%u, %p)", count, static_cast<const void *>(entries));
}
