// Log lines on the host go to stderr.
#include "Base/rtl/Log.h"

#include <cstdio>

void LogPrintVA(uint32_t level, const char format[], va_list args) {
    std::fprintf(stderr, "[%u] ", level);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
}

void LogPrintA(uint32_t level, const char format[], ...) {
    va_list args;
    va_start(args, format);
    LogPrintVA(level, format, args);
    va_end(args);
}
