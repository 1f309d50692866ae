// The District folder: the district selector.
// The district control: one drop list of the current district's group, the group's districts,
// other languages, the international district or the way back and the dialog entry. Opening it
// fetches counts that are missing or old first; a pick is reported, or confirmed and broadcast
// as a travel request.
#include "Ui/Controls/District/UiCtlDistrictInt.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Party/PyCli.h"
#include "Engine/Controls/Lists/CtlDropList.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Ui/Controls/UiCtl.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Controls/Dialogs/UiCtlMsgBox.h"
#include "Ui/Shell/Services/UiDistrictCounts.h"

namespace IUiCtlDistrict {
namespace {

// Drives a drop list from two stored districts: the one set as current and the one shown, which
// follows the player's pick. A change to either rebuilds the entries, and each entry's value packs
// territory, language, kind and number so that a pick can be decoded again. Notifications from the
// list, the dialog and the confirmation box meet in one handler, while the set command and
// broadcasts arrive through the control's procedure. A set of busy bits records what is pending
// and keeps the list disabled until they are clear.
constexpr DistrictTarget NO_DISTRICT{UI_DISTRICT_MAP_NONE, UI_DISTRICT_TERRITORY_NONE, UI_DISTRICT_LANGUAGE_NONE,
                                     0xFFFFFFFF};
// Bits of m_busy, so several waits can overlap. The list comes back only when the last one is
// cleared.
enum : uint32_t { BUSY_COUNTS = 1, BUSY_TRAVEL = 2, BUSY_DIALOG = 4, BUSY_CONFIRM = 8 };
constexpr uint32_t BOX_STYLE = 0x254000;
constexpr TextId   TEXT_CONFIRM = 1144, TEXT_CONFIRM_YES = 25, TEXT_CONFIRM_NO = 26;
constexpr uint32_t DIALOG_STYLE = 0x10;
// A count request the server never answers gives the list back after this long, closed.
constexpr uint32_t WAIT_TIMER = 1;
constexpr float    WAIT_SECONDS = 10;
constexpr int32_t  NO_SELECTION = -1;
constexpr uint32_t MAP_TYPE_INTERNATIONAL = 19;
// Message ids from here up are passed to Heard: UI_MSG_TRAVEL_ABORTED (0x10000171) is above the
// bound, while the command UI_DISTRICT_SET_CURRENT (70) is below and tested by itself.
constexpr uint32_t BROADCAST_FIRST = 0x10000000;
constexpr uint32_t PREF_LANGUAGE_NOT_INTERNATIONAL = 5, PREF_TERRITORY_NOT_INTERNATIONAL = 6;

// Nests one encoded text in another: the second text parameter is either the number's text or, for
// number 0, the text for any district.
const uint16_t * EntryText(const uint16_t * group, uint32_t number) {
    const uint16_t * which = number ? TextEncodeIdParams(TEXT_NUMBER, TEXT_PARAM_NUM1, number, TEXT_PARAM_END)
                                    : TextEncodeId(TEXT_ANY);
    return TextEncodeIdParams(TEXT_ENTRY, TEXT_PARAM_TEXT1, group, TEXT_PARAM_TEXT1 + 1, which, TEXT_PARAM_END);
}

// Kind 0 entries match by territory and language, kind 3 by the number too, kind 2 alone.
bool SameEntry(int32_t a, int32_t b) {
    if (ChoiceKind(a) != ChoiceKind(b))
        return false;
    // An entry's value holds all its fields in one word, so comparing the words compares
    // territory, language and number together.
    return ChoiceKind(a) == KIND_DIALOG || a == b;
}

class CDistrict : public CUiCtl {
public:
    // The list has to exist before UpdateEnabled runs, because List() looks it up by child id.
    void OnCreate(uintptr_t) override {
        FrSetMouseFlags(m_frame, 0, ~0u);
        CreateList(m_frame, UI_DISTRICT_CHILD_LIST, true);
        // These are the messages Heard acts on; a new case there needs its subscription here.
        for (uint32_t message : {uint32_t(UI_MSG_PARTY_REQUEST_REFUSED), uint32_t(UI_MSG_PARTY_S478),
                                 UI_MSG_DISTRICT_COUNTS_ARRIVED, UI_MSG_TRAVEL_ABORTED})
            FrSubscribeMessage(m_frame, message);
        UpdateEnabled();
    }

