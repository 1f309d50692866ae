#include "Base/rtl/Log.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/LogInternal.h"
#include "Base/rtl/Mem.h"

#include <cstddef>
#include <cwchar>

// Captured lines and capture cursors share one list, oldest first. A line stays while a
// cursor lies in front of it; a cursor's level is LOG_LEVEL_NONE.
struct LogCapture {
    ILog::Link link;
    uint32_t level;
    uint32_t empty;     // a cursor read as a line has an empty text
    uint32_t returned;  // the line just behind the cursor was handed out last
};

namespace ILogCapture {

using ILog::Link;

struct Line {
    Link link;
    uint32_t level;
    uint32_t bytes;
    wchar_t text[1];
};

Link s_list{&s_list, &s_list};
unsigned s_open;
size_t s_lineBytes;

bool IsCursor(const Link * link) {
    return reinterpret_cast<const LogCapture *>(link)->level == LOG_LEVEL_NONE;
}

// Unlinked records wait here until the lock is left.
class CDropped {
public:
    CDropped() = default;
    CDropped(const CDropped &) = delete;
    CDropped & operator=(const CDropped &) = delete;
    ~CDropped() {
        while (m_first) {
            Link * next = m_first->next;
            FREE(m_first);
            m_first = next;
        }
    }
    void Add(Line * line) {
        s_lineBytes -= line->bytes;
        ILog::LinkRemove(&line->link);
        line->link.next = m_first;
        m_first = &line->link;
    }
private:
    Link * m_first = nullptr;
};

// Lines in front of every cursor are needed by none.
void Trim(CDropped & dropped) {
    while (s_list.next != &s_list && !IsCursor(s_list.next))
        dropped.Add(reinterpret_cast<Line *>(s_list.next));
}

// Over the budget, the oldest lines that only the front cursor still holds go; the line
// that cursor handed out last stays valid.
void Budget(CDropped & dropped) {
    if (s_lineBytes <= LOG_CAPTURE_BUDGET || s_list.next == &s_list)
        return;
    auto * front = reinterpret_cast<LogCapture *>(s_list.next);
    Link * link = front->link.next;
    if (front->returned && link != &s_list && !IsCursor(link))
        link = link->next;
    while (s_lineBytes > LOG_CAPTURE_BUDGET && link != &s_list && !IsCursor(link)) {
        Link * next = link->next;
        dropped.Add(reinterpret_cast<Line *>(link));
        link = next;
    }
}

Link * SkipCursors(Link * link) {
    while (link != &s_list && IsCursor(link))
        link = link->next;
    return link;
}

} // namespace ILogCapture

LogCapture * LogCaptureOpen(bool fromStart) {
    using namespace ILogCapture;
    auto * capture = static_cast<LogCapture *>(ALLOC(sizeof(LogCapture), MEM_FLAG_ZERO));
    capture->level = LOG_LEVEL_NONE;
    COsLock lock(ILog::Lock());
    ILog::LinkInsertBefore(fromStart ? s_list.next : &s_list, &capture->link);
    if (s_open++ == 0)
        LogAddHandler(LogCaptureHandler);
    return capture;
}

const wchar_t * LogCaptureNext(LogCapture * capture, uint32_t * level) {
    using namespace ILogCapture;
    ASSERT(capture);
    CDropped dropped;
    COsLock lock(ILog::Lock());
    Link * link = SkipCursors(capture->link.next);
    if (capture->returned && link != &s_list)
        link = SkipCursors(link->next);
    ILog::LinkRemove(&capture->link);
    const wchar_t * text = nullptr;
    if (link == &s_list) {
        ILog::LinkInsertBefore(&s_list, &capture->link);
        capture->returned = 0;
        *level = LOG_LEVEL_NONE;
    } else {
        ILog::LinkInsertBefore(link, &capture->link);
        capture->returned = 1;
        auto * line = reinterpret_cast<Line *>(link);
        *level = line->level;
        text = line->text;
    }
    Trim(dropped);
    return text;
}

void LogCaptureClose(LogCapture * capture) {
    using namespace ILogCapture;
    ASSERT(capture);
    {
        CDropped dropped;
        COsLock lock(ILog::Lock());
        ILog::LinkRemove(&capture->link);
        Trim(dropped);
        if (--s_open == 0)
            LogRemoveHandler(LogCaptureHandler);
    }
    FREE(capture);
}

void LogCaptureHandler(uint32_t level, const wchar_t text[]) {
    using namespace ILogCapture;
    size_t chars = std::wcslen(text) + 1;
    size_t bytes = offsetof(Line, text) + chars * sizeof(wchar_t);
    auto * line = static_cast<Line *>(ALLOC(bytes, 0));
    line->level = level;
    line->bytes = uint32_t(bytes);
    std::wmemcpy(line->text, text, chars);
    CDropped dropped;
    COsLock lock(ILog::Lock());
    ILog::LinkInsertBefore(&s_list, &line->link);
    s_lineBytes += bytes;
    Trim(dropped);
    Budget(dropped);
}

void LogCaptureVisit(LogLineVisitor visit, void * context) {
    using namespace ILogCapture;
    ASSERT(visit);
    COsLock lock(ILog::Lock());
    for (Link * link = SkipCursors(s_list.next); link != &s_list; link = SkipCursors(link->next)) {
        const auto * line = reinterpret_cast<const Line *>(link);
        visit(context, line->level, line->text);
    }
}
