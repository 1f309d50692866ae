// The scrolling view's procedure: its commands, the viewport, the bars' notifications turned
// into smooth scrolls, the wheel, and everything else passed on to the content.
#include "Engine/Controls/Views/CtlViewInternal.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Frame/FrCtlCalls.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"

#include <algorithm>
#include <new>

namespace ICtlView {
namespace {

// Turns messages sent to a scrolling view into changes of its bars and its content's offset.
// CtlViewProc is the entry: creation stores the state and makes the viewport, destruction frees
// the state, and Command answers the view's own messages. The scroll position is kept in the bars,
// not in the state; wheel, bar notifications and position commands change a bar, and ApplyOffset
// reads both bars to move the viewport. The functions at the end only wrap messages, so all work
// passes through CtlViewProc.
constexpr int32_t  DEFAULT_STEP = 32;
constexpr uint32_t CHILD_STYLE = FR_STYLE_SIZE_LAYOUT | FR_STYLE_SIZE_PARENT;

// The clipping frame: passes the content's own notifications up to the view.
void ViewportProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    // The content is the viewport's child, not the view's, so its notifications need this extra
    // hop to reach the view. ChildNotify then raises them once more to the view's own parent.
    if (msg->message == FR_MSG_CHILD_NOTIFY) {
        const auto * notify = reinterpret_cast<const FrNotify *>(data);
        if (notify->code > FR_NOTIFY_MOUSE)
            FrNotifyParent(msg->frame, notify->code, notify->value, notify->data);
    }
    FrDefaultProc(msg, data, result);
}

// Destroys the old content before making the new one, so the viewport has a single child with id
// 0, the place where Content looks. The viewport must already exist.
void CreateContent(FrameId view, const CtlViewChildDesc & desc) {
    const FrameId viewport = Viewport(view);
    FrDestroyChildren(viewport);
    FrCreate(viewport, desc.style | CHILD_STYLE, 0, desc.proc, desc.param, nullptr);
}

// The old header goes first because both would use the same child id, and Child finds a header by
// that id alone.
void CreateHeader(FrameId view, const CtlViewChildDesc & desc) {
    if (const FrameId old = Child(view, CTL_VIEW_CHILD_HEADER))
        FrDestroy(old);
    FrCreate(view, desc.style | CHILD_STYLE, CTL_VIEW_CHILD_HEADER, desc.proc, desc.param, nullptr);
}

void Create(const FrameMsg * msg, uintptr_t param) {
    const uint32_t style = msg->style;
    // Each bar can be docked at one edge only, so the two edge bits of an axis exclude each other;
    // with neither bit set, the layout never makes that bar.
    ASSERT(!((style & CTL_VIEW_VBAR_LEFT) && (style & CTL_VIEW_VBAR_RIGHT)));
    ASSERT(!((style & CTL_VIEW_HBAR_BOTTOM) && (style & CTL_VIEW_HBAR_TOP)));
    // msg->param is the slot that holds the state pointer between messages. It must exist and
    // still be empty here.
    ASSERT(msg->param && !*msg->param);
    // Starts with the default step and barsShown 1, so bars are visible until CTL_VIEW_SHOW_BARS
    // says otherwise.
    auto * state = new (ALLOC(sizeof(CtlViewState), 0)) CtlViewState{DEFAULT_STEP, msg->frame, 1};
    *msg->param = reinterpret_cast<uintptr_t>(state);
    // Made after the state is stored, because State asserts a filled slot for any message that
    // needs it.
    const FrameId viewport =
        FrCreate(msg->frame, CHILD_STYLE, CTL_VIEW_CHILD_VIEWPORT, ViewportProc, 0, nullptr);
    FrSetScrollPos(viewport, {0, 0});
    // Sets no mouse flags and clears all of them on the viewport; the layout switches the wheel
    // flag on the view itself.
    FrSetMouseFlags(viewport, 0, ~0u);
    // Without a description the view starts empty: Content gives 0, and layout and measuring do
    // nothing of their own until content is set.
    if (param)
        CreateContent(msg->frame, *reinterpret_cast<const CtlViewChildDesc *>(param));
}

// A bar's request: arrows and track pages as smooth scrolls by the step, a position at once.
void BarNotify(FrameId view, const CtlViewState & state, const FrNotify & notify) {
    const FrameId bar = notify.frame;
    const int32_t step = state.scrollStep;
    switch (notify.code) {
    case CTL_SCROLL_NOTIFY_LINE_FORWARD: FrSendMessage(bar, CTL_SCROLL_ANIMATE, uintptr_t(step), 0); break;
    case CTL_SCROLL_NOTIFY_LINE_BACK: FrSendMessage(bar, CTL_SCROLL_ANIMATE, uintptr_t(-step), 0); break;
    case CTL_SCROLL_NOTIFY_PAGE_FORWARD:
        // A page scroll is one step short of the page, so a strip of the old view stays in sight:
        // page 200 and step 32 move by 168, and backwards by -168.
        FrSendMessage(bar, CTL_SCROLL_ANIMATE, uintptr_t(int32_t(CtlQueryValue72(bar)) - step), 0);
        break;
    case CTL_SCROLL_NOTIFY_PAGE_BACK:
        FrSendMessage(bar, CTL_SCROLL_ANIMATE, uintptr_t(step - int32_t(CtlQueryValue72(bar))), 0);
        break;
    case CTL_SCROLL_NOTIFY_POS:
        // The bar takes the position first, since ApplyOffset reads it back from the bar. The
        // other cases only start an animation and leave the offset alone.
        CtlSendMsg78(bar, notify.value);
        ApplyOffset(view);
        break;
    default: break;
    }
}

// The framework's own codes (bars made and destroyed by layout among them) stay here.
void ChildNotify(const FrameMsg * msg, const FrNotify & notify) {
    if (notify.code <= FR_NOTIFY_MOUSE)
        return;
    // Content notifications leave the view as if they were its own, and bar notifications are used
    // up here. The header's are not passed on.
    switch (notify.childId) {
    case CTL_VIEW_CHILD_VIEWPORT: FrNotifyParent(msg->frame, notify.code, notify.value, notify.data); break;
    case CTL_VIEW_CHILD_HBAR:
    case CTL_VIEW_CHILD_VBAR: BarNotify(msg->frame, State(msg), notify); break;
    default: break;
    }
}

// One step per wheel message, towards the user forwards.
void Wheel(const FrameMsg * msg, const FrMouseRecord & mouse) {
    // The vertical bar has priority; the wheel scrolls sideways only when there is no vertical
    // bar.
    FrameId bar = Child(msg->frame, CTL_VIEW_CHILD_VBAR);
    if (!bar)
        bar = Child(msg->frame, CTL_VIEW_CHILD_HBAR);
    if (!bar)
        return;
    const int32_t step = State(msg).scrollStep;
    // Only the sign of mouse.button counts: 0 or less scrolls forward by a step, above 0 scrolls
    // back.
    FrSendMessage(bar, CTL_SCROLL_ANIMATE, uintptr_t(mouse.button <= 0 ? step : -step), 0);
}

// Does nothing without the bar or when it already stands at the position, which saves a needless
// move of the viewport.
void SetPosition(FrameId view, uint32_t childId, int32_t position) {
    const FrameId bar = Child(view, childId);
    if (!bar || int32_t(CtlQueryValue73(bar)) == position)
        return;
    CtlSendMsg78(bar, uintptr_t(position));
    ApplyOffset(view);
}

// The rectangle's spans as the bars count: y turned downwards from the content's top.
void EnsureVisible(FrameId view, const FrRect & rect) {
    ASSERT(rect.x0 <= rect.x1 && rect.y0 <= rect.y1);
    if (const FrameId hbar = Child(view, CTL_VIEW_CHILD_HBAR)) {
        // Rounds outwards so that partly covered units are shown too: 10.4 to 20.2 becomes 10 to
        // 21.
        const CtlScrollRange span{MathFloorToInt(rect.x0), MathCeilToInt(rect.x1)};
        FrSendMessage(hbar, CTL_SCROLL_SHOW_SPAN, reinterpret_cast<uintptr_t>(&span), 0);
    }
    if (const FrameId vbar = Child(view, CTL_VIEW_CHILD_VBAR)) {
        CtlScrollRange range;
        CtlQueryPair74(vbar, &range);
        // The range's max is the content's height as SetBar stored it. With height 500, a
        // rectangle from y 100 to 150 becomes the span 350 to 400; the ends swap because the axis
        // is turned.
        const CtlScrollRange span{range.max - MathCeilToInt(rect.y1), range.max - MathFloorToInt(rect.y0)};
        FrSendMessage(vbar, CTL_SCROLL_SHOW_SPAN, reinterpret_cast<uintptr_t>(&span), 0);
    }
}

// The view's own commands; false for the ones that go on to the content.
bool Command(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    const FrameId view = msg->frame;
    switch (msg->message) {
    case CTL_VIEW_GET_HEADER:
    case CTL_VIEW_GET_CONTENT:
        ASSERT(result);
        *reinterpret_cast<FrameId *>(result) =
            msg->message == CTL_VIEW_GET_HEADER ? Child(view, CTL_VIEW_CHILD_HEADER) : Content(view);
        return true;
    case CTL_VIEW_GET_HSCROLL:
    case CTL_VIEW_GET_VSCROLL:
        ASSERT(result);
        *reinterpret_cast<CtlViewScrollInfo *>(result) = ScrollInfo(
            Child(view, msg->message == CTL_VIEW_GET_HSCROLL ? CTL_VIEW_CHILD_HBAR : CTL_VIEW_CHILD_VBAR));
        return true;
    // Only stores the flag; the layout asked for here shows or hides the bars and updates the
    // wheel flag.
    case CTL_VIEW_SHOW_BARS:
        State(msg).barsShown = int32_t(data);
        FrInvalidateLayout(view);
        return true;
    case CTL_VIEW_ENSURE_VISIBLE: EnsureVisible(view, *reinterpret_cast<const FrRect *>(data)); return true;
    case CTL_VIEW_SET_HEADER: CreateHeader(view, *reinterpret_cast<const CtlViewChildDesc *>(data)); return true;
    case CTL_VIEW_SET_HSCROLL_POS: SetPosition(view, CTL_VIEW_CHILD_HBAR, int32_t(data)); return true;
    // Needs no layout, because BarNotify and Wheel read the step anew for each scroll.
    case CTL_VIEW_SET_STEP: State(msg).scrollStep = int32_t(data); return true;
    case CTL_VIEW_SET_CONTENT: CreateContent(view, *reinterpret_cast<const CtlViewChildDesc *>(data)); return true;
    case CTL_VIEW_SET_VSCROLL_POS: SetPosition(view, CTL_VIEW_CHILD_VBAR, int32_t(data)); return true;
    case CTL_VIEW_SHOW_HEADER: {
        const FrameId header = Child(view, CTL_VIEW_CHILD_HEADER);
        // A header must have been set before it can be shown or hidden.
        ASSERT(header);
        FrShow(header, int(data));
        // The layout reserves room only for a visible header, so it has to run again after the
        // change.
        FrInvalidateLayout(view);
        return true;
    }
    // CTL_VIEW_GET_BAR_PROC also ends here: the view has no answer of its own and lets the content
    // see it.
    default: return false;
    }
}

void Measure(FrameId view, const FrMeasureRecord & record) {
    const FrameId content = Content(view);
    if (!content)
        return;
    // The view asks for no more than it is offered: with 300 by 200 offered and content of 250 by
    // 900, the result is 250 by 200.
    const Vec2 size = FrMeasure(content, {record.width, record.height});
    *record.result = {std::min(size.x, record.width), std::min(size.y, record.height)};
}

} // namespace

