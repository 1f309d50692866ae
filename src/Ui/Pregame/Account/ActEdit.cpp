// The account management wizard: the account's options by its type, or the password help page.
// The changes themselves are made on the account web page, which the wizard opens.
#include "Ui/Pregame/Account/ActEdit.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Text/Text.h"
#include "Ui/Pregame/Account/ActCreate.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Pregame/Login/ActPanel.h"
#include "Ui/Pregame/Account/ActWizard.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Shell/Services/UiInterfaceState.h"
#include "Ui/Shell/Services/UiServices.h"

namespace IActEdit {
namespace {

// Shows account options chosen by account type, or the password help page, and leaves the changes
// to a web page. The creation message carries a style that Start turns into the current page, and
// the wizard stays on that page until it closes. A click on a topic button only sets the forward
// link, after which Refresh shows the button that opens the web page. The tables drive the
// display: ROWS says which children belong to a page, and PAGES gives its title and form.
constexpr char     TRACE[] = "ActEdit";
constexpr uint32_t FADE_FLAGS = 1;
constexpr float    FADE_SECONDS = 0.25f;
constexpr uint32_t ALL_PAGES = (1u << ACT_EDIT_PAGES) - 1;

constexpr uint32_t Page(uint32_t page) {
    return 1u << page;
}
// Sets the bits from first to last, both included. Pages(17, 21) is 0x400000 - 0x20000 = 0x3E0000,
// which is bits 17 to 21. The first page must not be above the last.
constexpr uint32_t Pages(uint32_t first, uint32_t last) {
    return (Page(last) << 1) - Page(first);
}
// The options pages that list the topics: 15 and 17 to 21.
constexpr uint32_t OPTIONS = Page(ACT_EDIT_PAGE_DEFAULT) | Pages(ACT_EDIT_PAGE_DEFAULT_B, ACT_EDIT_PAGE_QUILLA);
// The account name button is limited to these two pages, while the password and address buttons
// appear on every page in OPTIONS.
constexpr uint32_t DEFAULT_PAGES = Page(ACT_EDIT_PAGE_DEFAULT) | Page(ACT_EDIT_PAGE_DEFAULT_B);

// A topic's page: the wizard never goes there (the web page makes the change), the link only
// shows "BtnNext". Pages that no row shows.
constexpr int32_t TOPIC_ACCOUNT_NAME = 1, TOPIC_PASSWORD = 2, TOPIC_ADDRESS = 3;

struct PageDef {
    uint32_t        page;
    TextId          title;
    const wchar_t * form;
};
// Each page that Start can choose needs an entry here, because Refresh takes its title and form
// from it. A new start page must be added to this table as well as to ROWS.
const PageDef PAGES[] = {
    {ACT_EDIT_PAGE_PASSWORD_HELP, 339, L"ActEdit-Base"},
    {ACT_EDIT_PAGE_DEFAULT, 149, L"ActEdit-TypeDefault"},
    {ACT_EDIT_PAGE_NO_OPTIONS, 47370, L"ActEdit-Base"},
    {ACT_EDIT_PAGE_DEFAULT_B, 149, L"ActEdit-TypeDefault"},
    {ACT_EDIT_PAGE_COIN_A, 151, L"ActEdit-TypePellixCoin"},
    {ACT_EDIT_PAGE_COIN_B, 150, L"ActEdit-TypePellixCoin"},
    {ACT_EDIT_PAGE_COIN_C, 152, L"ActEdit-TypePellixCoin"},
    {ACT_EDIT_PAGE_QUILLA, 153, L"ActEdit-TypeQuilla"},
};

constexpr uint32_t FOCUS = ACT_WIZARD_FOCUS, NEXT_ONLY = ACT_WIZARD_NEXT_ONLY;
const ActWizardRow ROWS[] = {
    {ACT_EDIT_CHILD_BOTTOM_BAR, L"BottomBar", ActBottomBarProc, ALL_PAGES, -1, 0, false},
    {ACT_EDIT_CHILD_CANCEL, L"BtnCancel", ActBtnCancelProc, Pages(ACT_EDIT_PAGE_PASSWORD_HELP, ACT_EDIT_PAGE_QUILLA), 1,
     0, false},
    {ACT_EDIT_CHILD_NEXT, L"BtnNext", ActBtnNextProc, OPTIONS, 1, NEXT_ONLY, false},
    {ACT_EDIT_CHILD_RESET, L"BtnReset", ActBtnResetProc, Page(ACT_EDIT_PAGE_PASSWORD_HELP), 1, NEXT_ONLY, false},
    {ACT_EDIT_CHILD_TITLE, L"TopBarText", ActTopBarTextProc, ALL_PAGES, 1, 0, false},
    {ACT_EDIT_CHILD_PASSWORD_RESET, L"PasswordReset", ActEditWebProc, Page(ACT_EDIT_PAGE_PASSWORD_HELP), 0, FOCUS, true},
    {ACT_EDIT_CHILD_EXPLAIN, L"TypeExplainText", ActEditExplainProc, OPTIONS, -1, 0, true},
    {ACT_EDIT_CHILD_ACCOUNT_NAME, L"TypeAccountNameBtn", ActEditAccountNameBtnProc, DEFAULT_PAGES, 0, 0, false},
    {ACT_EDIT_CHILD_PASSWORD, L"TypePasswordBtn", ActEditPasswordBtnProc, OPTIONS, 0, 0, false},
    {ACT_EDIT_CHILD_ADDRESS, L"TypeAddressBtn", ActEditAddressBtnProc, OPTIONS, 0, 0, false},
    {ACT_EDIT_CHILD_BORDER, L"Border", ActEditBorderProc, Pages(ACT_EDIT_PAGE_DEFAULT, ACT_EDIT_PAGE_QUILLA), 0, 0,
     false},
    {ACT_EDIT_CHILD_QUILLA, L"QuillaExplain", ActEditQuillaProc, OPTIONS, 1, 0, false},
};

const PageDef * DefOf(int32_t page) {
    for (const PageDef & def : PAGES)
        if (int32_t(def.page) == page)
            return &def;
    // Reached when the page has no entry. Refresh asserts on this, as it has no title or form to
    // fall back on.
    return nullptr;
}

class CActEdit : public CActPanel {
public:
    void Start(uint32_t style) {
        ActLoginDevName(TRACE, L"ActEdit", m_frame);
        // The password help style wins over the account type, which is looked up only when that
        // bit is clear.
        const uint32_t page = style & ACT_EDIT_STYLE_PASSWORD_HELP ? uint32_t(ACT_EDIT_PAGE_PASSWORD_HELP)
                                                                   : ActEditStartPage(GcGetAccountType());
        // The page must be set before Refresh, which reads it to pick the rows, the title and the
        // form.
        m_state.SetCurrent(int32_t(page));
#ifdef OV_DEV
        LogPrintA(0, "ActEdit: page %u", page);
#endif
        Refresh();
    }

