// The root frame's procedure: its creation steps, the per-frame upkeep until the in-game view
// takes it over, the window buttons and display preferences, the keys it owns and the UI
// messages it answers.
#include "Ui/Ui.h"
#include "Ui/Shell/Root/UiRoot.h"
#include "Ui/Shell/Root/UiRootParts.h"
#include "Ui/Shell/Services/UiLanguage.h"
#include "Ui/Shell/Services/UiPrefs.h"
#include "Ui/Shell/Root/UiScreen.h"
#include "Ui/Shell/Screenshots/UiScreenshot.h"
#include "Ui/Shell/Services/UiServices.h"
#include "Ui/Shell/Root/UiStandIn.h"
#include "Ui/Shell/GameScreen/UiGame.h"
#include "Ui/Game/UiGame.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Controls/Dialogs/UiCtlMsgBox.h"
#ifdef OV_DEV
#include "App/MainDev.h"
#include "Ui/Controls/UiCtlDev.h"
#include "Ui/Shell/Development/UiDevFrame.h"
#endif
#include "AgentView/Av.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Chat/Ct.h"
#include "Client/Communication/CommCli.h"
#include "Client/Guild/GuCli.h"
#include "Client/Mission/MsCli.h"
#include "Client/Party/PyCli.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Engine/Events/Evt.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Map/Map.h"
#include "Engine/Sound/Snd.h"
#include "Exe/ExeThread.h"
#include "Net/Game/Download/Dn.h"
#include "Net/Game/Session/GcLayer.h"
#include "Os/OsWindow.h"
#include "Text/Text.h"
#include "Text/TextDecode.h"

#include <cmath>