// The description may be a temporary of the caller, as it is in the wrappers below, so the
// receiver must copy what it wants to keep.
void SendChildDesc(FrameId view, uint32_t message, const CtlViewChildDesc & desc) {
    FrSendMessage(view, message, reinterpret_cast<uintptr_t>(&desc), 0);
}

// Valid from creation until FR_MSG_DESTROY clears the slot; outside that span the assertion fires.
CtlViewState & State(const FrameMsg * msg) {
    ASSERT(msg->param && *msg->param);
    return *reinterpret_cast<CtlViewState *>(*msg->param);
}

FrameId Child(FrameId view, uint32_t childId) {
    return FrGetChild(view, childId);
}

FrameId Viewport(FrameId view) {
    return Child(view, CTL_VIEW_CHILD_VIEWPORT);
}

FrameId Content(FrameId view) {
    const FrameId viewport = Viewport(view);
    return viewport ? FrGetChild(viewport, 0) : 0;
}

CtlViewScrollInfo ScrollInfo(FrameId bar) {
    if (!bar)
        return {0, 0, 0, 0};
    CtlScrollRange range;
    CtlQueryPair74(bar, &range);
    return {CtlQueryValue72(bar), range.min, range.max, int32_t(CtlQueryValue73(bar))};
}

void ApplyOffset(FrameId view) {
    const FrameId hbar = Child(view, CTL_VIEW_CHILD_HBAR), vbar = Child(view, CTL_VIEW_CHILD_VBAR);
    const float h = hbar ? float(int32_t(CtlQueryValue73(hbar))) : 0;
    const float v = vbar ? float(int32_t(CtlQueryValue73(vbar))) : 0;
    // Scrolling right moves the content left, and scrolling down moves it up, since y grows
    // upwards: positions 40 and 100 give the offset -40, 100.
    FrSetScrollPos(Viewport(view), {-h, v});
}

} // namespace ICtlView

void CtlViewProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace ICtlView;
    switch (msg->message) {
    case FR_MSG_PRECREATE: CtlSetBaseDefProc(data); break;
    case FR_MSG_CREATE: Create(msg, *reinterpret_cast<const uintptr_t *>(data)); break;
    case FR_MSG_DESTROY: {
        CtlViewState * state = &State(msg);
        FREE(state);
        *msg->param = 0;
        break;
    }
    case FR_MSG_CHILD_NOTIFY: ChildNotify(msg, *reinterpret_cast<const FrNotify *>(data)); break;
    case FR_MSG_MOUSE_WHEEL: Wheel(msg, *reinterpret_cast<const FrMouseRecord *>(data)); break;
    case FR_MSG_LAYOUT: Layout(msg, *reinterpret_cast<const FrLayoutRecord *>(data)); break;
    case FR_MSG_MEASURE:
        // The default runs first so that Measure can overwrite its result; returning here keeps
        // the default from running a second time.
        FrDefaultProc(msg, data, result);
        Measure(msg->frame, *reinterpret_cast<const FrMeasureRecord *>(data));
        return;
    case FR_MSG_FOCUS:
        if (const FrameId content = Content(msg->frame))
            FrForwardMessage(content, msg->message, data, result);
        break;
    default:
        // Messages below FR_MSG_USER get only the default. From there up to the view's command
        // range they go straight to the content; inside the range Command is asked first.
        if (msg->message < FR_MSG_USER || (msg->message >= CTL_VIEW_LAST_COMMAND && Command(msg, data, result)))
            break;
        if (const FrameId content = Content(msg->frame))
            FrSendMessage(content, msg->message, data, result);
        break;
    }
    FrDefaultProc(msg, data, result);
}

