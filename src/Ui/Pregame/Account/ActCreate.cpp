// The account creation wizard: a start page, the holder's name and address, then the e-mail
// and password; it creates the account, sends the holder's details and closes.
#include "Ui/Pregame/Account/ActCreate.h"

#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcAuthPayloads.h"
#include "Ui/Shell/Dialogs/DlgNetCancel.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Pregame/Login/ActPanel.h"
#include "Ui/Pregame/Account/ActWizard.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Shell/Errors/UiError.h"
#include "Ui/Shell/Services/UiInterfaceState.h"

#include <cstring>

namespace IActCreate {
namespace {

// Runs the creation wizard as a small state machine over three pages. Child notifications set or
// clear the link from a page to the next one, and Refresh then shows the rows, title and buttons
// that fit the current page and its links. A click on the create button hides the pages, puts up a
// wait dialog and sends the request. The reply comes back as a system event, which leads to the
// done box, an error dialog or the pages again. The flags for pending, hidden and closing decide
// which clicks and replies still count.
constexpr char     TRACE[] = "ActCreate";
constexpr wchar_t  FORM[] = L"ActCreate-Base";
constexpr TextId   TITLES[ACT_CREATE_PAGES] = {78, 75, 76};
constexpr TextId   TEXT_CREATED = 298, TEXT_BAD_EMAIL = 1276;
constexpr uint32_t PAGE_START = 0, PAGE_ADDRESS = 1, PAGE_EMAIL = 2;
constexpr uint32_t REQUESTS_CREATE = 0;
constexpr uint32_t RESULT_CANCELLED = 1;
constexpr uint32_t FADE_FLAGS = 1;
constexpr float    FADE_SECONDS = 0.25f;
// One bit for each page: three pages give (1 << 3) - 1 = 7, so a row with this mask belongs to
// pages 0, 1 and 2.
constexpr uint32_t ALL_PAGES = (1u << ACT_CREATE_PAGES) - 1;

constexpr uint32_t FOCUS = ACT_WIZARD_FOCUS, NEXT_ONLY = ACT_WIZARD_NEXT_ONLY;
// The shifted values are page masks: BtnNext has bits 0 and 1, which is 3, and so belongs to the
// start and address pages. The wait, error and done dialogs are left out on purpose of this
// table's use in HideChildren, which hides just the rows and leaves a dialog visible.
const ActWizardRow ROWS[] = {
    {ACT_CREATE_CHILD_ADDRESS, L"Address", ActCrAddressProc, 1u << PAGE_ADDRESS, 0, FOCUS, true},
    {ACT_CREATE_CHILD_BOTTOM_BAR, L"BottomBar", ActBottomBarProc, ALL_PAGES, -1, 0, false},
    {ACT_CREATE_CHILD_EMAIL, L"Email", ActCrEmailProc, 1u << PAGE_EMAIL, 0, FOCUS, true},
    {ACT_CREATE_CHILD_CANCEL, L"BtnCancel", ActBtnCancelProc, 1u << PAGE_START, 1, 0, false},
    {ACT_CREATE_CHILD_CREATE, L"BtnCreate", ActBtnCreateProc, 1u << PAGE_EMAIL, 1, NEXT_ONLY, false},
    {ACT_CREATE_CHILD_START, L"Login", ActCreateStartProc, 1u << PAGE_START, 0, 0, true},
    {ACT_CREATE_CHILD_NEXT, L"BtnNext", ActBtnNextProc, (1u << PAGE_START) | (1u << PAGE_ADDRESS), 1, NEXT_ONLY, false},
    {ACT_CREATE_CHILD_PREV, L"BtnPrev", ActBtnPrevProc, (1u << PAGE_ADDRESS) | (1u << PAGE_EMAIL), 1, 0, false},
    {ACT_CREATE_CHILD_TITLE, L"TopBarText", ActTopBarTextProc, ALL_PAGES, 1, 0, false},
};

class CActCreate : public CActPanel {
public:
    void OnCreate(uintptr_t) override {
        ActLoginDevName(TRACE, L"ActCreate", m_frame);
        FrSubscribeMessage(m_frame, FR_MSG_SYSTEM_EVENT);
        FrSubscribeMessage(m_frame, FR_MSG_DISPLAY_CHANGED);
        // The first Refresh shows the start page, which has no link forward yet.
        Refresh();
    }

    void OnDisplayChanged(uintptr_t) override { Refresh(); }

