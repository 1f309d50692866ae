/*
 * Formats narrow or wide log lines into stack buffers and hands the finished wide text to the
 * handlers in a small slot table. Narrow text is widened first, so handlers deal with one
 * character type. Error-once reports first pass through a list of recent ones, which swallows
 * repeats before dispatch. The shared log lock guards registration and that list, while dispatch
 * does not take it.
 */
#include "Base/rtl/Log.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/LogAlertAnswer.h"
#include "Base/rtl/LogInternal.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"
#include "Exe/ExeTime.h"
#include "Os/OsStr.h"

#include <atomic>
#include <cstddef>

namespace ILog {

constexpr unsigned HANDLER_SLOTS = 4;
// Dispatch reads the slots without the lock.
std::atomic<LogHandler> s_handlers[HANDLER_SLOTS];

// A recent once-only report.
struct Repeat {
    // Must stay the first member: the list code casts a Link pointer straight to a Repeat.
    Link link;
    const char * file;
    int line;
    uint32_t ms;
    wchar_t text[1];
};
constexpr unsigned REPEAT_WINDOW_MS = 9999;

// Oldest first; the destructor frees what is left at exit.
struct RepeatList {
    Link head{&head, &head};
    ~RepeatList() {
        while (head.next != &head) {
            Link * link = head.next;
            LinkRemove(link);
            FREE(link);
        }
    }
} s_repeats;

#ifdef OV_DEV
std::atomic<bool> s_testTimeActive{false};
std::atomic<uint32_t> s_testTime{0};
#endif

uint32_t NowMs() {
#ifdef OV_DEV
    if (s_testTimeActive)
        return s_testTime;
#endif
    return ExeTimeGetMs();
}

bool AnyHandler() {
    for (auto & slot : s_handlers)
        if (slot.load())
            return true;
    return false;
}

// The text goes through %ls so that a percent sign in it is not read as a format again.
void ErrorOnce(const char file[], int line, const wchar_t text[]) {
    if (!LogCheckRepeat(file, line, text))
        LogPrintW(LOG_LEVEL_INFO, L"%ls", text);
}

} // namespace ILog

// Built on first use, so code running during static initialisation can log. LogCaptureOpen calls
// LogAddHandler with this lock held, so one thread must be able to take it twice.
COsCritSect & ILog::Lock() {
    static COsCritSect s_lock;
    return s_lock;
}

void LogPrintA(uint32_t level, const char format[], ...) {
    va_list args;
    va_start(args, format);
    LogPrintVA(level, format, args);
    va_end(args);
}

void LogAlert(const char text[]) {
    LogPrintA(LOG_LEVEL_ERROR, "Alert: %s", text ? text : "");
    if (LogAlertAnswered())
        LogPrintA(LOG_LEVEL_ERROR, "Alert answered by default: the run is limited to a number of frames");
}

void LogPrintVA(uint32_t level, const char format[], va_list args) {
    ASSERT(format);
    ASSERT(level <= LOG_LEVEL_MAX);
    if (!ILog::AnyHandler())
        return;
    char text[LOG_TEXT_CHARS];
    StrPrintfVA(text, sizeof(text), format, args);
    wchar_t wide[LOG_TEXT_CHARS];
    OsToWide(wide, text, int(LOG_TEXT_CHARS));
    LogDispatch(level, wide);
}

void LogPrintW(uint32_t level, const wchar_t format[], ...) {
    va_list args;
    va_start(args, format);
    LogPrintVW(level, format, args);
    va_end(args);
}

void LogPrintVW(uint32_t level, const wchar_t format[], va_list args) {
    ASSERT(format);
    ASSERT(level <= LOG_LEVEL_MAX);
    if (!ILog::AnyHandler())
        return;
    wchar_t text[LOG_TEXT_CHARS];
    StrPrintfVW(text, LOG_TEXT_CHARS, format, args);
    LogDispatch(level, text);
}