FrameId CtlViewGetHeader(FrameId view) {
    // Stays 0 when the view has no header.
    FrameId header = 0;
    FrSendMessage(view, CTL_VIEW_GET_HEADER, 0, reinterpret_cast<uintptr_t>(&header));
    return header;
}

void CtlViewGetHScroll(FrameId view, CtlViewScrollInfo * out) {
    FrSendMessage(view, CTL_VIEW_GET_HSCROLL, 0, reinterpret_cast<uintptr_t>(out));
}

FrameId CtlViewGetContent(FrameId view) {
    FrameId content = 0;
    FrSendMessage(view, CTL_VIEW_GET_CONTENT, 0, reinterpret_cast<uintptr_t>(&content));
    return content;
}

void CtlViewGetVScroll(FrameId view, CtlViewScrollInfo * out) {
    FrSendMessage(view, CTL_VIEW_GET_VSCROLL, 0, reinterpret_cast<uintptr_t>(out));
}

void CtlViewShowBars(FrameId view, int show) {
    FrSendMessage(view, CTL_VIEW_SHOW_BARS, uintptr_t(show), 0);
}

void CtlViewEnsureVisible(FrameId view, const FrRect * rect) {
    FrSendMessage(view, CTL_VIEW_ENSURE_VISIBLE, reinterpret_cast<uintptr_t>(rect), 0);
}

void CtlViewSetHeader(FrameId view, uint32_t style, FrameProc proc, uintptr_t param) {
    ICtlView::SendChildDesc(view, CTL_VIEW_SET_HEADER, {style, proc, param});
}

// The position travels as uintptr_t and is cast back to int32_t in Command, so a negative value
// survives the trip.
void CtlViewSetHScrollPos(FrameId view, int32_t position) {
    FrSendMessage(view, CTL_VIEW_SET_HSCROLL_POS, uintptr_t(position), 0);
}

void CtlViewSetScrollStep(FrameId view, int32_t step) {
    FrSendMessage(view, CTL_VIEW_SET_STEP, uintptr_t(step), 0);
}

void CtlViewSetContent(FrameId view, uint32_t style, FrameProc proc, uintptr_t param) {
    ICtlView::SendChildDesc(view, CTL_VIEW_SET_CONTENT, {style, proc, param});
}

// Sets the vertical position; CtlViewSetHScrollPos is its horizontal counterpart.
void CtlViewSetScrollPos(FrameId view, int32_t position) {
    FrSendMessage(view, CTL_VIEW_SET_VSCROLL_POS, uintptr_t(position), 0);
}

void CtlViewShowHeader(FrameId view, int show) {
    FrSendMessage(view, CTL_VIEW_SHOW_HEADER, uintptr_t(show), 0);
}
