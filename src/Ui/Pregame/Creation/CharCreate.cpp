// The Creation folder: the character creation wizard and its steps.
// The character creation wizard: the steps' controls from one table (each made on its step's
// first visit, afterwards only enabled or disabled), the moves between steps, the submission of
// the finished character, the server's answer and the selection of the new character.
#include "Ui/Pregame/Creation/CharCreate.h"

#include "AgentView/Composite/Cps.h"
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliNotice.h"
#include "Client/Item/ItCliApi.h"
#include "Client/Mission/MsCli.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcAuthPayloads.h"
#include "Net/Game/Conn/GcRequest.h"
#include "Net/Game/Protocol/MsMsgSend.h"
#include "Text/Text.h"
#include "Ui/Shell/Dialogs/DlgNetCancel.h"
#include "Ui/Pregame/Account/ActCreate.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Pregame/Creation/CrAppearance.h"
#include "Ui/Pregame/Creation/CrCards.h"
#include "Ui/Pregame/Creation/CrContext.h"
#include "Ui/Pregame/Creation/CrEquipment.h"
#include "Ui/Pregame/Creation/CrPanels.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Pregame/UiPregameFrame.h"
#include "Ui/Shell/Errors/UiError.h"
#include "Ui/Shell/Services/UiIconCache.h"
#include "Ui/Shell/Root/UiRoot.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

