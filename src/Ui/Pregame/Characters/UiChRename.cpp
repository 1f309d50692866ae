// The rename dialogs: the new name from the shell's name entry, sent once it is valid and not
// the current one; the rename service also asks for the current name typed again and a
// confirmation, and counts the rename used. Both wait for the reply with their controls hidden
// behind the wait dialog (hiding the dialog itself would hide the wait dialog, its child) and
// bring them back on a refusal.
#include "Ui/Pregame/Characters/UiChDialogs.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Engine/Controls/CtlImage.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcAuthPayloads.h"
#include "Text/GmName.h"
#include "Text/Text.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Controls/Edit/UiCtlEdit.h"
#include "Ui/Controls/Dialogs/UiCtlMsgBox.h"
#include "Ui/Shell/Dialogs/DlgNetCancel.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Pregame/Login/ActPanel.h"
#include "Ui/Pregame/UiVeil.h"
#include "Ui/Shell/Errors/UiError.h"
#include "Ui/Shell/Names/UiNameCreator.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <vector>

namespace IUiChRename {
namespace {

constexpr char     TRACE_REQUIRED[] = "UiChRename", TRACE_PAID[] = "UiChPaidRename";
constexpr uint32_t CHILD_STYLE = 0x300, CANCEL_STYLE = 0x222300, RENAME_STYLE = 0x224300, EDIT_STYLE = 0x2C300,
                   LINE_STYLE = 0x20300, CONFIRM_STYLE = 0x254000;
constexpr TextId   TEXT_CANCEL = 444, TEXT_RENAME = 445, TEXT_CURRENT = 446, TEXT_COUNT = 87530, TEXT_TYPE = 87531,
                 TEXT_NEW = 87532, TEXT_STATUS = 87734, TEXT_CONFIRM = 87755, TEXT_YES = 25, TEXT_NO = 26;
constexpr uint32_t ICON_STATUS = 1;
constexpr uint32_t REQUEST_KIND = 19;  // what the wait dialog's cancel cancels
constexpr uint32_t RESULT_CANCELLED = 1;
// Read whole, so that a name too long for the request is refused rather than cut.
constexpr uint32_t READ_UNITS = 64;

// Cutting the height takes the row off the top of the rectangle, so the next row lands below it.
// The uncut form leaves the rectangle as it is, for a line that shares its row with an icon.
constexpr uint32_t ROW = FR_DOCK_LEFT | FR_DOCK_TOP | FR_DOCK_CUT_HEIGHT;
constexpr uint32_t ROW_UNCUT = FR_DOCK_LEFT | FR_DOCK_TOP;
// Cutting the width moves the right edge in, so the second button lands to the left of the first.
constexpr uint32_t BUTTON = FR_DOCK_RIGHT | FR_DOCK_BOTTOM | FR_DOCK_CUT_WIDTH;
constexpr uint32_t LIMIT_WIDTH_FIXED = 0x1, LIMIT_WIDTH_AT_LEAST = 0x4;
constexpr float    BUTTON_WIDTH = 100, EDIT_WIDTH = 250, ICON_LINE_LEFT = 32, ICON_LINE_DOWN = 8;

// Shared by the paid dialogs: made on the procedure's init message and closed on its shutdown
// message.
HFrameImageList s_icons;

uintptr_t Encoded(TextId id) {
    return reinterpret_cast<uintptr_t>(TextEncodeId(id));
}

// Places the dialog's rows from the top down and its buttons along the bottom, or, given a size,
// measures them.
class CStack {
public:
    CStack(FrameId frame, FrRect rect, Vec2 * size) : m_frame(frame), m_rect(rect), m_size(size) {}

