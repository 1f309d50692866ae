// The pre-game screen frame: set-up and tear-down, its children one after the other, screen
// state, the game-screen frame's messages and the children's notifications.
#include "Ui/Pregame/UiPregameFrame.h"

#include "AgentView/Composite/Cps.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Client/Chat/Ct.h"
#include "Engine/Model/MdlMatSet.h"
#include "Engine/Sound/Snd.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Download/Dn.h"
#include "Ui/Game/UiGame.h"
#include "Ui/Npc/UiNpc.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Pregame/Characters/UiChModel.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Pregame/UiPregameSlots.h"
#include "Ui/Shell/Root/UiRoot.h"

#include <memory>

namespace IUiPregameFrame {
namespace {

// Runs the pre-game screen as one frame procedure over a single scene record, s_scene, which lives
// from the create message to the destroy message. Children report through child notifications:
// some pass upward with a new code, the rest change the slots or swap children here. Commands from
// the parent frame arrive as messages and are answered in Command. The shown character, the
// creation slot and the camera mode are shared with the scene code, which reads them on each
// update and draw, so a change of child normally sets them in the same step.
constexpr uint32_t CHILD_STYLE = 0x80;
constexpr uint32_t KEY_FLAGS = 4;
constexpr uint32_t ARROW_KEYS[] = {28, 29, 30, 31};  // down, left, right, up
constexpr uint32_t MUSIC_REQUEST_FLAGS = DN_REQ_URGENT | DN_REQ_SECONDARY;
constexpr uint32_t SOUND_FLAGS = 0x41, MUSIC_FLAGS = 0x43;
constexpr float    MUSIC_RETRY_SECONDS = 1.0f;
constexpr float    LOGIN_FADE_SECONDS = 0.25f;
constexpr uint32_t FADE_DESTROY = 1;  // the login frame goes at the end of its fade

// Codes of the children and what the game-screen frame hears of them.
enum : uint32_t {
    LOGIN_REPLY = 6,
    LOGIN_CREATE_ACCOUNT = 7,
    LOGIN_EDIT_ACCOUNT = 8,
    SELECT_EDIT_ACCOUNT = 6,
    SELECT_ADD_SLOT = 7,
    SELECT_NEW_CHARACTER = 8,
    SELECT_CLEAR = 9,
    SELECT_REMOVE = 10,
    SELECT_BACK = 11,
    SELECT_STORE = 12,
    SELECT_RENAME = 13,
    SELECT_PLAY = 14,
    SELECT_SHOW = 15,
    SELECT_ACCOUNT_NAME = 16,
    PAGE_BACK = 6,
    PAGE_ENTER = 7,
};

// The child codes passed on to the game-screen frame as they are, with their new codes.
struct Forward {
    uint32_t child, code, parentCode;
};
// Codes are numbered per child, so both child and code must match: 6 is a login reply from child
// 0, an account edit from child 1 and Back from child 2. A play notification, child 1 with code
// 14, reaches the parent as 12.
constexpr Forward FORWARDS[] = {
    {UI_PREGAME_CHILD_LOGIN, LOGIN_REPLY, 11},          {UI_PREGAME_CHILD_LOGIN, LOGIN_CREATE_ACCOUNT, 6},
    {UI_PREGAME_CHILD_LOGIN, LOGIN_EDIT_ACCOUNT, 9},    {UI_PREGAME_CHILD_SELECT, SELECT_EDIT_ACCOUNT, 7},
    {UI_PREGAME_CHILD_SELECT, SELECT_STORE, 10},        {UI_PREGAME_CHILD_SELECT, SELECT_PLAY, 12},
    {UI_PREGAME_CHILD_SELECT, SELECT_ACCOUNT_NAME, 13}, {UI_PREGAME_CHILD_PAGE, PAGE_ENTER, 14},
};
// Those that carry no data to the parent.
bool WithoutData(uint32_t child, uint32_t code) {
    return (child == UI_PREGAME_CHILD_LOGIN && code == LOGIN_EDIT_ACCOUNT) ||
           (child == UI_PREGAME_CHILD_SELECT && code == SELECT_EDIT_ACCOUNT);
}

// One screen at a time.
std::unique_ptr<UiPregameScene> s_scene;

FrameId Child(const UiPregameScene * s, uint32_t id) {
    return FrGetChild(s->frame, id);
}

// Frame 0 is the root: an absent child is left alone.
void DestroyChild(const UiPregameScene * s, uint32_t id) {
    if (const FrameId child = Child(s, id))
        FrDestroy(child);
}

void RegisterArrowKeys(FrameId frame) {
    for (uint32_t key : ARROW_KEYS)
        FrRegisterKeyAction(frame, key, KEY_FLAGS);
}

// The parameter is handed on as the login frame's creation data. Create passes the value it was
// given, while BackToLogin passes 0, so a login after a logout starts without that block.
void CreateLogin(UiPregameScene * s, uintptr_t param) {
    FrCreate(s->frame, CHILD_STYLE, UI_PREGAME_CHILD_LOGIN, ActFrLoginProc, param, nullptr);
}

// Shared by a login that has just succeeded and by a screen created with no login block. The arrow
// keys are registered on the pre-game frame itself, and BackToLogin takes them off again.
void ShowSelection(UiPregameScene * s) {
    FrBroadcastMessage(UI_MSG_RATING_TIMER_START, nullptr, 0);
    RegisterArrowKeys(s->frame);
    FrCreate(s->frame, CHILD_STYLE, UI_PREGAME_CHILD_SELECT, UiChSelectProc, 0, nullptr);
    UiPregameSetCameraMode(s, UI_PREGAME_CAMERA_SELECT);
}

// The state is derived from the children that exist, not stored. The order matters because
// children overlap: the selection stays alive, hidden, behind the page, and the login frame may
// still be fading while the selection is up. Testing page, then selection, then login yields the
// front one, and a child being destroyed no longer counts.
uint32_t ScreenState(const UiPregameScene * s) {
    struct Order {
        uint32_t child, state;
    };
    static constexpr Order ORDER[] = {{UI_PREGAME_CHILD_PAGE, UI_PREGAME_STATE_PAGE},
                                      {UI_PREGAME_CHILD_SELECT, UI_PREGAME_STATE_SELECT},
                                      {UI_PREGAME_CHILD_LOGIN, UI_PREGAME_STATE_LOGIN}};
    for (const Order & o : ORDER)
        if (const FrameId child = Child(s, o.child); child && !FrIsDestroying(child))
            return o.state;
    return UI_PREGAME_STATE_NONE;
}

// Hides or shows the front child. The selection also has a character in the scene, so hiding it
// parks the shown slot in savedShownSlot and showing it brings that slot back.
void ShowCurrent(UiPregameScene * s, int show) {
    const uint32_t state = ScreenState(s);
    if (state == UI_PREGAME_STATE_NONE)
        return;
    if (state == UI_PREGAME_STATE_SELECT) {
        if (show) {
            s->shownSlot = s->savedShownSlot;
        } else {
            s->savedShownSlot = s->shownSlot;
            s->shownSlot = -1;
        }
        // The model pointer is looked up again from the slot so that shown and shownSlot stay in
        // step.
        s->shown = UiPregameSlotModel(s, s->shownSlot);
    }
    // States 1 to 3 are the child ids plus one, so state 2 (selection) gives child 1. The early
    // return keeps state 5, which has no child, from getting here.
    FrShow(Child(s, state - 1), show);
}

// Undoes OpenPage: the page goes, the selection is shown and enabled again, and the character it
// has chosen returns to the scene. With no selection alive it stops after the keys.
void ClosePage(UiPregameScene * s) {
    DestroyChild(s, UI_PREGAME_CHILD_PAGE);
    RegisterArrowKeys(s->frame);
    const FrameId select = Child(s, UI_PREGAME_CHILD_SELECT);
    if (!select)
        return;
    // Starts at -1 so that an unanswered question reads as no slot chosen.
    int32_t slot = -1;
    FrSendMessage(select, UI_CH_SELECT_GET_SLOT, 0, reinterpret_cast<uintptr_t>(&slot));
    s->shownSlot = slot;
    s->shown = UiPregameSlotModel(s, slot);
    if (s->shown)
        UiChModelMakeCurrent(s->shown);
    FrShow(select, 1);
    FrEnable(select, 1);
    UiPregameSetCameraMode(s, UI_PREGAME_CAMERA_SELECT);
}

// The selection is disabled and hidden but kept alive, because ClosePage later asks it for its
// slot. chosenSlot records where a new character was asked for, and CreationStarts reads it.
void OpenPage(UiPregameScene * s, uint32_t slot) {
    const FrameId select = Child(s, UI_PREGAME_CHILD_SELECT);
    ASSERT(select && slot < s->slots.size());
    FrEnable(select, 0);
    s->chosenSlot = int32_t(slot);
    FrShow(select, 0);
    FrCreate(s->frame, CHILD_STYLE, UI_PREGAME_CHILD_PAGE, UiPvpPvmPageProc, 0, nullptr);
    UiPregameSetCameraMode(s, UI_PREGAME_CAMERA_DRIFT);
    s->shownSlot = -1;
    s->shown = nullptr;
}

// Returns to the login from the selection or from a game being left. The pending work and its
// timer are dropped before the slots are cleared, so no later tick works on characters that are
// gone. Chat and the game login are closed before the new login frame is created.
void BackToLogin(UiPregameScene * s, bool leavingGame) {
    if (leavingGame && ScreenState(s) == UI_PREGAME_STATE_PAGE) {
        // The selection is destroyed ahead of ClosePage, which would otherwise bring it back on
        // screen.
        DestroyChild(s, UI_PREGAME_CHILD_SELECT);
        ClosePage(s);
    }
    FrKillTimer(s->frame, UI_PREGAME_TIMER_PENDING);
    UiPregameFreePending(s);
    FrUnregisterKeyActions(s->frame);
    DestroyChild(s, UI_PREGAME_CHILD_SELECT);
    UiPregameShowSlot(s, -1);
    UiPregameSetCreationSlot(s, -1);
    UiPregameClearSlots(s);
    CtShutdown();
    GcLogout();
    CreateLogin(s, 0);
    UiPregameSetCameraMode(s, UI_PREGAME_CAMERA_DRIFT);
    FrBroadcastMessage(UI_MSG_RATING_TIMER_STOP, nullptr, 0);
}

void LoggedIn(UiPregameScene * s) {
    DestroyChild(s, UI_PREGAME_CHILD_SELECT);
    // The login frame is disabled at once but destroyed only at the end of a 0.25 second fade, so
    // for a moment it exists beside the selection created below.
    if (const FrameId login = Child(s, UI_PREGAME_CHILD_LOGIN)) {
        FrEnable(login, 0);
        FrFadeContent(login, FADE_DESTROY, 1, 0, LOGIN_FADE_SECONDS);
    }
    ShowSelection(s);
}

// Puts a fresh model in a slot for the character being made. Without a chosen slot it does
// nothing. A repeated call hides the children again but keeps the creation slot already taken.
void CreationStarts(UiPregameScene * s) {
    if (s->chosenSlot < 0)
        return;
    for (uint32_t id : {UI_PREGAME_CHILD_PAGE, UI_PREGAME_CHILD_SELECT}) {
        if (const FrameId child = Child(s, id)) {
            FrShow(child, 0);
            FrEnable(child, 0);
        }
    }
    if (s->creationSlot >= 0)
        return;
    ASSERT(size_t(s->chosenSlot) < s->slots.size());
    // The chosen slot is used when it is empty, otherwise the first empty one. With models in
    // slots 0 and 1, slot 2 empty and slot 0 chosen, the loop ends with slot 2. At least one empty
    // slot is a precondition, which the assertion checks.
    int32_t slot = s->chosenSlot;
    if (s->slots[size_t(slot)].model) {
        slot = -1;
        for (size_t i = 0; i < s->slots.size() && slot < 0; ++i)
            if (!s->slots[i].model)
                slot = int32_t(i);
        ASSERT(slot >= 0);
    }
    // One model file plays every character until the character composite exists.
    UiChModel * m = UiChModelInit();
    UiChModelMakeCurrent(m);
    UiPregamePlace(s, m);
    // The slot holds the model but an empty name until the character has one.
    UiPregameSlot & entry = s->slots[size_t(slot)];
    entry.model = m;
    entry.name[0] = 0;
    s->shownSlot = -1;
    UiPregameSetCreationSlot(s, slot);
}

// If the page is still there, it returns to the front and the slot taken by CreationStarts is
// emptied, while the selection stays hidden behind it.
void CreationEnded(UiPregameScene * s) {
    if (const FrameId page = Child(s, UI_PREGAME_CHILD_PAGE)) {
        FrShow(page, 1);
        FrEnable(page, 1);
        if (s->creationSlot >= 0) {
            // The number is copied because creationSlot is reset before the slot is emptied.
            const int32_t slot = s->creationSlot;
            s->shownSlot = -1;
            s->creationSlot = -1;
            UiPregameEmptySlot(s, slot);
            return;
        }
    } else {
        ClosePage(s);
    }
    s->shownSlot = -1;
    s->shown = nullptr;
}

// Applies an appearance word to the character being made. The pending composition and a tick of
// zero time run first, so that the framing and the scale read afterwards belong to the new
// appearance.
void SetCreationCharacter(UiPregameScene * s, uint32_t appearance) {
    UiChModel * m = s->creation;
    if (!m)
        return;
    UiChModelSetCharacter(m, appearance);
    CpsUpdatePending(0);
    UiChModelTick(m, 0, nullptr);
    // In the turning and close modes the framing is left to UiPregameUpdate, which measures again
    // once the height has moved by more than 1.
    if (s->cameraMode != UI_PREGAME_CAMERA_TURN && s->cameraMode != UI_PREGAME_CAMERA_CLOSE)
        UiPregameFrameCharacter(s, true);
    ModelSetScale(s->models[UI_PREGAME_STAND], UiChModelGetScale(m));
}

uint32_t CreationHeight(const UiPregameScene * s) {
    if (!s->creation)
        return 0;
    float pair[2], height = 0;
    UiChModelGetFraming(s->creation, pair, &height);
    // Both framing heights at zero mean there is no measurement yet, and the answer is then 0.
    // Otherwise the fraction is cut off: 68.9 is reported as 68.
    return pair[0] == 0 && pair[1] == 0 ? 0 : uint32_t(height);
}

// Create requests the music file and sets this timer with no delay. Until the default archive
// holds the file, the timer is set again for one second later; once the music plays it is not
// renewed.
void MusicTimer(UiPregameScene * s) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(UI_PREGAME_MUSIC_FILE, name);
    if (FileHasDefaultArchive() && FileArchiveExistsName(nullptr, name))
        SndPlay(name, MUSIC_FLAGS);
    else
        FrSetTimer(s->frame, UI_PREGAME_TIMER_MUSIC, MUSIC_RETRY_SECONDS);
}

// A non-null parameter opens the login, null goes straight to the selection. s_scene is filled
// before the children are created, because their notifications are handled through it. The
// material mode is set before the scene set-up creates its models, and Destroy sets it back.
void Create(FrameId frame, uintptr_t param) {
    ASSERT(!s_scene);
    s_scene = std::make_unique<UiPregameScene>();
    UiPregameScene * s = s_scene.get();
    ModelSetMaterialMode(1);
    UiPregameSceneSetUp(s, frame);
    if (param)
        CreateLogin(s, param);
    else
        ShowSelection(s);
    const FrameId status = FrCreate(frame, 0, UI_PREGAME_CHILD_DNSTAT, DnStatProc, 0, L"DnStat");
    FrSetOrderKey(status, 1);
    FrApplyForm(frame, L"UiPregame");
    const uint32_t music = UI_PREGAME_MUSIC_FILE;
    DnRequestFiles(1, &music, MUSIC_REQUEST_FLAGS);
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(UI_PREGAME_SOUND_FILE, name);
    SndPlay(name, SOUND_FLAGS);
    FrSetTimer(frame, UI_PREGAME_TIMER_MUSIC, 0);
    UiPregameSceneSetFog();
    FrSubscribeMessage(frame, UI_MSG_TRAVEL_ABORTED);
    FrSubscribeMessage(frame, UI_MSG_LEAVE_GAME);
}

// The slots and the pending work are released while the record still exists, since those helpers
// work on it. The reset then runs the scene's destructor, which closes the models and lights.
void Destroy() {
    UiPregameScene * s = s_scene.get();
    ModelSetMaterialMode(0);
    UiPregameFreePending(s);
    s->shownSlot = s->creationSlot = -1;
    UiPregameClearSlots(s);
    s_scene.reset();
}

// The login frame hands on a cell holding the login reply record's address; the game-screen
// frame takes the record.
uintptr_t ForwardedData(const FrNotify & n) {
    if (n.childId == UI_PREGAME_CHILD_LOGIN && n.code == LOGIN_REPLY && n.data)
        return *reinterpret_cast<const uintptr_t *>(n.data);
    return n.data;
}

// The forwarding table is tried first and ends the matter on a match. What remains is handled
// here, and the last switch is for the selection's codes alone.
void ChildNotified(UiPregameScene * s, const FrNotify & n) {
    for (const Forward & f : FORWARDS) {
        if (f.child == n.childId && f.code == n.code) {
            if (WithoutData(n.childId, n.code))
                FrNotifyParent(s->frame, f.parentCode, 0, 0);
            else
                FrNotifyParent(s->frame, f.parentCode, n.value, ForwardedData(n));
            return;
        }
    }
    if (n.childId == UI_PREGAME_CHILD_PAGE && n.code == PAGE_BACK) {
        ClosePage(s);
        return;
    }
    if (n.childId != UI_PREGAME_CHILD_SELECT)
        return;
    switch (n.code) {
    case SELECT_ADD_SLOT:
        UiPregameAddSlot(s, *reinterpret_cast<const UiPregameSlotData *>(n.data));
        break;
    case SELECT_NEW_CHARACTER: OpenPage(s, n.value); break;
    case SELECT_CLEAR:
        s->shownSlot = s->creationSlot = -1;
        UiPregameClearSlots(s);
        break;
    case SELECT_REMOVE: UiPregameRemoveSlot(s, reinterpret_cast<const wchar_t *>(n.data)); break;
    case SELECT_BACK: BackToLogin(s, false); break;
    case SELECT_RENAME: UiPregameRenameSlot(s, *reinterpret_cast<const UiPregameRename *>(n.data)); break;
    case SELECT_SHOW: {
        // No name (an empty slot chosen) shows nobody, not the first empty slot.
        const auto * name = reinterpret_cast<const wchar_t *>(n.data);
        UiPregameShowSlot(s, name && name[0] ? UiPregameFindSlot(s, name) : -1);
        break;
    }
    default: break;
    }
}

// The game-screen frame's questions and commands; false for other messages.
bool Command(UiPregameScene * s, uint32_t message, uintptr_t data, uintptr_t result) {
    switch (message) {
    case UI_PREGAME_CREATION_ENDED: CreationEnded(s); return true;
    case UI_PREGAME_CREATION_START: CreationStarts(s); return true;
    case UI_PREGAME_GET_CREATION_HEIGHT:
        *reinterpret_cast<uint32_t *>(result) = CreationHeight(s);
        return true;
    case UI_PREGAME_GET_CREATION_SPAN: UiPregameGetCreationSpan(s, reinterpret_cast<float *>(result)); return true;
    case UI_PREGAME_SET_CREATION_CHARACTER: SetCreationCharacter(s, uint32_t(data)); return true;
    case UI_PREGAME_SET_CREATION_ITEM:
        if (s->creation) {
            const auto & item = *reinterpret_cast<const UiPregameItem *>(data);
            UiChModelSetSlotItem(s->creation, item.item, item.slot);
        }
        return true;
    case UI_PREGAME_SHOW_CREATION:
        // Zero takes the new character off the stand without giving up its slot, and non-zero
        // shows the creation slot again.
        s->shownSlot = data ? s->creationSlot : -1;
        s->shown = UiPregameSlotModel(s, s->shownSlot);
        return true;
    case UI_PREGAME_GET_CREATION_SLOT: *reinterpret_cast<int32_t *>(result) = s->creationSlot; return true;
    case UI_PREGAME_GET_STATE:
        ASSERT(result);
        *reinterpret_cast<uint32_t *>(result) = ScreenState(s);
        return true;
    case UI_PREGAME_LOGIN_NOW: {
        // Valid only before the selection exists. If there is no login frame either, the request
        // is dropped.
        ASSERT(!Child(s, UI_PREGAME_CHILD_SELECT));
        const auto & login = *reinterpret_cast<const UiPregameLogin *>(data);
        if (const FrameId child = Child(s, UI_PREGAME_CHILD_LOGIN))
            ActFrLoginSendCmd70(child, reinterpret_cast<uintptr_t>(login.password), 0);
        return true;
    }
    case UI_PREGAME_LOGGED_IN: LoggedIn(s); return true;
    case UI_PREGAME_SET_CAMERA: UiPregameSetCameraMode(s, uint32_t(data)); return true;
    case UI_PREGAME_SELECT_73:
        if (const FrameId select = Child(s, UI_PREGAME_CHILD_SELECT))
            FrSendMessage(select, 73, 0, 0);
        return true;
    case UI_PREGAME_SHOW_CURRENT: ShowCurrent(s, int(data)); return true;
    case UI_MSG_LEAVE_GAME:
        if (reinterpret_cast<const UiRootWords *>(data)->first)
            BackToLogin(s, true);
        return true;
    case UI_MSG_TRAVEL_ABORTED: {
        // The first word is 0, so this frame's own handling of the broadcast does not go back to
        // the login.
        const UiRootWords leave{0, 0};
        FrBroadcastMessage(UI_MSG_LEAVE_GAME, &leave, 0);
        return true;
    }
    default: return false;
    }
}

} // namespace
} // namespace IUiPregameFrame

