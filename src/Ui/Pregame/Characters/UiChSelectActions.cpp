// The character selection's actions: playing (at once, or after the selection request), creating,
// deleting and renaming characters, and what its children tell it.
#include "Ui/Pregame/Characters/UiChSelectPanel.h"

#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Lists/CtlDropList.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcAuthPayloads.h"
#include "Net/Game/Conn/GcRequest.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Shell/Dialogs/DlgNetCancel.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Pregame/Characters/UiChInfo.h"
#include "Ui/Pregame/Characters/UiChSelectDev.h"
#include "Ui/Pregame/Characters/UiChSelector.h"
#include "Ui/Pregame/UiPregameSlots.h"
#include "Ui/Shell/Errors/UiError.h"
#include "Ui/Shell/Root/UiRoot.h"
#include "Ui/Shell/Services/UiServices.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace IUiChSelectActions {
namespace {

// Carries out what the player asks of the character selection. Child notifications come in through
// OnChildNotify, which opens dialogs, starts requests or passes the wish on to the parent. A
// request to select or delete goes out behind a wait child, and SelectReply or DeleteReply later
// removes that wait, brings the screen back and carries on or shows the error. The steps share
// m_selected, the chosen name, and look its record up again when needed, since the list can change
// meanwhile. Telling the parent can destroy the screen, so FrIsValid is checked before members are
// used again.
constexpr char     TRACE[] = "UiChSelect";
constexpr uint32_t DIALOG_STYLE = 48;
// Online status values run from 0 to 3; EnterGame asserts this before it passes one on.
constexpr uint32_t STATUS_VALUES = 4;

// A record's name may fill its 20 units without a terminator, so the compare stops there. The
// length test refuses a longer name that merely shares the first 20 units, which m_selected with
// its 64 units could hold.
bool SameName(const wchar_t recordName[GC_NAME_UNITS], const wchar_t name[]) {
    return wcsnlen(name, GC_NAME_UNITS + 1) <= GC_NAME_UNITS && !std::wcsncmp(recordName, name, GC_NAME_UNITS);
}

} // namespace
} // namespace IUiChSelectActions

using namespace IUiChSelectActions;

// Clearing the name before the rebuild keeps BuildList from working with a selection that has no
// record.
void CUiChSelect::LostSelection(const char step[]) {
    LogPrintA(2, "UiChSelect: %s: no character '%.64ls' in the list", step, m_selected);
    m_selected[0] = 0;
    BuildList(m_sortOrder);
}

void CUiChSelect::Veil() {
    m_veil.Hide(m_frame, {UI_CH_SELECT_CHILD_DELETE_DIALOG, UI_CH_SELECT_CHILD_RENAME_PAID,
                          UI_CH_SELECT_CHILD_RENAME_REQUIRED, UI_CH_SELECT_CHILD_DELETE_WAIT,
                          UI_CH_SELECT_CHILD_SELECT_WAIT, UI_CH_SELECT_CHILD_ERROR});
    FrInvalidate(m_frame);
}

// Does nothing while another dialog or wait still stands. The child named by leaving is not
// counted, as it may still be found while it is being destroyed. The error child is not in this
// list, so an open error does not keep the screen hidden.
void CUiChSelect::Unveil(uint32_t leaving) {
    // A dialog that hands over to a wait goes while the wait still stands.
    for (uint32_t id : {UI_CH_SELECT_CHILD_DELETE_DIALOG, UI_CH_SELECT_CHILD_RENAME_PAID,
                        UI_CH_SELECT_CHILD_RENAME_REQUIRED, UI_CH_SELECT_CHILD_DELETE_WAIT,
                        UI_CH_SELECT_CHILD_SELECT_WAIT})
        if (id != leaving && Child(id))
            return;
    m_veil.Show(m_frame);
    FrInvalidate(m_frame);
    UpdateButtons();
}