    // The limits, when given, bind the child's size, as for the fixed width of the paid form's
    // edit.
    void Row(uint32_t id, FrPlaceLimits * limits = nullptr) {
        Gap();
        const FrameId child = FrGetChild(m_frame, id);
        if (m_size)
            FrMeasureInRect(child, ROW, &m_rect, m_size, limits);
        else
            FrPlaceInRect(child, ROW, &m_rect, limits);
    }
    // A line beside its icon: the line moved right and down, the icon taking the row's height.
    void IconRow(uint32_t line, uint32_t icon) {
        Gap();
        FrRect moved = m_rect;
        // Stopped at the right edge, so a rectangle narrower than the 32 units does not turn
        // inside out.
        moved.x0 = std::min(moved.x0 + ICON_LINE_LEFT, moved.x1);
        FrInsetRect(FR_DOCK_TOP, &moved, ICON_LINE_DOWN);
        if (m_size) {
            Vec2 lineSize{0, 0};
            FrMeasureInRect(FrGetChild(m_frame, line), ROW_UNCUT, &moved, &lineSize, nullptr);
            m_size->x = std::max(m_size->x, ICON_LINE_LEFT + lineSize.x);
            FrMeasureInRect(FrGetChild(m_frame, icon), ROW, &m_rect, m_size, nullptr);
        } else {
            FrPlaceInRect(FrGetChild(m_frame, line), ROW_UNCUT, &moved, nullptr);
            FrPlaceInRect(FrGetChild(m_frame, icon), ROW, &m_rect, nullptr);
        }
    }
    // Cancel at the right, Rename before it; the rows keep the rectangle above the taller one.
    void Buttons() {
        // The buttons cut their widths from a copy, so the rows keep the full width. Afterwards
        // the real rectangle loses the height of the taller button: with 24 and 30 it loses 30.
        FrRect rect = m_rect;
        Vec2 row{0, 0};
        for (uint32_t id : {UI_CH_RENAME_CHILD_CANCEL, UI_CH_RENAME_CHILD_RENAME}) {
            // Made anew for each button, because the result height is read back from it.
            FrPlaceLimits limits{LIMIT_WIDTH_AT_LEAST, BUTTON_WIDTH, 0, 0, 0, 0, 0};
            if (m_size)
                FrMeasureInRect(FrGetChild(m_frame, id), BUTTON, &rect, &row, &limits);
            else
                FrPlaceInRect(FrGetChild(m_frame, id), BUTTON, &rect, &limits);
            row.y = std::max(row.y, limits.resultHeight);
        }
        if (m_size) {
            m_size->x = std::max(m_size->x, row.x);
            FrInsetAdjust(FR_DOCK_BOTTOM, &m_rect, std::max(row.y, 0.0f), m_size);
        } else {
            FrInsetRect(FR_DOCK_BOTTOM, &m_rect, std::max(row.y, 0.0f));
        }
    }

private:
    // One text line between rows.
    void Gap() {
        // The first row gets no gap, so three rows have two gaps. A line with its icon counts as
        // one row, and the buttons add none.
        if (m_rows++ == 0)
            return;
        const float t = FrGetTextHeight(m_frame);
        if (m_size)
            FrInsetAdjust(FR_DOCK_TOP, &m_rect, t, m_size);
        else
            FrInsetRect(FR_DOCK_TOP, &m_rect, t);
    }

    FrameId  m_frame;
    FrRect   m_rect;
    Vec2 *   m_size;
    uint32_t m_rows = 0;
};

// The flow both dialogs share. Validate shows or hides the buttons, Send puts the request out
// behind the wait dialog, and Replied either reports success and destroys the dialog or brings the
// controls back. The derived forms supply their children, rows, name entry and what a click on
// Rename does; Paid() selects the request, the reply id and the trace name.
class CUiChRenameBase : public CActPanel {
public:
    void OnCreate(uintptr_t param) override {
        const auto * name = reinterpret_cast<const wchar_t *>(param);
        ASSERTMSG(name, "UiChRename: no name to rename");
        std::wcsncpy(m_name, name, GC_NAME_UNITS);
        // A name that fills all the units leaves no terminator behind, so it is set in the extra
        // unit.
        m_name[GC_NAME_UNITS] = 0;
        Make(Trace(), CANCEL_STYLE, UI_CH_RENAME_CHILD_CANCEL, UiCtlBtnProc, Encoded(TEXT_CANCEL), L"Cancel");
        Make(Trace(), RENAME_STYLE, UI_CH_RENAME_CHILD_RENAME, UiCtlBtnProc, Encoded(TEXT_RENAME), L"Rename");
        // Comes after the name is stored, since the texts quote it, and before the focus call,
        // whose child it creates. That child is the new name's entry in one form and the box for
        // the current name in the other.
        MakeChildren();
        FrSetFocus(Child(UI_CH_RENAME_CHILD_NAME));
        Validate();
    }

