// The chat panel's modes and tabs: what each mode shows and takes, the tab strip and its
// available tabs, the chat hint, leaving the input, tab keys and whispers.
#include "Ui/Game/Chat/GmChatInternal.h"
#include "Ui/Game/Chat/GmChatLog.h"
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Client/Chat/Ct.h"
#include "Client/Mission/MsCli.h"
#include "Engine/Controls/CtlPage.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Text/Text.h"
#include "Ui/Controls/UiCtlPage.h"

namespace IGmChatMode {
namespace {

constexpr TextId   HINT_MESSAGE = 728, HINT_WHISPER = 729;
constexpr uint32_t STATE_SHOW_MODE = 81, TABS_SHOW_MODE = 79;
constexpr int32_t  BELOW = -1;

// Mode 0 and 2: the panel draws nothing and lets the mouse through.
void SeeThroughProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_DRAW_CONTENT: return;
    case FR_MSG_HIT_TEST_CLIENT:
    // The answer goes into the record's code, not into result; FR_HIT_NONE is what lets the mouse
    // reach whatever lies behind.
    case FR_MSG_HIT_TEST: *reinterpret_cast<const FrHitRecord *>(data)->code = FR_HIT_NONE; return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

// Tabs 0 and 4 go while observing, tabs 1 and 2 without a guild. Tab 3 falls to the default, which
// is why GmChatFirstAvailableTab can end on it.
bool TabHidden(const CGmChat & chat, uint32_t tab) {
    switch (tab) {
    case 0:
    case 4: return MsCliIsObserving();
    case 1:
    case 2: return !chat.inGuild;
    default: return false;
    }
}

// Disabling goes with hiding, so a hidden child can't take input or focus.
void EnableShown(FrameId frame, bool on) {
    FrEnable(frame, on);
    FrShow(frame, on);
}

} // namespace
} // namespace IGmChatMode

// The buffer has one unit more than the length for the terminator, and the resize drops it again:
// "abc" is read into 4 units and returned with 3.
std::wstring GmChatEditText(FrameId edit) {
    const uint32_t length = CtlEditGetLength(edit);
    std::wstring text(length + 1, L'\0');
    CtlEditGetText(edit, text.size(), text.data());
    text.resize(std::wcslen(text.c_str()));
    return text;
}

// Setting the name also changes how long a whisper may be, so the message limit is renewed before
// the text is checked. While no tab is set, as when Create restores the texts, this is left to
// GmChatSetMode.
void GmChatSetText(CGmChat * chat, uint32_t child, const std::wstring & text) {
    CtlEditSetText(GmChatChild(*chat, child), text.c_str());
    if (child == GM_CHAT_CHILD_NAME && chat->tab != GM_CHAT_NO_TAB)
        GmChatSetMessageMaxLength(*chat);
    GmChatCheckText(chat);
}

bool GmChatHintActive() {
    return MsCliGetInstanceKind() == 0 && PrefGetNumber(PREF_NUMBER_CHAT_HINT) != 0;
}

// Clears the preference and takes the hint off the message edit at once; GmChatSetMode would
// otherwise remove it only at the next change.
void GmChatHintOff(const CGmChat & chat) {
    PrefSetNumber(PREF_NUMBER_CHAT_HINT, 0);
    FrSendMessage(GmChatChild(chat, GM_CHAT_CHILD_MESSAGE), CTL_EDIT_MSG_SET_HINT, 0, 0);
}

// The order of the tests matters: the index and the strip are checked before the page calls use
// them.
bool GmChatTabAvailable(const CGmChat & chat, uint32_t tab) {
    const FrameId tabs = GmChatChild(chat, GM_CHAT_CHILD_TABS);
    return tab < GM_CHAT_TABS && tabs && CtlPageGetPageFrame(tabs, int32_t(tab)) &&
           CtlPageIsTabEnabled(tabs, int32_t(tab));
}

// Keeps the wanted tab if it can be shown, otherwise takes the lowest that can. Observing without
// a guild, a wish for tab 0 passes over 0, 1 and 2 and ends at 3.
uint32_t GmChatFirstAvailableTab(const CGmChat & chat, uint32_t tab) {
    if (GmChatTabAvailable(chat, tab))
        return tab;
    for (uint32_t t = 0; t < GM_CHAT_TABS; ++t)
        if (GmChatTabAvailable(chat, t))
            return t;
    // Without a strip: the tab that is never hidden.
    return 3;
}

void GmChatSetMessageMaxLength(const CGmChat & chat) {
    uint32_t length = GM_CHAT_MESSAGE_UNITS;
    // A whisper's name and message share GM_CHAT_INSERT_UNITS. A name of 10 units leaves that
    // value less 10; a name that fills it leaves 0, where a plain unsigned subtraction could wrap
    // round to a huge limit.
    if (chat.tab == GM_CHAT_WHISPER_TAB) {
        const uint32_t name = CtlEditGetLength(GmChatChild(chat, GM_CHAT_CHILD_NAME));
        length = name < GM_CHAT_INSERT_UNITS ? GM_CHAT_INSERT_UNITS - name : 0;
    }
    // The edit's maximum counts the terminator.
    FrSendMessage(GmChatChild(chat, GM_CHAT_CHILD_MESSAGE), CTL_EDIT_MSG_SET_MAX_LENGTH, length + 1, 0);
}

