// Speech bubbles: a line an agent says, over its head in a bubble whose tail points at it, shown
// for its life time (the request's, or one from the text's length) and then faded out in a
// second. The line is decoded by a text control that keeps it; the bubble draws the formatted
// copy itself and formats it again from the kept text when the chat filter's level changes.
#include "Ui/Game/Labels/At.h"
#include "Ui/Game/Labels/AtLabel.h"
#include "Ui/Game/Labels/AtMonolog.h"
#include "Ui/Game/View/GmApi.h"
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrGeom.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Shell/Options/DlgOptGeneral.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace IAtMonolog {
namespace {

constexpr uint32_t CHILD_TEXT = 3;
// Set when the request brought its own life time, so that the arrival of the text does not restart
// the timer.
constexpr uint32_t OWN_LIFE = AT_LABEL_KIND_80;
constexpr uint32_t TEXT_STYLE = 0x100001;
constexpr uint32_t STYLE_BIT = 1;
constexpr uint32_t TIMER_LIFE = 0;
constexpr uint32_t WHITE = 0xFFFFFFFF;
constexpr float    MAX_WIDTH = 256.0f, PAD = 2.0f, FADE_SECONDS = 1.0f;
constexpr FrMargins MARGINS = {4, 10, 4, 4};
constexpr uint32_t FADE_DESTROYS = 1;
constexpr uint32_t LAYER = 0, TEXT_LAYER = 6, ALL_LAYERS = 0x3FF;
constexpr uint32_t BUBBLE_FILE = 144538, TEXTURE_FLAGS = 48;
constexpr uint32_t OP = 7, STAGE = 402, MATERIAL_FLAGS = 992, SORT = 0;

// Shared by all bubbles: made at the first draw that needs it and kept until AtMonologShutdown.
HandleRec * s_material;

class CAtMonolog : public CAtAvoidLabel {
public:
    using CAtAvoidLabel::CAtAvoidLabel;
    // `raw` is the line as decoded, `shown` the formatted copy that is measured and drawn. Both
    // stay empty until the text arrives.
    std::wstring shown, raw;
    bool         made = false;
};

CAtMonolog * MonologOf(const FrameMsg * msg) {
    return static_cast<CAtMonolog *>(AtLabelOf(msg));
}

bool Shortens(const CAtMonolog * bubble) {
    return (bubble->flags & AT_LABEL_KIND_8) != 0;
}

// Formats `shown` in place, so the caller must first have put the unformatted line there.
void Format(CAtMonolog * bubble, uint32_t level) {
    AtMonologFormatText(&bubble->shown, level, Shortens(bubble));
#ifdef OV_DEV
    LogPrintA(0, "AtMonolog: bubble of agent %u shows %u units: %ls", bubble->agent, uint32_t(bubble->shown.size()),
              bubble->shown.c_str());
#endif
}

// Runs when the text control reports its text, or from Create when the text was there at once.
// Reports before `made` is set are dropped, since Create looks for the text itself at its end.
void OnTextChanged(CAtMonolog * bubble) {
    if (!bubble->made)
        return;
    CtlTextGetString(FrGetChild(bubble->frame, CHILD_TEXT), &bubble->shown);
    // The copy has to be taken before Format changes `shown`; OnFilterChanged starts from it.
    bubble->raw = bubble->shown;
    Format(bubble, PrefGetChatFilterLevel());
    // The time is worked out from the formatted line, and the old timer is killed first so that a
    // changed text gets its full time.
    if (!(bubble->flags & OWN_LIFE)) {
        FrKillTimer(bubble->frame, TIMER_LIFE);
        FrSetTimer(bubble->frame, TIMER_LIFE, GmTextDisplayTime(bubble->shown.c_str()));
    }
    AtLabelShow(bubble);
    FrInvalidateLayers(bubble->frame, ALL_LAYERS);
}

void Create(const FrameMsg * msg, const AtSpeechRequest * request) {
    ASSERT(request);
    // The object goes into the parameter word before the text control is created, so a
    // notification sent during the set-up already finds it, with `made` still false.
    auto * bubble = new CAtMonolog(msg->frame, request->agent);
    *msg->param = reinterpret_cast<uintptr_t>(bubble);
    if (request->shorten)
        bubble->flags |= AT_LABEL_KIND_8;
    // Milliseconds become seconds: 2500 gives 2.5. This timer runs from the creation, not from the
    // arrival of the text.
    if (request->lifeMs) {
        FrSetTimer(msg->frame, TIMER_LIFE, float(request->lifeMs) * 0.001f);
        bubble->flags |= OWN_LIFE;
    }
    const FrameId text = FrCreate(msg->frame, TEXT_STYLE, CHILD_TEXT, CtlTextProc, 0, nullptr);
    // With a life time of its own, a refused line needs no further timer: the one set above
    // already ends the bubble.
    if (AtLabelTextValid(request->text)) {
        CtlTextSetText(text, reinterpret_cast<const wchar_t *>(request->text));
    } else if (!request->lifeMs) {
        // No line arrives to time the bubble: it goes after the time of an empty one.
        LogPrintA(2, "AtMonolog: the line of agent %u refused", request->agent);
        FrSetTimer(msg->frame, TIMER_LIFE, GmTextDisplayTime(L""));
    }
    FrSendMessage(text, CTL_TEXT_SET_MODEL_COLOR, reinterpret_cast<uintptr_t>(&WHITE), 0);
    FrSubscribeMessage(msg->frame, FR_MSG_UPDATE);
    FrSubscribeMessage(msg->frame, UI_MSG_CHAT_FILTER_CHANGED);
    // Made hidden (the style bit of its pre-creation): shown once it is set up.
    FrShow(msg->frame, 1);
    bubble->flags |= AT_LABEL_ABOVE_HEAD;
    // A text at hand was reported while the bubble was being made.
    bubble->made = true;
    // Catches up on a text that was decoded before `made` was set, as its notification had no
    // effect.
    std::wstring at;
    CtlTextGetString(text, &at);
    if (!at.empty())
        OnTextChanged(bubble);
    ActLoginDevName("GmView", (L"Bubble" + std::to_wstring(bubble->agent)).c_str(), msg->frame);
}

// Starts again from `raw`, because what an earlier level changed in `shown` cannot be undone from
// `shown` itself. The life timer is left running, and a bubble still waiting for its text has
// nothing to redo: OnTextChanged reads the level then.
void OnFilterChanged(CAtMonolog * bubble, uint32_t level) {
    if (bubble->shown.empty() || bubble->raw.empty())
        return;
    bubble->shown = bubble->raw;
    Format(bubble, level);
    FrInvalidate(bubble->frame);
}

// The text is measured within at most 256 units, so an offer of 400 counts as 256. Without text
// the bubble still measures 2 by 2, the padding.
void Measure(const CAtMonolog * bubble, const FrMeasureRecord & measure) {
    const float width = std::min(measure.width, MAX_WIDTH);
    Vec2 size = {0, 0};
    if (!bubble->shown.empty()) {
        const FrRect r = FrMeasureText(bubble->frame, bubble->shown.c_str(), uint32_t(bubble->shown.size()),
                                       {0, 0, width, measure.height}, 0, -1, 0);
        size = {std::max(0.0f, r.x1 - r.x0), std::max(0.0f, r.y1 - r.y0)};
    }
    *measure.result = {size.x + PAD, size.y + PAD};
}

HandleRec * Material() {
    if (!s_material) {
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(BUBBLE_FILE, name);
        HandleRec * texture = GrTextureLoad(name, TEXTURE_FLAGS);
        s_material = GrMaterialCreate(1, &texture, &OP, &STAGE, nullptr, nullptr, MATERIAL_FLAGS, SORT);
        ASSERT(s_material);
        // The texture handle was needed just for creating the material, which is what stays
        // cached.
        HandleClose(texture);
    }
    return s_material;
}

// The text and the bubble are on separate layers, and one call may ask for either or both, so each
// is tested by itself.
void Draw(const CAtMonolog * bubble, const FrContentRecord & record) {
    // Over the bubble: a layer of its own, as the text controls draw theirs.
    if ((record.layers & (1u << TEXT_LAYER)) && !bubble->shown.empty())
        FrDrawText(bubble->frame, bubble->shown.c_str(), uint32_t(bubble->shown.size()), record.client, 0, -1, 0,
                   WHITE, nullptr, TEXT_LAYER);
    if (!(record.layers & (1u << LAYER)))
        return;
    AtBubbleVertex vertices[AT_BUBBLE_VERTICES];
    // The tail's place is the anchor measured from the bubble's left edge, so it still points at
    // the agent when AtLabelPlace has slid the box sideways. An anchor at 1010 and a left edge at
    // 963 give 47.
    const float tail = AtMonologTailX(record.frame, bubble->anchor.x - bubble->position.x,
                                      bubble->box.right - bubble->box.left);
    AtMonologGrid(record.frame, tail, vertices);
    // Geometry and model are built anew for each draw of this layer, and the local handles are
    // closed once passed on.
    HandleRec * geoset = GrGeosetCreate(AT_BUBBLE_VERTICES, GR_VERTEX_XYZ_UV, vertices, AT_BUBBLE_INDICES,
                                        AT_BUBBLE_INDEX_LIST.data(), 0);
    ASSERT(geoset);
    HandleRec * material = Material();
    HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    ASSERT(model);
    HandleClose(geoset);
    // The clamp keeps the product within 0 to 255 before it is shifted into the top byte: an alpha
    // of 0.5 gives 127, so the colour is 0x7FFFFFFF.
    const float alpha = std::clamp(FrGetAlpha(bubble->frame), 0.0f, 1.0f);
    const uint32_t colour = uint32_t(std::floor(alpha * 255.0f)) << 24 | 0xFFFFFF;
    GrModelSetColor(model, colour);
    GrModelObjectResetTransform(model, 0);
    FrAddLayerRecords(bubble->frame, LAYER, 1, &model);
    HandleClose(model);
}

} // namespace
} // namespace IAtMonolog