namespace IUiRoot {
namespace {

constexpr char     APP_NAME[] = "Orvalis";
constexpr uint32_t APP_MARKER_FILE = 4;
// Until the server configuration carries "MsgQueueFlushMs".
constexpr uint32_t FLUSH_INTERVAL_MS = 16;

// Key actions and keys with their registration flags.
constexpr uint32_t ACTION_SCREENSHOT = 174, ACTION_LANGUAGE_PEEK = 187;
constexpr uint32_t KEY_H = 72, KEY_F10 = 41;
constexpr uint32_t ACTION_FLAGS = 5, KEY_H_FLAGS = 41, KEY_F10_FLAGS = 33;
// Bits that combine: Ctrl with Shift is 2 | 4 = 6. KeyAction compares the whole value for the two
// plain keys, so an extra modifier makes them do nothing.
constexpr uint32_t MOD_CTRL = 2, MOD_SHIFT = 4;

// Window-mode options of the device: borderless and the client size.
constexpr uint32_t OPT_BORDERLESS = GR_OPT_WINDOW_STATE;
// Preferences the layout stores.
constexpr PrefValueId  PREF_SCREEN_SIZE_X = 14, PREF_SCREEN_SIZE_Y = 15;
// The framed window's own values: SaveWindowPosition stores the position and Layout the size, both
// only while FramedWindow holds.
constexpr PrefValueId  PREF_WINDOW_POS_X = 30, PREF_WINDOW_POS_Y = 31;
constexpr PrefValueId  PREF_WINDOW_SIZE_X = 32, PREF_WINDOW_SIZE_Y = 33;
// At this display size or less the UI takes its smallest size.
constexpr uint32_t SMALL_WIDTH = 800, SMALL_HEIGHT = 600;
constexpr int32_t  SMALLEST_UI = -1;

// Cursor slots: archive file and hot spot.
struct CCursorArt {
    uint32_t file;
    int32_t  hotX, hotY;
};
// The position in this table is the cursor slot, 0 to 5, so rows can't be reordered without
// changing which cursor a slot shows.
constexpr CCursorArt CURSORS[] = {{8957, 0, 0},       {134682, 8, 0},     {134688, 16, 16},
                                  {134690, 16, 16}, {134692, 16, 16}, {134694, 16, 16}};

// The window buttons: child id, style, name.
struct CWindowButton {
    // The id is used to create the button, to find it again in Layout and to tell which one was
    // clicked.
    uint32_t        childId, style;
    const wchar_t * name;
    const char *    trace;
};
constexpr CWindowButton WINDOW_BUTTONS[] = {{UI_ROOT_BTN_EXIT, 0x20000, L"BtnExit", "BtnExit"},
                                            {UI_ROOT_BTN_RESTORE, 0x1020000, L"BtnRestore", "BtnRestore"},
                                            {UI_ROOT_BTN_MIN, 0x820000, L"BtnMin", "BtnMin"}};

// Subscribed at creation: the in-game view's start and the session, leave, rating and notice
// broadcasts; then the chat input's refreshes and the web-page request.
constexpr uint32_t FIRST_MESSAGES[] = {UI_MSG_AGENT_INIT_REPORTING, UI_MSG_OBSERVED_AGENT_CHANGED,
                                       UI_MSG_GAME_SESSION,         UI_MSG_LEAVE_GAME,
                                       UI_MSG_RATING_TIMER_START,   UI_MSG_RATING_TIMER_STOP,
                                       UI_MSG_SHOW_NOTICE_87737,    UI_MSG_GET_NOTICE_STATE,
                                       FR_MSG_UPDATE};
// Each of these refreshes the chat input through CtChatEditRefreshA; the party messages below use
// CtChatEditRefreshB.
constexpr uint32_t GUILD_MESSAGES[] = {UI_MSG_GUILD_CHANGED, UI_MSG_GUILD_CLEARED, UI_MSG_GUILD_MEMBER_ADDED,
                                       UI_MSG_GUILD_MEMBER_REMOVED, UI_MSG_GUILD_MEMBER_UPDATED};
constexpr uint32_t PARTY_MESSAGES[] = {UI_MSG_PARTY_CHANGED, UI_MSG_PARTY_S464, UI_MSG_PARTY_S469};
// Dropped while the in-game view does the per-frame upkeep.
constexpr uint32_t UPKEEP_MESSAGES[] = {FR_MSG_UPDATE, UI_MSG_AGENT_INIT_REPORTING, UI_MSG_OBSERVED_AGENT_CHANGED};

constexpr TextId   TEXT_NOTICE = 87737, TEXT_YES = 23, TEXT_NO = 24;
constexpr uint32_t NOTICE_BOX_STYLE = 0x89000;

// State of the single root frame. Create and Destroy reset it as a whole, so a new field needs
// only its default value here.
struct CState {
    FrameId  root = 0;
    bool     uiHidden = false;
    // Set once CtStartup has run. It keeps a second session from starting chat again and tells
    // Destroy whether CtShutdown is due.
    bool     chatStarted = false;
    // The last flag given to ShowNotice, or 1 once the notice's Yes button is pressed;
    // UI_MSG_GET_NOTICE_STATE reads it.
    uint32_t noticeState = 0;
};
CState s_state;

// Event 34: a window keeps its place for the next start.
// A borderless window covers the work area or the monitor: its place and size are the screen's,
// not the framed window's, which a later framed run must get back.
bool FramedWindow(HGrDevice device) {
    return GrDeviceGetDisplayMode(device) == GR_DISPLAY_WINDOWED &&
           !GrDeviceGetModeOption(device, GR_DISPLAY_WINDOWED, OPT_BORDERLESS);
}

// Runs as an event handler from Create until Destroy. Outside a framed window it returns early,
// which leaves the last framed position in the preferences.
void SaveWindowPosition(const EvtDispatch *, const void *) {
    HGrDevice device = nullptr;
    if (!FramedWindow(device))
        return;
    UiPrefSetValue(PREF_WINDOW_POS_X, GrDeviceGetModeOption(device, GR_DISPLAY_WINDOWED, GR_OPT_WINDOW_X));
    UiPrefSetValue(PREF_WINDOW_POS_Y, GrDeviceGetModeOption(device, GR_DISPLAY_WINDOWED, GR_OPT_WINDOW_Y));
}

// The default archive is checked first, so the file is looked up only when there is an archive to
// search.
bool MarkerFileExists() {
    return FileHasDefaultArchive() && FileArchiveExists(nullptr, APP_MARKER_FILE, 0);
}

void SetMessageBoxIcons() {
    wchar_t name[FILE_NAME_CHARS];
    const UiArtList & art = UI_ART_MSG_BOX_ICON_LIST;
    FileIdToName(art.file, name);
    HFrameImageList icons = FrCreateImageListFromFile(art.format, art.blend, art.flags, art.cell, art.texture, name, art.count);
    DlgMsgSetIcons(icons);
    // Ends this function's own hold on the list, once the message boxes have been given it.
    HandleClose(icons);
}

void DefineCursors() {
    uint32_t slot = 0;
    for (const CCursorArt & cursor : CURSORS) {
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(cursor.file, name);
        FrDefineCursor(slot++, name, cursor.hotX, cursor.hotY);
    }
}

// Actions and plain keys share one registration and come back in the same `action` field, so their
// numbers must differ from each other.
void RegisterKeys(FrameId root) {
    FrRegisterKeyAction(root, ACTION_SCREENSHOT, ACTION_FLAGS);
    FrRegisterKeyAction(root, ACTION_LANGUAGE_PEEK, ACTION_FLAGS);
    FrRegisterKeyAction(root, KEY_H, KEY_H_FLAGS);
    FrRegisterKeyAction(root, KEY_F10, KEY_F10_FLAGS);
}

// Taking the array by reference lets the compiler supply its length, so a message added to a table
// is subscribed without a count to maintain.
template <size_t N>
void Subscribe(FrameId root, const uint32_t (&messages)[N]) {
    for (uint32_t message : messages)
        FrSubscribeMessage(root, message);
}

template <size_t N>
void Unsubscribe(FrameId root, const uint32_t (&messages)[N]) {
    for (uint32_t message : messages)
        FrUnsubscribeMessage(root, message);
}

// Makes the three window buttons and the game frame. Layout later decides whether the buttons
// show.
void CreateChildren(FrameId root) {
    for (const CWindowButton & button : WINDOW_BUTTONS)
        TracePlace(FrCreate(root, button.style, button.childId, UiArtWindowButtonProc, 0, button.name), button.trace);
    const FrameId game = FrCreate(root, FR_STYLE_FILL, UI_ROOT_GAME, UiGameProc, 0, L"Game");
    // Drawn below its siblings.
    FrSetOrderKey(game, -1);
}

// Builds the root in numbered steps that are traced in development builds, so the last line traced
// tells how far a failed start came. Only one root may exist at a time.
void Create(FrameId root) {
    ASSERT(!s_state.root);
    s_state = {};
    // Set before the children are created, so UiRootGet already returns the root while they are
    // being built.
    s_state.root = root;
    Trace(1, "ExeSetAppInfo");
    EvtRegisterHandler(EVT_WINDOW_MOVED, SaveWindowPosition, 0);
    ExeSetAppInfo(APP_NAME, MarkerFileExists() ? 1 : 0);
    Trace(2, "DlgMsgSetIcons");
    SetMessageBoxIcons();
    Trace(3, "FrDefineCursor");
    DefineCursors();
    Trace(4, "FrRegisterKeyAction");
    RegisterKeys(root);
    Trace(5, "FrSubscribeMessage");
    Subscribe(root, FIRST_MESSAGES);
    Trace(6, "DnStatEnable");
    DnStatEnable(true);
    Trace(7, "children");
    CreateChildren(root);
    Trace(8, "UiScreenProc");
    FrAttachProc(root, UiScreenProc, 0);
    Trace(9, "UiRoot");
    FrApplyForm(root, L"UiRoot");
    Trace(10, "more subscriptions");
    Subscribe(root, GUILD_MESSAGES);
    Subscribe(root, PARTY_MESSAGES);
    FrSubscribeMessage(root, UI_MSG_OPEN_URL);
    FrSubscribeMessage(root, FR_MSG_SCALE_CHANGED);
#ifdef OV_DEV
    // A development shot needs the message from the first frame on; RenderDone keeps this
    // subscription as long as a shot path is set.
    if (MainDevShotPath())
        FrSubscribeMessage(root, FR_MSG_RENDER_DONE);
#endif
}

// Undoes Create and the chat start, and clears the state last because chatStarted is still needed
// above. Afterwards UiRootGet returns 0 and a new root may be created.
void Destroy(FrameId root) {
    ASSERT(s_state.root == root);
    if (s_state.chatStarted)
        CtShutdown();
    DestroyGraphs(root);
    EvtUnregisterHandler(EVT_WINDOW_MOVED, SaveWindowPosition);
    s_state = {};
}

// Looks at the windowed mode's borderless option for any mode but full screen, so callers must
// rule out GR_DISPLAY_NONE first, as Layout does.
bool FullScreenOrBorderless(HGrDevice device, uint32_t mode) {
    return mode == GR_DISPLAY_FULLSCREEN || GrDeviceGetModeOption(device, GR_DISPLAY_WINDOWED, OPT_BORDERLESS);
}

// Besides showing the window buttons, each layout copies the current display mode and size into
// the preferences, so a change of mode or a resize is stored without a handler of its own.
void Layout(FrameId root) {
    HGrDevice device = nullptr;
    const uint32_t mode = GrDeviceGetDisplayMode(device);
    if (mode == GR_DISPLAY_NONE)
        return;
    // The buttons stand in for a title bar, so they show only in full screen or in a borderless
    // window.
    const bool show = FullScreenOrBorderless(device, mode);
    for (const CWindowButton & button : WINDOW_BUTTONS) {
        const FrameId frame = FrGetChild(root, button.childId);
        if (frame && (FrIsVisible(frame) != 0) != show)
            FrShow(frame, show ? 1 : 0);
    }
    const bool windowed = mode == GR_DISPLAY_WINDOWED;
    UiPrefSetNumber(PREF_WINDOWED, windowed ? 1 : 0);
    UiPrefSetValue(PREF_SCREEN_BORDERLESS, GrDeviceGetModeOption(device, mode, OPT_BORDERLESS));
    const uint32_t width = GrDeviceGetModeOption(device, mode, GR_OPT_WIDTH);
    const uint32_t height = GrDeviceGetModeOption(device, mode, GR_OPT_HEIGHT);
    // Each mode writes its own pair: full screen the screen size, a framed window the window size.
    // A borderless window writes neither, so one of 1920 x 1080 leaves the stored framed size
    // alone.
    if (!windowed) {
        UiPrefSetValue(PREF_SCREEN_SIZE_X, width);
        UiPrefSetValue(PREF_SCREEN_SIZE_Y, height);
    } else if (FramedWindow(device)) {
        UiPrefSetValue(PREF_WINDOW_SIZE_X, width);
        UiPrefSetValue(PREF_WINDOW_SIZE_Y, height);
    }
}

// Chooses the UI size again after a scale change: the smallest on a small display, otherwise the
// player's preference.
void ScaleChanged() {
    HGrDevice device = nullptr;
    const uint32_t mode = GrDeviceGetDisplayMode(device);
    if (mode == GR_DISPLAY_NONE)
        return;
    const uint32_t width = GrDeviceGetModeOption(device, mode, GR_OPT_WIDTH);
    const uint32_t height = GrDeviceGetModeOption(device, mode, GR_OPT_HEIGHT);
    // One small side is enough: 1024 x 600 takes the smallest size because of its height, while
    // 1024 x 768 takes the preference.
    const int32_t size = width <= SMALL_WIDTH || height <= SMALL_HEIGHT ? SMALLEST_UI : UiPrefEnum(PREF_UI_SCALE);
    // Only a different size is set, so repeated scale messages with the same outcome change
    // nothing.
    if (size != FrGetUiSize())
        FrSetUiSize(size);
}

void MinimiseWindow() {
    OsWindowMinimize(GrDeviceGetWindow(nullptr));
}

void WindowButtonClicked(uint32_t childId) {
    switch (childId) {
    case UI_ROOT_BTN_EXIT: EvtQuit(); break;
    // Restore has two meanings. A borderless window only loses its borderless option, since it is
    // already in windowed mode; full screen switches to windowed mode.
    case UI_ROOT_BTN_RESTORE:
        if (GrDeviceGetDisplayMode(nullptr) == GR_DISPLAY_WINDOWED)
            GrDeviceSetModeOption(nullptr, GR_DISPLAY_WINDOWED, OPT_BORDERLESS, 0);
        else
            GrDeviceSetDisplayMode(nullptr, GR_DISPLAY_WINDOWED);
        break;
    case UI_ROOT_BTN_MIN: MinimiseWindow(); break;
    default: break;
    }
}

void ChildNotified(const FrNotify & notify) {
    switch (notify.childId) {
    case UI_ROOT_BTN_EXIT:
    case UI_ROOT_BTN_RESTORE:
    case UI_ROOT_BTN_MIN:
        if (notify.code == 6)
            WindowButtonClicked(notify.childId);
        break;
    case UI_ROOT_URL_BOX: UrlBoxNotified(notify.frame, notify.code); break;
    case UI_ROOT_NOTICE_BOX:
        if (notify.code == DLG_MSG_PRESSED_5) {
            // The state is set before the broadcast, so a receiver that asks for the notice state
            // while handling it already reads 1.
            s_state.noticeState = 1;
            const UiRootWords leave{1, 1};
            FrBroadcastMessage(UI_MSG_LEAVE_GAME, &leave, 0);
        }
        break;
    default: break;
    }
}

// Flips the flag first and then acts on the new value. The UI and the agent views are switched
// together, so each hide must be matched by one show.
void ToggleUiHidden() {
    s_state.uiHidden = !s_state.uiHidden;
    if (s_state.uiHidden) {
        FrShowUi(0);
        AvSuspendViews();
    } else {
        FrShowUi(1);
        AvResumeViews();
    }
}

// The two plain keys need exactly their modifiers: Shift+F10 works, Ctrl+Shift+F10 doesn't. The
// language and screenshot actions accept any modifiers.
void KeyAction(FrameId root, const FrKeyRecord & key) {
    if (key.action == KEY_F10 && key.modifiers == MOD_SHIFT)
        ToggleDebugDraw(root);
    else if (key.action == KEY_H && key.modifiers == (MOD_CTRL | MOD_SHIFT))
        ToggleUiHidden();
    else if (key.action == ACTION_LANGUAGE_PEEK)
        UiBeginLanguagePeek();
    else if (key.action == ACTION_SCREENSHOT) {
        // Passes true for a plain press and false when Shift is held. Nothing is written yet; the
        // shot waits for a rendered frame.
        UiScreenshotBegin(!(key.modifiers & MOD_SHIFT));
        // Subscribed only for the shot; RenderDone writes it and then drops the subscription, so
        // ordinary frames don't send the root this message.
        FrSubscribeMessage(root, FR_MSG_RENDER_DONE);
    }
}

// The frame with the shot's settings is on the back buffer.
void RenderDone(FrameId root) {
    // The message can also arrive for a development shot, so a pending screenshot has to be
    // checked for.
    if (UiScreenshotPending())
        UiScreenshotWrite();
#ifdef OV_DEV
    UiDevShotWrite();
    if (MainDevShotPath())
        return;
#endif
    FrUnsubscribeMessage(root, FR_MSG_RENDER_DONE);
}

// Handles both kinds of session message. The history is cleared and the reminder timer stopped
// each time; chat and a new reminder follow only when at least one of the two words isn't zero.
void GameSession(FrameId root, const UiRootWords & session) {
    CommCliClearHistory();
    // Stopped before the early return, so no reminder from the previous session survives.
    FrKillTimer(root, TIMER_REMINDER);
    if (!session.first && !session.second)
        return;
    if (!s_state.chatStarted) {
        CtStartup();
        s_state.chatStarted = true;
    }
    Subscribe(root, CHAT_MESSAGES);
    FrSetTimer(root, TIMER_REMINDER, REMINDER_SECONDS);
}

// Records the flag in every case and builds the Yes and No box only for a nonzero one.
void ShowNotice(FrameId root, uint32_t flag) {
    s_state.noticeState = flag;
    if (!flag)
        return;
    // Replaces a box that is still open, so the child id never belongs to two frames.
    if (const FrameId old = FrGetChild(root, UI_ROOT_NOTICE_BOX))
        FrDestroy(old);
    const FrameId box = FrCreate(root, NOTICE_BOX_STYLE, UI_ROOT_NOTICE_BOX, UiCtlMsgBoxProc, 0, nullptr);
    FrAttachProc(box, UiCtlDlgProc, 0);
    FrSendMessage(box, DLG_MSG_SET_TEXT, reinterpret_cast<uintptr_t>(TextEncodeId(TEXT_NOTICE)), 0);
    FrSendMessage(box, DLG_MSG_SET_CAPTION_5, reinterpret_cast<uintptr_t>(TextEncodeId(TEXT_YES)), 0);
    FrSendMessage(box, DLG_MSG_SET_CAPTION_2, reinterpret_cast<uintptr_t>(TextEncodeId(TEXT_NO)), 0);
}

// True when the message is one of the root's UI messages.
bool UiMessage(FrameId root, uint32_t message, uintptr_t data, uintptr_t result) {
    switch (message) {
    case UI_MSG_AGENT_INIT_REPORTING:
    case UI_MSG_OBSERVED_AGENT_CHANGED:
        // From here the in-game view does the per-frame work. Dropping all three messages together
        // also means that the second of the two start messages doesn't run this again.
        Unsubscribe(root, UPKEEP_MESSAGES);
        CtChatLogSetLimit(1);
        return true;
    case UI_MSG_GAME_SESSION: GameSession(root, *reinterpret_cast<const UiRootWords *>(data)); return true;
    case UI_MSG_LEAVE_GAME:
        // A game can be left before a chat log exists, so the limit is reset only when there is
        // one.
        if (CtChatLogExists())
            CtChatLogSetLimit(0);
        MsCliFlushPendingGameEvent16();
        // Gives the per-frame work back to the root and lets the next game's start message arrive.
        Subscribe(root, UPKEEP_MESSAGES);
        return true;
    case UI_MSG_RATING_TIMER_START:
        // Killing the timer first makes a repeated start begin a fresh interval of one second.
        FrKillTimer(root, TIMER_RATING);
        FrSetTimer(root, TIMER_RATING, 1);
        return true;
    case UI_MSG_RATING_TIMER_STOP: FrKillTimer(root, TIMER_RATING); return true;
    case UI_MSG_OPEN_URL: OpenUrlAsked(root, reinterpret_cast<const char *>(data)); return true;
    case UI_MSG_SHOW_NOTICE_87737: ShowNotice(root, *reinterpret_cast<const uint32_t *>(data)); return true;
    // Answers through the result pointer without a null check, so the sender must supply a
    // uint32_t.
    case UI_MSG_GET_NOTICE_STATE: *reinterpret_cast<uint32_t *>(result) = s_state.noticeState; return true;
    case UI_MSG_CHAT_PLAYER:
    case UI_MSG_CHAT_AGENT:
    case UI_MSG_CHAT_NAMED:
    case UI_MSG_CHAT_PLAYER97: FeedChat(message, data); return true;
    case UI_MSG_GUILD_CHANGED:
    case UI_MSG_GUILD_CLEARED:
    case UI_MSG_GUILD_MEMBER_ADDED:
    case UI_MSG_GUILD_MEMBER_REMOVED:
    case UI_MSG_GUILD_MEMBER_UPDATED: CtChatEditRefreshA(); return true;
    case UI_MSG_PARTY_CHANGED:
    case UI_MSG_PARTY_S464:
    case UI_MSG_PARTY_S469: CtChatEditRefreshB(); return true;
    default: return false;
    }
}

} // namespace

void Trace([[maybe_unused]] uint32_t step, [[maybe_unused]] const char name[]) {
#ifdef OV_DEV
    LogPrintA(0, "trace ui root %u %s", step, name);
#endif
}

#ifdef OV_DEV
namespace {
// Watches a frame's rectangle changes. It must pass each message on, or the procedures attached
// before it would stop receiving them.
void TracePlacements(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_RECT_CHANGED)
        UiDevTracePlacement("UiRoot", msg->frame);
    FrDefaultProc(msg, data, result);
}
} // namespace
#endif