namespace ICharCreate {
namespace {

constexpr char     TRACE[] = "CharCreate";
// FLAG_LEAVING is set by Cancel and stays set for the rest of the object's life; FLAG_WAITING
// covers the time from Accepted to Selected. Both can be asked for from outside through the two
// query messages.
constexpr uint32_t FLAG_LEAVING = 1u << 0, FLAG_WAITING = 1u << 1;
constexpr uint32_t EVERY_STEP = ~0u;
constexpr uint32_t SOUND_BUTTON = CR_SOUND_STEP;
constexpr PrefNumberId PREF_REMEMBER = 45;
// SlotOrder holds slot + 1 as one unit per character, 0 ending the string.
constexpr int32_t SLOT_LAST = 254;

// A row's index is also the control's child id, since Make passes it to the creation call and
// Child looks it up again. The rows of ROWS therefore have to stand in the order of the
// CHAR_CREATE_CHILD_ ids.
struct CRow {
    const wchar_t * name;
    FrameProc       proc;
    uint32_t        steps;  // bit n: shown in step n
    int32_t         order;  // sibling order key, 0 none
    bool            focusGroup;
};

// Subtracting 1 gives the mask of the steps below: Step(6) - 1 is 63, bits 0 to 5.
constexpr uint32_t Step(uint32_t step) {
    return 1u << step;
}

const CRow ROWS[CHAR_CREATE_ROWS] = {
    {L"Appearance", CrAppearanceProc, Step(CR_STEP_APPEARANCE), 0, false},
    {L"BodyScale", CrBodyScaleProc, Step(CR_STEP_BODY), 0, false},
    {L"CameraHelp", CrCameraHelpProc, Step(CR_STEP_NAME), 0, false},
    {L"Chapter", CrChapterProc, Step(CR_STEP_CAMPAIGN), 0, false},
    {L"Doll", CrAppearanceDollProc, Step(CR_STEP_APPEARANCE) | Step(CR_STEP_BODY) | Step(CR_STEP_NAME), 0, false},
    {L"ItemColor", CrItemColorProc, Step(CR_STEP_BODY), 0, false},
    {L"Name", CrNameProc, Step(CR_STEP_NAME), 0, true},
    {L"Profession", CrProfessionProc, Step(CR_STEP_PROFESSION), 0, false},
    {L"Sex", CrSexProc, Step(CR_STEP_SEX), 0, true},
    {L"State", CrStateProc, Step(CR_STEPS) - 1, 0, false},
    {L"StateCancel", CrStateCancelProc, Step(CR_STEP_CAMPAIGN), 2, false},
    {L"StateCreate", CrStateCreateProc, Step(CR_STEP_NAME), 2, false},
    {L"StateNext", CrStateNextProc, Step(CR_STEP_NAME) - 1, 2, false},
    {L"StatePrev", CrStatePrevProc, (Step(CR_STEPS) - 1) & ~Step(CR_STEP_CAMPAIGN), 2, false},
    {L"StateTitle", ActTopBarTextProc, EVERY_STEP, 1, false},
};

// Indexed by step, as is FORMS, so both have to follow the order of the CR_STEP_ values.
constexpr TextId          TITLES[CR_STEPS] = {362, 364, 366, 360, 361, 365};
constexpr const wchar_t * FORMS[CR_STEPS] = {
    L"CharCreate-StateChapterSelection", L"CharCreate-StateProfession", L"CharCreate-StateSex",
    L"CharCreate-StateAppearance",       L"CharCreate-StateBody",       L"CharCreate-StateName",
};

// The created character as mission message 397 gave it.
struct CCreated {
    uint32_t values[4];
    // One unit longer than a record's name, so a name of full length still ends in zero.
    wchar_t  name[GC_NAME_UNITS + 1];
    uint32_t value;
    uint32_t length;
    uint8_t  data[GC_CHARACTER_DATA_BYTES];
};

struct CProfessionNotice {
    uint32_t agent, primary, secondary;
};

// The sort of the listed characters and the search for the new name's place both use this one
// order; with two different orders the place found would be wrong.
int CompareNames(const wchar_t a[], const wchar_t b[]) {
    return StrCmpW(a, b, GC_NAME_UNITS);
}

// Moves between steps go through the context, and the step-changed message leads back to
// ApplyStep. A submission hides the controls, puts the slot into SlotOrder and sends the request.
// Refused undoes both and shows a dialog; Accepted keeps the character in m_created, shows the
// wait dialog and asks for its selection. Selected ends the wait, whether the answer came by
// system event or the request could not be made, and tells the parent to play or to leave, or
// shows an error that leads to leaving once closed.
class CCharCreate : public CUiCtl {
public:
    void OnCreate(uintptr_t param) override {
        const auto * p = reinterpret_cast<const CharCreateParam *>(param);
        ASSERT(p);
        // The context comes first, because Make hands it to the controls.
        m_context = CrContextCreate(p->pregame);
        UiIconInit();
        CrContextStart(m_context, p->noCampaign != 0);
        // The doll is made now, whether or not the first step shows it; ApplyStep then hides and
        // disables it until a step that does.
        Make(CHAR_CREATE_CHILD_DOLL);
        ApplyStep();
        // Subscribed last: a step change sent while the context starts would not arrive through
        // these subscriptions, hence the direct ApplyStep above.
        for (uint32_t message :
             {uint32_t(CR_MSG_STEP_CHANGED), uint32_t(CR_MSG_READY_CHANGED), uint32_t(FR_MSG_UPDATE),
              uint32_t(UI_MSG_PROFESSION_CHANGED), uint32_t(UI_MSG_MISSION_S400), uint32_t(UI_MSG_MISSION_S397),
              uint32_t(UI_MSG_ITEM_S351), uint32_t(UI_MSG_ITEM_S353), uint32_t(UI_MSG_ITEM_S353_0F7),
              uint32_t(UI_MSG_ITEM_S353_0F9), uint32_t(UI_MSG_CHAR_CREATE_QUERY_LEAVING),
              uint32_t(UI_MSG_CHAR_CREATE_QUERY_WAITING)})
            FrSubscribeMessage(m_frame, message);
    }

    void OnDestroy() override {
        CpsReleaseActivePlayer();
        UiIconShutdown();
        // The children that read the context went before their parent's destroy message.
        CrContextDestroy(m_context);
        m_context = nullptr;
    }

    void OnUpdate(uintptr_t) override { CrContextTick(m_context); }

    void OnChildNotify(uintptr_t data) override {
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        ActLoginDevTraceNotify(TRACE, m_frame, n);
        // A notification sent while the frame is going down is traced but must not start a step
        // change or a request.
        if (FrIsDestroying(m_frame))
            return;
        switch (n.childId) {
        case CHAR_CREATE_CHILD_CHAPTER:
        case CHAR_CREATE_CHILD_PROFESSION:
        case CHAR_CREATE_CHILD_SEX:
        case CHAR_CREATE_CHILD_NEXT:
            if (n.code == CR_NOTIFY_NEXT)
                Next();
            return;
        case CHAR_CREATE_CHILD_CANCEL:
            if (n.code == CTL_BTN_CLICKED)
                Cancel();
            return;
        case CHAR_CREATE_CHILD_PREV:
            if (n.code == CTL_BTN_CLICKED)
                Previous();
            return;
        case CHAR_CREATE_CHILD_CREATE:
            if (n.code == CTL_BTN_CLICKED) {
                // The name is kept in m_name, because a second submission from the refusal dialog
                // sends it again without reading the entry.
                ReadName(m_name);
                Submit();
            }
            return;
        case CHAR_CREATE_CHILD_REFUSED:
            if (n.code == UI_ERROR_ACCEPTED)
                Submit();
            else if (n.code == UI_ERROR_DISMISSED)
                ShowAll(true);
            return;
        case CHAR_CREATE_CHILD_SELECT_FAILED:
            // Either way of closing the error leaves the wizard: the server had accepted the
            // character before its selection failed.
            if (n.code == UI_ERROR_DISMISSED || n.code == UI_ERROR_ACCEPTED)
                FrNotifyParent(m_frame, CHAR_CREATE_NOTIFY_LEAVE, 0, 0);
            return;
        default: return;
        }
    }

