// Target cycling: the nearest agent ahead of the player, the next and previous through a history of
// visited views, and the neighbours to the right and left on the screen.
#include "AgentView/Selection/AvSelect.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/List.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrTrans.h"

#include <cmath>
#include <numbers>
#include <optional>

namespace IAvSelectCycle {

// Steps the target through the views around the player. Each call to AvSelectCycle refreshes the
// player's position and heading, chooses a view by its cycle class and makes it current. Next and
// previous move along a history list of views already visited, which grows by one unvisited view
// when its end is reached and wraps around when none is left. The sideways classes compare screen
// positions instead. The history holds views by pointer through their own link, so a linked view
// has to be taken out with AvSelectCycleRemove before it is destroyed.
constexpr float PI = std::numbers::pi_v<float>;
constexpr float MOST = 4500.0f;
constexpr float PRIORITY_UNITS = 750.0f;

struct State {
    TList<CAgentView> history{&CAgentView::cycleLink};
    // The view chosen last, from which the next step starts; null after a reset or a call that
    // chose nothing.
    CAgentView *      current = nullptr;
    uint32_t          mask = 0;
    // Position and heading of the player at the last AvSelectCycle call; Score measures from them,
    // also when a view is removed between calls.
    Vec2              origin = {};
    float             heading = 0.0f;
};

State s;

void ClearHistory() {
    while (CAgentView * view = s.history.Head())
        ListRemove(&s.history, view);
    s.current = nullptr;
}

bool InHistory(const CAgentView * view) {
    // A view outside the list has a link that points to itself.
    return view->cycleLink.prev != &view->cycleLink;
}

void LinkFront(CAgentView * view) {
    ListLink(&s.history, view, LIST_LINK_AFTER, nullptr);
}

void LinkBack(CAgentView * view) {
    ListLink(&s.history, view, LIST_LINK_BEFORE, nullptr);
}

// Turning, priority and distance; none when the view does not answer to the mask or is too far.
std::optional<float> Score(CAgentView * view) {
    float priority = 0.0f;
    if (!view->CanSelect(s.mask, &priority))
        return std::nullopt;
    const float dx = view->position.x - s.origin.x, dy = view->position.y - s.origin.y;
    float a = std::fabs(s.heading - std::atan2(dy, dx));
    // Folds the difference into 0 to pi: a heading of 6.2 and a bearing of 0.1 differ by 6.1,
    // which becomes about 0.18.
    a = std::fmod(a, 2.0f * PI);
    if (a > PI)
        a = 2.0f * PI - a;
    // Turning adds at most 10, so it merely separates views at nearly the same distance, while a
    // priority step weighs as much as 750 units. A view straight behind at 1000 units with
    // priority 2 scores 10 + 1500 + 1000 = 2510.
    const float score = a * 10.0f / PI + priority * PRIORITY_UNITS + std::sqrt(dx * dx + dy * dy);
    if (!(score <= MOST))
        return std::nullopt;
    return score;
}

bool Eligible(CAgentView * view) {
    return Score(view).has_value();
}

template <typename Fn>
void ForEachView(Fn fn) {
    for (size_t agent = 0; agent < AvManagerTableSize(); ++agent)
        if (CAgentView * view = AvManagerFindView(AgentId(agent)))
            fn(view);
}

// From `view` on along the history (forwards or backwards), the first eligible view; ineligible
// ones met on the way leave the history.
CAgentView * WalkFrom(CAgentView * view, bool forwards) {
    while (view) {
        // Fetched first, because removing the view below would lose its neighbours.
        CAgentView * following = forwards ? s.history.Next(view) : s.history.Prev(view);
        if (Eligible(view))
            return view;
        // The current view stays linked even when ineligible, since the next step needs its place
        // in the list.
        if (view != s.current)
            ListRemove(&s.history, view);
        view = following;
    }
    return nullptr;
}

// After `from`, or from the oldest (newest) end without one.
CAgentView * Walk(CAgentView * from, bool forwards) {
    CAgentView * start = from ? (forwards ? s.history.Next(from) : s.history.Prev(from))
                              : (forwards ? s.history.Head() : s.history.Tail());
    return WalkFrom(start, forwards);
}

// The eligible view outside the history with the lowest (or highest) score.
CAgentView * Unvisited(bool lowest) {
    CAgentView * best = nullptr;
    float bestScore = 0.0f;
    ForEachView([&](CAgentView * view) {
        if (InHistory(view))
            return;
        const std::optional<float> score = Score(view);
        // Going forwards takes the lowest score and backwards the highest, so the two directions
        // open up the unvisited views from opposite ends. On a tie the first in table order stays.
        if (score && (!best || (lowest ? *score < bestScore : *score > bestScore))) {
            best = view;
            bestScore = *score;
        }
    });
    return best;
}

CAgentView * Nearest() {
    CAgentView * best = nullptr;
    float bestScore = MOST;
    ForEachView([&](CAgentView * view) {
        const std::optional<float> score = Score(view);
        if (score && *score < bestScore) {
            best = view;
            bestScore = *score;
        }
    });
    return best;
}

// Tries three sources in turn: the neighbour in the history, an unvisited view, and the far end of
// the history.
CAgentView * Step(bool forwards) {
    if (CAgentView * view = s.current ? Walk(s.current, forwards) : nullptr)
        return view;
    if (CAgentView * view = Unvisited(forwards)) {
        forwards ? LinkBack(view) : LinkFront(view);
        return view;
    }
    if (!s.current || s.history.Empty())
        return nullptr;
    CAgentView * view = Walk(nullptr, forwards);
    // Moving the wrapped view to the end keeps the rotation going: from 1, 2, 3 with 3 current, a
    // step forwards gives 1 and the order 2, 3, 1, so the following step gives 2.
    if (view)
        forwards ? LinkBack(view) : LinkFront(view);
    return view;
}

// The view's horizontal screen coordinate when it stands in front of the camera and on the screen.
std::optional<float> ScreenX(const CAgentView * view) {
    const Vec3 eye = GrMatrixApplyPoint(GrTransformGetTop(GR_TRANSFORM_VIEW), view->position);
    const Vec3 p = GrMatrixApplyPoint(GrTransformGetTop(GR_TRANSFORM_PROJECTION), eye);
    // The depth must be positive before it is used as the divisor; this also drops views behind
    // the camera.
    if (!(p.z > 0.0f))
        return std::nullopt;
    const float x = p.x / p.z, y = p.y / p.z;
    if (!(std::fabs(x) <= 1.0f && std::fabs(y) <= 1.0f))
        return std::nullopt;
    return x;
}

CAgentView * Sideways(float side) {
    const std::optional<float> own = s.current ? ScreenX(s.current) : std::nullopt;
    // Without a current view on the screen the search starts from the middle.
    const float x0 = own.value_or(0.0f);
    CAgentView * next = nullptr;
    CAgentView * wrap = nullptr;
    float nextGap = 0.0f, wrapAt = 0.0f;
    ForEachView([&](CAgentView * view) {
        if (view == s.current || !Eligible(view))
            return;
        const std::optional<float> x = ScreenX(view);
        if (!x)
            return;
        // With side 1, the current view at 0.5 and others at 0.7, 0.9 and -0.8, the gaps are 0.2,
        // 0.4 and -1.3, so 0.7 is next. With the current view at 0.9 no gap is positive, and wrap
        // supplies the view at the opposite edge, -0.8.
        const float gap = (*x - x0) * side;
        if (gap > 0.0f && (!next || gap < nextGap)) {
            next = view;
            nextGap = gap;
        }
        if (!wrap || *x * side < wrapAt) {
            wrap = view;
            wrapAt = *x * side;
        }
    });
    CAgentView * view = next ? next : wrap ? wrap : s.current;
    if (view)
        LinkFront(view);
    return view;
}

} // namespace IAvSelectCycle