// The one place that changes mode and tab. Both must be real values: GM_CHAT_MODE_NONE and
// GM_CHAT_NO_TAB describe a panel not yet set up and aren't accepted here.
void GmChatSetMode(CGmChat * chat, uint32_t mode, uint32_t tab) {
    using namespace IGmChatMode;
    ASSERT(mode < GM_CHAT_MODE_NONE && tab < GM_CHAT_TABS);
    // Also ends nested calls: if showing a page below brings a switched notification, the panel
    // calls back with the pair already stored and returns here.
    if (mode == chat->mode && tab == chat->tab)
        return;
    // The old pair is kept for the comparisons at the end. The new one is stored before any child
    // is told, because the length and text checks read it from chat.
    const uint32_t oldMode = chat->mode, oldTab = chat->tab;
    chat->mode = mode;
    chat->tab = tab;
    // 1-3. What the mode shows and takes.
    const bool input = mode != GM_CHAT_MODE_CLOSED, open = mode == GM_CHAT_MODE_OPEN;
    const bool whisper = tab == GM_CHAT_WHISPER_TAB;
    const wchar_t * form = !input ? L"" : whisper ? L"GmChat-NameAndMessage" : L"GmChat-MessageOnly";
    // A null hint removes the one shown before. Whispering has its hint regardless of the
    // preference; other tabs show theirs only while GmChatHintActive.
    const uint16_t * hint = !input ? nullptr
                            : whisper ? TextEncodeId(HINT_WHISPER)
                            : GmChatHintActive() ? TextEncodeId(HINT_MESSAGE)
                                                 : nullptr;
    const FrameId message = GmChatChild(*chat, GM_CHAT_CHILD_MESSAGE), name = GmChatChild(*chat, GM_CHAT_CHILD_NAME);
    const FrameId log = GmChatChild(*chat, GM_CHAT_CHILD_LOG), tabs = GmChatChild(*chat, GM_CHAT_CHILD_TABS);
    EnableShown(GmChatChild(*chat, GM_CHAT_CHILD_FILTERS), open);
    EnableShown(message, input);
    EnableShown(name, input && whisper);
    EnableShown(tabs, input);
    // The log is created disabled and is enabled in each mode; only the interactive flag tells the
    // open panel from the others.
    FrEnable(log, 1);
    FrSendMessage(log, GM_CHAT_LOG_SET_INTERACTIVE, open ? 1 : 0, 0);
    // 4-5. The form, the mode's procedure, the children told.
    if (form[0])
        FrApplyForm(chat->frame, form);
    // Replaces the procedure in the slot that Create reserved, so that slot must exist before the
    // first mode is set.
    FrSetProc(chat->frame, chat->modeProcSlot, open ? FrDefaultProc : SeeThroughProc, 0);
    FrInvalidate(chat->frame);
    FrInvalidateLayout(chat->frame);
    FrSendMessage(GmChatChild(*chat, GM_CHAT_CHILD_STATE), STATE_SHOW_MODE, mode, 0);
    FrSendMessage(tabs, TABS_SHOW_MODE, mode, 0);
    FrSendMessage(message, CTL_EDIT_MSG_SET_HINT, reinterpret_cast<uintptr_t>(hint), 0);
    FrSendMessage(message, GM_CHAT_EDIT_INVALIDATE, 0, 0);
    // 6-8. The length, the check, the page.
    GmChatSetMessageMaxLength(*chat);
    GmChatCheckText(chat);
    if (tab != oldTab && tabs)
        FrSendMessage(tabs, CTL_PAGE_SHOW, tab, 0);
    // 9. Remembered for the next panel.
    if (mode != oldMode)
        PrefSetValue(PREF_VALUE_CHAT_STATE, mode);
    // The first tab of a new panel isn't saved: it may be a stand-by for one that is unavailable
    // just now, and the stored choice should survive that.
    if (oldTab != GM_CHAT_NO_TAB && tab != oldTab)
        PrefSetValue(PREF_VALUE_CHAT_TAB, tab);
}

