// The second login step: the code the login service asks for after the password, sent with the
// remember box's state. The login result that follows ends the panel.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Url.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcPortal.h"
#include "Text/Text.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/Edit/UiCtlEdit.h"
#include "Ui/Pregame/Login/ActFrLogin.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Pregame/Login/ActLoginPanels.h"
#include "Ui/Pregame/Login/ActPanel.h"
#include "Ui/Shell/Services/UiServices.h"

#include <cstring>

namespace IActDlgSecondAuth {
namespace {

// Runs a panel that creates its texts, code field, remember box and buttons once, then reacts to
// two inputs. A click on Send reads the field and box and passes both to GcSendSecondaryAuth; the
// answer comes back separately as a GC_APP_LOGIN system event, to which OnCreate subscribes the
// frame. That event and a click on Cancel both end in the same NOTIFY_DONE to the parent. Layout
// depends on the panel's size, while Centre places the panel itself in the root client area.
constexpr char     TRACE[] = "ActDlgSecondAuth";
constexpr uint32_t CODE_STYLE = 0xC00100, REMEMBER_STYLE = 0x8000, SEND_STYLE = 0x24100, CANCEL_STYLE = 0x22100;
constexpr TextId   TEXT_A = 88922, TEXT_B = 99707, TEXT_LINK = 100278, TEXT_CODE = 100276, TEXT_REMEMBER = 100277,
                 TEXT_SEND = 173, TEXT_CANCEL = 24;
constexpr uint32_t PAGE_HELP = 10, URL_BYTES = 256;
// The field accepts 8 units but is read with room for 16 and a terminator, so raising the limit
// beyond 16 also needs a larger read size.
constexpr uint32_t CODE_UNITS = 8, CODE_READ_UNITS = 16;
constexpr uint32_t NOTIFY_DONE = 6;
constexpr float    INSET = 16, CODE_WIDTH = 100;
// Results after which the player may still leave the step.
constexpr uint32_t KEEP_CANCEL[] = {42, 49, 241, 244};

// Child creation takes a single integer parameter, so the pointer to the encoded text travels as a
// uintptr_t.
uintptr_t Encoded(TextId id) {
    return reinterpret_cast<uintptr_t>(TextEncodeId(id));
}

class CActDlgSecondAuth : public CActPanel {
public:
    // The parameter selects only the message: ACT_SECOND_AUTH_VARIANT_B gives TEXT_B and every
    // other value, zero included, gives TEXT_A.
    void OnCreate(uintptr_t param) override {
        ActLoginDevName(TRACE, L"SecondAuth", m_frame);
        // Without this subscription OnSystemEvent would not see the login result that answers the
        // code.
        FrSubscribeMessage(m_frame, FR_MSG_SYSTEM_EVENT);
        Make(TRACE, 0, ACT_SECOND_AUTH_CHILD_TEXT, CtlTextMlProc, Encoded(param == ACT_SECOND_AUTH_VARIANT_B ? TEXT_B : TEXT_A),
             L"TxtMessage");
        char url[URL_BYTES] = {};
        UrlGet(PAGE_HELP, URL_BYTES, url);
        wchar_t address[URL_BYTES] = {};
        StrUtf8ToWide(address, url, URL_BYTES);
        // The UTF-8 address is widened and wrapped as a literal before it becomes a text
        // parameter. The temporary string lives until the end of this whole expression, so its
        // pointer is still valid while Make runs.
        Make(TRACE, 0, ACT_SECOND_AUTH_CHILD_LINK, CtlTextMlProc,
             reinterpret_cast<uintptr_t>(
                 TextEncodeIdParams(TEXT_LINK, TEXT_PARAM_STR1, TextLiteralFrom(address).c_str(), TEXT_PARAM_END)),
             L"TxtLink");
        Make(TRACE, 0, ACT_SECOND_AUTH_CHILD_CODE_TITLE, CtlTextProc, Encoded(TEXT_CODE), L"TxtCode");
        const FrameId code = Make(TRACE, CODE_STYLE, ACT_SECOND_AUTH_CHILD_CODE, UiCtlEditProc, 0, L"EditCode");
        FrSendMessage(code, CTL_EDIT_MSG_SET_MAX_LENGTH, CODE_UNITS, 0);
        const FrameId remember =
            Make(TRACE, REMEMBER_STYLE, ACT_SECOND_AUTH_CHILD_REMEMBER, UiCtlBtnProc, 0, L"BtnRemember");
        CtlBtnSetText(remember, reinterpret_cast<const wchar_t *>(TextEncodeId(TEXT_REMEMBER)));
        // The box starts checked, so a player who leaves it alone sends the code with the checked
        // state.
        CtlBtnSetCheck(remember, 1);
        const FrameId send = Make(TRACE, SEND_STYLE, ACT_SECOND_AUTH_CHILD_SEND, UiCtlBtnProc, 0, L"BtnSend");
        CtlBtnSetText(send, reinterpret_cast<const wchar_t *>(TextEncodeId(TEXT_SEND)));
        const FrameId cancel = Make(TRACE, CANCEL_STYLE, ACT_SECOND_AUTH_CHILD_CANCEL, UiCtlBtnProc, 0, L"BtnCancel");
        CtlBtnSetText(cancel, reinterpret_cast<const wchar_t *>(TextEncodeId(TEXT_CANCEL)));
        Centre();
        // Focus can move only after the code field exists; the player can then type without
        // clicking first.
        FrSetFocus(code);
    }

    void OnDisplayChanged(uintptr_t) override { Centre(); }