// Settles the cases that need no request first: a missing record, a required rename, a play status
// that is an error code, and the character the login already chose. Any other character must be
// selected by request, and SelectReply then enters the game.
void CUiChSelect::Play() {
    ASSERTMSG(m_selected[0], "UiChSelect: Play without a selected character");
    const GcCharacterEntry * record = GcFindCharacter(m_selected);
    if (!record || !SameName(record->name, m_selected)) {
        LostSelection("play");
        return;
    }
    if (record->playStatus == UI_CH_SELECT_PLAY_RENAME) {
        OpenDialog(UI_CH_SELECT_CHILD_RENAME_REQUIRED, UiChRenameProc, L"RenameDialog");
        return;
    }
    if (record->playStatus != 0) {
        UiShowErrorCode(m_frame, UI_CH_SELECT_CHILD_ERROR, record->playStatus);
        ActLoginDevTraceBox(TRACE, UI_CH_SELECT_CHILD_ERROR, 0, record->playStatus,
                            UiErrorCodeText(record->playStatus, nullptr));
        return;
    }
    // The login's current character needs no selection request, so the game is entered at once.
    const GcCharacterEntry * current = GcFindCharacter(GcGetLoginCharacterName());
    if (current && SameName(current->name, m_selected)) {
        EnterGame(m_selected);
        return;
    }
    // The screen is hidden and the wait is up before the request goes out, so a refusal can be
    // undone by Failed just like a failed reply.
    Veil();
    FrCreate(m_frame, 0, UI_CH_SELECT_CHILD_SELECT_WAIT, DlgNetCancelProc, 0, nullptr);
    const UiRootWords session{0, 0};
    FrBroadcastMessage(UI_MSG_GAME_SESSION, &session, 0);
    // Handlers of the broadcast may have destroyed this screen.
    if (!FrIsValid(m_frame))
        return;
    // A request that could not be sent is reported through a made-up reply with GC_RESULT_NO_CONN,
    // so both kinds of failure share one path.
    if (!GcSelectCharacter(m_selected)) {
        GcSelectPayload refused{};
        refused.result = GC_RESULT_NO_CONN;
        Failed(UI_CH_SELECT_CHILD_SELECT_WAIT, GC_APP_SELECTED, &refused);
    }
}

void CUiChSelect::Failed(uint32_t waitChild, uint32_t kind, const void * reply) {
    if (const FrameId wait = Child(waitChild))
        FrDestroy(wait);
    // The screen comes back before the error is shown; the wait is passed as leaving so that it
    // cannot block this.
    Unveil(waitChild);
    UiShowError(m_frame, UI_CH_SELECT_CHILD_ERROR, kind, reply);
    ActLoginDevTraceError(TRACE, UI_CH_SELECT_CHILD_ERROR, kind, reply);
}

void CUiChSelect::SelectReply(const void * reply) {
    if (!reply)
        return;
    // The result is read as the first 32-bit word of the reply.
    const uint32_t result = *static_cast<const uint32_t *>(reply);
    // A cancelled request is no error: it skips Failed, closes the wait below and stays on the
    // screen, as only a result of 0 enters the game.
    if (result != 0 && result != GC_RESULT_CANCELLED) {
        Failed(UI_CH_SELECT_CHILD_SELECT_WAIT, GC_APP_SELECTED, reply);
        return;
    }
    if (const FrameId wait = Child(UI_CH_SELECT_CHILD_SELECT_WAIT))
        FrDestroy(wait);
    Unveil(UI_CH_SELECT_CHILD_SELECT_WAIT);
    if (result == 0 && m_selected[0])
        EnterGame(m_selected);
}

