// The account management wizard's children of its own: the options page's explanation, topic
// buttons, border and the login service's explanation, and the password help page's notice.
#include "Ui/Pregame/Account/ActEdit.h"

#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Text/Text.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Controls/Text/UiCtlText.h"
#include "Ui/Pregame/Account/ActCreate.h"
#include "Ui/Pregame/Login/ActLoginDev.h"

namespace IActEditParts {
namespace {

// The child procedures here share one pattern. At pre-creation a part names its base procedure and
// returns; for later messages it runs FrDefaultProc first and then, at creation, adds its text,
// band or mouse setting. The three topic buttons go through Option and differ only in the text id
// they pass. ActEditWebProc names no base: it builds a title child, attaches the band and applies
// its form.
constexpr char     TRACE[] = "ActEditWeb";
constexpr TextId   TEXT_EXPLAIN = 136, TEXT_ACCOUNT_NAME = 137, TEXT_ADDRESS = 138, TEXT_PASSWORD = 140,
                 TEXT_LOGIN_SERVICE = 41047, TEXT_WEB_TITLE = 97913;
constexpr uint32_t OPTION_STYLE = CTL_BTN_RADIO, WEB_TITLE_STYLE = 0x24000, WEB_TITLE_TEXT_STYLE = 8;
// Handler flags for ActPageBorderProc. 8 selects the first art file with its third preset (hue
// -1.6, saturation 0.46); 9 adds bit 0x1 and so selects the second art file with its third preset
// (hue -2.5, saturation 1.0).
constexpr uint32_t EXPLAIN_BAND = 8, WEB_BAND = 9;
constexpr wchar_t  WEB_FORM[] = L"ActEditWeb";

// The cast changes only the pointer type, from 16-bit units to wchar_t, so it relies on wchar_t
// being 16 bits wide as on Windows.
const wchar_t * Encoded(TextId id) {
    return reinterpret_cast<const wchar_t *>(TextEncodeId(id));
}

// Names the base procedure; the texts are set once the base exists.
void Precreate(uintptr_t data, uint32_t style, FrameProc base) {
    // The style is or-ed in, so bits the creator passed stay set.
    auto & precreate = *reinterpret_cast<FrPrecreate *>(data);
    *precreate.style |= style;
    precreate.baseProc = base;
    precreate.baseParam = 0;
}

void Option(const FrameMsg * msg, uintptr_t data, uintptr_t result, TextId text) {
    if (msg->message == FR_MSG_PRECREATE) {
        Precreate(data, OPTION_STYLE, UiCtlBtnProc);
        return;
    }
    // The default has to run before the text is set, since at creation it is what lets the base
    // button set itself up.
    FrDefaultProc(msg, data, result);
    if (msg->message == FR_MSG_CREATE)
        CtlBtnSetText(msg->frame, Encoded(text));
}

} // namespace
} // namespace IActEditParts

void ActEditExplainProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IActEditParts;
    if (msg->message == FR_MSG_PRECREATE) {
        Precreate(data, 0, UiCtlTextProc);
        return;
    }
    FrDefaultProc(msg, data, result);
    if (msg->message == FR_MSG_CREATE) {
        CtlTextSetText(msg->frame, Encoded(TEXT_EXPLAIN));
        FrAttachProc(msg->frame, ActPageBorderProc, EXPLAIN_BAND);
    }
}

void ActEditAccountNameBtnProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    IActEditParts::Option(msg, data, result, IActEditParts::TEXT_ACCOUNT_NAME);
}

void ActEditPasswordBtnProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    IActEditParts::Option(msg, data, result, IActEditParts::TEXT_PASSWORD);
}

void ActEditAddressBtnProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    IActEditParts::Option(msg, data, result, IActEditParts::TEXT_ADDRESS);
}

void ActEditBorderProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IActEditParts;
    if (msg->message == FR_MSG_PRECREATE) {
        Precreate(data, 0, UiCtlBorderProc);
        return;
    }
    FrDefaultProc(msg, data, result);
    // Mouse flags are changed once the base exists; with them off, the border takes no hits.
    if (msg->message == FR_MSG_CREATE)
        FrSetMouseFlags(msg->frame, 0, ~0u);
}

void ActEditQuillaProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IActEditParts;
    if (msg->message == FR_MSG_PRECREATE) {
        // A markup text control is the base here, not UiCtlTextProc, because this explanation
        // carries a link.
        Precreate(data, 0, CtlTextMlProc);
        return;
    }
    FrDefaultProc(msg, data, result);
    if (msg->message == FR_MSG_CREATE)
        CtlTextMlSetText(msg->frame, Encoded(TEXT_LOGIN_SERVICE));
}

void ActEditWebProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IActEditParts;
    FrDefaultProc(msg, data, result);
    if (msg->message != FR_MSG_CREATE)
        return;
    // Unlike the parts above, the title gets its encoded text as the creation parameter.
    const FrameId title = ActLoginDevCreate(TRACE, msg->frame, WEB_TITLE_STYLE, ACT_EDIT_WEB_CHILD_TITLE, UiCtlTextProc,
                                            reinterpret_cast<uintptr_t>(TextEncodeId(TEXT_WEB_TITLE)), L"Title");
    FrSetTextStyle(title, WEB_TITLE_TEXT_STYLE);
    FrAttachProc(msg->frame, ActPageBorderProc, WEB_BAND);
    // The form is applied last, when the title child already exists under its name.
    FrApplyForm(msg->frame, WEB_FORM);
}