    // Validate keeps the buttons hidden while the dialog is not visible, so showing it needs
    // another pass.
    void OnShow(uintptr_t) override { Validate(); }

    void OnChildNotify(uintptr_t data) override {
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        ActLoginDevTraceNotify(Trace(), m_frame, n);
        // The edits report their texts gone as the dialog's children go.
        if (FrIsDestroying(m_frame) || RelayoutOn(n))
            return;
        switch (n.childId) {
        case UI_CH_RENAME_CHILD_CANCEL:
            if (n.code == CTL_BTN_CLICKED) {
                // The parent may destroy the dialog while it handles the notification, and this
                // object with it. The id is therefore kept in a local and tested before the dialog
                // destroys itself; no member may be used after the call.
                const FrameId frame = m_frame;
                FrNotifyParent(frame, UI_CH_DIALOG_CANCELLED, 0, 0);
                if (FrIsValid(frame))
                    FrDestroy(frame);
            }
            return;
        case UI_CH_RENAME_CHILD_RENAME:
            // A click that arrives once the button has been hidden is dropped, so it cannot send a
            // second request behind the wait dialog.
            if (n.code == CTL_BTN_CLICKED && FrIsVisible(n.frame))
                RenameClicked();
            return;
        case UI_CH_RENAME_CHILD_WAIT:
            // This asks for the cancellation and no more. The controls stay hidden until the reply
            // arrives and Replied brings them back.
            if (n.code == DLG_MSG_PRESSED_2)
                GcCancelAccountRequests(REQUEST_KIND);
            return;
        default: OtherChild(n); return;
        }
    }

    void OnSystemEvent(uintptr_t data) override {
        const auto & event = *reinterpret_cast<const FrSystemEventRecord *>(data);
        // The two forms wait for different message ids, and without a request under way no reply
        // is taken.
        if (!m_pending || event.messageId != ReplyKind())
            return;
        // A reply that is too short leaves the request pending, so the wait dialog stays up.
        if (!event.data || event.bytes < sizeof(GcRenamePayload)) {
            LogPrintA(LOG_LEVEL_ERROR, "%s: reply of %u bytes ignored", Trace(), event.bytes);
            return;
        }
        GcRenamePayload reply;
        // Replied works on a copy of its own, as it destroys children and notifies the parent
        // while it still needs the fields.
        std::memcpy(&reply, event.data, sizeof reply);
        Replied(reply);
    }

    void OnLayout(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrLayoutRecord *>(data);
        CStack stack(m_frame, {0, 0, record.clientWidth, record.clientHeight}, nullptr);
        Stack(stack);
    }

    void OnMeasure(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrMeasureRecord *>(data);
        const float width = std::min(record.width, float(UI_CH_RENAME_MAX_WIDTH));
        Vec2 size{0, 0};
        CStack stack(m_frame, {0, 0, width, record.height}, &size);
        // The rows are laid out within the capped width, and the result is capped again below
        // because a row may still ask for more.
        Stack(stack);
        *record.result = {std::min(size.x, float(UI_CH_RENAME_MAX_WIDTH)), size.y};
    }

protected:
    virtual bool         Paid() const = 0;
    virtual void         MakeChildren() = 0;
    virtual uint32_t     NameEntry() const = 0;
    // Whatever else the form shows; false when the current name is not confirmed.
    virtual bool         Confirm() { return true; }
    virtual void         OtherChild(const FrNotify & n) = 0;
    virtual void         RenameClicked() = 0;
    virtual void         Stack(CStack & stack) const = 0;

