// The mission status line: backdrop and buttons from each status record; the tournament window
// hides the third button while it is open.
#include "Ui/Game/Hud/GmMissionStatus.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/Ctl.h"
#include "Text/Text.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/Text/UiCtlTip.h"
#include "Ui/Controls/UiCtl.h"

namespace IGmMissionStatus {
namespace {

constexpr uint32_t BUTTON_STYLE = 0x20300;
constexpr uint32_t BUTTONS = 3;
// Indexed by the button's id, which is also its child id in the status line.
constexpr TextId   BUTTON_TEXTS[BUTTONS] = {1210, 24, 63139};
constexpr float    FLASH = 0.5f;
// Blue, green, red, alpha {0, 0, 255, 64}.
constexpr uint32_t TINT = 0x40FF0000;
constexpr float    BUTTON_GAP = 4;
constexpr FrMargins PLAIN_MARGINS = {7, 9, 7, 9};

enum Backdrop : uint32_t { PLAIN = 0, PANEL = 1 };

// The control keeps only the flags of the last accepted record and the backdrop procedure now
// attached. A new record replaces the buttons outright, while the tournament window's notices
// between records only show or hide button 2.
class CMissionStatus : public CUiCtl {
public:
    void OnCreate(uintptr_t) override { FrSubscribeMessage(m_frame, UI_MSG_AUTO_TOURN_WINDOW_STATE); }

    void Set(const GmMissionStatusRecord & record) {
        // A timer without its duration is the server's fault: the record is left out.
        if (record.words[0] != 0 && record.words[4] == 0) {
            LogPrintA(2, "Mission status: timer kind %u without a duration", record.words[0]);
            return;
        }
        // Stored first, because SetBackdrop and Rebuild both read the flags from here.
        m_flags = record.words[2];
        SetBackdrop();
        GmMissionStatusSetTimer(m_frame, record);
        GmMissionStatusSetSubtitle(m_frame, record);
        Rebuild();
    }

    void OnTournamentWindow(uint32_t open) {
        // The button exists only if the last record asked for it, so a missing one is no error.
        if (const FrameId button = FrGetChild(m_frame, 2))
            FrShow(button, open == 0);
    }

    // The buttons side by side along the lower edge, from the left.
    void OnLayout(uintptr_t data) override {
        const auto & layout = *reinterpret_cast<const FrLayoutRecord *>(data);
        float x = 0;
        for (uint32_t id = 0; id < BUTTONS; ++id) {
            // Absent and hidden buttons take no room. Widths of 80 and 50 put the buttons at 0 and
            // 84; with the first hidden, the second moves to 0.
            const FrameId button = FrGetChild(m_frame, id);
            if (!button || !FrIsVisible(button))
                continue;
            const Vec2 size = FrMeasure(button, {0, layout.clientHeight});
            FrSetPosition(button, {x, 0}, size);
            x += size.x + BUTTON_GAP;
        }
    }

private:
    void SetBackdrop() {
        const Backdrop wanted = m_flags & GM_MISSION_STATUS_PANEL ? PANEL : PLAIN;
        // The procedure is exchanged only when the kind changes; a record with the same backdrop
        // leaves it attached. Attaching without detaching first would leave both procedures on the
        // frame.
        if (m_attached && m_backdrop != wanted) {
            FrDetachProc(m_frame, m_attachedIndex);
            m_attached = false;
            FrInvalidateLayout(m_frame);
        }
        m_backdrop = wanted;
        if (!m_attached) {
            // The index is kept because it is what detaches the procedure later.
            m_attachedIndex = FrAttachProc(m_frame, wanted == PANEL ? UiCtlTipProc : GmMissionStatusMarginsProc, 0);
            m_attached = true;
        }
        if (wanted == PANEL) {
            // Sent with each panel record, also as 0, so that a tint from an earlier record does
            // not stay.
            const uint32_t tint = m_flags & GM_MISSION_STATUS_TINT ? TINT : 0;
            FrSendMessage(m_frame, UI_TIP_SET_TINT, reinterpret_cast<uintptr_t>(&tint), 0);
        }
        FrInvalidateLayout(m_frame);
    }

    FrameId Button(uint32_t id) {
        const uintptr_t text = reinterpret_cast<uintptr_t>(TextEncodeId(BUTTON_TEXTS[id]));
        return FrCreate(m_frame, BUTTON_STYLE, id, UiCtlBtnProc, text, nullptr);
    }

    void Rebuild() {
        // The old buttons go first because the new ones take the same child ids.
        for (uint32_t id = 0; id < BUTTONS; ++id)
            if (const FrameId button = FrGetChild(m_frame, id))
                FrDestroy(button);
        // Button 2 is made first, but OnLayout goes by id, so it still stands last in the row.
        if (m_flags & GM_MISSION_STATUS_BUTTON2) {
            const FrameId button = Button(2);
            // A new button has missed earlier notices about the tournament window, so the state is
            // asked for here. Without an answer it stays 0 and the button is shown.
            uint32_t open = 0;
            FrBroadcastMessage(UI_MSG_QUERY_AUTO_TOURN_OPEN, nullptr, reinterpret_cast<uintptr_t>(&open));
            FrShow(button, open == 0);
        }
        if (m_flags & GM_MISSION_STATUS_BUTTON0) {
            const FrameId button = Button(0);
            if (m_flags & GM_MISSION_STATUS_FLASH0)
                CtlSendMsg77(button, reinterpret_cast<uintptr_t>(&FLASH));
        }
        if (m_flags & GM_MISSION_STATUS_BUTTON1)
            Button(1);
        FrInvalidateLayout(m_frame);
    }

    uint32_t m_flags = 0;
    Backdrop m_backdrop = PLAIN;
    bool     m_attached = false;
    uint32_t m_attachedIndex = 0;
};

} // namespace
} // namespace IGmMissionStatus

void GmMissionStatusProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IGmMissionStatus;
    // The parameter word holds the control's object. While it is 0 there is no panel to call, so
    // messages go straight to UiCtlInstance, which looks after the object.
    if (msg->param && *msg->param) {
        auto * panel = static_cast<CMissionStatus *>(UiCtlInstanceGetObject(msg));
        if (msg->message == GM_MISSION_STATUS_SET) {
            panel->Set(*reinterpret_cast<const GmMissionStatusRecord *>(data));
            // Lays the line out again even when Set refused the record.
            FrInvalidateLayout(msg->frame);
            return;
        }
        if (msg->message == UI_MSG_AUTO_TOURN_WINDOW_STATE) {
            panel->OnTournamentWindow(*reinterpret_cast<const uint32_t *>(data));
            return;
        }
    }
    UiCtlInstance<CMissionStatus>(msg, data, result);
}

void GmMissionStatusMarginsProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IGmMissionStatus;
    // Attached as the plain backdrop, it answers only the question for margins and leaves the rest
    // to the default procedure.
    if (msg->message == FR_MSG_GET_MARGINS) {
        *reinterpret_cast<FrMargins *>(result) = PLAIN_MARGINS;
        return;
    }
    FrDefaultProc(msg, data, result);
}