void AtMonologShutdown() {
    using namespace IAtMonolog;
    // There is no material if no bubble was ever drawn. Nulling the handle lets Material load it
    // again after a shut-down.
    if (s_material)
        HandleClose(std::exchange(s_material, nullptr));
}

void AtMonologProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IAtMonolog;
    // These messages are handled before the object is looked up: creation has none yet, and
    // AtLabelRelease does its own lookup.
    switch (msg->message) {
    // Breaks instead of returning, so the default procedure still receives the message.
    case FR_MSG_PRECREATE: *reinterpret_cast<const FrPrecreate *>(data)->style |= STYLE_BIT; break;
    case FR_MSG_CREATE: Create(msg, *reinterpret_cast<const AtSpeechRequest * const *>(data)); return;
    case FR_MSG_DESTROY: AtLabelRelease(msg); return;
    case FR_MSG_GET_MARGINS: *reinterpret_cast<FrMargins *>(result) = MARGINS; return;
    default: break;
    }
    CAtMonolog * bubble = MonologOf(msg);
    // From here on a live bubble is required; a frame whose object is gone gets the framework's
    // defaults.
    if (!bubble) {
        FrDefaultProc(msg, data, result);
        return;
    }
    switch (msg->message) {
    case FR_MSG_DRAW_CONTENT: Draw(bubble, *reinterpret_cast<const FrContentRecord *>(data)); return;
    case FR_MSG_CHILD_NOTIFY: {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        if (notify.childId == CHILD_TEXT && notify.code == CTL_TEXT_DECODED) {
            OnTextChanged(bubble);
            return;
        }
        break;
    }
    case FR_MSG_MEASURE: Measure(bubble, *reinterpret_cast<const FrMeasureRecord *>(data)); return;
    // The end of the life time starts the fade from 1 to 0 over one second. Other timers of the
    // frame are swallowed without effect.
    case FR_MSG_TIMER:
        if (reinterpret_cast<const FrTimerRecord *>(data)->id == TIMER_LIFE)
            FrFadeContent(msg->frame, FADE_DESTROYS, 1.0f, 0.0f, FADE_SECONDS);
        return;
    case UI_MSG_CHAT_FILTER_CHANGED: OnFilterChanged(bubble, *reinterpret_cast<const uint32_t *>(data)); return;
    default: break;
    }
    // Create never sets AT_LABEL_CLICKABLE, so the shared hit test answers FR_HIT_NONE for a
    // bubble.
    AtLabelDefaultProc(msg, data, result);
}