    void OnEnable(uintptr_t) override { UpdateEnabled(); }

    // The height comes from the list's own measure in both styles. Only the width differs: the
    // whole client width, or what the list asks for.
    void OnLayout(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrLayoutRecord *>(data);
        const Vec2 size = FrMeasure(List(), {record.clientWidth, 0});
        const float width = FrTestStyle(m_frame, UI_DISTRICT_FULL_WIDTH) ? record.clientWidth : size.x;
        FrSetPosition(List(), {0, 0}, {width, size.y});
    }

    void OnMeasure(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrMeasureRecord *>(data);
        *record.result = {record.width, FrMeasure(List(), {record.width, 0}).y};
    }

    void OnTimer(uintptr_t data) override {
        // A tick counts only while an answer is awaited. Clearing just this bit leaves other
        // pending work, such as an open dialog, holding the list.
        if (reinterpret_cast<const FrTimerRecord *>(data)->id != WAIT_TIMER || !(m_busy & BUSY_COUNTS))
            return;
        LogPrintA(LOG_LEVEL_INFO, "District selector: counts of map %u, territory %d unanswered", m_current.mapId,
                  m_current.territory);
        SetBusy(m_busy & ~BUSY_COUNTS);
    }

    void OnChildNotify(uintptr_t data) override {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        switch (notify.childId) {
        case UI_DISTRICT_CHILD_LIST: ListNotified(notify); break;
        case UI_DISTRICT_CHILD_DIALOG: DialogNotified(notify); break;
        case UI_DISTRICT_CHILD_BOX: BoxNotified(notify.code); break;
        default: break;
        }
    }

    // Setting the same district again is a no-op, so the owner may repeat the command without
    // closing an open list.
    void SetCurrent(const DistrictTarget & target) {
        if (target == m_current)
            return;
        m_current = target;
        CtlDropListClose(List());
        // While the list is disabled, a pick may still be waiting for the box or the dialog.
        // m_shown then keeps that pick, because BoxNotified travels to m_shown.
        if (FrIsEnabled(List()))
            m_shown = m_current;
        Rebuild();
    }

    void Heard(uint32_t message, uintptr_t data) {
        switch (message) {
        case UI_MSG_PARTY_S478:
            // Only a zero value ends the pending travel here; it then shares the handling of the
            // refused and aborted cases.
            if (*reinterpret_cast<const uint32_t *>(data) != 0)
                break;
            [[fallthrough]];
        case UI_MSG_PARTY_REQUEST_REFUSED:
        case UI_MSG_TRAVEL_ABORTED:
            SetBusy(m_busy & ~BUSY_TRAVEL);
            ResetShown();
            break;
        case UI_MSG_DISTRICT_COUNTS_ARRIVED: {
            const auto & arrived = *reinterpret_cast<const UiDistrictCountsArrived *>(data);
            // The answer must fit the current map and territory and a wait must be on. If the
            // current district moved elsewhere after the request, the old answer is ignored and
            // the timer ends the wait.
            if (arrived.mapId != m_current.mapId || arrived.territory != m_current.territory || !(m_busy & BUSY_COUNTS))
                break;
            FrKillTimer(m_frame, WAIT_TIMER);
            // The list is enabled and refilled with the new counts before it opens, which
            // completes the opening that Opened put off.
            SetBusy(m_busy & ~BUSY_COUNTS);
            Rebuild();
            CtlDropListOpen(List());
            break;
        }
        default: break;
        }
    }

private:
    FrameId List() const { return FrGetChild(m_frame, UI_DISTRICT_CHILD_LIST); }

