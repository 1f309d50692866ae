#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"
#include "Os/OsMemory.h"

#include <atomic>
#include <cstdio>

// First cut of the reporter: names the failing location and ends the process.
namespace IEd {
std::atomic<bool> s_crashed{false};
#ifdef OV_DEV
EdAssertHandler s_handler = nullptr;
#endif
} // namespace IEd

void EdAssertFail(const char expression[], const char file[], int line) {
    if (!file)
        file = "EdError.cpp";
#ifdef OV_DEV
    if (IEd::s_handler)
        IEd::s_handler(expression ? expression : "", file, line);
#endif
    std::fprintf(stderr, "Assertion: %s\r\n%s(%d)\r\n", expression ? expression : "", file, line);
    std::fflush(stderr);
    EdMarkCrashed();
    OsExitProcessNow(1);
}

void EdWriteSection(const char[], const char[]) {}
void EdSetText(unsigned, const char[]) {}
const char * EdGetText(unsigned) { return ""; }

void EdMarkCrashed() {
    MemSuppressLeakReport();
    IEd::s_crashed = true;
}

bool EdIsCrashed() {
    return IEd::s_crashed;
}

#ifdef OV_DEV
void EdSetAssertHandler(EdAssertHandler handler) {
    IEd::s_handler = handler;
}
void EdSetHeadless(bool) {}
#endif