// The pointer is valid until the frame's destroy message, which frees the record, so it should be
// fetched again rather than kept.
const UiPregameScene * UiPregameGetScene() {
    return IUiPregameFrame::s_scene.get();
}

void UiPregameProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiPregameFrame;
    // Still null while the create message is handled, so Create works with its own pointer.
    UiPregameScene * s = s_scene.get();
    switch (msg->message) {
    case FR_MSG_PRECREATE: FrPreCreateAddStyle40(msg, data); break;
    case FR_MSG_CREATE: Create(msg->frame, *reinterpret_cast<const uintptr_t *>(data)); break;
    case FR_MSG_DESTROY: Destroy(); break;
    case FR_MSG_ENABLE:
        for (FrameId child = FrGetRelative(msg->frame, 1, 0); child; child = FrGetRelative(msg->frame, 5, child))
            FrEnable(child, int(data));
        break;
    case FR_MSG_MOUSE_DOWN:
    case FR_MSG_MOUSE_TRACK:
    case FR_MSG_MOUSE_WHEEL:
        UiPregameMouse(s, msg->message, *reinterpret_cast<const FrMouseRecord *>(data));
        break;
    case FR_MSG_CHILD_NOTIFY:
        ActLoginDevTraceNotify("UiPregame", msg->frame, *reinterpret_cast<const FrNotify *>(data));
        ChildNotified(s, *reinterpret_cast<const FrNotify *>(data));
        break;
    case FR_MSG_CACHE_DRAW: UiPregameDraw(s, reinterpret_cast<const FrCacheDrawRecord *>(data)->value); break;
    case FR_MSG_LAYOUT: UiPregameFrameCharacter(s, false); break;
    case FR_MSG_TIMER:
        if (reinterpret_cast<const FrTimerRecord *>(data)->id == UI_PREGAME_TIMER_PENDING)
            UiPregamePendingTimer(s);
        else if (reinterpret_cast<const FrTimerRecord *>(data)->id == UI_PREGAME_TIMER_MUSIC)
            MusicTimer(s);
        break;
    case FR_MSG_RENDER: UiPregameUpdate(s, *reinterpret_cast<const float *>(data)); break;
    default:
        // Messages can arrive before the record exists or after it is gone. The null test sends
        // those to the default procedure.
        if (s && Command(s, msg->message, data, result))
            return;
        break;
    }
    FrDefaultProc(msg, data, result);
}
