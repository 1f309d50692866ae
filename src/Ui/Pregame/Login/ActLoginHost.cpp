// The login host: forwards the host commands to the login control it embeds and hands the
// control's notifications on.
#include "Base/rtl/EdError.h"
#include "Engine/Controls/CtlPage.h"
#include "Ui/Controls/UiCtl.h"
#include "Ui/Controls/UiCtlPage.h"
#include "Ui/Pregame/Login/ActCtlLogin.h"
#include "Ui/Pregame/Login/ActLoginHost.h"

namespace IActLoginHost {
namespace {

// Relays in both directions between the host's parent and a login control placed on a page
// control. Commands in the ACT_CTL_LOGIN_FILL to ACT_CTL_LOGIN_SET_MODE range are caught in the
// frame procedure before the class sees them and sent down to the control. The control's
// notifications arrive wrapped by the page control, and the class unwraps them and raises them
// from the host's own frame. No frame ids are kept: the control is looked up by child id and page
// id whenever it is needed.
constexpr uint32_t CONTROL_STYLES = ACT_CTL_LOGIN_NO_ACCOUNT | ACT_CTL_LOGIN_NO_SECURITY | ACT_CTL_LOGIN_NO_REMEMBER;
constexpr uint32_t PLACE_FILL = FR_PLACE_LEFT | FR_PLACE_BOTTOM | FR_PLACE_RIGHT | FR_PLACE_TOP;

class CActLoginHost : public CUiCtl {
public:
    void OnCreate(uintptr_t param) override {
        ASSERT(param);
        const FrameId pages =
            FrCreate(m_frame, CTL_PAGE_SINGLE_TAB, ACT_LOGIN_HOST_CHILD_PAGES, UiCtlPageProc, 0, nullptr);
        FrSetPlacementRecord(pages, {PLACE_FILL, {0, 0, 0, 0}});
        // The page takes its styles from the host's own, masked with CONTROL_STYLES, so other host
        // bits do not reach the control. The creation parameter is passed through untouched.
        CtlPageAddPage(pages, nullptr, FrTestStyle(m_frame, CONTROL_STYLES), ACT_LOGIN_HOST_PAGE, ActCtlLoginProc, param);
    }

    // A shown page starts without a password.
    void OnShow(uintptr_t shown) override {
        if (!shown)
            return;
        // The clear comes before the readiness query, so the state reported to the parent is that
        // of a form with no password. `ready` starts at 0 and stays so if nothing answers.
        FrSendMessage(ActLoginHostGetControl(m_frame), ACT_CTL_LOGIN_CLEAR_PASSWORD, 0, 0);
        uint32_t ready = 0;
        FrSendMessage(ActLoginHostGetControl(m_frame), ACT_CTL_LOGIN_GET_READY, 0, reinterpret_cast<uintptr_t>(&ready));
        FrNotifyParent(m_frame, ACT_CTL_LOGIN_NOTIFY_READY, ready, 0);
    }

    void OnChildNotify(uintptr_t data) override {
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        if (n.childId != ACT_LOGIN_HOST_CHILD_PAGES || n.code != CTL_PAGE_NOTIFY_RELAYED)
            return;
        const auto & relayed = *reinterpret_cast<const CtlPageNotify *>(n.data);
        // Codes up to and including FR_NOTIFY_MOUSE stop here. For the rest the code and value
        // travel on, and the data word is sent as 0.
        if (relayed.code > FR_NOTIFY_MOUSE)
            FrNotifyParent(m_frame, relayed.code, relayed.value, 0);
    }
};

} // namespace
} // namespace IActLoginHost

FrameId ActLoginHostGetControl(FrameId host) {
    const FrameId pages = FrGetChild(host, ACT_LOGIN_HOST_CHILD_PAGES);
    return pages ? CtlPageGetPageFrame(pages, ACT_LOGIN_HOST_PAGE) : 0;
}

void ActLoginHostProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IActLoginHost;
    if (msg->message >= ACT_CTL_LOGIN_FILL && msg->message <= ACT_CTL_LOGIN_SET_MODE) {
        // With no control to take it, the command is dropped and `result` is left unwritten;
        // callers should initialise what it points to.
        if (const FrameId control = ActLoginHostGetControl(msg->frame))
            FrSendMessage(control, msg->message, data, result);
        return;
    }
    UiCtlInstance<CActLoginHost>(msg, data, result);
}
