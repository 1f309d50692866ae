// The root's second procedure: the quit question and its answers, opening and closing the
// options window, and closing both when a new map instance is entered.
#include "Ui/Shell/Root/UiScreen.h"
#include "Ui/Shell/Options/UiOptions.h"
#include "Ui/Shell/Root/UiRoot.h"
#include "Ui/Shell/Root/UiRootParts.h"
#include "Ui/Shell/Services/UiServices.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Controls/Dialogs/UiCtlMsgBox.h"
#include "Base/rtl/EdError.h"
#include "Client/Mission/MsCli.h"
#include "Const/ConstKey.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Text/Text.h"

namespace IUiScreen {
namespace {

// Serves the quit and options requests of the root frame, whether they come as keys or as UI
// messages. UiScreenProc routes both into UiScreenKeyAction, which reads the screen state and
// opens the quit box or toggles the options window; the box's buttons come back as child
// notifications to QuitAnswered. The two windows are looked up by child id each time, so the
// root's frame id is the only state kept here, set on creation and cleared on destruction.
constexpr uint32_t KEY_FLAGS = 4;
// Create and Destroy both walk these two lists, so what is registered is also unregistered. A new
// action needs a case in UiScreenKeyAction, a new message one in UiScreenProc.
constexpr uint32_t ACTIONS[] = {UI_ACTION_OPTIONS_CUSTOMIZE, UI_ACTION_OPTIONS, UI_ACTION_QUIT};
constexpr uint32_t MESSAGES[] = {UI_MSG_MISSION_S426, UI_MSG_REQUEST_QUIT, UI_MSG_REQUEST_OPTIONS};

constexpr uint32_t QUIT_BOX_STYLE = 0x354000, QUIT_BOX_STYLE_IN_GAME = 0x355000;
constexpr TextId   TEXT_QUIT = 1145, TEXT_QUIT_GAME = 25, TEXT_CANCEL = 26, TEXT_TO_SELECTION = 58772;
constexpr uint32_t OPTIONS_DLG_FLAGS = 89;
constexpr TextId   TEXT_OPTIONS_CAPTION = 1345;
constexpr uint32_t OPTIONS_POPUP = 0x20;

// The frame the procedure is attached to.
FrameId s_root = 0;

FrameId Root() {
    ASSERT(s_root);
    return s_root;
}

// A child that is being destroyed counts as absent.
FrameId LiveChild(uint32_t childId) {
    const FrameId child = FrGetChild(Root(), childId);
    return child && !FrIsDestroying(child) ? child : 0;
}

void DestroyChild(uint32_t childId) {
    // A missing child, or one already being destroyed, is left alone, so callers need not check
    // first.
    if (const FrameId child = LiveChild(childId))
        FrDestroy(child);
}

void SetCaption(FrameId box, uint32_t message, TextId text) {
    FrSendMessage(box, message, reinterpret_cast<uintptr_t>(TextEncodeId(text)), 0);
}

void AskQuit(UiScreenState state) {
    if (state == UI_SCREEN_ACCOUNT_EDIT || state == UI_SCREEN_LOGIN || state == UI_SCREEN_LOADING ||
        state == UI_SCREEN_LEAVING)
        return;
    const bool inGame = state == UI_SCREEN_IN_GAME;
    // A repeated request keeps the open box; unlike the options window, it does not toggle.
    if (LiveChild(UI_ROOT_QUIT_BOX))
        return;
    const FrameId box = FrCreate(Root(), inGame ? QUIT_BOX_STYLE_IN_GAME : QUIT_BOX_STYLE, UI_ROOT_QUIT_BOX,
                                 UiCtlMsgBoxProc, reinterpret_cast<uintptr_t>(TextEncodeId(TEXT_QUIT)), nullptr);
    FrAttachProc(box, UiCtlDlgProc, 0);
    IUiRoot::TracePlace(box, "QuitBox");
    SetCaption(box, DLG_MSG_SET_CAPTION_6, TEXT_QUIT_GAME);
    // The meaning of the buttons depends on the state: 6 quits in both cases, 4 goes to character
    // selection in game but cancels elsewhere, and 2 is given a caption only in game, as cancel.
    // QuitAnswered must keep the same mapping.
    if (inGame) {
        SetCaption(box, DLG_MSG_SET_CAPTION_4, TEXT_TO_SELECTION);
        SetCaption(box, DLG_MSG_SET_CAPTION_2, TEXT_CANCEL);
    } else {
        SetCaption(box, DLG_MSG_SET_CAPTION_4, TEXT_CANCEL);
    }
}

void ToggleOptions(uint32_t action, UiScreenState state) {
    // Tested before the toggle below, so in these states the key does not close an open window
    // either.
    if (state == UI_SCREEN_LOADING || state == UI_SCREEN_NONE)
        return;
    uint32_t style;
    // In game both actions open the window, the customize one with an extra flag. Outside the game
    // only the plain action works, and the customize key does nothing.
    if (state == UI_SCREEN_IN_GAME)
        style = action == UI_ACTION_OPTIONS ? OPTIONS_POPUP : OPTIONS_POPUP | UI_OPTIONS_CUSTOMIZE;
    else if (action == UI_ACTION_OPTIONS)
        style = OPTIONS_POPUP | UI_OPTIONS_OUTSIDE_GAME;
    else
        return;
    // Either action closes the window, whichever opened it: in game, the customize key pressed
    // over the plain window closes it and does not switch it over.
    if (LiveChild(UI_ROOT_OPTIONS)) {
        DestroyChild(UI_ROOT_OPTIONS);
        return;
    }
    const FrameId window = FrCreate(Root(), style, UI_ROOT_OPTIONS, UiOptionsProc, 0, L"Options");
    FrAttachProc(window, UiCtlDlgProc, OPTIONS_DLG_FLAGS);
    IUiRoot::TracePlace(window, "Options");
    FrSetCaption(window, TextEncodeId(TEXT_OPTIONS_CAPTION));
    uint32_t cursor = 0, key = 0;
    // The caption names the key of the plain options action even when the customize action opened
    // the window; with no key found, no key text is set.
    if (FrFindKeyForAction(UI_ACTION_OPTIONS, &cursor, &key))
        FrSetCaptionKey(window, ConstGetKeyText(key));
    FrApplyForm(Root(), L"UiOptions");
}

void LeaveGame(uint32_t toSelection) {
    DestroyChild(UI_ROOT_QUIT_BOX);
    // Button 6 sends {1, 0}, button 4 in game {1, 1}. The words live on the stack, so a listener
    // must copy what it needs before the broadcast returns.
    const UiRootWords leave{1, toSelection};
    FrBroadcastMessage(UI_MSG_LEAVE_GAME, &leave, 0);
    DestroyChild(UI_ROOT_OPTIONS);
}

void QuitAnswered(const FrNotify & notify) {
    // Read again because the state may have changed while the box was open; an answer that arrives
    // in one of these three states is dropped.
    const UiScreenState state = UiGetScreenState();
    if (state == UI_SCREEN_LOGIN || state == UI_SCREEN_LOADING || state == UI_SCREEN_LEAVING)
        return;
    const bool inGame = state == UI_SCREEN_IN_GAME;
    switch (notify.code) {
    case DLG_MSG_PRESSED_6: LeaveGame(0); break;
    case DLG_MSG_PRESSED_4:
        if (inGame)
            LeaveGame(1);
        else
            DestroyChild(UI_ROOT_QUIT_BOX);
        break;
    case DLG_MSG_PRESSED_2: DestroyChild(UI_ROOT_QUIT_BOX); break;
    default: break;
    }
}

void Create(FrameId root) {
    // Only one root can hold this procedure at a time; a second creation before Destroy stops
    // here.
    ASSERT(!s_root);
    s_root = root;
    for (const uint32_t action : ACTIONS)
        FrRegisterKeyAction(root, action, KEY_FLAGS);
    for (const uint32_t message : MESSAGES)
        FrSubscribeMessage(root, message);
}

void Destroy(FrameId root) {
    for (const uint32_t action : ACTIONS)
        FrUnregisterKeyAction(root, action, KEY_FLAGS);
    for (const uint32_t message : MESSAGES)
        FrUnsubscribeMessage(root, message);
    // Lets a later root pass the assert in Create; until then Root() asserts.
    s_root = 0;
}

} // namespace
} // namespace IUiScreen