    // Both conditions are needed: the control itself enabled and no busy bit set. OnEnable and
    // SetBusy come here, so neither can override the other.
    void UpdateEnabled() { FrEnable(List(), FrIsEnabled(m_frame) && m_busy == 0); }

    void SetBusy(uint32_t busy) {
        // The list's state changes only between no bits and some bits. Going from 8 to 0 enables
        // it, while adding a bit to a nonzero set leaves it alone.
        const bool changed = (busy == 0) != (m_busy == 0);
        m_busy = busy;
        if (changed)
            UpdateEnabled();
    }

    // Rebuilds with the selection kept, so the entry the player picked stays selected, including
    // the dialog entry while the dialog reports its changes.
    void SetShown(const DistrictTarget & target) {
        if (target == m_shown)
            return;
        m_shown = target;
        Rebuild();
    }

    // The list shows the current district again, whatever entry was picked last: an entry left
    // selected could not be picked again.
    void ResetShown() {
        m_shown = m_current;
        Rebuild(SELECT_SHOWN);
    }

    void Add(int32_t territory, int32_t language, uint32_t kind, uint32_t number) {
        // Choice asserts on a number above 4095, so larger ones are dropped here with a log line
        // instead.
        if (number > UI_DISTRICT_NUMBER_MAX) {
            LogPrintA(LOG_LEVEL_INFO, "District selector: district %u of territory %d left out", number, territory);
            return;
        }
        // A null name means the territory or language is outside the tables; such a group gets no
        // entry.
        const uint16_t * group = GroupName(territory, language);
        if (!group)
            return;
        AddEntry(List(), EntryText(group, kind == KIND_NUMBERED ? number : 0), Choice(territory, language, kind, number));
    }

    void AddTarget(const DistrictTarget & t) { Add(t.territory, t.language, t.number ? KIND_NUMBERED : KIND_ANY, t.number); }

    // True when a (territory, language) pair the account may see is not C's own.
    bool SeesOtherGroup() const {
        for (int32_t territory : TERRITORY_ORDER) {
            if (!Visible(territory))
                continue;
            for (int32_t language : LanguagesOf(territory)) {
                if (territory != m_current.territory || language != m_current.language)
                    return true;
            }
        }
        return false;
    }

    // The last non-international district the player visited when it is still valid, else the
    // account's home group in the selected text language.
    void AddWayBack() {
        auto territory = int32_t(World().pref(PREF_TERRITORY_NOT_INTERNATIONAL));
        auto language = int32_t(World().pref(PREF_LANGUAGE_NOT_INTERNATIONAL));
        // The remembered pair counts only if the territory is known and visible and the language
        // is in range and maps to itself there. A pair the territory would translate to another
        // language is rejected.
        const bool valid = IsTerritory(territory) && language >= 0 && language <= LANGUAGE_LAST && Visible(territory) &&
                           DistrictLanguage(territory, language) == uint32_t(language);
        if (!valid) {
            territory = World().accountTerritory();
            // The text language is translated to the one the home territory uses for its
            // districts.
            language = int32_t(DistrictLanguage(territory, World().textLanguage()));
        }
        Add(territory, language, KIND_ANY, 0);
    }

    void AddOtherGroups() {
        const DistrictTarget & c = m_current;
        const bool international = Visible(UI_DISTRICT_TERRITORY_INTERNATIONAL);
        // No further entries on a map of type 19 when the international territory is visible, nor
        // when the account sees no group but the current one.
        if ((World().mapType(c.mapId) == MAP_TYPE_INTERNATIONAL && international) || !SeesOtherGroup())
            return;
        // The two directions exclude each other: from the international district the list offers
        // the way back, from elsewhere the international district if it is visible.
        if (c.territory == UI_DISTRICT_TERRITORY_INTERNATIONAL)
            AddWayBack();
        else if (international)
            Add(UI_DISTRICT_TERRITORY_INTERNATIONAL, int32_t(DistrictLanguage(UI_DISTRICT_TERRITORY_INTERNATIONAL, 0)),
                KIND_ANY, 0);
        // The dialog entry goes last and carries the "none" territory and language, so Picked must
        // not use its decoded fields as a district.
        AddEntry(List(), TextEncodeId(TEXT_DIALOG_ENTRY),
                 Choice(UI_DISTRICT_TERRITORY_NONE, UI_DISTRICT_LANGUAGE_NONE, KIND_DIALOG, 0));
    }