void TracePlace([[maybe_unused]] FrameId frame, [[maybe_unused]] const char name[]) {
#ifdef OV_DEV
    LogPrintA(0, "UiRoot: %s is frame %u", name, frame);
    FrAttachProc(frame, TracePlacements, 0);
#endif
}

} // namespace IUiRoot

// The frame messages handled in this switch also go on to FrDefaultProc. The messages UiMessage
// recognises end here.
void UiRootProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiRoot;
    const FrameId root = msg->frame;
    switch (msg->message) {
    case FR_MSG_CREATE: Create(root); break;
    case FR_MSG_DESTROY: Destroy(root); break;
    case FR_MSG_UPDATE: UiRootUpkeep(*reinterpret_cast<const FrUpdateRecord *>(data)); break;
    case FR_MSG_RENDER_DONE: RenderDone(root); break;
    case FR_MSG_LAYOUT: Layout(root); break;
    case FR_MSG_SCALE_CHANGED: ScaleChanged(); break;
    case FR_MSG_CHILD_NOTIFY: ChildNotified(*reinterpret_cast<const FrNotify *>(data)); break;
    case FR_MSG_KEY_ACTION: KeyAction(root, *reinterpret_cast<const FrKeyRecord *>(data)); break;
    // The peek lasts as long as the key action: KeyAction begins it, and the end of the same
    // action applies the languages again.
    case FR_MSG_KEY_ACTION_END:
        if (reinterpret_cast<const FrKeyRecord *>(data)->action == ACTION_LANGUAGE_PEEK)
            UiApplyLanguages();
        break;
    case FR_MSG_TIMER:
        if (reinterpret_cast<const FrTimerRecord *>(data)->id == TIMER_RATING)
            RatingTimer(root);
        else if (reinterpret_cast<const FrTimerRecord *>(data)->id == TIMER_REMINDER)
            ReminderTimer();
        else if (reinterpret_cast<const FrTimerRecord *>(data)->id == TIMER_GRAPHS)
            SampleGraphs(root);
        break;
    default:
        // UiMessage sees only what the cases above don't take, and its answer decides whether the
        // default procedure still runs.
        if (UiMessage(root, msg->message, data, result))
            return;
        break;
    }
    FrDefaultProc(msg, data, result);
}