    const char * Trace() const { return Paid() ? TRACE_PAID : TRACE_REQUIRED; }
    uint32_t     ReplyKind() const { return Paid() ? GC_APP_RENAMED_PAID : GC_APP_RENAMED; }

    // The name entry's text; `units` bounds what is read.
    void NewName(wchar_t name[], uint32_t units) const {
        // Emptied first and ended last, so the text is terminated whatever the entry writes. The
        // unit count must be at least 1.
        name[0] = 0;
        FrSendMessage(Child(NameEntry()), UI_NAME_MSG_GET_TEXT, units, reinterpret_cast<uintptr_t>(name));
        name[units - 1] = 0;
    }

    // Brings both buttons in line with the present state. While the dialog is invisible or its
    // controls are veiled, both are hidden and the names are not examined.
    void Validate() {
        const bool shown = FrIsVisible(m_frame) && !m_veil.On();
        FrShow(Child(UI_CH_RENAME_CHILD_CANCEL), shown);
        bool ready = false;
        if (shown) {
            // Called on its own line, not inside the condition below, so that the paid form's
            // match icon and text are updated even when the new name is invalid.
            const bool confirmed = Confirm();
            uint32_t valid = 0;
            FrSendMessage(Child(NameEntry()), UI_NAME_MSG_IS_VALID, 0, reinterpret_cast<uintptr_t>(&valid));
            wchar_t name[GC_NAME_UNITS];
            NewName(name, GC_NAME_UNITS);
            // The comparison is exact: the current name typed unchanged keeps Rename hidden, while
            // a change of letter case alone counts as a different name here.
            ready = confirmed && valid && std::wcscmp(name, m_name) != 0;
        }
        FrShow(Child(UI_CH_RENAME_CHILD_RENAME), ready);
    }

    // Hidden behind the wait dialog until the reply; a rename the connection layer refuses
    // brings the dialog back at once.
    void Send() {
        wchar_t name[READ_UNITS];
        NewName(name, READ_UNITS);
        // Kept for comparison with the reply. The rest is filled with zeros; a name that is too
        // long is cut without a terminator, so this buffer is always compared with a length limit.
        std::wcsncpy(m_sent, name, GC_NAME_UNITS);
        m_veil.Hide(m_frame, {UI_CH_RENAME_CHILD_WAIT, UI_CH_RENAME_CHILD_ERROR, UI_CH_RENAME_CHILD_CONFIRM});
        // Removes a wait dialog left from an earlier attempt, so its child id is free for the new
        // one.
        DestroyChild(UI_CH_RENAME_CHILD_WAIT);
        FrCreate(m_frame, 0, UI_CH_RENAME_CHILD_WAIT, DlgNetCancelProc, 0, nullptr);
        const bool sent = Paid() ? GcRenameCharacterPaid(m_name, name) : GcRenameCharacter(m_name, name);
        if (!sent) {
            LogPrintA(LOG_LEVEL_ERROR, "%s: the rename of '%ls' to '%.64ls' could not be sent", Trace(), m_name, name);
            Back();
            return;
        }
        // Set once the request has been accepted; from here until Back, replies reach
        // OnSystemEvent and are acted on.
        m_pending = true;
        FrSubscribeMessage(m_frame, FR_MSG_SYSTEM_EVENT);
    }

    // Has room for a terminator after the longest name, which m_sent has not.
    wchar_t m_name[GC_NAME_UNITS + 1] = {};

private:
    void Back() {
        m_pending = false;
        FrUnsubscribeMessage(m_frame, FR_MSG_SYSTEM_EVENT);
        DestroyChild(UI_CH_RENAME_CHILD_WAIT);
        // The veil is lifted before Validate runs, because Validate hides the buttons while it is
        // on.
        m_veil.Show(m_frame);
        Validate();
    }