// Replaces the strip as a whole, since tab texts depend on observing and tab visibility on
// observing and the guild. Selection and enabled state are carried over from the old strip, if
// there is one.
void GmChatRebuildTabs(CGmChat * chat) {
    using namespace IGmChatMode;
    const FrameId old = GmChatChild(*chat, GM_CHAT_CHILD_TABS);
    int32_t selected = GM_CHAT_NO_TAB;
    bool enabled = true;
    if (old) {
        FrSendMessage(old, CTL_PAGE_GET_CURRENT, 0, reinterpret_cast<uintptr_t>(&selected));
        enabled = FrIsEnabled(old);
        // Read out first, then destroyed before its successor is created, because both use the
        // same child id and GmChatChild must find the new one.
        FrDestroy(old);
    }
    const FrameId tabs = FrCreate(chat->frame, 0, GM_CHAT_CHILD_TABS, GmChatPageProc, 0, L"Tabs");
    FrSetOrderKey(tabs, BELOW);
    FrApplyForm(chat->frame, L"GmChat");
    const bool observing = MsCliIsObserving();
    // Hidden tabs get a page too. Pages are addressed by tab number, whatever their place in the
    // strip.
    for (const uint32_t tab : GM_CHAT_STRIP_ORDER) {
        const GmChatTab & row = GmChatGetTab(tab);
        const TextId text = observing ? row.observeText : row.text;
        CtlPageAddPage(tabs, reinterpret_cast<const wchar_t *>(TextEncodeId(text)), 0, int32_t(tab), FrDefaultProc, 0);
        if (TabHidden(*chat, tab)) {
            // Disabling is the part that counts for GmChatTabAvailable, which doesn't look at
            // visibility; hiding only removes the tab from view.
            FrSendMessage(tabs, CTL_PAGE_DISABLE_TAB, tab, 0);
            FrShow(CtlPageGetTab(tabs, int32_t(tab)), 0);
        }
    }
    if (selected >= 0 && GmChatTabAvailable(*chat, uint32_t(selected)))
        FrSendMessage(tabs, CTL_PAGE_SHOW, uintptr_t(selected), 0);
    FrEnable(tabs, enabled);
    // Moves the panel off a tab that has just gone, for instance a guild tab after the guild is
    // cleared. The guard keeps a panel without a mode away from the ASSERT in GmChatSetMode.
    if (chat->mode != GM_CHAT_MODE_NONE)
        GmChatSetMode(chat, chat->mode, GmChatFirstAvailableTab(*chat, chat->tab));
}

// Only the one-line mode closes with the input; an open panel stays open and just loses the focus.
void GmChatLeaveInput(CGmChat * chat) {
    FrSetFocus(0);
    if (chat->mode == GM_CHAT_MODE_ONE_LINE)
        GmChatSetMode(chat, GM_CHAT_MODE_CLOSED, chat->tab);
}

// A key for an unavailable tab does nothing. Otherwise a closed panel opens to one line, any typed
// message is dropped and the message edit gets the focus; the whisper tab leaves all this to
// GmChatOpenWhisper.
void GmChatSelectTabByKey(CGmChat * chat, uint32_t tab) {
    if (!GmChatTabAvailable(*chat, tab))
        return;
    if (tab == GM_CHAT_WHISPER_TAB) {
        GmChatOpenWhisper(chat, nullptr);
        return;
    }
    GmChatSetMode(chat, chat->mode == GM_CHAT_MODE_CLOSED ? GM_CHAT_MODE_ONE_LINE : chat->mode, tab);
    GmChatSetText(chat, GM_CHAT_CHILD_MESSAGE, L"");
    FrSetFocus(GmChatChild(*chat, GM_CHAT_CHILD_MESSAGE));
}

// Finds the receiver in this order: the name given, the name already in the edit, the recent name.
// Only when all three are missing does the focus go to the name edit; otherwise the user can type
// the message straight away.
void GmChatOpenWhisper(CGmChat * chat, const wchar_t name[]) {
    if (!GmChatTabAvailable(*chat, GM_CHAT_WHISPER_TAB))
        return;
    // Done first, because it enables the edits before they get the focus, and sets the whisper tab
    // by which GmChatSetText works out the message limit.
    GmChatSetMode(chat, chat->mode == GM_CHAT_MODE_CLOSED ? GM_CHAT_MODE_ONE_LINE : chat->mode, GM_CHAT_WHISPER_TAB);
    const FrameId message = GmChatChild(*chat, GM_CHAT_CHILD_MESSAGE), edit = GmChatChild(*chat, GM_CHAT_CHILD_NAME);
    GmChatSetText(chat, GM_CHAT_CHILD_MESSAGE, L"");
    if (name && name[0]) {
        wchar_t cut[GM_CHAT_NAME_UNITS + 1];
        CtApiExtractName(cut, name, GM_CHAT_NAME_UNITS + 1);
        GmChatSetText(chat, GM_CHAT_CHILD_NAME, cut);
        FrSetFocus(message);
    } else if (!GmChatEditText(edit).empty()) {
        FrSetFocus(message);
    } else if (const wchar_t * recent = CtChatEditGetCurrent()) {
        GmChatSetText(chat, GM_CHAT_CHILD_NAME, recent);
        FrSetFocus(message);
    } else {
        FrSetFocus(edit);
    }
}