// Gathers the record's map, name and data with the chosen online status into one CharPlayRecord
// for the parent. The record is looked up afresh, because a reply may have come in between.
void CUiChSelect::EnterGame(const wchar_t name[]) {
    const GcCharacterEntry * record = GcFindCharacter(name);
    if (!record || !SameName(record->name, name)) {
        LostSelection("enter");
        return;
    }
    const FrameId status = Child(UI_CH_SELECT_CHILD_STATUS);
    const int32_t index = CtlDropListGetSelection(status);
    // No selection gives a negative index, which is taken as the first item.
    const uint32_t value = uint32_t(CtlDropListGetItemValue(status, std::max(index, 0)));
    ASSERTMSG(value < STATUS_VALUES, "UiChSelect: an online status out of range");
    CharPlayRecord play{};
    std::memcpy(play.map, record->record, sizeof play.map);
    std::memcpy(play.name, record->name, sizeof play.name);
    // The length comes with the record, so it is capped to the size of the data buffer before the
    // copy.
    play.length = std::min<uint32_t>(record->length, GC_CHARACTER_DATA_BYTES);
    std::memcpy(play.data, record->data, play.length);
    play.status = value;
    UiChSelectDevTracePlay(play);
    // The record lives on this stack frame, so the parent must copy whatever it keeps. Nothing
    // here touches the screen afterwards.
    FrNotifyParent(m_frame, UI_CH_SELECT_NOTIFY_PLAY, 0, reinterpret_cast<uintptr_t>(&play));
}

void CUiChSelect::Create() {
    // Without a chosen card the last picked slot is offered to the creation, which is 0 until a
    // card has been picked.
    int32_t index = ChosenCard();
    if (index < 0)
        index = m_lastSlot;
    FrNotifyParent(m_frame, UI_CH_SELECT_NOTIFY_CREATE, uint32_t(index), 0);
    if (FrIsValid(m_frame))
        m_selected[0] = 0;
}

// The dialog gets a pointer to m_selected itself, not a copy. Veil is not called here, since the
// dialog's created notification does that in OnChildNotify.
void CUiChSelect::OpenDialog(uint32_t id, FrameProc proc, const wchar_t name[]) {
    ASSERTMSG(m_selected[0], "UiChSelect: a dialog without a selected character");
    const FrameId dialog =
        ActLoginDevCreate(TRACE, m_frame, DIALOG_STYLE, id, proc, reinterpret_cast<uintptr_t>(m_selected), name);
    FrAttachProc(dialog, UiCtlDlgProc, 0);
}

// Called from the dialog's own notification. The wait is created while that dialog still stands,
// so the dialog's end finds the wait and leaves the screen hidden.
void CUiChSelect::Delete(const wchar_t name[]) {
    ASSERTMSG(name, "UiChSelect: a deletion without a name");
    Veil();
    FrCreate(m_frame, 0, UI_CH_SELECT_CHILD_DELETE_WAIT, DlgNetCancelProc, 0, nullptr);
    if (!GcDeleteCharacter(name)) {
        GcNamePayload refused{};
        refused.result = GC_RESULT_NO_CONN;
        Failed(UI_CH_SELECT_CHILD_DELETE_WAIT, GC_APP_DELETED, &refused);
    }
}

void CUiChSelect::DeleteReply(const void * reply) {
    if (!reply)
        return;
    const auto & r = *static_cast<const GcNamePayload *>(reply);
    if (r.result != 0 && r.result != GC_RESULT_CANCELLED) {
        Failed(UI_CH_SELECT_CHILD_DELETE_WAIT, GC_APP_DELETED, reply);
        return;
    }
    if (const FrameId wait = Child(UI_CH_SELECT_CHILD_DELETE_WAIT))
        FrDestroy(wait);
    Unveil(UI_CH_SELECT_CHILD_DELETE_WAIT);
    if (r.result == 0) {
        // The reply's name may fill all its units, so one extra zeroed unit guarantees the
        // terminator that Removed and its log line need.
        wchar_t name[GC_NAME_UNITS + 1] = {};
        std::wmemcpy(name, r.name, GC_NAME_UNITS);
        Removed(name);
    }
}

