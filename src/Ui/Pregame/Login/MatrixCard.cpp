// The matrix-card page: the grid at the left, and at its right, from the bottom up, cancel and
// send, the keypad, the answer and its prompt. Sending hands the answer to the login frame.
#include "Ui/Pregame/Login/MatrixCard.h"

#include "Base/rtl/EdError.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Text/Text.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/Edit/UiCtlEdit.h"
#include "Ui/Pregame/Login/ActFrLogin.h"
#include "Ui/Pregame/Login/ActLoginDev.h"

#include <string>

namespace IMatrixCard {
namespace {

// Runs a page where the player answers a three-cell challenge by keyboard or keypad. The edit
// control holds the answer while it is being entered: keypad notifications are turned into edits
// of its text, and the send button is shown or hidden from its length. Sending copies the text
// into a member buffer and notifies the parent, which decides by hiding the page whether the
// answer is cleared. Layout and measuring are called from the frame procedure after the class has
// handled the message.
constexpr char     TRACE[] = "MatrixCard";
constexpr TextId   TEXT_TITLE = 58760, TEXT_SEND = 31, TEXT_CANCEL = 24, TEXT_PROMPT = 58761;
constexpr uint32_t PART_STYLE = 0x300, TEXT_STYLE = 0x100, BUTTON_STYLE = 0x20100, EDIT_STYLE = 0x1000100;
constexpr uint32_t TITLE_TEXT_STYLE = 7;
constexpr float    GRID = 256, COLUMN = 120;
constexpr uint32_t LIMIT_WIDTH = 0x1, LIMIT_HEIGHT = 0x8;
constexpr uint32_t PLACE_TITLE = FR_DOCK_TOP | FR_DOCK_LEFT | FR_DOCK_CUT_HEIGHT;
constexpr uint32_t PLACE_GRID = FR_DOCK_TOP | FR_DOCK_LEFT | FR_DOCK_CUT_WIDTH;
constexpr uint32_t PLACE_LOW = FR_DOCK_BOTTOM | FR_DOCK_LEFT | FR_DOCK_CUT_HEIGHT;
constexpr uint32_t PLACE_KEYPAD = FR_DOCK_BOTTOM | FR_DOCK_CENTER | FR_DOCK_CUT_HEIGHT;

uintptr_t Encoded(TextId id) {
    return reinterpret_cast<uintptr_t>(TextEncodeId(id));
}

class CMatrixCard : public CCtl {
public:
    void OnCreate(uintptr_t param) {
        ASSERT(param);
        // The creation parameter points to MATRIX_CARD_CHALLENGE cell numbers, each 0 to 80,
        // counted along the rows of the 9 x 9 card without its labels.
        const auto * challenge = reinterpret_cast<const uint32_t *>(param);
        for (uint32_t j = 0; j < MATRIX_CARD_CHALLENGE; ++j)
            ASSERT(challenge[j] < MATRIX_CARD_CELLS);
        ActLoginDevName(TRACE, L"MatrixCard", m_frame);
        // The grid gets the same pointer and reads the challenge during its own create message.
        // Neither the page nor the grid stores the pointer.
        Make(PART_STYLE, MATRIX_CARD_CHILD_GRID, MatrixCardGridProc, param, L"Grid");
        const FrameId title = Make(TEXT_STYLE, MATRIX_CARD_CHILD_TITLE, CtlTextProc, Encoded(TEXT_TITLE), L"TxtTitle");
        FrSetTextStyle(title, TITLE_TEXT_STYLE);
        // Hidden at first because the answer starts empty; UpdateSend shows it once there is text.
        FrShow(Make(BUTTON_STYLE, MATRIX_CARD_CHILD_SEND, UiCtlBtnProc, Encoded(TEXT_SEND), L"BtnSend"), 0);
        Make(BUTTON_STYLE, MATRIX_CARD_CHILD_CANCEL, UiCtlBtnProc, Encoded(TEXT_CANCEL), L"BtnCancel");
        Make(TEXT_STYLE, MATRIX_CARD_CHILD_PROMPT, CtlTextProc, Encoded(TEXT_PROMPT), L"TxtPrompt");
        const FrameId answer = Make(EDIT_STYLE, MATRIX_CARD_CHILD_ANSWER, UiCtlEditProc, 0, L"EditAnswer");
        // The edit's limit counts the terminator.
        FrSendMessage(answer, CTL_EDIT_MSG_SET_MAX_LENGTH, MATRIX_CARD_ANSWER_UNITS + 1, 0);
        Make(PART_STYLE, MATRIX_CARD_CHILD_KEYPAD, MatrixCardKeypadProc, 0, L"Keypad");
    }