    void Replied(const GcRenamePayload & reply) {
        wchar_t name[GC_NAME_UNITS];
        NewName(name, GC_NAME_UNITS);
        // The reply must name the same old and new name as the request, and the entry must still
        // hold what was sent. The comparisons are limited in length, so the names in the reply
        // need no terminator.
        const bool same = !std::wcsncmp(reply.name, m_name, GC_NAME_UNITS) &&
                          !std::wcsncmp(reply.newName, m_sent, GC_NAME_UNITS) && !std::wcsncmp(m_sent, name, GC_NAME_UNITS);
        Back();
        // The dialog is already usable again at this point; the result of a reply that does not
        // match is not looked at.
        if (!same) {
            LogPrintA(LOG_LEVEL_ERROR, "%s: a reply for '%.20ls' to '%.20ls' does not match the rename of '%ls'",
                      Trace(), reply.name, reply.newName, m_name);
            return;
        }
        if (reply.result == 0) {
            // Passed by pointer to a local, so the parent has to copy the names while it handles
            // the notification.
            UiChRenamed renamed{};
            std::wmemcpy(renamed.oldName, m_name, GC_NAME_UNITS);
            std::wmemcpy(renamed.newName, m_sent, GC_NAME_UNITS);
            const FrameId frame = m_frame;
            // Read before the notification, since the object may be gone afterwards and the
            // virtual call with it.
            const bool paid = Paid();
            FrNotifyParent(frame, UI_CH_DIALOG_DONE, 0, reinterpret_cast<uintptr_t>(&renamed));
            if (paid)
                GcIncRenameCount();
            if (FrIsValid(frame))
                FrDestroy(frame);
            return;
        }
        // The user cancelled the request, so the dialog comes back without an error message.
        if (reply.result == RESULT_CANCELLED)
            return;
        // An error still open from an earlier attempt makes way for the new one under the same id.
        DestroyChild(UI_CH_RENAME_CHILD_ERROR);
        UiShowError(m_frame, UI_CH_RENAME_CHILD_ERROR, ReplyKind(), &reply);
        ActLoginDevTraceError(Trace(), UI_CH_RENAME_CHILD_ERROR, ReplyKind(), &reply);
    }

    wchar_t m_sent[GC_NAME_UNITS] = {};
    bool    m_pending = false;
    CUiVeil m_veil;
};

// Asked for by the server before the character may play.
class CUiChRename : public CUiChRenameBase {
protected:
    bool     Paid() const override { return false; }
    uint32_t NameEntry() const override { return UI_CH_RENAME_CHILD_NAME; }

    void MakeChildren() override {
        const FrameId entry =
            Make(TRACE_REQUIRED, CHILD_STYLE, UI_CH_RENAME_CHILD_NAME, UiNameCreatorProc, UI_NAME_KIND_CHARACTER, L"Name");
        // The edit inside the name entry gets a trace name of its own, as it is a grandchild that
        // Make does not name.
        ActLoginDevName(TRACE_REQUIRED, L"NameEdit", FrGetChild(entry, UI_NAME_CHILD_EDIT));
        const uint16_t * text =
            TextEncodeIdParams(TEXT_CURRENT, TEXT_PARAM_STR1, TextLiteralFrom(m_name).c_str(), TEXT_PARAM_END);
        Make(TRACE_REQUIRED, CHILD_STYLE, UI_CH_RENAME_CHILD_TEXT, CtlTextProc, reinterpret_cast<uintptr_t>(text), L"Text");
    }
    void OtherChild(const FrNotify & n) override {
        if (n.childId == UI_CH_RENAME_CHILD_NAME && n.code == UI_NAME_NOTIFY_CHANGED)
            Validate();
    }
    // Sent at once, without a confirmation box.
    void RenameClicked() override { Send(); }
    void Stack(CStack & stack) const override {
        stack.Row(UI_CH_RENAME_CHILD_TEXT);
        stack.Row(UI_CH_RENAME_CHILD_NAME);
        stack.Buttons();
    }
};

// The rename service: the current name typed again, the new one, and a confirmation.
class CUiChPaidRename : public CUiChRenameBase {
protected:
    bool     Paid() const override { return true; }
    uint32_t NameEntry() const override { return UI_CH_RENAME_CHILD_NEW_NAME; }