// Takes a deleted character off the screen and out of the stored slot order, then rebuilds the
// list. The stored order has one unit per character in name order, so the deleted name must be put
// back among the others before the text can be read.
void CUiChSelect::Removed(const wchar_t name[]) {
    if (!m_count) {
        // The list changed under the screen: nothing listed is left to remove.
        LogPrintA(2, "UiChSelect: '%.20ls' deleted with no character listed", name);
        BuildList(m_sortOrder);
        return;
    }
    FrNotifyParent(m_frame, UI_CH_SELECT_NOTIFY_DELETED, 0, reinterpret_cast<uintptr_t>(name));
    if (!FrIsValid(m_frame))
        return;
    if (const FrameId selector = Child(UI_CH_SELECT_CHILD_SELECTOR)) {
        FrSendMessage(selector, UI_CH_SELECTOR_REMOVE, reinterpret_cast<uintptr_t>(name), 0);
        if (!FrIsValid(m_frame))
            return;
    }
    m_selected[0] = 0;
    UpdateButtons();
    FadeInfoOut();
    // The others keep their slots.
    uint32_t left = 0;
    // With A, B and C stored as units 3, 1, 2, the zero-based slots are 2, 0 and 1. Deleting B
    // leaves A in 2 and C in 1, written back as 3, 2. Reading the text without B would give C the
    // unit that belonged to B.
    std::vector<CharSlotEntry> list = UiChSelectCollect(m_slotCount, name, &left);
    UiChSelectPlace(list, PrefGetString(PREF_STRING_SLOT_ORDER));
    const auto removed = std::find_if(list.begin(), list.end(), [name](const CharSlotEntry & e) {
        return !std::wcsncmp(e.record.name, name, GC_NAME_UNITS);
    });
    if (removed != list.end())
        list.erase(removed);
    PrefSetString(PREF_STRING_SLOT_ORDER, UiChSelectOrderText(list).c_str());
    // Counted again: a reply may name a character the list no longer had.
    m_count = left;
    // With nobody left the parent is told to go to creation with slot 0, and the list is rebuilt
    // only if this screen survives that.
    if (m_count == 0) {
        SetSelection(nullptr, 0, false);
        FrNotifyParent(m_frame, UI_CH_SELECT_NOTIFY_CREATE, 0, 0);
        if (!FrIsValid(m_frame))
            return;
    }
    BuildList(m_sortOrder);
}

void CUiChSelect::Renamed(const UiChRenamed & names) {
    // Both names are copied first, so the later steps do not depend on the dialog's memory. The
    // selection already holds the new name when the parent and then the selector are told.
    UiPregameRename rename{};
    std::wmemcpy(rename.oldName, names.oldName, GC_NAME_UNITS);
    std::wmemcpy(rename.newName, names.newName, GC_NAME_UNITS);
    FadeInfoOut();
    SetSelection(rename.newName, GC_NAME_UNITS, false);
    FrNotifyParent(m_frame, UI_CH_SELECT_NOTIFY_RENAMED, 0, reinterpret_cast<uintptr_t>(&rename));
    if (!FrIsValid(m_frame))
        return;
    UiChSelectorRename names2{};
    std::wmemcpy(names2.oldName, rename.oldName, GC_NAME_UNITS);
    std::wmemcpy(names2.newName, rename.newName, GC_NAME_UNITS);
    if (const FrameId selector = Child(UI_CH_SELECT_CHILD_SELECTOR))
        FrSendMessage(selector, UI_CH_SELECTOR_RENAME, reinterpret_cast<uintptr_t>(&names2), 0);
}

void CUiChSelect::Picked(const FrNotify & n) {
    auto & pick = *reinterpret_cast<UiChSelectorPick *>(n.data);
    // An empty slot brings a null name, which clears the selection and leads to creation below.
    SetSelection(pick.name, GC_NAME_UNITS, true);
    if (!FrIsValid(m_frame))
        return;
    // Remembered for Create, which falls back on it when no card is chosen.
    m_lastSlot = std::max(int32_t(pick.index), 0);
    if (!pick.activate)
        return;
    // An activating pick presses the play button instead of calling Play, so it takes the same
    // route as a click by the player.
    if (m_selected[0])
        FrSendMessage(Child(UI_CH_SELECT_CHILD_PLAY), CTL_BTN_CLICK, 0, 0);
    else
        PressCreate();
}