    void OnChildNotify(uintptr_t data) override {
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        ActLoginDevTraceNotify(TRACE, m_frame, n);
        // Once closing has begun nothing is handled, so a late click cannot start a request or
        // change pages during the fade.
        if (m_closing || RelayoutOn(n))
            return;
        switch (n.childId) {
        case ACT_CREATE_CHILD_START:
            // The choice only links the start page to the address page. The wizard moves when
            // BtnNext is clicked.
            if (n.code == ACT_CREATE_START_CHOSEN)
                Link(PAGE_START, int32_t(PAGE_ADDRESS));
            break;
        case ACT_CREATE_CHILD_NEXT:
            // The link is checked again at the click, and clicks are dropped while the pages are
            // hidden behind a dialog.
            if (n.code == CTL_BTN_CLICKED && !m_hidden && m_state.IsValid(m_state.GetNext())) {
                m_state.GoNext();
                Refresh();
            }
            break;
        case ACT_CREATE_CHILD_PREV:
            if (n.code == CTL_BTN_CLICKED && !m_hidden && m_state.IsValid(m_state.GetBack())) {
                m_state.GoBack();
                Refresh();
            }
            break;
        case ACT_CREATE_CHILD_ADDRESS: PageChecked(PAGE_ADDRESS, n.code, int32_t(PAGE_EMAIL)); break;
        // The e-mail page is the last, so its link is 3, one past the final index. That differs
        // from -1, which marks the way forward as open, and Complete looks for exactly this value.
        case ACT_CREATE_CHILD_EMAIL: PageChecked(PAGE_EMAIL, n.code, int32_t(ACT_CREATE_PAGES)); break;
        case ACT_CREATE_CHILD_CREATE:
            if (n.code == CTL_BTN_CLICKED && Complete())
                Create();
            break;
        case ACT_CREATE_CHILD_CANCEL:
            if (n.code == CTL_BTN_CLICKED)
                Close();
            break;
        case ACT_CREATE_CHILD_WAIT:
            // The pending flag stays set, so the wait dialog remains until a reply arrives. A
            // reply with result 1 then brings the pages back without an error.
            if (n.code == DLG_MSG_PRESSED_2 && m_pending)
                GcCancelAccountRequests(REQUESTS_CREATE);
            break;
        case ACT_CREATE_CHILD_ERROR:
            if (n.code == UI_ERROR_DISMISSED || n.code == UI_ERROR_ACCEPTED) {
                FrDestroy(n.frame);
                ShowChildren();
            }
            break;
        case ACT_CREATE_CHILD_DONE:
            if (n.code == UI_ERROR_DISMISSED || n.code == UI_ERROR_ACCEPTED)
                Close();
            break;
        default: break;
        }
    }

    void OnSystemEvent(uintptr_t data) override {
        const auto & event = *reinterpret_cast<const FrSystemEventRecord *>(data);
        // Replies are taken only while a request is pending. Close clears the flag, so an answer
        // that comes after it is ignored.
        if (event.messageId != GC_APP_CREATE_ACCOUNT || !m_pending)
            return;
        // The size must match exactly, because the copy below reads sizeof m_reply bytes from the
        // event.
        if (event.bytes != sizeof m_reply || !event.data) {
            LogPrintA(LOG_LEVEL_ERROR, "ActCreate: creation reply of %u bytes ignored", event.bytes);
            return;
        }
        m_pending = false;
        DestroyChild(ACT_CREATE_CHILD_WAIT);
        std::memcpy(&m_reply, event.data, sizeof m_reply);
        // On success the pages stay hidden under the done box, and dismissing that box closes the
        // wizard. The holder's details are sent only now, after the account exists.
        if (m_reply.result == 0) {
            Box(ACT_CREATE_CHILD_DONE, TextEncodeId(TEXT_CREATED), true);
            SendDetails();
        } else if (m_reply.result == RESULT_CANCELLED) {
            ShowChildren();
        } else {
            DestroyChild(ACT_CREATE_CHILD_ERROR);
            UiShowError(m_frame, ACT_CREATE_CHILD_ERROR, GC_APP_CREATE_ACCOUNT, &m_reply);
            ActLoginDevTraceError(TRACE, ACT_CREATE_CHILD_ERROR, GC_APP_CREATE_ACCOUNT, &m_reply);
        }
    }

private:
    // A page's check: its way forward, and the buttons that follow it.
    void PageChecked(uint32_t page, uint32_t code, int32_t next) {
        // Other codes from a page leave its link as it was. A valid address page links 1 to 2, and
        // an invalid one goes back to -1, which takes the way forward away again.
        if (code == ACT_CR_NOTIFY_VALID)
            Link(page, next);
        else if (code == ACT_CR_NOTIFY_INVALID)
            Link(page, -1);
    }

    void Link(uint32_t page, int32_t next) {
        m_state.SetNextOf(int32_t(page), next);
        Refresh();
    }

