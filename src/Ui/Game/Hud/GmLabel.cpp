// The title label: two text children faded in one after the other by three timers, and the
// program-wide list of open labels that a new one fades out.
#include "Ui/Game/Hud/GmLabel.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Ui/Pregame/Login/ActLoginDev.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace IGmLabel {
namespace {

constexpr uint32_t TITLE_CHILD = 0, SUBTITLE_CHILD = 1;
constexpr uint32_t TEXT_STYLE = 0x24100;  // centred, middle, sized by layout
constexpr uint32_t TITLE_TEXT_STYLE = 10, SUBTITLE_STYLE_OWN = 8, SUBTITLE_STYLE_PLAIN = 9;
constexpr uint32_t TIMER_TITLE = 0, TIMER_SUBTITLE = 1, TIMER_FADE_OUT = 2;
// The subtitle delay runs from the moment the title starts to fade in, not from the label's
// creation.
constexpr float    SUBTITLE_AFTER = 1.0f, CLEAR_FADE = 1.0f, DEFAULT_DURATION = 4.0f, REQUEST_FADE = 2.0f;
constexpr float    GAP = 12.0f;
constexpr uint32_t FADE_DESTROY = 1;

// Sorted ascending.
std::vector<FrameId> s_open;

// Keeps the list sorted, which the binary search in Remove relies on.
void Insert(FrameId label) {
    s_open.insert(std::upper_bound(s_open.begin(), s_open.end(), label), label);
}

void Remove(FrameId label) {
    const auto it = std::lower_bound(s_open.begin(), s_open.end(), label);
    // A label that GmLabelClearAll faded out is no longer listed when its destroy message comes,
    // so a miss is normal.
    if (it != s_open.end() && *it == label)
        s_open.erase(it);
}

// Whole seconds of the duration (high half) and of the fade (low half).
uintptr_t Pack(float duration, float fade) {
    // Both times share the frame's one parameter word: 4 seconds and a fade of 2 give 0x00040002.
    // Fractions are rounded away, and the masks keep one value from spilling into the other, so
    // seconds above 65535 would wrap.
    return uintptr_t(MathRoundToUnsigned(duration) & 0xFFFF) << 16 | (MathRoundToUnsigned(fade) & 0xFFFF);
}
float Duration(uintptr_t packed) { return float(packed >> 16 & 0xFFFF); }
float Fade(uintptr_t packed) { return float(packed & 0xFFFF); }

FrameId MakeText(FrameId label, uint32_t id, const uint16_t * text, uint32_t style, uint32_t colour) {
    const FrameId child =
        FrCreate(label, TEXT_STYLE, id, CtlTextProc, reinterpret_cast<uintptr_t>(text), nullptr);
    FrSetTextStyle(child, style);
    // Starts invisible; the timers fade it in later.
    FrSetAlpha(child, 0);
    CtlSendMsg74(child, reinterpret_cast<uintptr_t>(&colour));
    ActLoginDevName("GmView", id == TITLE_CHILD ? L"Title" : L"Subtitle", child);
    return child;
}

void Create(const FrameMsg * msg, uintptr_t data) {
    // The creation data holds the address of the caller's parameters, which may be a local of
    // GmLabelShow. What the timers need later is therefore copied into the frame's parameter word.
    const auto * params = reinterpret_cast<const GmLabelParams *>(*reinterpret_cast<const uintptr_t *>(data));
    ASSERT(params);
    FrSetMouseFlags(msg->frame, 0, ~0u);
    Insert(msg->frame);
    MakeText(msg->frame, TITLE_CHILD, params->title, TITLE_TEXT_STYLE, params->colour);
    MakeText(msg->frame, SUBTITLE_CHILD, params->subtitle, params->subtitleStyle, params->colour);
    *msg->param = Pack(params->duration, params->fade);
    // Only the title's timer starts here; when it fires it starts the other two.
    FrSetTimer(msg->frame, TIMER_TITLE, params->delay);
}

void Layout(FrameId label, const FrLayoutRecord & layout) {
    const FrameId title = FrGetChild(label, TITLE_CHILD), subtitle = FrGetChild(label, SUBTITLE_CHILD);
    ASSERT(title && subtitle);
    const float w = layout.clientWidth, h = layout.clientHeight;
    const Vec2 t = FrMeasure(title, {w, h}), s = FrMeasure(subtitle, {w, h});
    // Centres the two texts and their gap as one block, with y growing upward. For a height of
    // 400, a title of 40 and a subtitle of 20, y is 200 - 36 = 164; the subtitle sits at 164 and
    // the title above it at 196.
    const float y = h / 2 - (t.y + s.y + GAP) / 2;
    FrSetPosition(subtitle, {w / 2 - s.x / 2, y}, s);
    FrSetPosition(title, {w / 2 - t.x / 2, y + s.y + GAP}, t);
}

void OnTimer(const FrameMsg * msg, uint32_t timer) {
    const float fade = Fade(*msg->param);
    switch (timer) {
    case TIMER_TITLE:
        FrFadeContent(FrGetChild(msg->frame, TITLE_CHILD), 0, 0, 1, fade);
        FrSetTimer(msg->frame, TIMER_SUBTITLE, SUBTITLE_AFTER);
        // The duration counts from the title's appearance and includes the fades in. With 4
        // seconds and a fade of 2, the title fades in from 0 to 2, the subtitle from 1 to 3, and
        // the whole label fades out from 4 to 6.
        FrSetTimer(msg->frame, TIMER_FADE_OUT, Duration(*msg->param));
        break;
    case TIMER_SUBTITLE: FrFadeContent(FrGetChild(msg->frame, SUBTITLE_CHILD), 0, 0, 1, fade); break;
    case TIMER_FADE_OUT: FrFadeContent(msg->frame, FADE_DESTROY, 1, 0, fade); break;
    default: break;
    }
}

} // namespace
} // namespace IGmLabel