    void OnChildNotify(uintptr_t data) override {
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        if (RelayoutOn(n))
            return;
        ActLoginDevTraceNotify(TRACE, m_frame, n);
        // The visibility test pairs with the FrShow below: the first click hides the button, so
        // another click notification already on its way sends no second code.
        if (n.childId == ACT_SECOND_AUTH_CHILD_SEND && n.code == CTL_BTN_CLICKED && FrIsVisible(n.frame)) {
            FrShow(n.frame, 0);
            wchar_t code[CODE_READ_UNITS + 1] = {};
            CtlEditGetText(Child(ACT_SECOND_AUTH_CHILD_CODE), CODE_READ_UNITS + 1, code);
            GcSendSecondaryAuth(code, CtlQueryValue72(Child(ACT_SECOND_AUTH_CHILD_REMEMBER)));
        } else if (n.childId == ACT_SECOND_AUTH_CHILD_CANCEL && n.code == CTL_BTN_CLICKED && FrIsVisible(n.frame)) {
            // Cancel uses the same hide-once guard as Send, so the parent hears of one click only.
            FrShow(n.frame, 0);
            FrNotifyParent(m_frame, NOTIFY_DONE, 0, 0);
        } else if (n.childId == ACT_SECOND_AUTH_CHILD_LINK && n.code == CTL_TEXT_ML_LINK_CLICKED && n.value == 1) {
            // The page is opened by its id, not by the address shown in the text; only the link
            // with value 1 counts.
            UiOpenUrlById(PAGE_HELP);
        }
    }

    void OnSystemEvent(uintptr_t data) override {
        const auto & event = *reinterpret_cast<const FrSystemEventRecord *>(data);
        // Other messages, and a login result too short to hold its leading 32-bit word, leave the
        // panel unchanged.
        if (event.messageId != GC_APP_LOGIN || event.bytes < sizeof(uint32_t))
            return;
        uint32_t result = 0;
        // Copying the bytes avoids reading a uint32_t through a pointer that may not be aligned
        // for it.
        std::memcpy(&result, event.data, sizeof result);
        bool keep = false;
        // For example, result 49 is in the list and leaves Cancel as it is, while result 0 is not
        // and hides it.
        for (uint32_t code : KEEP_CANCEL)
            keep = keep || result == code;
        if (!keep)
            FrShow(Child(ACT_SECOND_AUTH_CHILD_CANCEL), 0);
        // The parent is told whatever the result was, with value 0, so the notification does not
        // carry the result. It comes last so that no member is used after the parent has reacted.
        FrNotifyParent(m_frame, NOTIFY_DONE, 0, 0);
    }

    // Inside the inset from the top: the two texts, the code's title, the code (at most 100 wide)
    // beside nothing, the remember box; Cancel and Send side by side along the bottom, at the right.
    void OnLayout(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrLayoutRecord *>(data);
        const float width = record.clientWidth - 2 * INSET;
        // Vertical positions grow upwards from the bottom edge, so top starts high and each
        // child's height is subtracted before it is placed.
        float top = record.clientHeight - INSET;
        for (uint32_t id : {ACT_SECOND_AUTH_CHILD_TEXT, ACT_SECOND_AUTH_CHILD_LINK, ACT_SECOND_AUTH_CHILD_CODE_TITLE,
                            ACT_SECOND_AUTH_CHILD_CODE, ACT_SECOND_AUTH_CHILD_REMEMBER}) {
            const FrameId child = Child(id);
            Vec2 size = FrMeasure(child, {width, 0});
            // A text not decoded yet measures nothing: it keeps one line until it arrives.
            size.y = size.y > FrGetTextHeight(m_frame) ? size.y : FrGetTextHeight(m_frame);
            // Only the code field is capped: a client width of 300 leaves 268 inside the insets,
            // so the texts get 268 and the field 100.
            size.x = id == ACT_SECOND_AUTH_CHILD_CODE ? (width < CODE_WIDTH ? width : CODE_WIDTH) : width;
            top -= size.y;
            FrSetPlacement(child, {INSET, top}, size, 0);
        }
        // Placement runs from right to left, so Send, first in the list, ends up rightmost. With a
        // client width of 300, an 80 wide Send starts at 204 and a 60 wide Cancel at 128.
        float right = record.clientWidth - INSET;
        for (uint32_t id : {ACT_SECOND_AUTH_CHILD_SEND, ACT_SECOND_AUTH_CHILD_CANCEL}) {
            const FrameId button = Child(id);
            const Vec2 size = FrMeasure(button, {width, 0});
            right -= size.x;
            FrSetPlacement(button, {right, INSET}, size, 0);
            right -= INSET;
        }
    }

    void OnMeasure(uintptr_t data) override {
        *reinterpret_cast<const FrMeasureRecord *>(data)->result = {ACT_SECOND_AUTH_WIDTH, ACT_SECOND_AUTH_HEIGHT};
    }

private:

    // In the middle of the root frame's client area.
    void Centre() const {
        // The corner is half the space left over: a root 1000 wide and a panel 400 wide give x
        // 300. It is mapped from frame 0 into the parent's coordinates, because placement is
        // relative to the parent; without a parent it is used unchanged.
        const Vec2 screen = FrGetRootClientSize();
        const Vec2 corner{(screen.x - ACT_SECOND_AUTH_WIDTH) / 2, (screen.y - ACT_SECOND_AUTH_HEIGHT) / 2};
        const FrameId parent = FrGetParent(m_frame);
        const Vec2 at = parent ? FrMapPoint(0, corner, parent) : corner;
        FrSetPlacement(m_frame, at, {ACT_SECOND_AUTH_WIDTH, ACT_SECOND_AUTH_HEIGHT}, 0);
    }
};

} // namespace
} // namespace IActDlgSecondAuth

// The class sits in an unnamed namespace, so other source files can create the panel only through
// this procedure.
void ActDlgSecondAuthProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IActDlgSecondAuth;
    UiCtlInstance<CActDlgSecondAuth>(msg, data, result);
}