    void OnChildNotify(uintptr_t data) {
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        switch (n.childId) {
        case MATRIX_CARD_CHILD_CANCEL:
            if (n.code == CTL_BTN_CLICKED)
                FrNotifyParent(m_frame, MATRIX_CARD_CANCELLED, 0, 0);
            break;
        case MATRIX_CARD_CHILD_SEND:
            if (n.code == CTL_BTN_CLICKED)
                Send();
            break;
        case MATRIX_CARD_CHILD_ANSWER:
            if (n.code == CTL_EDIT_NOTIFY_CHANGED)
                UpdateSend();
            break;
        // The keypad keeps no text itself. Its digits are added to whatever the edit holds, so
        // typed and clicked input can be mixed.
        case MATRIX_CARD_CHILD_KEYPAD:
            if (n.code == MATRIX_KEYPAD_DIGIT)
                Type(n.value);
            else if (n.code == MATRIX_KEYPAD_CLEARED)
                SetAnswer(L"");
            break;
        default: break;
        }
    }

    // Children are placed one after another in the same `rect`, which shrinks as space is cut from
    // it, so the order of the calls is the arrangement. Moving a call changes where that child and
    // the later ones land.
    void Layout(const FrLayoutRecord & record) {
        const float t = HalfLine();
        FrRect rect{0, 0, record.clientWidth, record.clientHeight};
        FrInsetRect(FR_DOCK_LEFT, &rect, t);
        FrPlaceInRect(Child(MATRIX_CARD_CHILD_TITLE), PLACE_TITLE, &rect, nullptr);
        FrInsetRect(FR_DOCK_TOP, &rect, t);
        // Width and height are both fixed at 256, so the grid stays square whatever the frame's
        // size.
        FrPlaceLimits grid{LIMIT_WIDTH | LIMIT_HEIGHT, GRID, GRID, 0, 0, 0, 0};
        FrPlaceInRect(Child(MATRIX_CARD_CHILD_GRID), PLACE_GRID, &rect, &grid);
        FrInsetRect(FR_DOCK_LEFT, &rect, t);
        // Both buttons dock to the bottom: cancel goes first and is lowest, and send takes the
        // space above it. The keypad, answer and prompt then stack upwards in the same way.
        for (uint32_t button : {MATRIX_CARD_CHILD_CANCEL, MATRIX_CARD_CHILD_SEND}) {
            FrPlaceLimits width{LIMIT_WIDTH, COLUMN, 0, 0, 0, 0, 0};
            FrPlaceInRect(Child(button), PLACE_LOW, &rect, &width);
        }
        FrInsetRect(FR_DOCK_BOTTOM, &rect, t);
        FrPlaceInRect(Child(MATRIX_CARD_CHILD_KEYPAD), PLACE_KEYPAD, &rect, nullptr);
        FrPlaceLimits width{LIMIT_WIDTH, COLUMN, 0, 0, 0, 0, 0};
        FrPlaceInRect(Child(MATRIX_CARD_CHILD_ANSWER), PLACE_LOW, &rect, &width);
        FrPlaceInRect(Child(MATRIX_CARD_CHILD_PROMPT), PLACE_LOW, &rect, nullptr);
    }