// The work needed once per frame: downloads, text caches, outgoing network data and sound. It is
// separate from UiRootProc because the root stops receiving FR_MSG_UPDATE once a game starts.
void UiRootUpkeep(const FrUpdateRecord & record) {
    DnTick();
    // Seconds become whole milliseconds by rounding: 0.0166 gives 16.6 and so 17, where a plain
    // cast would give 16 and fall behind over many frames.
    TextCacheTick(uint32_t(std::lround(record.smoothed * 1000)));
    TextRecycleBuffers();
    // Uses the server's value when it has one and otherwise 16 ms.
    GcFlushOutput(MsCliGetServerValue("MsgQueueFlushMs", IUiRoot::FLUSH_INTERVAL_MS));
    // Once a frame: the map's update runs it when the frame had one.
    if (!MapTakeSoundUpdated())
        SndUpdate();
}

// Returns 0 before Create and after Destroy, so callers must expect no root at those times.
FrameId UiRootGet() {
    return IUiRoot::s_state.root;
}

void UiCreateRoot() {
    LogPrintA(0, "UiCreateRoot()");
#ifdef OV_DEV
    // A development view or game stands alone, without the pre-game screen under it; so does a
    // playback, which runs without loaded preferences.
    if (UiDevFrameWanted() || MainDevGame() || EvtIsPlayback())
        UiGameDevStartWithoutScreen();
#endif
    // Creating the root also creates the Game child, so a start without the pre-game screen has to
    // be chosen before this call.
    const FrameId root = FrCreate(0, FR_STYLE_FILL, 0, UiRootProc, 0, L"Root");
    FrApplyForm(root, L"SCREEN");
    UiStandInAboveRoot();
}