    void OnChildNotify(uintptr_t data) override {
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        ActLoginDevTraceNotify(TRACE, m_frame, n);
        // After Close nothing more is handled, so a click during the fade cannot open a web page.
        if (m_closing || RelayoutOn(n))
            return;
        switch (n.childId) {
        case ACT_EDIT_CHILD_ACCOUNT_NAME: Topic(n.code, TOPIC_ACCOUNT_NAME); break;
        case ACT_EDIT_CHILD_PASSWORD: Topic(n.code, TOPIC_PASSWORD); break;
        case ACT_EDIT_CHILD_ADDRESS: Topic(n.code, TOPIC_ADDRESS); break;
        case ACT_EDIT_CHILD_NEXT:
            // The link says only that a topic has been chosen. The same web page opens for all
            // three topics.
            if (n.code == CTL_BTN_CLICKED && m_state.GetNext() != -1)
                UiOpenUrlById(ACT_EDIT_WEB_ACCOUNT);
            break;
        case ACT_EDIT_CHILD_CANCEL:
            if (n.code == CTL_BTN_CLICKED)
                Close();
            break;
        case ACT_EDIT_CHILD_QUILLA:
            // The text can report other codes and links, so both the code and the link's value
            // have to match before the page is opened.
            if (n.code == CTL_TEXT_ML_LINK_CLICKED && n.value == ACT_EDIT_LINK_LOGIN_SERVICE)
                UiOpenUrlById(ACT_EDIT_WEB_LOGIN_SERVICE);
            break;
        default: break;
        }
    }

private:
    void Topic(uint32_t code, int32_t page) {
        if (code != CTL_BTN_CLICKED)
            return;
        // Only the link changes, not the current page. Choosing the password sets it to 2, which
        // differs from -1, so BtnNext may show. Another topic simply replaces the value.
        m_state.SetNext(page);
        Refresh();
    }

    void Refresh() {
        const int32_t page = m_state.GetCurrent();
        // The last argument is false because this wizard has no state in which its rows are hidden
        // behind a dialog.
        ActWizardShowRows(TRACE, m_frame, ROWS, page, m_state.GetNext() != -1, m_state.GetBack() != -1, false);
        const PageDef * def = DefOf(page);
        ASSERT(def);
        CtlTextSetText(Child(ACT_EDIT_CHILD_TITLE), reinterpret_cast<const wchar_t *>(TextEncodeId(def->title)));
        FrApplyForm(m_frame, def->form);
    }

    void Close() {
        // Set before the parent is told, so notifications that arrive during the fade or the call
        // are dropped.
        m_closing = true;
        FrFadeContent(m_frame, FADE_FLAGS, 1.0f, 0.0f, FADE_SECONDS);
        FrNotifyParent(m_frame, ACT_EDIT_NOTIFY_CLOSED, 0, 0);
    }

    CUiInterfaceState m_state{ACT_EDIT_PAGES};
    bool              m_closing = false;
};

} // namespace
} // namespace IActEdit

// Maps an account type to its first page: 4 and 13 share one page, as do 10 and 12, while 8 and 9
// have their own. Any other type, 0 included, gets the default page, so an unknown type still
// leads to a page with an entry in PAGES.
uint32_t ActEditStartPage(uint32_t accountType) {
    switch (accountType) {
    case 4:
    case 13: return ACT_EDIT_PAGE_COIN_B;
    case 8: return ACT_EDIT_PAGE_QUILLA;
    case 9: return ACT_EDIT_PAGE_COIN_A;
    case 10:
    case 12: return ACT_EDIT_PAGE_NO_OPTIONS;
    default: return ACT_EDIT_PAGE_DEFAULT;
    }
}

void ActEditProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IActEdit;
    // Returns before UiCtlInstance, so the wizard object takes no part in this message.
    if (msg->message == FR_MSG_PRECREATE) {
        ActWizardPrecreate(data);
        return;
    }
    // Has to run before Start is called, since the object fetched below must already exist when
    // the creation message is handled.
    UiCtlInstance<CActEdit>(msg, data, result);
    // The start page follows the creation style, which only the message carries.
    if (msg->message == FR_MSG_CREATE && msg->param && *msg->param)
        static_cast<CActEdit *>(UiCtlInstanceGetObject(msg))->Start(msg->style);
}
