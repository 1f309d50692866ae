// The offer made once after a login: one skill's description in its full and its concise form,
// and the player's choice of which the game shows.
#include "Ui/Pregame/Account/ActEdit.h"

#include "App/PrApi.h"
#include "Const/ConstSkill.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Text/Text.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Shell/Services/UiServices.h"

#include <algorithm>

namespace IActDlgConciseSkillTextOffer {
namespace {

// Puts two forms of one skill's description side by side with a button for each, and stores the
// answer. There is no object behind the frame: the proc hands each message to a free function, and
// what lasts is two preference numbers. Create makes the buttons and texts, ChildNotify turns a
// click into Choose, and Choose saves the answer, tells the parent and closes the frame. Measure
// and Layout describe the same rows and gaps, so a change in one has to be made in the other.
constexpr char     TRACE[] = "ActDlgConciseSkillTextOffer";
constexpr uint32_t DIALOG_STYLE = FR_STYLE_MODAL | FR_STYLE_POPUP;
constexpr uint32_t BUTTON_STYLE = 0x20300, QUESTION_STYLE = 0x300;
constexpr TextId   TEXT_CONCISE = 81865, TEXT_FULL = 81866, TEXT_QUESTION = 81867, TEXT_CONCISE_FORM = 81868,
                 TEXT_FULL_FORM = 81869;
constexpr uint32_t DESCRIPTION_FULL = 0, DESCRIPTION_CONCISE = 1;
constexpr uint32_t ROW = FR_DOCK_TOP | FR_DOCK_FILL_WIDTH | FR_DOCK_CUT_HEIGHT;
constexpr uint32_t BUTTON = FR_DOCK_TOP | FR_DOCK_CENTER | FR_DOCK_CUT_HEIGHT;
// Stops the build if a change to the dock flags alters either combined value.
static_assert(ROW == 304 && BUTTON == 274);

uintptr_t Encoded(TextId id) {
    return reinterpret_cast<uintptr_t>(TextEncodeId(id));
}

// The skill's name with one of its descriptions.
uintptr_t Form(TextId id, uint32_t description) {
    const uint16_t * name = TextEncodeId(ConstGetSkill(ACT_CONCISE_SKILL)->name);
    // The name goes in as the first text parameter and the description as the one after it, so
    // both texts must use them in that order.
    return reinterpret_cast<uintptr_t>(TextEncodeIdParams(id, TEXT_PARAM_TEXT1, name, TEXT_PARAM_TEXT1 + 1,
                                                          UiSkillText(ACT_CONCISE_SKILL, description), TEXT_PARAM_END));
}

void Create(FrameId frame) {
    ActLoginDevName(TRACE, L"ActDlgConciseSkillTextOffer", frame);
    ActLoginDevCreate(TRACE, frame, BUTTON_STYLE, ACT_CONCISE_CHILD_CONCISE, UiCtlBtnProc, Encoded(TEXT_CONCISE),
                      L"BtnConcise");
    ActLoginDevCreate(TRACE, frame, BUTTON_STYLE, ACT_CONCISE_CHILD_FULL, UiCtlBtnProc, Encoded(TEXT_FULL), L"BtnFull");
    ActLoginDevCreate(TRACE, frame, QUESTION_STYLE, ACT_CONCISE_CHILD_QUESTION, CtlTextMlProc, Encoded(TEXT_QUESTION),
                      L"TxtQuestion");
    ActLoginDevCreate(TRACE, frame, 0, ACT_CONCISE_CHILD_CONCISE_TEXT, CtlTextMlProc,
                      Form(TEXT_CONCISE_FORM, DESCRIPTION_CONCISE), L"TxtConcise");
    ActLoginDevCreate(TRACE, frame, 0, ACT_CONCISE_CHILD_FULL_TEXT, CtlTextMlProc, Form(TEXT_FULL_FORM, DESCRIPTION_FULL),
                      L"TxtFull");
}

// Either answer ends the offer: it is made once.
void Choose(FrameId frame, bool concise) {
    // Both preferences are written before the parent is told, so its handler already sees the
    // answer.
    PrefSetNumber(ACT_CONCISE_PREF_OFFER, 0);
    PrefSetNumber(ACT_CONCISE_PREF_CONCISE, concise ? 1 : 0);
    FrNotifyParent(frame, concise ? ACT_CONCISE_NOTIFY_CONCISE : ACT_CONCISE_NOTIFY_FULL, 0, 0);
    // The parent may have destroyed the frame while handling the notification, hence the test.
    if (FrIsValid(frame))
        FrDestroy(frame);
}

void ChildNotify(FrameId frame, const FrNotify & n) {
    // Children can still notify while the frame is being torn down; nothing may be laid out or
    // chosen then.
    if (FrIsDestroying(frame))
        return;
    // The texts arrive after the first layout.
    if (n.code == CTL_TEXT_ML_DECODED && n.childId >= ACT_CONCISE_CHILD_QUESTION) {
        // A decoded text has a new size, so the rows below it move. The test above takes the ids
        // from ACT_CONCISE_CHILD_QUESTION on to be the texts.
        FrInvalidateLayout(frame);
        return;
    }
    if (n.code != CTL_BTN_CLICKED)
        return;
    if (n.childId == ACT_CONCISE_CHILD_CONCISE)
        Choose(frame, true);
    else if (n.childId == ACT_CONCISE_CHILD_FULL)
        Choose(frame, false);
}

// Top to bottom: the question, the full form, its button, the concise form, its button.
void Layout(FrameId frame, const FrLayoutRecord & record) {
    // Gaps are counted in text heights and so grow with the font. They add up to 2 + 1 + 2 + 1 + 0
    // = 6, the 6 * t that Measure adds.
    const float t = FrGetTextHeight(frame);
    FrRect rect{0, 0, record.clientWidth, record.clientHeight};
    const struct {
        uint32_t id, flags;
        float    gap;
    } rows[] = {{ACT_CONCISE_CHILD_QUESTION, ROW, 2 * t},   {ACT_CONCISE_CHILD_FULL_TEXT, ROW, t},
                {ACT_CONCISE_CHILD_FULL, BUTTON, 2 * t},    {ACT_CONCISE_CHILD_CONCISE_TEXT, ROW, t},
                {ACT_CONCISE_CHILD_CONCISE, BUTTON, 0}};
    for (const auto & row : rows) {
        // Placing a row cuts its height off the top of rect, and the inset then takes the gap, so
        // rect is what remains for the rows that follow.
        FrPlaceInRect(FrGetChild(frame, row.id), row.flags, &rect, nullptr);
        FrInsetRect(FR_DOCK_TOP, &rect, row.gap);
    }
}

Vec2 Measured(FrameId frame, uint32_t id, Vec2 available) {
    const FrameId child = FrGetChild(frame, id);
    // A child that is not there takes up no room.
    return child ? FrMeasure(child, available) : Vec2{0, 0};
}

Vec2 Measure(FrameId frame, const FrMeasureRecord & record) {
    const float t = FrGetTextHeight(frame);
    const Vec2 concise = Measured(frame, ACT_CONCISE_CHILD_CONCISE, {record.width, record.height});
    const Vec2 full = Measured(frame, ACT_CONCISE_CHILD_FULL, {record.width, record.height});
    // The wider button or the minimum sets the width at which the texts are measured: buttons of
    // 300 and 340 give 340 if the minimum is no larger.
    const float w = std::max({concise.x, full.x, ACT_CONCISE_MIN_WIDTH});
    Vec2 size{w, concise.y + full.y + 6 * t};
    for (uint32_t id : {ACT_CONCISE_CHILD_QUESTION, ACT_CONCISE_CHILD_CONCISE_TEXT, ACT_CONCISE_CHILD_FULL_TEXT}) {
        const Vec2 text = Measured(frame, id, {w, record.height});
        // A text that comes out wider than w widens the dialog, but the other texts are still
        // measured at w.
        size.x = std::max(size.x, text.x);
        size.y += text.y;
    }
    return size;
}

} // namespace
} // namespace IActDlgConciseSkillTextOffer

void ActDlgConciseSkillTextOfferProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IActDlgConciseSkillTextOffer;
    switch (msg->message) {
    case FR_MSG_PRECREATE: *reinterpret_cast<FrPrecreate *>(data)->style |= DIALOG_STYLE; break;
    case FR_MSG_CREATE: Create(msg->frame); break;
    // Attached once creation is over, when the children made by Create are already there.
    case FR_MSG_CREATED: FrAttachProc(msg->frame, UiCtlDlgProc, 0); break;
    case FR_MSG_CHILD_NOTIFY: ChildNotify(msg->frame, *reinterpret_cast<const FrNotify *>(data)); break;
    // Layout and measure are answered completely here, so they return; the messages that break go
    // on to FrDefaultProc after their handler.
    case FR_MSG_LAYOUT: Layout(msg->frame, *reinterpret_cast<const FrLayoutRecord *>(data)); return;
    case FR_MSG_MEASURE:
        *reinterpret_cast<const FrMeasureRecord *>(data)->result = Measure(msg->frame, *reinterpret_cast<const FrMeasureRecord *>(data));
        return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