using IAvSelectCycle::s;

AgentId AvSelectCycle(AvCycleClass cycle, uint32_t mask) {
    using namespace IAvSelectCycle;
    // A history gathered under another mask would hold views that no longer fit. After such a
    // change a step forwards begins with the lowest-scoring view.
    if (cycle == AvCycleClass::A || mask != s.mask) {
        ClearHistory();
        s.mask = mask;
    }
    const CAgentView * player = AvManagerFindView(AvManagerGetPlayerAgent());
    if (!player)
        return 0;
    s.origin = {player->position.x, player->position.y};
    // Adding a full turn first brings a heading between -pi and pi into the range from 0 to 2 pi.
    s.heading = std::fmod(player->heading + 2.0f * PI, 2.0f * PI);
    CAgentView * chosen = nullptr;
    switch (cycle) {
    case AvCycleClass::A:
        chosen = Nearest();
        if (chosen)
            LinkFront(chosen);
        break;
    case AvCycleClass::B:
        chosen = Step(true);
        break;
    case AvCycleClass::E:
        chosen = Step(false);
        break;
    case AvCycleClass::C:
        chosen = Sideways(1.0f);
        break;
    case AvCycleClass::D:
        chosen = Sideways(-1.0f);
        break;
    }
    s.current = chosen;
    return chosen ? chosen->agent : 0;
}

void AvSelectCycleReset(uint32_t mask) {
    IAvSelectCycle::ClearHistory();
    s.mask = mask;
}

void AvSelectCycleRemove(CAgentView * view) {
    using namespace IAvSelectCycle;
    ASSERT(view && InHistory(view));
    // Taken before the removal, so that the search for a new current view can go on from the same
    // place.
    CAgentView * following = s.history.Next(view);
    const bool wasCurrent = view == s.current;
    ListRemove(&s.history, view);
    if (!wasCurrent)
        return;
    s.current = nullptr;
    CAgentView * next = WalkFrom(following, true);
    // When nothing eligible follows, the search starts again at the head; if that fails too, no
    // view is current.
    s.current = next ? next : Walk(nullptr, true);
}
