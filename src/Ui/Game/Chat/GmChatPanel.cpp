// The chat panel's frame: its creation with the saved texts restored, its commands, the
// broadcasts it hears and its children's notifications.
#include "Ui/Game/Chat/GmChatInternal.h"
#include "Ui/Game/Chat/GmChatLog.h"
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Client/Chat/Ct.h"
#include "Client/Guild/GuCli.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/CtlPage.h"
#include "Engine/Controls/Edit/CtlEditAutoComplete.h"
#include "Text/Text.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/Edit/UiCtlEdit.h"
#include "Ui/Controls/Edit/UiCtlEditAutoComplete.h"

#include <vector>

namespace IGmChatPanel {
namespace {

constexpr uint32_t STATE_STYLE = 0x10000, MESSAGE_STYLE = 0x2020000, NAME_STYLE = 0x492E000;
constexpr TextId   NAME_HINT = 730;
constexpr uint32_t KEY_SLASH_ACTION = 192;
constexpr uint32_t PREF_TAB_FIRST = 7, PREF_TAB_LAST = 10, PREF_TAB_GUILD = 4;
constexpr int32_t  BELOW = -1;
constexpr char     TRACE[] = "GmChat";

// Valid only between FR_MSG_CREATE and FR_MSG_DESTROY, while the frame's parameter slot holds the
// panel.
CGmChat & ChatOf(const FrameMsg * msg) {
    ASSERT(msg->param && *msg->param);
    return *reinterpret_cast<CGmChat *>(*msg->param);
}

FrameId MakeEdit(FrameId panel, uint32_t style, uint32_t child, FrameProc proc, const wchar_t name[]) {
    const FrameId edit = FrCreate(panel, style, child, proc, 0, name);
    FrAttachProc(edit, GmChatEditProc, 0);
    ActLoginDevName(TRACE, name, edit);
    return edit;
}

// The list only points into words and carries their count; it owns nothing.
void SetNameList(FrameId nameEdit, const std::vector<uint16_t> & words) {
    const CtlEditAcWords list{reinterpret_cast<const wchar_t *>(words.data()), 0, words.size()};
    CtlEditAutoCompleteSetSource(nameEdit, reinterpret_cast<uintptr_t>(&list));
}

// A saved edit text: the text back, and the focus with the caret at its end.
void Restore(CGmChat * chat, uint32_t child, const std::wstring & text, uint32_t hadFocus) {
    const FrameId edit = GmChatChild(*chat, child);
    if (!text.empty())
        GmChatSetText(chat, child, text);
    // The caret is moved only if the edit really took the focus. Start and end are equal, so
    // nothing is selected.
    if (hadFocus && FrSetFocus(edit)) {
        const uint32_t end = CtlEditGetLength(edit);
        CtlEditSetSelection(edit, end, end);
    }
}

// The order matters: children first, then their saved texts, the strip, the slot for the mode's
// procedure and only then the mode, which uses all of these.
void Create(const FrameMsg * msg) {
    // Stored in the frame's slot before any child exists, because a child that notifies the panel
    // during its creation leads to ChatOf.
    auto * chat = new CGmChat;
    *msg->param = reinterpret_cast<uintptr_t>(chat);
    const FrameId panel = msg->frame;
    chat->frame = panel;
    // 1. The children.
    ActLoginDevCreate(TRACE, panel, STATE_STYLE, GM_CHAT_CHILD_STATE, GmChatBtnProc, 0, L"BtnStateSwitch");
    MakeEdit(panel, MESSAGE_STYLE, GM_CHAT_CHILD_MESSAGE, UiCtlEditProc, L"EditMessage");
    const FrameId name = MakeEdit(panel, NAME_STYLE, GM_CHAT_CHILD_NAME, UiCtlEditAutoCompleteProc, L"EditName");
    // The limit counts the terminator, as it does for the message edit.
    FrSendMessage(name, CTL_EDIT_MSG_SET_MAX_LENGTH, GM_CHAT_NAME_UNITS + 1, 0);
    FrSendMessage(name, CTL_EDIT_MSG_SET_HINT, reinterpret_cast<uintptr_t>(TextEncodeId(NAME_HINT)), 0);
    FrCreate(panel, 0, GM_CHAT_CHILD_FILTERS, GmChatFiltersProc, 0, L"Filters");
    // Starts disabled; GmChatSetMode enables it at the end of Create.
    const FrameId log = ActLoginDevCreate(TRACE, panel, FR_STYLE_DISABLED, GM_CHAT_CHILD_LOG, GmChatLogProc, 0, L"Log");
    FrSetOrderKey(log, BELOW);
    // 2-4. The form, the saved texts.
    FrApplyForm(panel, L"GmChat");
    std::wstring text;
    uint32_t focus = 0;
    // Reads back what OnChildNotify remembered when the last panel's message edit was destroyed,
    // including whether it had the focus.
    CtChatRecallNameA(&text, &focus);
    Restore(chat, GM_CHAT_CHILD_MESSAGE, text, focus);
    CtChatRecallNameB(&text, &focus);
    // Without a saved name the recent one is offered, so a whisper can go on with the same
    // receiver.
    if (text.empty())
        if (const wchar_t * recent = CtChatEditGetCurrent())
            text = recent;
    Restore(chat, GM_CHAT_CHILD_NAME, text, focus);
    // 5-6. The tab strip, the border and the slot of the mode's procedure.
    GmChatRebuildTabs(chat);
    FrAttachProc(panel, UiCtlBorderProc, UI_BORDER_4);
    // Starts as the default procedure and only reserves the place; GmChatSetMode swaps the
    // procedure in this slot for each mode.
    chat->modeProcSlot = FrAttachProc(panel, FrDefaultProc, 0);
    // 7-9. The mode and tab of the last time.
    const uint32_t stored = PrefGetValue(PREF_VALUE_CHAT_STATE);
    // A stored value outside the known modes falls back to closed, which keeps the ASSERT in
    // GmChatSetMode from firing.
    uint32_t mode = stored < GM_CHAT_MODE_NONE ? stored : GM_CHAT_MODE_CLOSED;
    uint32_t tab = PrefGetValue(PREF_VALUE_CHAT_TAB);
    // A panel doesn't come back on the whisper tab without a receiver. This needs the name edit
    // already restored.
    if (tab == GM_CHAT_WHISPER_TAB && GmChatEditText(name).empty())
        tab = 0;
    // Also catches a stored number beyond the last tab, since GmChatTabAvailable refuses it.
    tab = GmChatFirstAvailableTab(*chat, tab);
    // A closed panel has no input to show the hint in, so it starts with one line while the hint
    // is active.
    if (mode == GM_CHAT_MODE_CLOSED && GmChatHintActive())
        mode = GM_CHAT_MODE_ONE_LINE;
    GmChatSetMode(chat, mode, tab);
    // 10-12. Name completion, the keys, the broadcasts.
    std::vector<uint16_t> words;
    CtChatEditGetNameList(&words);
    SetNameList(name, words);
    // The test compares t before lowering it, so the body runs from GM_CHAT_TABS - 1 down to 0 and
    // the unsigned counter ends the loop properly.
    for (uint32_t t = GM_CHAT_TABS; t-- > 0;)
        FrRegisterKeyAction(panel, GmChatGetTab(t).key, FR_KEY_MOD2);
    FrRegisterKeyAction(panel, KEY_SLASH_ACTION, FR_KEY_ANY_MODS);
    // Each of these has its case in GmChatProc; a new broadcast needs an entry in both places.
    for (const uint32_t heard : {UI_MSG_CHAT_INPUT_CHANGED, uint32_t(UI_MSG_GUILD_CHANGED), uint32_t(UI_MSG_GUILD_CLEARED),
                                 uint32_t(UI_MSG_PREF_NUMBER_CHANGED), uint32_t(UI_MSG_CHAT_INSERT_TEXT)})
        FrSubscribeMessage(panel, heard);
}

void OnKeyAction(CGmChat * chat, const FrKeyRecord & key) {
    // The slash key opens a closed panel to one line and starts a command: the message is replaced
    // by "/", not extended. The tab stays as it is.
    if (key.action == KEY_SLASH_ACTION) {
        GmChatSetMode(chat, chat->mode == GM_CHAT_MODE_CLOSED ? GM_CHAT_MODE_ONE_LINE : chat->mode, chat->tab);
        GmChatSetText(chat, GM_CHAT_CHILD_MESSAGE, L"/");
        FrSetFocus(GmChatChild(*chat, GM_CHAT_CHILD_MESSAGE));
        return;
    }
    // Key actions that belong to no tab give GM_CHAT_NO_TAB and are ignored.
    const uint32_t tab = GmChatTabOfKey(key.action);
    if (tab != GM_CHAT_NO_TAB)
        GmChatSelectTabByKey(chat, tab);
}

// The name edit comes first if it is in use and still empty, since a whisper needs a receiver. In
// a closed panel both edits are disabled and the focus stays where it was.
void Focus(const CGmChat & chat) {
    const FrameId name = GmChatChild(chat, GM_CHAT_CHILD_NAME), message = GmChatChild(chat, GM_CHAT_CHILD_MESSAGE);
    if (FrIsEnabledInTree(name) && GmChatEditText(name).empty())
        FrSetFocus(name);
    else if (FrIsEnabledInTree(message))
        FrSetFocus(message);
}

void OnChildNotify(CGmChat * chat, const FrNotify & note) {
    const FrameId name = GmChatChild(*chat, GM_CHAT_CHILD_NAME);
    switch (note.childId) {
    case GM_CHAT_CHILD_STATE:
        // The button switches between closed and open. From the one-line mode it closes, so going
        // from there to the open panel takes two clicks.
        if (note.code == CTL_BTN_CLICKED)
            GmChatSetMode(chat, chat->mode == GM_CHAT_MODE_CLOSED ? GM_CHAT_MODE_OPEN : GM_CHAT_MODE_CLOSED, chat->tab);
        break;
    case GM_CHAT_CHILD_MESSAGE:
    case GM_CHAT_CHILD_NAME:
        switch (note.code) {
        case FR_NOTIFY_DESTROYED: {
            // Focus and text are taken from the edit while it can still be asked, and kept for
            // Create to restore in the next panel. The message goes to one store and the name to
            // the other.
            const uint32_t focus = FrHasFocus(note.frame) ? 1 : 0;
            const std::wstring text = GmChatEditText(note.frame);
            note.childId == GM_CHAT_CHILD_MESSAGE ? CtChatRememberNameA(text.c_str(), focus)
                                                  : CtChatRememberNameB(text.c_str(), focus);
            break;
        }
        case CTL_EDIT_NOTIFY_CHANGED:
            // Typing in the name edit needs the same step as GmChatSetText: a longer receiver
            // leaves less room for the message.
            if (note.childId == GM_CHAT_CHILD_NAME && chat->tab != GM_CHAT_NO_TAB)
                GmChatSetMessageMaxLength(*chat);
            GmChatCheckText(chat);
            break;
        case GM_CHAT_NOTIFY_COLOR:
            if (note.childId == GM_CHAT_CHILD_MESSAGE) {
                // The edit passes the address of its colour, and the answer is written there. The
                // name edit gets no answer and keeps its own.
                ASSERT(note.data);
                *reinterpret_cast<uint32_t *>(note.data) = GmChatTypedColor(*chat);
            }
            break;
        case GM_CHAT_NOTIFY_KEY:
            ASSERT(note.data);
            GmChatOnEditKey(chat, note.childId, *reinterpret_cast<const FrKeyRecord *>(note.data));
            break;
        default: break;
        }
        break;
    case GM_CHAT_CHILD_LOG:
        if (note.code == GM_CHAT_LOG_NOTIFY_WHISPER && note.data)
            GmChatOpenWhisper(chat, reinterpret_cast<const wchar_t *>(note.data));
        break;
    case GM_CHAT_CHILD_TABS:
        // The strip has already switched its page, so the panel only follows. A value that is no
        // tab is dropped before it can reach the ASSERT in GmChatSetMode.
        if (note.code == CTL_PAGE_NOTIFY_SWITCHED && note.value < GM_CHAT_TABS) {
            GmChatSetMode(chat, chat->mode, note.value);
            // After a switch the focus goes to what is missing first: the receiver on an unnamed
            // whisper, else the message.
            if (chat->tab == GM_CHAT_WHISPER_TAB && GmChatEditText(name).empty())
                FrSetFocus(name);
            else
                FrSetFocus(GmChatChild(*chat, GM_CHAT_CHILD_MESSAGE));
        }
        break;
    default: break;
    }
}

} // namespace
} // namespace IGmChatPanel

