// One-shot frame timers counted in UI frame time. Each frame's timers are ticked behind a
// marker node, so that handlers may start, kill and destroy while the list is walked.
#include "Engine/Frame/FrMsg.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/MemPool.h"

#include <cmath>
#include <limits>
#include <new>

namespace IFrame {
namespace {

using CNode = CTimer::Node;

constexpr float MARKER_PERIOD = std::numeric_limits<float>::infinity();

// Frames with at least one timer, in the order they got their first.
TList<CTimer> & Active() {
    static TList<CTimer> s_active{&CTimer::activeLink};
    return s_active;
}

MemPool & Pool() {
    static MemPool s_pool;
    return s_pool;
}

// The number of the tick pass running or last run: a node started in it fires in a later one.
uint32_t s_pass;

bool IsMarker(const CNode * node) {
    return node->period == MARKER_PERIOD;
}

bool HasTimers(const CTimer & timers) {
    for (const CNode * node = timers.nodes.Head(); node; node = timers.nodes.Next(node)) {
        if (!IsMarker(node))
            return true;
    }
    return false;
}

void FreeNode(CTimer & timers, CNode * node) {
    ListRemove(&timers.nodes, node);
    node->~CNode();
    MemPoolFree(&Pool(), node);
}

void LeaveIfIdle(CTimer & timers) {
    if (!HasTimers(timers))
        ListUnlink(&timers.activeLink);
}

bool Linked(const CListLink & link) {
    return link.prev != &link;
}

void TickFrame(CTimer & timers, float seconds) {
    CNode marker{0, MARKER_PERIOD, 0, {}, 0};
    ListLink(&timers.nodes, &marker, LIST_LINK_AFTER, nullptr);
    while (CNode * node = timers.nodes.Next(&marker)) {
        ListLink(&timers.nodes, &marker, LIST_LINK_AFTER, node);
        if (IsMarker(node))
            continue;
        node->elapsed += seconds;
        if (node->pass == s_pass || node->elapsed < node->period)
            continue;
        CFrame * frame = timers.frame;
        const FrTimerRecord record{node->id, node->elapsed};
        FreeNode(timers, node);
        LeaveIfIdle(timers);
        FrMsgSendInternal(frame, FR_MSG_TIMER, reinterpret_cast<uintptr_t>(&record), 0);
        // Cleared or destroyed meanwhile: the frame's pass ends here.
        if (!Linked(marker.link))
            return;
    }
    ListRemove(&timers.nodes, &marker);
}

} // namespace

void TimerTick(float seconds) {
    ++s_pass;
    TList<CTimer> aside{&CTimer::activeLink};
    ListMoveTail(&aside, &Active());
    while (CTimer * timers = aside.Head()) {
        ListLinkTail(&Active(), timers);
        TickFrame(*timers, seconds);
    }
}

void TimerLeave(CFrame * frame) {
    CTimer & timers = frame->timers;
    while (CNode * node = timers.nodes.Head()) {
        if (IsMarker(node))
            ListRemove(&timers.nodes, node);
        else
            FreeNode(timers, node);
    }
    ListUnlink(&timers.activeLink);
}

} // namespace IFrame

void FrSetTimer(FrameId id, uint32_t timer, float seconds) {
    ASSERT(seconds >= 0 && std::isfinite(seconds));
    IFrame::CFrame * frame = FrMsgGetFrame(id);
    IFrame::CTimer & timers = frame->timers;
    timers.frame = frame;
    void * block = MemPoolAlloc(&IFrame::Pool(), sizeof(IFrame::CNode), "IFrame::CTimer::Node");
    auto * node = new (block) IFrame::CNode{timer, seconds, 0, {}, IFrame::s_pass};
    ListLinkTail(&timers.nodes, node);
    // A frame that has timers is linked already (during a tick perhaps on the tick's own list).
    if (!IFrame::Linked(timers.activeLink))
        ListLinkTail(&IFrame::Active(), &timers);
}

void FrKillTimer(FrameId id, uint32_t timer) {
    IFrame::CTimer & timers = FrMsgGetFrame(id)->timers;
    IFrame::CNode * node = timers.nodes.Head();
    while (node) {
        IFrame::CNode * next = timers.nodes.Next(node);
        if (!IFrame::IsMarker(node) && node->id == timer)
            IFrame::FreeNode(timers, node);
        node = next;
    }
    IFrame::LeaveIfIdle(timers);
}
