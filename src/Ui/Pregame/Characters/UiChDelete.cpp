// The Characters folder: character selection, rename and delete.
// The delete dialog: the character's name typed again shows the delete button; confirming
// hands the name the dialog was made for to the selection screen, which sends the request.
#include "Ui/Pregame/Characters/UiChDialogs.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Text/GmName.h"
#include "Text/Text.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/Edit/UiCtlEdit.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Pregame/UiStackMeasure.h"

#include <algorithm>
#include <vector>

namespace IUiChDelete {
namespace {

// The dialog keeps its own copy of the character's name in the handler's parameter slot from
// creation to destruction. Each change in the edit compares the typed text with that copy and
// shows or hides the delete button. A click on either button goes through Finish, which tells the
// parent the outcome and then destroys the dialog if it still exists. Layout stacks the text and
// the edit from the top and puts the buttons in the bottom right corner.
constexpr char     TRACE[] = "UiChDelete";
constexpr uint32_t TEXT_STYLE = 0x300, EDIT_STYLE = 0x2C300, DELETE_STYLE = 0x24300, CANCEL_STYLE = 0x22300;
constexpr uint32_t DIALOG_TEXT_STYLE = 8;
constexpr TextId   TEXT_ASK = 469, TEXT_DELETE = 448, TEXT_CANCEL = 24;
constexpr uint32_t ROW = FR_DOCK_LEFT | FR_DOCK_TOP | FR_DOCK_CUT_HEIGHT;
constexpr uint32_t FULL_ROW = FR_DOCK_FILL_WIDTH | FR_DOCK_TOP | FR_DOCK_CUT_HEIGHT;
constexpr uint32_t BUTTON = FR_DOCK_RIGHT | FR_DOCK_BOTTOM | FR_DOCK_CUT_WIDTH;
constexpr uint32_t LIMIT_WIDTH_AT_LEAST = 0x4;
constexpr float    BUTTON_WIDTH = 120;

uintptr_t Encoded(TextId id) {
    return reinterpret_cast<uintptr_t>(TextEncodeId(id));
}

const wchar_t * Name(const FrameMsg * msg) {
    return reinterpret_cast<const wchar_t *>(*msg->param);
}

void Create(const FrameMsg * msg, uintptr_t data) {
    // The creation data is a pointer to the name's pointer, so both levels are checked. The name
    // is duplicated because it is needed long after the creation message has ended.
    const auto * const * name = reinterpret_cast<const wchar_t * const *>(data);
    ASSERTMSG(name && *name, "UiChDelete: no name to delete");
    *msg->param = reinterpret_cast<uintptr_t>(StrDupW(*name));
    const FrameId frame = msg->frame;
    FrSetTextStyle(frame, DIALOG_TEXT_STYLE);
    // The literal made from the name is a temporary that lives until the end of this statement, so
    // the text has to be encoded within it.
    const uint16_t * ask =
        TextEncodeIdParams(TEXT_ASK, TEXT_PARAM_STR1, TextLiteralFrom(*name).c_str(), TEXT_PARAM_END);
    ActLoginDevCreate(TRACE, frame, TEXT_STYLE, UI_CH_DELETE_CHILD_TEXT, CtlTextProc, reinterpret_cast<uintptr_t>(ask),
                      L"Text");
    const FrameId edit = ActLoginDevCreate(TRACE, frame, EDIT_STYLE, UI_CH_DELETE_CHILD_EDIT, UiCtlEditProc, 0, L"Edit");
    const FrameId remove =
        ActLoginDevCreate(TRACE, frame, DELETE_STYLE, UI_CH_DELETE_CHILD_DELETE, UiCtlBtnProc, Encoded(TEXT_DELETE), L"Delete");
    // Hidden until the edit holds the name; ChildNotify tests this visibility again when a click
    // arrives.
    FrShow(remove, 0);
    ActLoginDevCreate(TRACE, frame, CANCEL_STYLE, UI_CH_DELETE_CHILD_CANCEL, UiCtlBtnProc, Encoded(TEXT_CANCEL), L"Cancel");
    FrSetFocus(edit);
}

// The whole text typed, collapsed and trimmed.
bool Typed(FrameId dialog, const wchar_t name[]) {
    const FrameId edit = FrGetChild(dialog, UI_CH_DELETE_CHILD_EDIT);
    // One unit more than the length, zero-filled, leaves room for the terminator; an empty edit
    // gives a buffer of one zero.
    std::vector<wchar_t> text(CtlEditGetLength(edit) + 1, 0);
    CtlEditGetText(edit, text.size(), text.data());
    // Just the typed text is normalised, while the stored name is compared as it stands. Typing "
    // Two   Words " therefore matches a character called "Two Words".
    GmNameNormalize(text.data());
    return StrCmpW(text.data(), name) == 0;
}

// Tells the parent and goes; the parent may have destroyed the dialog meanwhile.
void Finish(const FrameMsg * msg, uint32_t code) {
    const FrameId frame = msg->frame;
    // The parent gets the slot's own pointer, not a copy. It is freed when the dialog is
    // destroyed, so the parent must take the name during this call. Cancelling passes 0.
    FrNotifyParent(frame, code, 0, code == UI_CH_DIALOG_DONE ? *msg->param : 0);
    if (FrIsValid(frame))
        FrDestroy(frame);
}

void ChildNotify(const FrameMsg * msg, const FrNotify & n) {
    // The edit reports its text gone as the dialog's children go.
    if (FrIsDestroying(msg->frame))
        return;
    switch (n.childId) {
    case UI_CH_DELETE_CHILD_EDIT:
        // The test runs on every change, so editing a name that matched takes the button away
        // again.
        if (n.code == CTL_EDIT_NOTIFY_CHANGED)
            FrShow(FrGetChild(msg->frame, UI_CH_DELETE_CHILD_DELETE), Typed(msg->frame, Name(msg)) ? 1 : 0);
        break;
    case UI_CH_DELETE_CHILD_DELETE:
        // A click counts only while the button is visible, that is, while the last comparison
        // matched.
        if (n.code == CTL_BTN_CLICKED && FrIsVisible(n.frame))
            Finish(msg, UI_CH_DIALOG_DONE);
        break;
    case UI_CH_DELETE_CHILD_CANCEL:
        if (n.code == CTL_BTN_CLICKED)
            Finish(msg, UI_CH_DIALOG_CANCELLED);
        break;
    default: break;
    }
}

void Layout(FrameId frame, const FrLayoutRecord & record) {
    const float t = FrGetTextHeight(frame);
    FrRect rect{0, 0, record.clientWidth, record.clientHeight};
    FrPlaceInRect(FrGetChild(frame, UI_CH_DELETE_CHILD_TEXT), ROW, &rect, nullptr);
    // Leaves a gap of one text line under the text; the same is done under the edit.
    FrInsetRect(FR_DOCK_TOP, &rect, t);
    FrPlaceInRect(FrGetChild(frame, UI_CH_DELETE_CHILD_EDIT), FULL_ROW, &rect, nullptr);
    FrInsetRect(FR_DOCK_TOP, &rect, t);
    const FrRect rows = rect;
    float height = 0;
    // Both buttons dock to the right and cut their width off the rectangle, so Cancel, placed
    // first, takes the corner and Delete lands to its left.
    for (uint32_t id : {UI_CH_DELETE_CHILD_CANCEL, UI_CH_DELETE_CHILD_DELETE}) {
        FrPlaceLimits limits{LIMIT_WIDTH_AT_LEAST, BUTTON_WIDTH, 0, 0, 0, 0, 0};
        FrPlaceInRect(FrGetChild(frame, id), BUTTON, &rect, &limits);
        height = std::max(height, limits.resultHeight);
    }
    rect = rows;
    FrInsetRect(FR_DOCK_BOTTOM, &rect, height);
}

} // namespace
} // namespace IUiChDelete

void UiChDeleteProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiChDelete;
    switch (msg->message) {
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlDefFocusGroupProc; return;
    case FR_MSG_CREATE: Create(msg, data); break;
    case FR_MSG_DESTROY:
        // Frees the copy made in Create. The slot is cleared because the default procedure still
        // runs after this.
        FREE(reinterpret_cast<void *>(*msg->param));
        *msg->param = 0;
        break;
    case FR_MSG_CHILD_NOTIFY: ChildNotify(msg, *reinterpret_cast<const FrNotify *>(data)); break;
    // Layout and measuring are answered completely here, so both return without asking the base.
    case FR_MSG_LAYOUT: Layout(msg->frame, *reinterpret_cast<const FrLayoutRecord *>(data)); return;
    case FR_MSG_MEASURE: {
        const auto & record = *reinterpret_cast<const FrMeasureRecord *>(data);
        *record.result = UiStackMeasure(msg->frame, record.height, UI_CH_DELETE_CHILD_TEXT, UI_CH_DELETE_CHILD_EDIT,
                                        UI_CH_DELETE_CHILD_DELETE, UI_CH_DELETE_CHILD_CANCEL);
        return;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
