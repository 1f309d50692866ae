#include "Os/OsCritSect.h"

#include <windows.h>

static_assert(sizeof(CRITICAL_SECTION) <= sizeof(OsCritSect::storage));
static_assert(alignof(CRITICAL_SECTION) <= alignof(OsCritSect));

namespace IOsCritSect {
CRITICAL_SECTION * Native(OsCritSect * section) {
    return reinterpret_cast<CRITICAL_SECTION *>(section->storage);
}
} // namespace IOsCritSect

OsCritSect * OsCritSectInit(OsCritSect * section) {
    InitializeCriticalSection(IOsCritSect::Native(section));
    return section;
}

void OsCritSectDelete(OsCritSect * section) {
    DeleteCriticalSection(IOsCritSect::Native(section));
}

int OsCritSectEnter(OsCritSect * section) {
    EnterCriticalSection(IOsCritSect::Native(section));
    return 0;
}

void OsCritSectLeave(OsCritSect * section) {
    LeaveCriticalSection(IOsCritSect::Native(section));
}