    // Measures the title and grid with the same placement flags as Layout, then adds room for the
    // right-hand column and the gaps. With a text height of 16, t is 8, so 8 + 120 = 128 is added
    // to the width and 4 * 8 = 32 to the height. Changes to the spacing in Layout need matching
    // here.
    void Measure(const FrMeasureRecord & record) {
        const float t = HalfLine();
        FrRect rect{0, 0, record.width, record.height};
        Vec2 size{};
        FrMeasureInRect(Child(MATRIX_CARD_CHILD_TITLE), PLACE_TITLE, &rect, &size, nullptr);
        FrPlaceLimits grid{LIMIT_WIDTH | LIMIT_HEIGHT, GRID, GRID, 0, 0, 0, 0};
        FrMeasureInRect(Child(MATRIX_CARD_CHILD_GRID), PLACE_GRID, &rect, &size, &grid);
        *record.result = {size.x + t + COLUMN, size.y + 4 * t};
    }

private:
    FrameId Child(uint32_t id) const { return FrGetChild(m_frame, id); }
    float   HalfLine() const { return FrGetTextHeight(m_frame) / 2; }

    FrameId Make(uint32_t style, uint32_t id, FrameProc proc, uintptr_t param, const wchar_t name[]) {
        return ActLoginDevCreate(TRACE, m_frame, style, id, proc, param, name);
    }

    // Also called after the code sets the text itself, so the button does not depend on the edit
    // sending a change notification for that.
    void UpdateSend() { FrShow(Child(MATRIX_CARD_CHILD_SEND), CtlEditGetLength(Child(MATRIX_CARD_CHILD_ANSWER)) != 0); }

    void SetAnswer(const wchar_t text[]) {
        CtlEditSetText(Child(MATRIX_CARD_CHILD_ANSWER), text);
        UpdateSend();
    }

    // Appends one digit by reading the edit's text, extending it and writing it back. With "12" in
    // the edit, digit 7 gives "127". Values of 10 or more are ignored.
    void Type(uint32_t digit) {
        wchar_t text[MATRIX_CARD_ANSWER_UNITS + 2] = {};
        CtlEditGetText(Child(MATRIX_CARD_CHILD_ANSWER), MATRIX_CARD_ANSWER_UNITS + 2, text);
        const size_t length = std::char_traits<wchar_t>::length(text);
        // At nine units the digit is dropped. The longest text extended has eight, so the new
        // digit goes to index 8 and the terminator to index 9, inside the 11-unit buffer.
        if (digit < 10 && length < MATRIX_CARD_ANSWER_UNITS) {
            text[length] = wchar_t(L'0' + digit);
            text[length + 1] = 0;
            CtlEditSetText(Child(MATRIX_CARD_CHILD_ANSWER), text);
        }
        UpdateSend();
    }

    // The parent gets a pointer into this object, valid while the page lives and overwritten by
    // the next send. The notification must not destroy the page, since the frame and the edit are
    // used again after it returns.
    void Send() {
        CtlEditGetText(Child(MATRIX_CARD_CHILD_ANSWER), MATRIX_CARD_ANSWER_UNITS + 1, m_answer);
        FrNotifyParent(m_frame, MATRIX_CARD_SENT, 0, reinterpret_cast<uintptr_t>(m_answer));
        // A request the login frame could not send leaves the page shown and the answer kept.
        if (!FrIsVisible(m_frame))
            SetAnswer(L"");
    }

    // A member and not a local, so the text sent to the parent outlasts the call to Send. It has
    // room for nine units and the terminator.
    wchar_t m_answer[MATRIX_CARD_ANSWER_UNITS + 1] = {};
};

} // namespace
} // namespace IMatrixCard

// CtlInstance runs first, so the object exists by the time it is fetched below, and the size
// written by Measure replaces any that the earlier handling put in the same record.
void MatrixCardProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IMatrixCard;
    CtlInstance<CMatrixCard>(msg, data, result);
    // An empty slot means there is no page object for this message, as when it has already been
    // destroyed, so there is nothing to lay out or measure.
    if (!msg->param || !*msg->param)
        return;
    auto * page = static_cast<CMatrixCard *>(CtlInstanceGetObject(msg));
    if (msg->message == FR_MSG_LAYOUT)
        page->Layout(*reinterpret_cast<const FrLayoutRecord *>(data));
    else if (msg->message == FR_MSG_MEASURE)
        page->Measure(*reinterpret_cast<const FrMeasureRecord *>(data));
}