    // Searches from the end, so the later of two equal entries wins. That happens when the shown
    // group is added by itself and again as one of the territory's languages.
    int32_t FindBackwards(int32_t value) const {
        for (auto i = int32_t(EntryCount(List())) - 1; i >= 0; --i) {
            if (SameEntry(CtlDropListGetItemValue(List(), i), value))
                return i;
        }
        return NO_SELECTION;
    }

    // KEEP_SELECTION looks for the entry selected before the rebuild, SELECT_SHOWN for m_shown.
    // Select falls back to the current district when either search fails.
    enum Keep { KEEP_SELECTION, SELECT_SHOWN };

    void Rebuild(Keep keep = KEEP_SELECTION) {
        const FrameId list = List();
        // The selected value has to be read before the clear. hadSelection is kept apart because 0
        // is itself a possible entry value.
        const int32_t selected = CtlDropListGetSelection(list);
        const bool hadSelection = selected >= 0;
        const int32_t before = hadSelection ? CtlDropListGetItemValue(list, selected) : 0;
        FrSendMessage(list, CTL_DROP_LIST_CLEAR, 0, 0);
        const DistrictTarget & c = m_current;
        const DistrictTarget & s = m_shown;
        // At least 1, so number 1 is offered even when no counts are held.
        const uint32_t n = ListedCount(c.mapId, c.territory, c.language);
        Add(c.territory, c.language, KIND_ANY, 0);
        for (uint32_t number = 1; number <= n; ++number)
            Add(c.territory, c.language, KIND_NUMBERED, number);
        // The current number may lie above the count. With 3 districts counted and the current one
        // being 5, the entries are any, 1, 2, 3 and 5.
        if (c.number > n)
            Add(c.territory, c.language, KIND_NUMBERED, c.number);
        // The shown district gets its own entry only if the lines above did not list it: another
        // group, or a number above n that is not the current one.
        if (s.mapId != UI_DISTRICT_MAP_NONE &&
            (s.territory != c.territory || s.language != c.language || (s.number > n && s.number != c.number)))
            AddTarget(s);
        for (int32_t language : LanguagesOf(c.territory)) {
            // Of the territory's other languages only language 0 and the player's text language
            // are listed; the rest are reached through the dialog.
            if (language != c.language && (language == 0 || language == World().textLanguage()))
                Add(c.territory, language, KIND_ANY, 0);
        }
        AddOtherGroups();
        int32_t index = hadSelection && keep == KEEP_SELECTION ? FindBackwards(before) : NO_SELECTION;
        if (index == NO_SELECTION && keep == SELECT_SHOWN)
            index = FindTarget(s);
        Select(index);
    }

    int32_t FindTarget(const DistrictTarget & t) const {
        // Such a number has no entry, since Add leaves it out, and Choice would assert on it.
        if (t.number > UI_DISTRICT_NUMBER_MAX)
            return NO_SELECTION;
        return FindBackwards(Choice(t.territory, t.language, t.number ? KIND_NUMBERED : KIND_ANY, t.number));
    }

    void Select(int32_t index) {
        const DistrictTarget & c = m_current;
        if (index == NO_SELECTION)
            index = FindTarget(c);
        if (index == NO_SELECTION) {
            // Only a district the tables leave out has no entry.
            ASSERT(!IsTerritory(c.territory) || c.language < 0 || c.language > LANGUAGE_LAST ||
                   c.number > UI_DISTRICT_NUMBER_MAX);
            return;
        }
        CtlDropListSelect(List(), index);
    }