// Each slot is loaded once into a local, so the pointer tested is the pointer called even if
// another thread clears the slot meanwhile.
void LogDispatch(uint32_t level, const wchar_t text[]) {
    for (auto & slot : ILog::s_handlers)
        if (LogHandler handler = slot.load())
            handler(level, text);
}

// Takes the first free slot; a handler added twice fills two slots and gets each line twice.
void LogAddHandler(LogHandler handler) {
    ASSERT(handler);
    COsLock lock(ILog::Lock());
    for (auto & slot : ILog::s_handlers) {
        if (!slot.load()) {
            slot = handler;
            return;
        }
    }
}

void LogRemoveHandler(LogHandler handler) {
    COsLock lock(ILog::Lock());
    for (auto & slot : ILog::s_handlers) {
        // A failed exchange overwrites expected with the slot's content, so it is set again for
        // each slot.
        LogHandler expected = handler;
        if (slot.compare_exchange_strong(expected, nullptr))
            return;
    }
}

void LogErrorOnceA(uint32_t level, const char file[], int line, const char format[], ...) {
    ASSERT(format);
    ASSERT(level <= LOG_LEVEL_MAX);
    char text[LOG_TEXT_CHARS];
    va_list args;
    va_start(args, format);
    StrPrintfVA(text, sizeof(text), format, args);
    va_end(args);
    wchar_t wide[LOG_TEXT_CHARS];
    OsToWide(wide, text, int(LOG_TEXT_CHARS));
    ILog::ErrorOnce(file, line, wide);
}

void LogErrorOnceW(uint32_t level, const char file[], int line, const wchar_t format[], ...) {
    ASSERT(format);
    ASSERT(level <= LOG_LEVEL_MAX);
    wchar_t text[LOG_TEXT_CHARS];
    va_list args;
    va_start(args, format);
    StrPrintfVW(text, LOG_TEXT_CHARS, format, args);
    va_end(args);
    ILog::ErrorOnce(file, line, text);
}

bool LogCheckRepeat(const char file[], int line, const wchar_t text[]) {
    using ILog::Repeat;
    COsLock lock(ILog::Lock());
    uint32_t now = ILog::NowMs();
    ILog::Link * head = &ILog::s_repeats.head;
    while (head->next != head) {
        auto * oldest = reinterpret_cast<Repeat *>(head->next);
        // Unsigned subtraction survives the clock wrapping: from 0xFFFFFFFB to 5 is 10 ms. Entries
        // are in order of insertion, so the first recent one ends the purge.
        if (now - oldest->ms <= ILog::REPEAT_WINDOW_MS)
            break;
        ILog::LinkRemove(&oldest->link);
        FREE(oldest);
    }
    // A hit does not renew the entry's time, so a steadily repeated error is printed again once
    // the remembered report ages out.
    for (ILog::Link * link = head->next; link != head; link = link->next) {
        auto * seen = reinterpret_cast<Repeat *>(link);
        if (seen->file == file && seen->line == line && !StrCmpW(seen->text, text, STR_UNLIMITED))
            return true;
    }
    size_t chars = StrLenW(text) + 1;
    // The offset leaves out the declared one-element text and chars counts the terminator: a
    // four-letter text needs the header plus 5 wide characters.
    auto * added = static_cast<Repeat *>(ALLOC(offsetof(Repeat, text) + chars * sizeof(wchar_t), 0));
    added->file = file;
    added->line = line;
    added->ms = now;
    MemCopy(added->text, text, chars * sizeof(wchar_t));
    ILog::LinkInsertBefore(head, &added->link);
    return false;
}

#ifdef OV_DEV
void LogSetTestTime(bool active, uint32_t ms) {
    // Stored before the flag, so a reader that sees the flag newly set also sees this time.
    ILog::s_testTime = ms;
    ILog::s_testTimeActive = active;
}
#endif
