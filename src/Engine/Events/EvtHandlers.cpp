#include "Engine/Events/EvtHandlers.h"
#include "Base/rtl/EdError.h"

void CEvtHandlerLists::Register(uint32_t type, EvtHandler handler, int32_t priority) {
    ASSERT(type < EVT_HANDLER_TYPES && handler);
    std::list<Node> & list = m_lists[type];
    // Before the first handler of lower priority: equal priorities keep registration order.
    auto at = list.begin();
    while (at != list.end() && (at->cursor || at->priority >= priority))
        ++at;
    list.insert(at, Node{false, handler, priority});
}

void CEvtHandlerLists::Unregister(uint32_t type, EvtHandler handler) {
    ASSERT(type < EVT_HANDLER_TYPES && handler);
    std::list<Node> & list = m_lists[type];
    for (auto at = list.begin(); at != list.end(); ++at) {
        if (!at->cursor && at->handler == handler) {
            list.erase(at);
            return;
        }
    }
}

void CEvtHandlerLists::Dispatch(uint32_t flags, uint32_t type, uint32_t size, const void * data,
                                EvtFrameResult * result) {
    ASSERT(type < EVT_HANDLER_TYPES);
    std::list<Node> & list = m_lists[type];
    uint32_t handled = 0;
    const EvtDispatch event{flags, type, size, &handled, result};
    // The cursor moves past each handler before it runs, so the handler may remove
    // itself or others; a nested dispatch of this type stops at this cursor.
    auto cursor = list.insert(list.begin(), Node{true, nullptr, 0});
    struct CursorGuard {
        std::list<Node> & list;
        std::list<Node>::iterator cursor;
        ~CursorGuard() { list.erase(cursor); }
    } guard{list, cursor};
    for (;;) {
        auto next = std::next(cursor);
        if (next == list.end() || next->cursor)
            break;
        list.splice(std::next(next), list, cursor);
        next->handler(&event, data);
        if (handled)
            break;
    }
}