    void ListNotified(const FrNotify & notify) {
        if (notify.code == CTL_DROP_LIST_NOTIFY_OPENED)
            Opened();
        else if (notify.code == CTL_DROP_LIST_NOTIFY_CHANGED && int32_t(notify.value) >= 0)
            Picked(CtlDropListGetItemValue(List(), int32_t(notify.value)));
    }

    void Opened() {
        const FrameId list = List();
        const DistrictTarget & c = m_current;
        // Closed at once, so the player does not choose from entries built on old counts. It opens
        // again here when the counts are fresh, otherwise in Heard when they arrive.
        CtlDropListClose(list);
        if (World().countsQuery(c.mapId, c.territory) == UI_DISTRICT_COUNTS_FRESH) {
            Rebuild();
            CtlDropListOpen(list);
            return;
        }
        World().countsRequest(c.mapId, c.territory);
        SetBusy(m_busy | BUSY_COUNTS);
        // Dropping an earlier timer first makes the wait run its full length from this request.
        FrKillTimer(m_frame, WAIT_TIMER);
        FrSetTimer(m_frame, WAIT_TIMER, WAIT_SECONDS);
    }

    // All four fields must match. A pick of any district has number 0, so it matches only if the
    // player's own district number is 0 too.
    bool AtPlayer(const DistrictTarget & t) const {
        const UiDistrictWorld & w = World();
        return t.mapId == w.playerMap() && t.territory == w.currentTerritory() &&
               t.language == int32_t(w.playerLanguage()) && t.number == uint32_t(w.playerDistrict());
    }

    void Picked(int32_t value) {
        const DistrictTarget & c = m_current;
        DistrictTarget t{c.mapId, ChoiceTerritory(value), ChoiceLanguage(value), 0};
        switch (ChoiceKind(value)) {
        case KIND_ANY: break;
        // The dialog starts from the current group with any district, in place of the entry's
        // "none" fields.
        case KIND_DIALOG: t = {c.mapId, c.territory, c.language, 0}; break;
        case KIND_NUMBERED: t.number = ChoiceNumber(value); break;
        default: ASSERTMSG(false, "unknown district entry kind");
        }
        // Has to come before the box is made: BoxNotified receives only a button code and takes
        // the destination from m_shown.
        SetShown(t);
        if (ChoiceKind(value) == KIND_DIALOG) {
            OpenDialog(t);
            return;
        }
        // Without the travel style the parent gets the pick at once and no confirmation is asked.
        // The pointer refers to a local, so it is good only during the notification.
        if (!FrTestStyle(m_frame, UI_DISTRICT_TRAVEL)) {
            const DistrictTarget sent = Adjusted(t);
            FrNotifyParent(m_frame, UI_DISTRICT_PICKED, 0, reinterpret_cast<uintptr_t>(&sent));
            return;
        }
        if (AtPlayer(t))
            return;
        const auto text = reinterpret_cast<uintptr_t>(TextEncodeId(TEXT_CONFIRM));
        const FrameId box = FrCreate(m_frame, BOX_STYLE, UI_DISTRICT_CHILD_BOX, UiCtlMsgBoxProc, text, nullptr);
        FrAttachProc(box, UiCtlDlgProc, 0);
        // Caption 6 is the yes button and caption 4 the no button; BoxNotified relies on the same
        // numbers in the pressed codes.
        FrSendMessage(box, DLG_MSG_SET_CAPTION_6, reinterpret_cast<uintptr_t>(TextEncodeId(TEXT_CONFIRM_YES)), 0);
        FrSendMessage(box, DLG_MSG_SET_CAPTION_4, reinterpret_cast<uintptr_t>(TextEncodeId(TEXT_CONFIRM_NO)), 0);
        SetBusy(m_busy | BUSY_CONFIRM);
    }