    void OnSystemEvent(uintptr_t data) override {
        const auto & event = *reinterpret_cast<const FrSystemEventRecord *>(data);
        if (!(m_flags & FLAG_WAITING) || event.messageId != GC_APP_SELECTED)
            return;
        // The result is the first word, so fewer than four bytes hold no result; the message is
        // dropped and the wait goes on.
        if (!event.data || event.bytes < sizeof(uint32_t)) {
            LogPrintA(LOG_LEVEL_ERROR, "%s: a selection result of %u bytes ignored", TRACE, event.bytes);
            return;
        }
        // The error dialog reads a whole record: a short one is read as far as it goes.
        GcSelectPayload reply{};
        std::memcpy(&reply, event.data, std::min<size_t>(event.bytes, sizeof reply));
        Selected(reply.result, &reply);
    }

    void OnMessage(uint32_t message, uintptr_t data, uintptr_t result) {
        switch (message) {
        case CR_MSG_STEP_CHANGED: ApplyStep(); return;
        case CR_MSG_READY_CHANGED:
            // The button is made on the first visit to its step, so it may not exist yet when the
            // ready state changes.
            if (const FrameId create = Child(CHAR_CREATE_CHILD_CREATE))
                FrShow(create, Showing(CHAR_CREATE_CHILD_CREATE) ? 1 : 0);
            return;
        case UI_MSG_PROFESSION_CHANGED: {
            const auto & notice = *reinterpret_cast<const CProfessionNotice *>(data);
            // Zero stands for no creation agent; without that test a notice for agent 0 would
            // match.
            const uint32_t agent = CharCliGetCreationAgent();
            if (agent && notice.agent == agent)
                CrContextSetProfession(m_context, notice.primary);
            return;
        }
        case UI_MSG_MISSION_S397: Accepted(*reinterpret_cast<const MsCliS397Notice *>(data)); return;
        case UI_MSG_MISSION_S400: Refused(*reinterpret_cast<const uint32_t *>(data)); return;
        case UI_MSG_ITEM_S353: CrContextItemArrived(m_context, Word(data)); return;
        case UI_MSG_ITEM_S353_0F7: CrContextItemRemoved(m_context, Word(data)); return;
        case UI_MSG_ITEM_S351:
        case UI_MSG_ITEM_S353_0F9:
            // A change is handled as the removal and then the arrival of the same item. The other
            // order would end with the removal.
            CrContextItemRemoved(m_context, Word(data));
            CrContextItemArrived(m_context, Word(data));
            return;
        case UI_MSG_CHAR_CREATE_QUERY_LEAVING: Answer(result, FLAG_LEAVING); return;
        case UI_MSG_CHAR_CREATE_QUERY_WAITING: Answer(result, FLAG_WAITING); return;
        default: return;
        }
    }

private:
    static uint32_t Word(uintptr_t data) { return *reinterpret_cast<const uint32_t *>(data); }
    // A query's word: 1 while the flag is set, else 0.
    void Answer(uintptr_t result, uint32_t flag) const {
        if (result)
            *reinterpret_cast<uint32_t *>(result) = (m_flags & flag) ? 1 : 0;
    }
    FrameId         Child(uint32_t id) const { return FrGetChild(m_frame, id); }

    // Expects that the row has no child yet: ApplyStep looks it up first, and OnCreate makes the
    // doll before the other controls. Focus-group rows get a second procedure, and rows with an
    // order key are placed among their siblings.
    FrameId Make(uint32_t row) {
        const CRow & r = ROWS[row];
        const FrameId child =
            ActLoginDevCreate(TRACE, m_frame, 0, row, r.proc, reinterpret_cast<uintptr_t>(m_context), r.name);
        if (r.focusGroup)
            FrAttachProc(child, CtlDefFocusGroupProc, 0);
        if (r.order)
            FrSetOrderKey(child, r.order);
        return child;
    }