    void MakeChildren() override {
        Make(TRACE_PAID, CHILD_STYLE, UI_CH_RENAME_CHILD_TYPE_LABEL, CtlTextProc, Encoded(TEXT_TYPE), L"TypeLabel");
        Make(TRACE_PAID, EDIT_STYLE, UI_CH_RENAME_CHILD_NAME, UiCtlEditProc, 0, L"Current");
        Make(TRACE_PAID, CHILD_STYLE, UI_CH_RENAME_CHILD_NEW_LABEL, CtlTextProc, Encoded(TEXT_NEW), L"NewLabel");
        const FrameId entry =
            Make(TRACE_PAID, CHILD_STYLE, UI_CH_RENAME_CHILD_NEW_NAME, UiNameCreatorProc, UI_NAME_KIND_CHARACTER, L"Name");
        ActLoginDevName(TRACE_PAID, L"NameEdit", FrGetChild(entry, UI_NAME_CHILD_EDIT));
        // The number of renames left is put into the text here, once, when the dialog is created.
        const uint16_t * count = TextEncodeIdParams(TEXT_COUNT, TEXT_PARAM_STR1, TextLiteralFrom(m_name).c_str(),
                                                    TEXT_PARAM_NUM1, GcGetRenamesLeft(), TEXT_PARAM_END);
        Make(TRACE_PAID, CHILD_STYLE, UI_CH_RENAME_CHILD_COUNT, CtlTextMlProc, reinterpret_cast<uintptr_t>(count), L"Count");
        // The entry is a local passed by address, so the pointer is good for the creation call and
        // not beyond this function.
        const CtlImageListEntry status{s_icons, ICON_STATUS};
        Make(TRACE_PAID, CHILD_STYLE, UI_CH_RENAME_CHILD_STATUS_ICON, CtlImageListProc,
             reinterpret_cast<uintptr_t>(&status), L"StatusIcon");
        Make(TRACE_PAID, LINE_STYLE, UI_CH_RENAME_CHILD_STATUS, CtlTextProc, Encoded(TEXT_STATUS), L"Status");
        // A starting state: the first call of Confirm replaces both the icon and the text of this
        // row.
        const CtlImageListEntry match{s_icons, UI_NAME_RULE_ICON_BROKEN};
        Make(TRACE_PAID, CHILD_STYLE, UI_CH_RENAME_CHILD_MATCH_ICON, CtlImageListProc,
             reinterpret_cast<uintptr_t>(&match), L"MatchIcon");
        Make(TRACE_PAID, LINE_STYLE, UI_CH_RENAME_CHILD_MATCH, CtlTextProc, Encoded(TEXT_NEW), L"Match");
    }

    // The typed name, collapsed and trimmed, against the current one; the icon and line follow.
    bool Confirm() override {
        const FrameId edit = Child(UI_CH_RENAME_CHILD_NAME);
        // One unit more than the length, for the terminator; an empty edit gives an empty string.
        std::vector<wchar_t> typed(CtlEditGetLength(edit) + 1, 0);
        CtlEditGetText(edit, typed.size(), typed.data());
        // Spaces at the ends or doubled in the middle do not spoil the match, but the comparison
        // that follows is otherwise exact.
        GmNameNormalize(typed.data());
        const bool confirmed = std::wcscmp(typed.data(), m_name) == 0;
        // The row is touched when the answer changes, not at each keystroke. The second condition
        // forces the first update: m_confirmed starts as false, so a first answer of false would
        // otherwise leave the starting text in place.
        if (confirmed != m_confirmed || !m_shownOnce) {
            m_confirmed = confirmed;
            m_shownOnce = true;
            const CtlImageListEntry icon{s_icons, confirmed ? UI_NAME_RULE_ICON_MET : UI_NAME_RULE_ICON_BROKEN};
            FrSendMessage(Child(UI_CH_RENAME_CHILD_MATCH_ICON), CTL_IMAGE_LIST_SET, reinterpret_cast<uintptr_t>(&icon), 0);
            CtlTextSetText(Child(UI_CH_RENAME_CHILD_MATCH),
                           reinterpret_cast<const wchar_t *>(
                               TextEncodeId(confirmed ? UI_CH_RENAME_TEXT_MATCH : UI_CH_RENAME_TEXT_NO_MATCH)));
            // The new text may differ in size from the old one, so the rows have to be placed
            // again.
            FrInvalidateLayout(m_frame);
        }
        return confirmed;
    }

