// Name plates: an agent's name and an optional description line below it, placed and stacked
// with the other stacking labels, fading with the camera's distance unless numeric preference 60
// is set, with the marker icon while bit 31 of the agent's state word is set.
#include "Ui/Game/Labels/At.h"
#include "Ui/Game/Labels/AtLabel.h"
#include "Ui/Game/View/GmViewState.h"
#include "AgentView/Av.h"
#include "AgentView/AvAgent.h"
#include "AgentView/Character/AvCharData.h"
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Text/Text.h"
#include "Ui/Controls/UiArt.h"

#include <algorithm>

namespace IAtName {
namespace {

constexpr uint32_t CHILD_NAME = 0, CHILD_DESCRIPTION = 1;
constexpr uint32_t TEXT_STYLE = FR_STYLE_SIZE_LAYOUT | FR_STYLE_SIZE_PARENT;
// OR'ed into the flags of both lines, so a request that carries no mark-up flags still sends 0x10.
constexpr uint32_t MARKUP_ADDED = 0x10;
constexpr int32_t  DARK_FROM = -2;
constexpr uint32_t STATE_MARKER = 0x80000000u;
constexpr PrefNumberId PREF_NO_FADE = 60;
constexpr float    MAX_WIDTH = 400.0f, LINE_GAP = 5.0f;
// The fade works on squared distances. It starts at 1000 units (1000000 squared) and, as 1.25e-7
// is 1/8000000, ends at 9000000, which is 3000 units. FAR_ALPHA and FADE_SPAN must add up to 1 for
// a near plate to be opaque.
constexpr float    NEAR_SQUARED = 1000000.0f, FADE_SCALE = 1.25e-7f, FAR_ALPHA = 0.55f, FADE_SPAN = 0.45f;
constexpr uint32_t MARKER_FILE = 379423, BORDER_FILE = 143005, ART_BLEND = 7;
constexpr float    ART_SIZE[2] = {32, 32};
constexpr uint32_t LAYER_BACK = 1, LAYER_MARKER = 1u << 5;

class CAtName : public CAtAvoidLabel {
public:
    using CAtAvoidLabel::CAtAvoidLabel;
    // Mirrors whether the frame is subscribed to FR_MSG_TICK. It starts false because a new plate
    // has no subscription yet, and UpdateFade alone changes it.
    bool fading = false;
};

// The cast is unchecked and relies on Create having stored a CAtName for this frame. The result
// may be null, which AtNameProc tests before using it.
CAtName * NameOf(const FrameMsg * msg) {
    return static_cast<CAtName *>(AtLabelOf(msg));
}

bool HasText(const uint16_t * text) {
    return text && text[0];
}

// Colour 78 only with a non-zero alpha byte, the mark-up flags with 0x10 added, the style. A
// name from the server that is empty or no valid encoded text leaves the line as it was.
void SetLine(FrameId line, const uint16_t * text, uint32_t colour, uint32_t markup, uint32_t style) {
    if (AtLabelTextValid(text))
        CtlTextMlSetText(line, reinterpret_cast<const wchar_t *>(text));
    else
        LogPrintA(2, "AtName: text of frame %u refused", line);
    // A colour such as 0x00FFFFFF is skipped and the line keeps the one it had. The message
    // carries the address of this parameter, so the value has to be read before SetLine returns.
    if (colour >> 24)
        FrSendMessage(line, CTL_TEXT_ML_SET_TEXT_COLOR, reinterpret_cast<uintptr_t>(&colour), 0);
    FrSendMessage(line, CTL_TEXT_ML_SET_EFFECTS, markup | MARKUP_ADDED, 0);
    FrSetTextStyle(line, style);
}

// Reads the marker bit once for Create; later changes arrive through OnStateFlags. An agent
// without character data has no marker.
bool StateMarker(uint32_t agent) {
    const IAgentView::CCharData * data = AvCharFindCharData(agent);
    return data && (data->stateFlags & STATE_MARKER);
}

void SetFlag(CAtName * plate, uint32_t flag, bool on) {
    plate->flags = on ? plate->flags | flag : plate->flags & ~flag;
}

// Name, description, order key and the flags of the request.
void Apply(CAtName * plate, const AvTagRecord & request) {
    const FrameId name = FrGetChild(plate->frame, CHILD_NAME);
    const FrameId description = FrGetChild(plate->frame, CHILD_DESCRIPTION);
    // Both lines must exist before a request is applied, which is why Create makes them first.
    ASSERT(name && description);
    ASSERT(request.name);
    // The record's `locked` goes in as the mark-up flags and its `value` as the text style.
    SetLine(name, request.name, request.color, request.locked, request.value);
    const bool second = HasText(request.text);
    if (second)
        SetLine(description, request.text, request.textColor, 0, request.textValue);
    // Without a second text the description is only disabled and keeps its old text. Layout,
    // Measure and Draw all ask FrIsEnabled to tell a one-line plate from a two-line one.
    FrEnable(description, second ? 1 : 0);
    FrSetOrderKey(plate->frame, request.style);
    // The order key also decides the dark look: -2 sets the flag, -3 clears it.
    SetFlag(plate, AT_LABEL_DARK, request.style >= DARK_FROM);
    SetFlag(plate, AT_LABEL_BACKDROP, request.emphasis[0] != 0);
}

void ApplyFade(CAtName * plate) {
    // An agent that is gone leaves the alpha at its last value.
    if (!AvAgentExists(plate->agent))
        return;
    const Vec3 eye = GmViewGetState().eye;
    const Vec3 p = AvGetViewPosition(plate->agent);
    const float dx = p.x - eye.x, dy = p.y - eye.y, dz = p.z - eye.z;
    // At 2000 units this gives (4000000 - 1000000) * 1.25e-7 = 0.375, so nearness is 0.625 and the
    // alpha 0.55 + 0.45 * 0.625, about 0.83. Closer than 1000 units the term is negative and is
    // clamped to 0, giving full alpha.
    const float t = (dx * dx + dy * dy + dz * dz - NEAR_SQUARED) * FADE_SCALE;
    // A distance that is not finite (a view far out, or no camera yet) counts as far.
    const float nearness = t < 1.0f ? 1.0f - std::max(t, 0.0f) : 0.0f;
    FrSetAlpha(plate->frame, FAR_ALPHA + FADE_SPAN * nearness);
}

void UpdateFade(CAtName * plate) {
    const bool fade = PrefGetNumber(PREF_NO_FADE) == 0;
    // Subscribing only on a change keeps each subscription paired with one removal, however often
    // the preference is announced.
    if (fade != plate->fading) {
        plate->fading = fade;
        if (fade)
            FrSubscribeMessage(plate->frame, FR_MSG_TICK);
        else
            FrUnsubscribeMessage(plate->frame, FR_MSG_TICK);
    }
    // The alpha is set at once rather than on the next tick. With fading off no tick will come, so
    // the plate must be put back to 1 here.
    if (fade)
        ApplyFade(plate);
    else
        FrSetAlpha(plate->frame, 1.0f);
}

void Create(const FrameMsg * msg, const AvTagRecord * request) {
    ASSERT(request);
    auto * plate = new CAtName(msg->frame, request->agent);
    *msg->param = reinterpret_cast<uintptr_t>(plate);
    for (const uint32_t id : {CHILD_NAME, CHILD_DESCRIPTION}) {
        const FrameId line = FrCreate(msg->frame, TEXT_STYLE, id, CtlTextMlProc, 0, nullptr);
        FrSetMouseFlags(line, 0, ~0u);
    }
    // Has to follow the loop above, as Apply looks both children up and asserts them.
    Apply(plate, *request);
    SetFlag(plate, AT_LABEL_KIND_80, StateMarker(plate->agent));
    AtLabelHide(plate);
    SetFlag(plate, AT_LABEL_CLICKABLE, request->emphasis[1] != 0);
    UpdateFade(plate);
    FrSubscribeMessage(msg->frame, UI_MSG_PREF_NUMBER_CHANGED);
}

void Update(CAtName * plate, const AvTagRecord & request) {
    Apply(plate, request);
    SetFlag(plate, AT_LABEL_CLICKABLE, request.emphasis[1] != 0);
    // The marker's size follows the plate's height, which new text can change, so its layer is
    // redrawn too while the marker is shown.
    FrInvalidateLayers(plate->frame, (plate->flags & AT_LABEL_KIND_80) ? LAYER_BACK | LAYER_MARKER : LAYER_BACK);
    FrInvalidateLayout(plate->frame);
}

void OnStateFlags(CAtName * plate, const AvCharStateFlagsRecord & record) {
    ASSERT(record.agent == plate->agent);
    SetFlag(plate, AT_LABEL_KIND_80, (record.flags & STATE_MARKER) != 0);
    // The marker lies outside the text and takes no part in Measure, so a redraw of its layer is
    // enough and no new layout is asked for.
    FrInvalidateLayers(plate->frame, LAYER_MARKER);
}

void Layout(const CAtName * plate, const FrLayoutRecord & layout) {
    const float w = layout.clientWidth, h = layout.clientHeight;
    const FrameId name = FrGetChild(plate->frame, CHILD_NAME);
    const FrameId description = FrGetChild(plate->frame, CHILD_DESCRIPTION);
    if (!name || !description)
        return;
    // The name is measured first, and the description gets the height left over. With h = 40 and a
    // name 16 high, the name sits at y = 23 and the description gets 40 - 16 - 1 - 5 = 18,
    // starting at y = 1.
    const Vec2 line = FrMeasure(name, {std::min(w - 2, MAX_WIDTH), h - 1});
    FrSetPosition(name, {1, h - line.y - 1}, line);
    if (FrIsEnabled(description))
        FrSetPosition(description, {1, 1}, {w - 2, h - line.y - 1 - LINE_GAP});
}

void Measure(const CAtName * plate, const FrMeasureRecord & measure) {
    // A width that is zero, negative or 400 and above is measured as 400.
    const float width = measure.width > 0 && measure.width < MAX_WIDTH ? measure.width : MAX_WIDTH;
    const FrameId name = FrGetChild(plate->frame, CHILD_NAME);
    const FrameId description = FrGetChild(plate->frame, CHILD_DESCRIPTION);
    if (!name || !description) {
        LogPrintA(2, "AtName with no name or desc; child codes:");
        for (FrameId child = FrGetRelative(plate->frame, 1, 0); child; child = FrGetRelative(plate->frame, 5, child))
            LogPrintA(2, "%u", FrGetChildId(child));
        // Inside this branch the assertion cannot hold; the child codes are logged before it to
        // show which line is absent.
        ASSERT(name && description);
    }
    const Vec2 first = FrMeasure(name, {width, measure.height});
    // A disabled description counts as zero size, which also drops the line gap below. The 2 added
    // to the width matches the 1 unit Layout leaves at each side.
    const Vec2 second = FrIsEnabled(description) ? FrMeasure(description, {width, measure.height}) : Vec2{0, 0};
    *measure.result = {std::max(first.x, second.x) + 2, first.y + second.y + (second.y != 0 ? LINE_GAP : 0) + 1};
}

void Draw(const CAtName * plate, const FrContentRecord & record) {
    const FrRect & r = record.client;
    if ((record.layers & LAYER_MARKER) && (plate->flags & AT_LABEL_KIND_80)) {
        // The marker is a square of the plate's height plus 10, overlapping the right edge by 2.
        // At a height of 20 it runs from x1 - 2 to x1 + 28, and from y0 - 3 to y0 + 27.
        const float side = (r.y1 - r.y0) + 10;
        UiArtDrawTexture(plate->frame, {r.x1 - 2, r.y0 - 3, r.x1 + 8 + (r.y1 - r.y0), r.y0 - 3 + side}, MARKER_FILE,
                         ART_SIZE, ART_BLEND, 0, 5, nullptr);
    }
    if (!(plate->flags & AT_LABEL_BACKDROP))
        return;
    const FrameId description = FrGetChild(plate->frame, CHILD_DESCRIPTION);
    // One line of text takes the backdrop shared by the labels. With a description the bordered
    // frame is drawn instead, reaching 7 units past the sides and 9 past top and bottom.
    if (!description || !FrIsEnabled(description))
        AtLabelDrawBackdrop(plate, record);
    else if (record.layers & LAYER_BACK)
        UiArtDrawFrame(plate->frame, {r.x0 - 7, r.y0 - 9, r.x1 + 7, r.y1 + 9}, BORDER_FILE, ART_SIZE, ART_BLEND, 0,
                       nullptr);
}

} // namespace
} // namespace IAtName

void AtNameProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IAtName;
    if (msg->message == FR_MSG_CREATE) {
        // At creation `data` points to a pointer to the request, hence the extra dereference;
        // UI_MSG_AGENT_NAME_SET passes the record itself.
        Create(msg, *reinterpret_cast<const AvTagRecord * const *>(data));
        return;
    }
    if (msg->message == FR_MSG_DESTROY) {
        AtLabelRelease(msg);
        return;
    }
    CAtName * plate = NameOf(msg);
    // Messages that come while the frame has no plate object go to the plain frame default, since
    // the handlers below use the plate.
    if (!plate) {
        FrDefaultProc(msg, data, result);
        return;
    }
    switch (msg->message) {
    case FR_MSG_DRAW_CONTENT: Draw(plate, *reinterpret_cast<const FrContentRecord *>(data)); return;
    case FR_MSG_CHILD_NOTIFY:
        // A line may only go together with its plate, because Apply and Measure rely on both
        // children.
        ASSERT(reinterpret_cast<const FrNotify *>(data)->code != FR_NOTIFY_DESTROYED || FrIsDestroying(msg->frame));
        break;
    // Layout places the two lines and then goes on to AtLabelDefaultProc, unlike the drawing and
    // measuring cases, which end here.
    case FR_MSG_LAYOUT: Layout(plate, *reinterpret_cast<const FrLayoutRecord *>(data)); break;
    case FR_MSG_MEASURE: Measure(plate, *reinterpret_cast<const FrMeasureRecord *>(data)); return;
    case FR_MSG_TICK: ApplyFade(plate); return;
    case UI_MSG_AGENT_STATE_FLAGS: OnStateFlags(plate, *reinterpret_cast<const AvCharStateFlagsRecord *>(data)); return;
    case UI_MSG_AGENT_NAME_SET: Update(plate, *reinterpret_cast<const AvTagRecord *>(data)); return;
    case UI_MSG_PREF_NUMBER_CHANGED:
        // The first word of the data is the preference's id; changes of other preferences are
        // ignored.
        if (reinterpret_cast<const uintptr_t *>(data)[0] == PREF_NO_FADE)
            UpdateFade(plate);
        return;
    default: break;
    }
    AtLabelDefaultProc(msg, data, result);
}