    // Rows of the step are enabled (made on the first visit) and shown unless the controls are
    // hidden for a request; the others disabled and hidden, never destroyed.
    void ApplyStep() {
        const uint32_t step = CrContextGetStep(m_context);
        ASSERT(step < CR_STEPS);
        for (uint32_t row = 0; row < CHAR_CREATE_ROWS; ++row) {
            FrameId child = Child(row);
            if (!InStep(row)) {
                if (child) {
                    FrEnable(child, 0);
                    FrShow(child, 0);
                }
                continue;
            }
            // A control from an earlier visit was just disabled and hidden, so it is enabled again
            // and not rebuilt.
            if (child)
                FrEnable(child, 1);
            else
                child = Make(row);
            FrShow(child, Showing(row) ? 1 : 0);
            // Two rows have this flag, the sex and the name panels, and their steps differ, so one
            // pass sets the focus once at most.
            if (ROWS[row].focusGroup)
                FrSetFocus(child);
            if (row == CHAR_CREATE_CHILD_TITLE)
                CtlTextSetText(child, reinterpret_cast<const wchar_t *>(TextEncodeId(TITLES[step])));
        }
        // Applied last, when the controls of the step exist.
        FrApplyForm(m_frame, FORMS[step]);
    }

    bool InStep(uint32_t row) const { return (ROWS[row].steps & Step(CrContextGetStep(m_context))) != 0; }
    // The create button follows the ready state even while the others are hidden.
    bool Showing(uint32_t row) const {
        if (row == CHAR_CREATE_CHILD_CREATE)
            return InStep(row) && CrContextIsReady(m_context);
        return InStep(row) && !m_hidden;
    }

    // Shown again, the step is applied again: its focus row takes the keyboard back.
    void ShowAll(bool show) {
        // Showing reads this, so it has to be set before ApplyStep runs. Hiding changes visibility
        // alone: the controls stay enabled or disabled as their step left them.
        m_hidden = !show;
        if (show) {
            ApplyStep();
            return;
        }
        for (uint32_t row = 0; row < CHAR_CREATE_ROWS; ++row)
            if (const FrameId child = Child(row))
                FrShow(child, 0);
    }

    void Next() {
        CrPlaySound(SOUND_BUTTON);
        const uint32_t step = CrContextGetStep(m_context);
        // The name step is the last, so nothing follows it. The controls are refreshed when the
        // step-changed message arrives, not here.
        if (step < CR_STEP_NAME)
            CrContextSetStep(m_context, step + 1);
    }

    void Previous() {
        CrPlaySound(SOUND_BUTTON);
        const uint32_t step = CrContextGetStep(m_context);
        if (step > CR_STEP_CAMPAIGN)
            CrContextSetStep(m_context, step - 1);
    }

    void Cancel() {
        CrPlaySound(SOUND_BUTTON);
        // Set before the parent is told, so a query made while it handles the notice already
        // answers 1.
        m_flags |= FLAG_LEAVING;
        FrNotifyParent(m_frame, CHAR_CREATE_NOTIFY_CANCELLED, 0, 0);
    }

    void ReadName(wchar_t name[GC_NAME_UNITS + 1]) const {
        // The name stays empty if the entry has not been made. The last unit is closed by hand
        // below, whatever the entry wrote, so the buffer needs GC_NAME_UNITS + 1 units.
        name[0] = 0;
        if (const FrameId entry = Child(CHAR_CREATE_CHILD_NAME))
            FrSendMessage(entry, CR_NAME_GET_TEXT, GC_NAME_UNITS, reinterpret_cast<uintptr_t>(name));
        name[GC_NAME_UNITS] = 0;
    }

    void Submit() {
        CrPlaySound(SOUND_BUTTON);
        const uint32_t appearance = CrContextGetAppearance(m_context);
        ShowAll(false);
        // SlotOrder is changed before the request goes out, so a refusal finds the earlier string
        // in m_slotOrder to put back.
        InsertSlot();
        // Passed on as eight bytes, the appearance word followed by a zero word.
        const uint32_t pair[2] = {appearance, 0};
#ifdef OV_DEV
        LogPrintA(0, "%s: submitting '%ls' appearance %08X", TRACE, m_name, appearance);
#endif
        MsCliSendCreateCode145(m_name, reinterpret_cast<const uint8_t *>(pair));
    }

