// The group header: an expand button and a text that toggles it, laid out by its form; the
// parent hears the group opened or closed.
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Buttons/CtlTextBtn.h"
#include "Ui/Controls/UiCtl.h"
#include "Ui/Controls/Buttons/UiCtlBtnExpand.h"
#include "Ui/Controls/UiCtlSmall.h"
#include "Base/rtl/EdError.h"

#include <string>

namespace IUiCtlGroupHeader {
namespace {

// Joins an expand button and a text into one header. The open state lives in the button and the
// text in m_text. A click on the text is turned into a toggle of the button, whose check
// notifications are then reported to the parent, so both ways of toggling share one path.
// UiCtlGroupHeaderProc sends the header's own messages to Command and leaves the rest to the
// control instance.
constexpr uint32_t TEXT_STYLE_BITS = 0xa0000;
// The label's messages take these two and EFFECTS by address, so they must remain objects with
// static storage.
constexpr uint32_t NORMAL_ARGB = 0xFFFFEAB8, HOVER_ARGB = 0xFFFFF5DF;
constexpr uint32_t EFFECTS = 16;
constexpr uint32_t TEXT_STYLE = 8;
constexpr wchar_t  FORM[] = L"UiCtlGroupHeader";

class CUiCtlGroupHeader : public CUiCtl {
public:
    void OnCreate(uintptr_t param) override {
        const auto * text = reinterpret_cast<const wchar_t *>(param);
        // A null creation parameter gives an empty text.
        m_text = text ? text : L"";
        FrCreate(m_frame, 0, UI_GROUP_HEADER_BUTTON, UiCtlBtnExpandProc, 0, L"CheckOpen");
        const FrameId label = FrCreate(m_frame, TEXT_STYLE_BITS, UI_GROUP_HEADER_TEXT, CtlTextBtnProc,
                                       reinterpret_cast<uintptr_t>(m_text.c_str()), L"TxtName");
        FrSendMessage(label, CTL_TEXT_BTN_SET_COLOR, reinterpret_cast<uintptr_t>(&NORMAL_ARGB), 0);
        FrSendMessage(label, CTL_TEXT_BTN_SET_HOVER_COLOR, reinterpret_cast<uintptr_t>(&HOVER_ARGB), 0);
        FrSendMessage(label, CTL_TEXT_BTN_SET_EFFECTS, reinterpret_cast<uintptr_t>(&EFFECTS), 0);
        FrSetTextStyle(label, TEXT_STYLE);
        // Clears the label's mouse flags, ~0u covering all bits, so that clicking an inert text
        // does not toggle the group.
        if (FrTestStyle(m_frame, UI_GROUP_HEADER_TEXT_INERT))
            FrSetMouseFlags(label, 0, ~0u);
        // The form finds the children by the names given above, so both must exist first.
        FrApplyForm(m_frame, FORM);
        // Set after the form has been applied, so that this state has the last word. The button is
        // hidden but still exists, and UI_GROUP_HEADER_GET_OPEN and UI_GROUP_HEADER_SET_OPEN go on
        // using it.
        if (FrTestStyle(m_frame, UI_GROUP_HEADER_FIXED)) {
            FrShow(Button(), 0);
            FrEnable(label, 0);
        }
    }

    void OnChildNotify(uintptr_t data) override {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        if (notify.childId == UI_GROUP_HEADER_BUTTON) {
            // The parent gets 1 for checked and 0 for unchecked; the button's other codes stop
            // here.
            if (notify.code == CTL_BTN_CHECKED || notify.code == CTL_BTN_UNCHECKED)
                FrNotifyParent(m_frame, UI_GROUP_HEADER_TOGGLED, notify.code == CTL_BTN_CHECKED, 0);
        } else if (notify.childId == UI_GROUP_HEADER_TEXT) {
            // A click on the text toggles the button.
            if (notify.code == FR_NOTIFY_MOUSE && notify.data == 0)
                CtlSendMsg70(Button());
            else if (notify.code == CTL_TEXT_BTN_DECODED)
                FrNotifyParent(m_frame, UI_GROUP_HEADER_DECODED, notify.value, notify.data);
        }
    }

    // The getters write through result, which must not be null. UI_GROUP_HEADER_SET_TEXT needs a
    // non-null data, while for UI_GROUP_HEADER_SET_OPEN zero means closed.
    void Command(uint32_t message, uintptr_t data, uintptr_t result) {
        switch (message) {
        case UI_GROUP_HEADER_GET_OPEN:
            ASSERT(result);
            *reinterpret_cast<uint32_t *>(result) = CtlQueryValue72(Button());
            break;
        case UI_GROUP_HEADER_GET_TEXT:
            ASSERT(result);
            *reinterpret_cast<std::wstring *>(result) = m_text;
            break;
        case UI_GROUP_HEADER_SET_OPEN: CtlBtnSetCheck(Button(), data != 0); break;
        case UI_GROUP_HEADER_SET_TEXT: {
            ASSERT(data);
            m_text = reinterpret_cast<const wchar_t *>(data);
            // The label's message takes the address of a text pointer, unlike its creation
            // parameter, which is the text pointer itself.
            const wchar_t * text = m_text.c_str();
            FrSendMessage(FrGetChild(m_frame, UI_GROUP_HEADER_TEXT), CTL_TEXT_BTN_SET_TEXT,
                          reinterpret_cast<uintptr_t>(&text), 0);
            break;
        }
        default: break;
        }
    }

private:
    FrameId Button() const { return FrGetChild(m_frame, UI_GROUP_HEADER_BUTTON); }

    // The header's own copy of the text, which answers UI_GROUP_HEADER_GET_TEXT without asking the
    // label.
    std::wstring m_text;
};

} // namespace
} // namespace IUiCtlGroupHeader

void UiCtlGroupHeaderProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlGroupHeader;
    // Relies on the header's messages being numbered in one run from UI_GROUP_HEADER_GET_OPEN to
    // UI_GROUP_HEADER_SET_TEXT. They need a created object, hence the assertion.
    if (msg->message >= UI_GROUP_HEADER_GET_OPEN && msg->message <= UI_GROUP_HEADER_SET_TEXT) {
        ASSERT(msg->param && *msg->param);
        static_cast<CUiCtlGroupHeader *>(UiCtlInstanceGetObject(msg))->Command(msg->message, data, result);
        return;
    }
    UiCtlInstance<CUiCtlGroupHeader>(msg, data, result);
}