    // True only for a visible e-mail page whose checks have passed and with no request under way,
    // so a second click cannot send a second creation.
    bool Complete() const {
        return !m_hidden && !m_pending && m_state.GetCurrent() == int32_t(PAGE_EMAIL) &&
               m_state.GetNext() == int32_t(ACT_CREATE_PAGES);
    }

    void Refresh() {
        const int32_t page = m_state.GetCurrent();
        // A link of -1 means there is no page in that direction. The hidden flag is passed on too,
        // so a Refresh caused by a display change does not bring the pages back under a dialog.
        ActWizardShowRows(TRACE, m_frame, ROWS, page, m_state.GetNext() != -1, m_state.GetBack() != -1, m_hidden);
        CtlTextSetText(Child(ACT_CREATE_CHILD_TITLE), reinterpret_cast<const wchar_t *>(TextEncodeId(TITLES[page])));
        FrApplyForm(m_frame, FORM);
    }

    void HideChildren() {
        m_hidden = true;
        for (const ActWizardRow & row : ROWS)
            if (const FrameId child = Child(row.id))
                FrShow(child, 0);
    }

    void ShowChildren() {
        m_hidden = false;
        Refresh();
    }

    void Box(uint32_t id, const uint16_t * text, bool noIcon) {
        // An earlier dialog with the same id goes first, so at most one child answers to that id.
        DestroyChild(id);
        UiMessageBox(m_frame, id, text, noIcon, false);
        ActLoginDevTraceBox(TRACE, id, 0, 0, text);
    }

    void Create() {
        HideChildren();
        DestroyChild(ACT_CREATE_CHILD_WAIT);
        FrCreate(m_frame, 0, ACT_CREATE_CHILD_WAIT, DlgNetCancelProc, 0, nullptr);
        ActCrEmailRecord record{};
        // The message is answered by the page's Read, which fills the record in place. The record
        // lives on this stack frame, so it must be filled before the send returns.
        FrSendMessage(Child(ACT_CREATE_CHILD_EMAIL), ACT_CR_MSG_READ, reinterpret_cast<uintptr_t>(&record), 0);
        const bool sent = GcCreateAccount(record.email, record.password, L"");
        // The password is wiped as soon as the request has been made, whether or not it was sent.
        // The e-mail stays, since the error text below needs it.
        MemWipe(record.password, sizeof record.password);
        if (sent) {
            m_pending = true;
            return;
        }
        // Nothing would answer: the pages come back with the address refused.
        LogPrintA(LOG_LEVEL_ERROR, "ActCreate: the creation could not be sent");
        DestroyChild(ACT_CREATE_CHILD_WAIT);
        ShowChildren();
        // The temporary from TextLiteralFrom lasts until the whole Box call ends, so the pointer
        // from c_str() is valid while the text is encoded.
        Box(ACT_CREATE_CHILD_ERROR,
            TextEncodeIdParams(TEXT_BAD_EMAIL, TEXT_PARAM_STR1, TextLiteralFrom(record.email).c_str(), TEXT_PARAM_END),
            false);
    }

    void SendDetails() const {
        ActCrHolderRecord holder{};
        // The address page must still exist here, as the details are read from its fields and are
        // not kept in the wizard.
        FrSendMessage(Child(ACT_CREATE_CHILD_ADDRESS), ACT_CR_MSG_READ, reinterpret_cast<uintptr_t>(&holder), 0);
        // The order of the seven texts is what the request relies on: the postal code comes before
        // the city, unlike the child ids, where the city comes first.
        const wchar_t * const texts[7] = {holder.firstName,  holder.lastName, holder.address1, holder.address2,
                                          holder.postalCode, holder.city,     holder.country};
        if (!GcSendAccountDetails(texts))
            LogPrintA(LOG_LEVEL_ERROR, "ActCreate: the holder's details could not be sent");
    }

    void Close() {
        if (m_closing)
            return;
        // Set before the parent is notified, so a nested call to Close returns at once and the
        // parent hears of the closing only once.
        m_closing = true;
        m_pending = false;
        FrFadeContent(m_frame, FADE_FLAGS, 1.0f, 0.0f, FADE_SECONDS);
        FrNotifyParent(m_frame, ACT_CREATE_NOTIFY_CLOSED, 0, 0);
        GcLogout();
    }

    CUiInterfaceState      m_state{ACT_CREATE_PAGES, int32_t(PAGE_START)};
    bool                   m_pending = false, m_hidden = false, m_closing = false;
    GcCreateAccountPayload m_reply{};  // handed to the error dialog
};

} // namespace
} // namespace IActCreate

void ActCreateProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IActCreate;
    // Handled before UiCtlInstance, so this message never reaches the wizard object.
    if (msg->message == FR_MSG_PRECREATE) {
        ActWizardPrecreate(data);
        return;
    }
    UiCtlInstance<CActCreate>(msg, data, result);
}