    void OtherChild(const FrNotify & n) override {
        switch (n.childId) {
        case UI_CH_RENAME_CHILD_NAME:
            if (n.code == CTL_EDIT_NOTIFY_CHANGED)
                Validate();
            break;
        case UI_CH_RENAME_CHILD_NEW_NAME:
            if (n.code == UI_NAME_NOTIFY_CHANGED)
                Validate();
            break;
        case UI_CH_RENAME_CHILD_CONFIRM:
            // Button 6 is the one captioned Yes in RenameClicked. The No button has no branch
            // here, so nothing is sent.
            if (n.code == DLG_MSG_PRESSED_6)
                Send();
            break;
        default: break;
        }
    }

    void RenameClicked() override {
        // A box still open from an earlier click is replaced, so there is one confirmation at a
        // time.
        DestroyChild(UI_CH_RENAME_CHILD_CONFIRM);
        const FrameId box = Make(TRACE_PAID, CONFIRM_STYLE, UI_CH_RENAME_CHILD_CONFIRM, UiCtlMsgBoxProc,
                                 Encoded(TEXT_CONFIRM), L"Confirm");
        FrAttachProc(box, UiCtlDlgProc, 0);
        FrSendMessage(box, DLG_MSG_SET_CAPTION_6, Encoded(TEXT_YES), 0);
        FrSendMessage(box, DLG_MSG_SET_CAPTION_4, Encoded(TEXT_NO), 0);
    }

    // The order of the calls is the order on screen, from the top down. The buttons come last but
    // are docked to the bottom edge.
    void Stack(CStack & stack) const override {
        stack.Row(UI_CH_RENAME_CHILD_COUNT);
        stack.IconRow(UI_CH_RENAME_CHILD_STATUS, UI_CH_RENAME_CHILD_STATUS_ICON);
        stack.Row(UI_CH_RENAME_CHILD_TYPE_LABEL);
        FrPlaceLimits edit{LIMIT_WIDTH_FIXED, EDIT_WIDTH, 0, 0, 0, 0, 0};
        stack.Row(UI_CH_RENAME_CHILD_NAME, &edit);
        stack.IconRow(UI_CH_RENAME_CHILD_MATCH, UI_CH_RENAME_CHILD_MATCH_ICON);
        stack.Row(UI_CH_RENAME_CHILD_NEW_LABEL);
        stack.Row(UI_CH_RENAME_CHILD_NEW_NAME);
        stack.Buttons();
    }

private:
    bool m_confirmed = false, m_shownOnce = false;
};

} // namespace
} // namespace IUiChRename

void UiChRenameProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiChRename;
    ActFocusGroupPanel<CUiChRename>(msg, data, result);
}

void UiChPaidRenameProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiChRename;
    // The two procedure messages create and close the shared icon list and are not passed on to
    // the panel. The list has to exist before a dialog is created, because MakeChildren hands it
    // to the icon children.
    switch (msg->message) {
    case FR_MSG_PROC_INIT:
        ASSERTMSG(!s_icons, "UiChPaidRename: the status icons made twice");
        s_icons = UiNameStatusIconsCreate();
        return;
    case FR_MSG_PROC_SHUTDOWN:
        if (s_icons)
            HandleClose(s_icons);
        // Reset so that a later init message passes the assertion and makes a new list.
        s_icons = nullptr;
        return;
    default: break;
    }
    ActFocusGroupPanel<CUiChPaidRename>(msg, data, result);
}
