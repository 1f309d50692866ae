// The game-screen frame's notice (one button) and question (two buttons) boxes on the party
// messages that carry a text.
#include "Ui/Shell/GameScreen/UiGame.h"
#include "Ui/Shell/GameScreen/UiGameParts.h"
#include "Client/Party/PyCli.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Text/Text.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Controls/Dialogs/UiCtlMsgBox.h"

namespace IUiGame {
namespace {

// A style bit both boxes carry, beside their buttons and icon.
constexpr uint32_t BOX_GAME_BIT = 0x200000;
constexpr uint32_t NOTICE_STYLE = BOX_GAME_BIT | DLG_MSG_ICON_0 | DLG_MSG_BUTTON_5;
constexpr uint32_t QUESTION_STYLE = BOX_GAME_BIT | DLG_MSG_ICON_0 | DLG_MSG_BUTTON_6 | DLG_MSG_BUTTON_4;
static_assert(NOTICE_STYLE == 0x288000 && QUESTION_STYLE == 0x294000);
constexpr uint32_t TEXT_OK = 23, TEXT_YES = 25, TEXT_NO = 26;

void PreCreate(uintptr_t data, uint32_t style) {
    auto * precreate = reinterpret_cast<FrPrecreate *>(data);
    *precreate->style |= style;
    precreate->baseProc = UiCtlMsgBoxProc;
    // The texts come as messages once the box exists.
    precreate->baseParam = 0;
}

void SetText(FrameId box, uint32_t message, const uint16_t * text) {
    FrSendMessage(box, message, reinterpret_cast<uintptr_t>(text), 0);
}

// The notice's parameter is the party message's record, its text first.
void NoticeProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_PRECREATE: PreCreate(data, NOTICE_STYLE); break;
    case FR_MSG_CREATE: {
        const auto * record = reinterpret_cast<const uint16_t * const *>(*reinterpret_cast<const uintptr_t *>(data));
        SetText(msg->frame, DLG_MSG_SET_CAPTION_5, TextEncodeId(TEXT_OK));
        SetText(msg->frame, DLG_MSG_SET_TEXT, record[0]);
        FrAttachProc(msg->frame, UiCtlDlgProc, 0);
        break;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

// The question's parameter is its text.
void QuestionProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_PRECREATE: PreCreate(data, QUESTION_STYLE); break;
    case FR_MSG_CREATE:
        SetText(msg->frame, DLG_MSG_SET_CAPTION_4, TextEncodeId(TEXT_NO));
        SetText(msg->frame, DLG_MSG_SET_CAPTION_6, TextEncodeId(TEXT_YES));
        SetText(msg->frame, DLG_MSG_SET_TEXT, reinterpret_cast<const uint16_t *>(*reinterpret_cast<const uintptr_t *>(data)));
        FrAttachProc(msg->frame, UiCtlDlgProc, 0);
        break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

} // namespace

void OnPartyNotice(const void * record) {
    if (*reinterpret_cast<const uint16_t * const *>(record))
        FrCreate(s_state.frame, 0, UI_GAME_CHILD_NOTICE, NoticeProc, reinterpret_cast<uintptr_t>(record), nullptr);
}

void OnPartyQuestion(const PyCliReasonNotice & notice) {
    if (notice.text)
        FrCreate(s_state.frame, 0, UI_GAME_CHILD_QUESTION, QuestionProc, reinterpret_cast<uintptr_t>(notice.text), nullptr);
}

} // namespace IUiGame