void GmLabelShow(FrameId parent, uint32_t childId, const GmLabelRequest & request) {
    using namespace IGmLabel;
    // The own style needs both a subtitle with text and the request's flag.
    const bool ownStyle = request.subtitle && request.subtitle[0] && request.subtitleFlag;
    // An empty text shows nothing, as none does (the text child decodes only real ones).
    const GmLabelParams params = {request.title && request.title[0] ? request.title : nullptr,
                                  request.subtitle && request.subtitle[0] ? request.subtitle : nullptr,
                                  ownStyle ? SUBTITLE_STYLE_OWN : SUBTITLE_STYLE_PLAIN,
                                  request.colour,
                                  0,
                                  request.duration > 0 ? request.duration : DEFAULT_DURATION,
                                  REQUEST_FADE};
    GmLabelCreate(parent, childId, params);
}

void GmLabelCreate(FrameId parent, uint32_t childId, const GmLabelParams & params) {
    // Must come before the creation: the new label enters the open list while it is being created
    // and would otherwise be faded out with the old ones.
    GmLabelClearAll();
    FrCreate(parent, 0, childId, GmLabelProc, reinterpret_cast<uintptr_t>(&params), nullptr);
}

void GmLabelClearAll() {
    using namespace IGmLabel;
    LogPrintA(0, "GmLabelClearAll()");
    // The list is emptied before the loop, so a label's Remove cannot change what is being walked,
    // and a second call does not fade the same labels again.
    for (const FrameId label : std::exchange(s_open, {})) {
        // A pending timer would otherwise start another fade on a label that is already going, for
        // example bring its subtitle in.
        for (const uint32_t timer : {TIMER_TITLE, TIMER_SUBTITLE, TIMER_FADE_OUT})
            FrKillTimer(label, timer);
        FrFadeContent(label, FADE_DESTROY, 1, 0, CLEAR_FADE);
    }
}

void GmLabelProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IGmLabel;
    switch (msg->message) {
    // The style is added before the frame exists, and the default procedure still sees this
    // message, as it does the others.
    case FR_MSG_PRECREATE: *reinterpret_cast<FrPrecreate *>(data)->style |= FR_STYLE_FILL; break;
    case FR_MSG_CREATE: Create(msg, data); break;
    case FR_MSG_LAYOUT: Layout(msg->frame, *reinterpret_cast<const FrLayoutRecord *>(data)); break;
    case FR_MSG_TIMER: OnTimer(msg, reinterpret_cast<const FrTimerRecord *>(data)->id); break;
    // Takes out a label that ends by its own timer or with its parent; a stale id left in the list
    // would be faded by the next clear.
    case FR_MSG_DESTROY: Remove(msg->frame); break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