    void OpenDialog(const DistrictTarget & t) {
        const FrameId old = FrGetChild(m_frame, UI_DISTRICT_CHILD_DIALOG);
        // The dialog sends its notification before it destroys itself, so an old one may still be
        // found as long as it is being destroyed.
        ASSERTMSG(!old || FrIsDestroying(old), "a second district dialog");
        const uint32_t style = DIALOG_STYLE | (FrTestStyle(m_frame, UI_DISTRICT_TRAVEL) ? UI_DISTRICT_DLG_TRAVEL : 0);
        const FrameId dialog = FrCreate(m_frame, style, UI_DISTRICT_CHILD_DIALOG, UiCtlDistrictDlgProc, 0, nullptr);
        FrSendMessage(dialog, UI_DISTRICT_DLG_FILL, reinterpret_cast<uintptr_t>(&t), 0);
        SetBusy(m_busy | BUSY_DIALOG);
    }

    // Sends the adjusted target, then holds the list until Heard gets a message that ends the
    // request.
    void Travel(const DistrictTarget & t) {
        const DistrictTarget sent = Adjusted(t);
        FrBroadcastMessage(UI_MSG_TRAVEL_TO_DISTRICT, &sent, 0);
        SetBusy(m_busy | BUSY_TRAVEL);
    }

    void DialogNotified(const FrNotify & notify) {
        switch (notify.code) {
        case UI_DISTRICT_DLG_OK: {
            SetBusy(m_busy & ~BUSY_DIALOG);
            // The data points at a local of the dialog's Close, so the target is copied for the
            // steps that follow.
            const DistrictTarget t = *reinterpret_cast<const DistrictTarget *>(notify.data);
            m_shown = t;
            // The dialog entry is still selected at this point. SELECT_SHOWN moves the selection
            // to the entry of the chosen district, which Rebuild adds if needed.
            Rebuild(SELECT_SHOWN);
            if (FrTestStyle(m_frame, UI_DISTRICT_TRAVEL)) {
                Travel(t);
            } else {
                const DistrictTarget sent = Adjusted(t);
                FrNotifyParent(m_frame, UI_DISTRICT_PICKED, 0, reinterpret_cast<uintptr_t>(&sent));
            }
            break;
        }
        case UI_DISTRICT_DLG_CANCEL:
            SetBusy(m_busy & ~BUSY_DIALOG);
            ResetShown();
            break;
        case UI_DISTRICT_DLG_CHANGED: SetShown(*reinterpret_cast<const DistrictTarget *>(notify.data)); break;
        default: break;
        }
    }

    // Yes turns the confirm wait into a travel wait, so the bits go from 8 through 0 to 2. No
    // returns the list to the current district.
    void BoxNotified(uint32_t code) {
        if (code == DLG_MSG_PRESSED_6) {
            SetBusy(m_busy & ~BUSY_CONFIRM);
            Travel(m_shown);
        } else if (code == DLG_MSG_PRESSED_4) {
            SetBusy(m_busy & ~BUSY_CONFIRM);
            ResetShown();
        }
    }

    // The district last given by UI_DISTRICT_SET_CURRENT; counts are asked for its map and
    // territory.
    DistrictTarget m_current = NO_DISTRICT;
    // The player's latest pick, or the current district when nothing is pending. It is also the
    // destination of a confirmed travel.
    DistrictTarget m_shown = NO_DISTRICT;
    uint32_t       m_busy = 0;
};

} // namespace
} // namespace IUiCtlDistrict

void UiCtlDistrictProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlDistrict;
    if (msg->message == UI_DISTRICT_SET_CURRENT || msg->message >= BROADCAST_FIRST) {
        // The object must already exist: the command is valid only between creation and
        // destruction of the control.
        ASSERT(msg->param && *msg->param);
        auto * control = static_cast<CDistrict *>(UiCtlInstanceGetObject(msg));
        if (msg->message == UI_DISTRICT_SET_CURRENT) {
            ASSERT(data);
            control->SetCurrent(*reinterpret_cast<const DistrictTarget *>(data));
            return;
        }
        // Broadcasts go on to the general handling below after this, while the set command ends
        // above.
        control->Heard(msg->message, data);
    }
    UiCtlInstance<CDistrict>(msg, data, result);
}
