// Log lines on the host go to stderr and to the handlers tests register.
#include "Base/rtl/Log.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The list is built on the first call, so a handler can be registered even from another file's
// static initialiser.
std::vector<LogHandler> & Handlers() {
    static std::vector<LogHandler> handlers;
    return handlers;
}

} // namespace

// The line is cut to LOG_TEXT_CHARS - 1 characters, then widened one char at a time for the
// handlers. They run inside the loop over the list, so a handler must not add or remove handlers.
void LogPrintVA(uint32_t level, const char format[], va_list args) {
    char text[LOG_TEXT_CHARS];
    std::vsnprintf(text, sizeof(text), format, args);
    std::fprintf(stderr, "[%u] %s\n", level, text);
    const std::wstring wide(text, text + std::char_traits<char>::length(text));
    for (LogHandler handler : Handlers())
        handler(level, wide.c_str());
}

void LogPrintA(uint32_t level, const char format[], ...) {
    va_list args;
    va_start(args, format);
    LogPrintVA(level, format, args);
    va_end(args);
}

void LogAddHandler(LogHandler handler) {
    Handlers().push_back(handler);
}

// Removes every entry equal to the handler, so one that was added twice is gone after a single
// call; an unknown handler changes nothing.
void LogRemoveHandler(LogHandler handler) {
    std::erase(Handlers(), handler);
}