FrameId GmChatChild(const CGmChat & chat, uint32_t child) {
    return FrGetChild(chat.frame, child);
}

void GmChatProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IGmChatPanel;
    switch (msg->message) {
    case FR_MSG_CHAR:
        // The character of a tab key that switched the tab.
        FrPopKeyFilter(msg->frame);
        return;
    case FR_MSG_CREATE:
        Create(msg);
        break;
    case FR_MSG_DESTROY:
        // The slot is cleared after the delete, so a later ChatOf meets null at its ASSERT and not
        // a dangling pointer. The message then still goes on to the default procedure, as creation
        // does.
        delete &ChatOf(msg);
        *msg->param = 0;
        break;
    case FR_MSG_KEY_ACTION:
        OnKeyAction(&ChatOf(msg), *reinterpret_cast<const FrKeyRecord *>(data));
        return;
    case FR_MSG_CHILD_NOTIFY:
        OnChildNotify(&ChatOf(msg), *reinterpret_cast<const FrNotify *>(data));
        return;
    case FR_MSG_MEASURE: {
        // Takes all the space offered, whatever the children measure.
        const auto & record = *reinterpret_cast<const FrMeasureRecord *>(data);
        *record.result = {record.width, record.height};
        return;
    }
    case GM_CHAT_CLOSE: {
        CGmChat & chat = ChatOf(msg);
        // Without a tab the panel isn't set up yet, and GmChatSetMode would assert on it.
        if (chat.tab != GM_CHAT_NO_TAB)
            GmChatSetMode(&chat, GM_CHAT_MODE_CLOSED, chat.tab);
        return;
    }
    case GM_CHAT_FOCUS: Focus(ChatOf(msg)); return;
    case GM_CHAT_IS_CLOSED:
        ASSERT(result);
        *reinterpret_cast<uint32_t *>(result) = ChatOf(msg).mode == GM_CHAT_MODE_CLOSED ? 1 : 0;
        return;
    case GM_CHAT_OPEN:
    case GM_CHAT_OPEN_ONE_LINE: {
        CGmChat & chat = ChatOf(msg);
        // Both messages act only on a closed panel: GM_CHAT_OPEN doesn't enlarge a one-line panel,
        // and GM_CHAT_OPEN_ONE_LINE doesn't shrink an open one.
        if (chat.mode == GM_CHAT_MODE_CLOSED)
            GmChatSetMode(&chat, msg->message == GM_CHAT_OPEN ? GM_CHAT_MODE_OPEN : GM_CHAT_MODE_ONE_LINE, chat.tab);
        return;
    }
    case GM_CHAT_WHISPER: GmChatOpenWhisper(&ChatOf(msg), reinterpret_cast<const wchar_t *>(data)); return;
    case UI_MSG_CHAT_INPUT_CHANGED:
        // The data is the new name list itself, a vector of 16-bit units, and replaces the
        // completion source that Create set.
        if (data)
            SetNameList(GmChatChild(ChatOf(msg), GM_CHAT_CHILD_NAME), *reinterpret_cast<const std::vector<uint16_t> *>(data));
        return;
    case UI_MSG_GUILD_CHANGED:
    case UI_MSG_GUILD_CLEARED: {
        CGmChat & chat = ChatOf(msg);
        // Must be set before the rebuild, because TabHidden reads it to decide on tabs 1 and 2.
        chat.inGuild = msg->message == UI_MSG_GUILD_CHANGED ? 1 : 0;
        GmChatRebuildTabs(&chat);
        return;
    }
    case UI_MSG_PREF_NUMBER_CHANGED: {
        // The first word of the data is the number of the changed preference. Missing data counts
        // as 0, which matches none of the numbers tested: only 4 and 7 to 10 rebuild the strip.
        const uintptr_t index = data ? reinterpret_cast<const uintptr_t *>(data)[0] : 0;
        if (index == PREF_TAB_GUILD || (index >= PREF_TAB_FIRST && index <= PREF_TAB_LAST))
            GmChatRebuildTabs(&ChatOf(msg));
        return;
    }
    case UI_MSG_CHAT_INSERT_TEXT:
        if (data)
            GmChatInsertText(&ChatOf(msg), reinterpret_cast<const wchar_t *>(data));
        return;
    default: break;
    }
    // Reached by unknown messages and by creation and destruction, which break out of the switch;
    // the other cases return because they are fully answered.
    FrDefaultProc(msg, data, result);
}
