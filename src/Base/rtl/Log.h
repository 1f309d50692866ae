// The process-wide developer log: levelled lines delivered to registered handlers,
// and the in-memory capture that keeps them for the crash report.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

enum : uint32_t {
    LOG_LEVEL_INFO  = 1,  // information, and errors reported once
    LOG_LEVEL_ERROR = 2,  // warnings and errors
    LOG_LEVEL_MAX   = 3,
    LOG_LEVEL_NONE  = 4,  // never a line's level: the end of a capture
};

// Formatted lines are cut to this many characters, terminator included.
constexpr size_t LOG_TEXT_CHARS = 1024;

// Line records the long-lived capture may keep; past it the oldest lines are dropped.
constexpr size_t LOG_CAPTURE_BUDGET = 4u << 20;

using LogHandler = void (*)(uint32_t level, const wchar_t text[]);

void LogPrintA(uint32_t level, const char format[], ...) __attribute__((format(gnu_printf, 2, 3)));
void LogPrintVA(uint32_t level, const char format[], va_list args) __attribute__((format(gnu_printf, 2, 0)));
void LogPrintW(uint32_t level, const wchar_t format[], ...);
void LogPrintVW(uint32_t level, const wchar_t format[], va_list args);
void LogDispatch(uint32_t level, const wchar_t text[]);
// The text of a box or panel put in front of the user, logged as it appears ("Alert: " and the
// text, level 2): a run whose windows nobody sees still says what it waits for.
void LogAlert(const char text[]);

// At most four handlers; a fifth is silently not registered.
void LogAddHandler(LogHandler handler);
void LogRemoveHandler(LogHandler handler);

// Prints at level 1 unless the same file pointer, line and text were printed in the last
// ten seconds; `level` is checked but otherwise unused.
void LogErrorOnceA(uint32_t level, const char file[], int line, const char format[], ...)
    __attribute__((format(gnu_printf, 4, 5)));
void LogErrorOnceW(uint32_t level, const char file[], int line, const wchar_t format[], ...);
// True when the same report was made in the last ten seconds; otherwise remembers it.
bool LogCheckRepeat(const char file[], int line, const wchar_t text[]);

// A reader's position in the captured lines. Lines stay in memory while a capture lies
// in front of them (within LOG_CAPTURE_BUDGET for lines only one capture still holds).
struct LogCapture;
LogCapture *    LogCaptureOpen(bool fromStart);
// The next captured line, valid until the next call with this capture; null at the end.
const wchar_t * LogCaptureNext(LogCapture * capture, uint32_t * level);
void            LogCaptureClose(LogCapture * capture);
void            LogCaptureHandler(uint32_t level, const wchar_t text[]);
// Shows every retained line to `visit`, oldest first, under the log lock (so `visit` must not
// log). Allocates and frees nothing: the crash reporter reads the lines when the heap is broken.
using LogLineVisitor = void (*)(void * context, uint32_t level, const wchar_t text[]);
void            LogCaptureVisit(LogLineVisitor visit, void * context);

#ifdef OV_DEV
// Test seam: while set, the repeat check reads this millisecond time instead of the clock.
void LogSetTestTime(bool active, uint32_t ms);
#endif