    // The new character's slot goes into SlotOrder where its name falls among the account's
    // listed characters; the string as it was comes back if the server refuses the character.
    void InsertSlot() {
        const std::wstring before = PrefGetString(PREF_STRING_SLOT_ORDER);
        // Kept ahead of the early return below, so a refusal restores the string in that case too.
        m_slotOrder = before;
        std::vector<const GcCharacterEntry *> listed;
        // The walk ends at the first null; characters with a non-zero value count neither for the
        // order nor for the length of the list.
        for (uint32_t i = 0; const GcCharacterEntry * c = GcGetCharacter(i); ++i)
            if (c->value == 0)
                listed.push_back(c);
        std::stable_sort(listed.begin(), listed.end(), [](const GcCharacterEntry * a, const GcCharacterEntry * b) {
            return CompareNames(a->name, b->name) < 0;
        });
        // -1 stays if there is no pre-game frame or it writes no answer, and the range test below
        // then leaves SlotOrder untouched.
        int32_t slot = -1;
        if (const FrameId pregame = CrContextGetPregameFrame(m_context))
            FrSendMessage(pregame, UI_PREGAME_GET_CREATION_SLOT, 0, reinterpret_cast<uintptr_t>(&slot));
        if (slot < 0 || slot > SLOT_LAST) {
            LogPrintA(LOG_LEVEL_ERROR, "%s: creation slot %d left out of SlotOrder", TRACE, slot);
            return;
        }
        // The first listed name that sorts after the new one marks the place, so a new name goes
        // behind equal ones, and to the end when none is greater.
        const size_t n = listed.size();
        size_t at = n;
        for (size_t i = 0; i < n; ++i)
            if (CompareNames(listed[i]->name, m_name) > 0) {
                at = i;
                break;
            }
        // Both cuts are held to the string's length, as it may be shorter than the list. With
        // three characters, units 1 2 3, place 1 and slot 4, the result is 1 5 2 3. Units past the
        // listed count are dropped: a string of five keeps its first three. With a string of one
        // unit and place 2, the new unit goes straight after that unit.
        const size_t head = std::min(at, before.size()), tail = std::min(n, before.size());
        std::wstring order = before.substr(0, head);
        order.push_back(wchar_t(slot + 1));
        if (tail > head)
            order.append(before, head, tail - head);
        PrefSetString(PREF_STRING_SLOT_ORDER, order.c_str());
    }

    void Accepted(const MsCliS397Notice & notice) {
        // Another acceptance would replace m_created while its selection is still pending.
        if (m_flags & FLAG_WAITING) {
            LogPrintA(LOG_LEVEL_ERROR, "%s: a second acceptance while the new character is selected", TRACE);
            return;
        }
        CCreated created{};
        std::copy_n(notice.blob, 4, created.values);
        if (notice.name)
            std::wcsncpy(created.name, notice.name, GC_NAME_UNITS);
        created.value = notice.value;
        created.length = notice.count;
        // Selected copies this many bytes into a record of the same capacity, so the cut here
        // guards that copy as well.
        if (created.length > GC_CHARACTER_DATA_BYTES) {
            LogPrintA(LOG_LEVEL_ERROR, "%s: created character's data of %u bytes cut to %u", TRACE, created.length,
                      GC_CHARACTER_DATA_BYTES);
            created.length = GC_CHARACTER_DATA_BYTES;
        }
        if (notice.data && created.length)
            std::memcpy(created.data, notice.data, created.length);
        // The login's choice decides whether a name is remembered.
        if (PrefGetNumber(PREF_REMEMBER))
            PrefSetString(PREF_STRING_SECURITY_CHARACTER_NAME, created.name);
        ShowAll(false);
        CrContextLock(m_context);
        // The new wait dialog takes the same child id, so an earlier one has to go first.
        if (const FrameId wait = Child(CHAR_CREATE_CHILD_WAIT))
            FrDestroy(wait);
        ActLoginDevCreate(TRACE, m_frame, 0, CHAR_CREATE_CHILD_WAIT, DlgNetCancelProc, 0, L"Wait");
        const UiRootWords session{0, 0};
        // The broadcast may end with this frame destroyed and the object gone, so the id is held
        // in a local and no member is touched until it proves valid. For the same reason the
        // created character stays in a local up to that point.
        const FrameId frame = m_frame;
        FrBroadcastMessage(UI_MSG_GAME_SESSION, &session, 0);
        if (!FrIsValid(frame))
            return;
        m_created = created;
        m_slotOrder.reset();
        // Subscription and flag come before the request, because OnSystemEvent drops an answer
        // that arrives without the flag.
        FrSubscribeMessage(m_frame, FR_MSG_SYSTEM_EVENT);
        m_flags |= FLAG_WAITING;
        // A request that cannot be made takes the same path as a failed answer, with a zeroed
        // reply holding just the no-connection result.
        if (!GcSelectCharacter(m_created.name)) {
            GcSelectPayload refused{};
            refused.result = GC_RESULT_NO_CONN;
            Selected(refused.result, &refused);
        }
    }