void UiScreenKeyAction(uint32_t action) {
    using namespace IUiScreen;
    switch (action) {
    case UI_ACTION_QUIT: AskQuit(UiGetScreenState()); break;
    case UI_ACTION_OPTIONS:
    case UI_ACTION_OPTIONS_CUSTOMIZE: ToggleOptions(action, UiGetScreenState()); break;
    default: break;
    }
}

void UiScreenProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiScreen;
    switch (msg->message) {
    case FR_MSG_CREATE: Create(msg->frame); break;
    case FR_MSG_DESTROY: Destroy(msg->frame); break;
    case FR_MSG_KEY_ACTION: UiScreenKeyAction(reinterpret_cast<const FrKeyRecord *>(data)->action); break;
    case FR_MSG_CHILD_NOTIFY: {
        const FrNotify & notify = *reinterpret_cast<const FrNotify *>(data);
        // Notifications from the root's other children pass by here and reach only the default
        // procedure.
        if (notify.childId == UI_ROOT_QUIT_BOX)
            QuitAnswered(notify);
        break;
    }
    case UI_MSG_MISSION_S426:
        DestroyChild(UI_ROOT_QUIT_BOX);
        DestroyChild(UI_ROOT_OPTIONS);
        break;
    case UI_MSG_REQUEST_QUIT: UiScreenKeyAction(UI_ACTION_QUIT); break;
    // Treated just like the key, so a second request closes the options window again.
    case UI_MSG_REQUEST_OPTIONS: UiScreenKeyAction(UI_ACTION_OPTIONS); break;
    default: break;
    }
    // Handled messages go on to the default procedure as well, since no case returns early.
    FrDefaultProc(msg, data, result);
}