void CUiChSelect::OnChildNotify(uintptr_t data) {
    const auto & n = *reinterpret_cast<const FrNotify *>(data);
    ActLoginDevTraceNotify(TRACE, m_frame, n);
    const bool dialog = n.childId == UI_CH_SELECT_CHILD_DELETE_DIALOG || n.childId == UI_CH_SELECT_CHILD_RENAME_PAID ||
                        n.childId == UI_CH_SELECT_CHILD_RENAME_REQUIRED;
    // The dialogs' own creation and destruction drive the veil, whichever way they were opened or
    // closed.
    if (dialog && (n.code == FR_NOTIFY_CREATED || n.code == FR_NOTIFY_DESTROYED)) {
        n.code == FR_NOTIFY_CREATED ? Veil() : Unveil(n.childId);
        return;
    }
    // The sound is played before the switch, as an action below can end with this screen
    // destroyed.
    if (n.code == CTL_BTN_CLICKED && n.childId != UI_CH_SELECT_CHILD_TITLE) {
        wchar_t sound[FILE_NAME_CHARS];
        FileIdToName(UI_CH_SELECT_CLICK_SOUND, sound);
        UiPlaySound(sound, 0);
    }
    switch (n.childId) {
    case UI_CH_SELECT_CHILD_LOGOUT:
        if (n.code == CTL_BTN_CLICKED)
            FrNotifyParent(m_frame, UI_CH_SELECT_NOTIFY_LOGOUT, 0, 0);
        break;
    case UI_CH_SELECT_CHILD_EDIT_ACCOUNT:
        if (n.code == CTL_BTN_CLICKED)
            FrNotifyParent(m_frame, UI_CH_SELECT_NOTIFY_EDIT_ACCOUNT, 0, 0);
        break;
    case UI_CH_SELECT_CHILD_PLAY:
    case UI_CH_SELECT_CHILD_PLAY_NO_CHAR:
        if (n.code == CTL_BTN_CLICKED)
            Play();
        break;
    case UI_CH_SELECT_CHILD_CREATE:
    case UI_CH_SELECT_CHILD_CREATE_NO_CHAR:
        if (n.code == CTL_BTN_CLICKED)
            Create();
        break;
    case UI_CH_SELECT_CHILD_DELETE:
        if (n.code == CTL_BTN_CLICKED)
            OpenDialog(UI_CH_SELECT_CHILD_DELETE_DIALOG, UiChDeleteProc, L"DeleteDialog");
        break;
    case UI_CH_SELECT_CHILD_RENAME:
        if (n.code == CTL_BTN_CLICKED)
            OpenDialog(UI_CH_SELECT_CHILD_RENAME_PAID, UiChPaidRenameProc, L"PaidRenameDialog");
        break;
    case UI_CH_SELECT_CHILD_DELETE_DIALOG:
        if (n.code == UI_CH_SELECT_DIALOG_DONE)
            Delete(reinterpret_cast<const wchar_t *>(n.data));
        break;
    case UI_CH_SELECT_CHILD_RENAME_PAID:
    case UI_CH_SELECT_CHILD_RENAME_REQUIRED:
        if (n.code == UI_CH_SELECT_DIALOG_DONE && n.data)
            Renamed(*reinterpret_cast<const UiChRenamed *>(n.data));
        break;
    // Cancelling only withdraws the request. The wait stays until the reply arrives, and
    // DeleteReply or SelectReply closes it without an error on GC_RESULT_CANCELLED.
    case UI_CH_SELECT_CHILD_DELETE_WAIT:
        if (n.code == UI_CH_SELECT_WAIT_CANCELLED)
            GcCancelAccountRequests(UI_CH_SELECT_CANCEL_DELETE);
        break;
    case UI_CH_SELECT_CHILD_SELECT_WAIT:
        if (n.code == UI_CH_SELECT_WAIT_CANCELLED)
            GcCancelAccountRequests(UI_CH_SELECT_CANCEL_SELECT);
        break;
    case UI_CH_SELECT_CHILD_SELECTOR:
        if (n.code == UI_CH_SELECTOR_NOTIFY_PICKED)
            Picked(n);
        break;
    case UI_CH_SELECT_CHILD_SORT:
        if (n.code == CTL_BTN_CLICKED) {
            // The drop list's index travels as the value.
            PrefSetEnum(PREF_ENUM_CHAR_SORT_ORDER, int32_t(n.value));
            BuildList(n.value);
        }
        break;
    default: break;
    }
}