    void Refused(uint32_t code) {
        // Once the character is accepted its slot stays in SlotOrder and the controls stay hidden
        // for the selection; a late refusal must not bring them back.
        if (m_flags & FLAG_WAITING) {
            LogPrintA(LOG_LEVEL_ERROR, "%s: a refusal (code %u) after the acceptance ignored", TRACE, code);
            return;
        }
        // Reset after the restore, so a second refusal does not write an old string over a newer
        // one.
        if (m_slotOrder) {
            PrefSetString(PREF_STRING_SLOT_ORDER, m_slotOrder->c_str());
            m_slotOrder.reset();
        }
        ShowAll(true);
        wchar_t name[GC_NAME_UNITS + 1];
        // Read into a local for the dialog; m_name stays as submitted, ready for a resend.
        ReadName(name);
        if (const FrameId dialog = Child(CHAR_CREATE_CHILD_REFUSED))
            FrDestroy(dialog);
        UiErrorCreate(m_frame, CHAR_CREATE_CHILD_REFUSED, code, name);
#ifdef OV_DEV
        LogPrintA(0, "%s: creation of '%ls' refused with code %u", TRACE, name, code);
#endif
    }

    void Selected(uint32_t result, const void * reply) {
        // The wait ends before anything is reported, so a further system event is ignored and a
        // query from the parent answers 0.
        m_flags &= ~FLAG_WAITING;
        FrUnsubscribeMessage(m_frame, FR_MSG_SYSTEM_EVENT);
        if (const FrameId wait = Child(CHAR_CREATE_CHILD_WAIT))
            FrDestroy(wait);
        if (result == GC_RESULT_OK) {
            GcCharacterEntry entry{};
            entry.length = m_created.length;
            std::memcpy(entry.record, m_created.values, sizeof entry.record);
            // Copies without the closing zero, so a name of full length is unterminated in the
            // record.
            std::wmemcpy(entry.name, m_created.name, GC_NAME_UNITS);
            std::memcpy(entry.data, m_created.data, m_created.length);
            // The notice points at a local entry, so the parent has to take what it needs before
            // FrNotifyParent returns.
            const CharCreatePlayRecord record{&entry, m_created.value};
            FrNotifyParent(m_frame, CHAR_CREATE_NOTIFY_PLAY, 0, reinterpret_cast<uintptr_t>(&record));
            return;
        }
        // A cancelled selection leaves at once, without an error dialog.
        if (result == GC_RESULT_CANCELLED) {
            FrNotifyParent(m_frame, CHAR_CREATE_NOTIFY_LEAVE, 0, 0);
            return;
        }
        if (const FrameId dialog = Child(CHAR_CREATE_CHILD_SELECT_FAILED))
            FrDestroy(dialog);
        // The wizard stays until this dialog is closed; OnChildNotify then sends the leave notice.
        UiShowError(m_frame, CHAR_CREATE_CHILD_SELECT_FAILED, CHAR_CREATE_ERROR_SELECT, reply);
        ActLoginDevTraceError(TRACE, CHAR_CREATE_CHILD_SELECT_FAILED, CHAR_CREATE_ERROR_SELECT, reply);
    }

    CCrContext *                m_context = nullptr;
    uint32_t                    m_flags = 0;
    bool                        m_hidden = false;  // the controls are hidden while a request waits
    wchar_t                     m_name[GC_NAME_UNITS + 1] = {};
    CCreated                    m_created{};
    std::optional<std::wstring> m_slotOrder;  // SlotOrder before the submission waiting for its answer
};

} // namespace
} // namespace ICharCreate

void CharCreateProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    CrPanelInstance<ICharCreate::CCharCreate>(msg, data, result);
}
