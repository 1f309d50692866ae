// Fatal assertions on the host: file and line on stderr, then abort (a sanitizer or fuzzer
// run reports it as a crash).
#include "Base/rtl/EdError.h"

#include <cstdio>
#include <cstdlib>

namespace {
EdAssertHandler s_handler;
}

void EdAssertFail(const char expression[], const char file[], int line) {
    if (s_handler)
        s_handler(expression, file, line);
    std::fprintf(stderr, "assertion failed: %s:%d %s\n", file ? file : "?", line, expression ? expression : "");
    std::abort();
}

void EdSetAssertHandler(EdAssertHandler handler) {
    s_handler = handler;
}
