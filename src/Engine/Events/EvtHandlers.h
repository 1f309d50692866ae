// The handler lists of a context: one per event type, in descending priority.
#pragma once
#include "Engine/Events/Evt.h"

#include <list>

class CEvtHandlerLists {
public:
    void Register(uint32_t type, EvtHandler handler, int32_t priority);
    void Unregister(uint32_t type, EvtHandler handler);
    // Calls the type's handlers until one marks the event handled. Handlers may
    // register and unregister handlers meanwhile.
    void Dispatch(uint32_t flags, uint32_t type, uint32_t size, const void * data, EvtFrameResult * result);

private:
    struct Node {
        bool cursor;
        EvtHandler handler;
        int32_t priority;
    };
    std::list<Node> m_lists[EVT_HANDLER_TYPES];
};
