// The text check of the typed line (characters the channel does not accept are marked and
// noticed), the typed text's colour, and texts inserted from other windows.
#include "Ui/Game/Chat/GmChatInternal.h"
#include "Base/rtl/EdError.h"
#include "Client/Communication/CommCli.h"
#include "Client/Mission/MsCli.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Text/GmChatText.h"
#include "Text/Text.h"

#include <vector>

namespace IGmChatCheck {
namespace {

// Compares the typed line with a sanitised copy of itself and passes the differing places to the
// message edit as a filter. The sanitiser's result bits stay in chat->textFlags, which selects the
// notice beside the edit, changes the colour of the typed text and makes Enter refuse the line.
// Text inserted from elsewhere is appended through GmChatSetText, so it meets the same check as
// typing.
constexpr TextId TEXT_NO_CLASS = 715, TEXT_RESERVED = 713, TEXT_FOREIGN = 714, TEXT_TOO_LONG_INSERT = 63457;
constexpr uint32_t MARKED = 1;
// A result bit of the check that the sanitiser never sets; its notice is kept all the same.
constexpr uint32_t FLAG_RESERVED = 0x4;

// Channels whose scripts the map may restrict.
bool Restricted(uint32_t channel) {
    return channel == 3 || channel == 11 || channel == 12;
}

// Just one notice can show, so the order of the tests is the priority: with both GM_CHAT_NO_CLASS
// and GM_CHAT_FOREIGN set the result is 715. No known bit gives GM_CHAT_NO_TEXT, which removes the
// notice.
TextId NoticeOf(uint32_t flags) {
    if (flags & GM_CHAT_NO_CLASS)
        return TEXT_NO_CLASS;
    if (flags & FLAG_RESERVED)
        return TEXT_RESERVED;
    if (flags & GM_CHAT_FOREIGN)
        return TEXT_FOREIGN;
    return GM_CHAT_NO_TEXT;
}

} // namespace
} // namespace IGmChatCheck

void GmChatCheckText(CGmChat * chat) {
    using namespace IGmChatCheck;
    if (chat->tab >= GM_CHAT_TABS)
        return;
    const FrameId message = GmChatChild(*chat, GM_CHAT_CHILD_MESSAGE);
    const std::wstring typed = GmChatEditText(message);
    const uint32_t channel = GmChatGetTab(chat->tab).channel;
    // On channel 3 outside observing this comes down to MsCliIsAnyScriptAllowed(); on channel 0,
    // or on channel 3 while observing, it is true at once.
    const bool allowAll = !(Restricted(channel) && !MsCliIsObserving()) || MsCliIsAnyScriptAllowed();
    wchar_t copy[GM_CHAT_LINE_UNITS];
    uint32_t flags = 0;
    GmChatTextSanitize(copy, typed.c_str(), GM_CHAT_LINE_UNITS, uint32_t(GcGetTerritory()), allowAll, &flags);
    const size_t copied = std::wcslen(copy);
    std::vector<uint32_t> marks(typed.size(), 0);
    bool any = false;
    for (size_t i = 0; i < typed.size(); ++i) {
        // The length test comes first because copy has no defined content after its terminator. If
        // the copy ends after 3 of 5 typed units, units 3 and 4 are marked.
        if (i >= copied || copy[i] != typed[i]) {
            marks[i] = MARKED;
            any = true;
        }
    }
    if (any)
        CtlEditSetFilter(message, marks.size(), reinterpret_cast<uintptr_t>(marks.data()));
    else
        CtlEditSetFilter(message, 0, 0);
    // The notice is sent only when the bits change, so further typing with the same result does
    // not set it again.
    if (flags != chat->textFlags) {
        chat->textFlags = flags;
        FrSendMessage(message, GM_CHAT_EDIT_NOTICE, NoticeOf(flags), 0);
    }
}

uint32_t GmChatTypedColor(const CGmChat & chat) {
    constexpr uint32_t SAY = 3, GUILD = 0, TEAM = 9, ALL = 11, TRADE = 12, WHISPER = 14;
    if (chat.tab >= GM_CHAT_TABS)
        return 0;
    const std::wstring typed = GmChatEditText(GmChatChild(chat, GM_CHAT_CHILD_MESSAGE));
    // A refused line or one starting with a slash takes the say colour on whichever tab is open.
    if (chat.textFlags || (!typed.empty() && typed[0] == L'/'))
        return GmChatColorA(SAY);
    switch (chat.tab) {
    case 0: return GmChatColorA(SAY);
    case 1: return GmChatColorB(GUILD);
    case 2: return GmChatColorB(TEAM);
    case 3: return GmChatColorB(ALL);
    case 4: return GmChatColorB(TRADE);
    default: return GmChatColorA(WHISPER);
    }
}

void GmChatInsertText(CGmChat * chat, const wchar_t text[]) {
    using namespace IGmChatCheck;
    ASSERT(text);
    if (chat->mode == GM_CHAT_MODE_CLOSED)
        GmChatSetMode(chat, GM_CHAT_MODE_OPEN, chat->tab);
    const FrameId message = GmChatChild(*chat, GM_CHAT_CHILD_MESSAGE);
    const std::wstring typed = GmChatEditText(message);
    // A text that does not fit is dropped whole, never cut; a sum of exactly GM_CHAT_INSERT_UNITS
    // still goes in.
    if (typed.size() + std::wcslen(text) > GM_CHAT_INSERT_UNITS) {
        CommCliPostText(COMMCLI_CHANNEL_FRIENDS, TextEncodeId(TEXT_TOO_LONG_INSERT));
        return;
    }
    GmChatSetText(chat, GM_CHAT_CHILD_MESSAGE, typed + text);
}
