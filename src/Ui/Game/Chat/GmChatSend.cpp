// The chat line: built from the tab, the whisper name and the typed text, looked at for local
// commands, and otherwise handed to the communication client.
#include "Ui/Game/Chat/GmChatInternal.h"
#include "AgentView/Av.h"
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Url.h"
#include "Client/Character/CharCliNotice.h"
#include "Client/Chat/Ct.h"
#include "Client/Communication/CommCli.h"
#include "Client/Mission/MsCli.h"
#include "Ui/Shell/Services/UiServices.h"

#include <cwchar>

namespace IGmChatSend {
namespace {

// Turns what the player typed into a chat line and either runs it as a local command or passes it
// to the communication client. GmChatSendLine reads the message box, GmChatBuildLine puts the
// tab's prefix in front, and Command looks for a local command in the raw text. The built line is
// sent only when Command returns false, so a refused command goes out like ordinary chat.
constexpr wchar_t  PREFIXES[] = L"!\"#$%/@";
constexpr wchar_t  BLANKS[] = L" \t\n\v\f\r";
// The token's separators: the blanks, and the double quote that keeps a quoted token whole.
constexpr wchar_t  SEPARATORS[] = L" \t\n\v\f\r\"";
constexpr uint32_t WIKI_PAGE = 20;
constexpr uint32_t REPORT_VALUE = 0;

// "help" and its translations.
constexpr const wchar_t * HELP_WORDS[] = {L"help",         L"\uB3C4\uC6C0", L"\uB3C4\uC6C0\uC918", L"aide",
                                          L"hilfe",        L"aiuto",        L"ayuda",             L"\u5E6B\u52A9",
                                          L"\u5E2E\u52A9", L"\u30D8\u30EB\u30D7", L"pomoc"};

bool IsBlank(wchar_t c) {
    // wcschr also finds the terminating null, so without the test of c the end of a string would
    // count as blank and the loop in Parse would run past it.
    return c && std::wcschr(BLANKS, c);
}

bool Is(const wchar_t token[], const wchar_t word[]) {
    return StrCmpIW(token, word) == 0;
}

// A "/" command's first token and the rest after the blanks that follow it; false for no command.
bool Parse(const std::wstring & typed, wchar_t token[GM_CHAT_LINE_UNITS], const wchar_t ** argument) {
    if (typed.empty() || typed[0] != L'/')
        return false;
    const wchar_t * at = typed.c_str() + 1;
    if (!StrTokenW(&at, token, GM_CHAT_LINE_UNITS, SEPARATORS))
        return false;
    // For "/wiki  foo bar" the token is "wiki" and the argument "foo bar". The argument points
    // into typed, which must outlive it.
    while (IsBlank(*at))
        ++at;
    *argument = at;
    return true;
}

// Handled: true.
bool DotCommand(const wchar_t token[], const wchar_t argument[]) {
    // Parse has removed the slash, so the player types "/.chatDump".
    if (Is(token, L".chatDump")) {
        CtChatLogDump();
        return true;
    }
    if (Is(token, L".examine")) {
        // Returning false lets the text go on to SlashCommand and, unmatched there, to the
        // communication client.
        if (argument[0] || !AvGetTargetAgent())
            return false;
        FrBroadcastMessage(UI_MSG_CHAT_EXAMINE, nullptr, 0);
        return true;
    }
    if (Is(token, L".toggleexamine")) {
        FrBroadcastMessage(UI_MSG_TOGGLE_EXAMINE, nullptr, 0);
        return true;
    }
    return false;
}

bool SlashCommand(const CGmChat & chat, const wchar_t token[], const wchar_t argument[]) {
    if (Is(token, L"wiki")) {
        char url[URL_OPEN_BYTES];
        if (argument[0])
            UrlGetSearch(argument, sizeof url, url);
        else
            UrlGet(WIKI_PAGE, sizeof url, url);
        UiOpenUrl(url);
        return true;
    }
    if (Is(token, L"report")) {
        // Only the bare word on the whisper tab is handled here, because the name comes from that
        // tab's name box.
        if (argument[0] || chat.tab != GM_CHAT_WHISPER_TAB)
            return false;
        const std::wstring name = GmChatEditText(GmChatChild(chat, GM_CHAT_CHILD_NAME));
        if (name.empty())
            return false;
        // The record borrows the buffer of name, which is gone after the return, so a receiver
        // that keeps the name has to copy it.
        const CharCliValueData report{REPORT_VALUE, name.c_str()};
        FrBroadcastMessage(UI_MSG_CHAR_VALUES254, &report, 0);
        return true;
    }
    for (const wchar_t * word : HELP_WORDS) {
        // The argument is not looked at, so "/help foo" opens the guide too.
        if (Is(token, word)) {
            FrBroadcastMessage(UI_MSG_OPEN_HELP_GUIDE, nullptr, 0);
            return true;
        }
    }
    return false;
}

bool Command(const CGmChat & chat, const std::wstring & typed) {
    wchar_t token[GM_CHAT_LINE_UNITS];
    const wchar_t * argument = nullptr;
    if (!Parse(typed, token, &argument))
        return false;
    if (MsCliIsMapFlag3() && DotCommand(token, argument))
        return true;
    return SlashCommand(chat, token, argument);
}

} // namespace
} // namespace IGmChatSend

std::wstring GmChatBuildLine(const CGmChat & chat) {
    using namespace IGmChatSend;
    const std::wstring typed = GmChatEditText(GmChatChild(chat, GM_CHAT_CHILD_MESSAGE));
    // Text that brings its own prefix keeps it whatever the tab: "#hi" comes back unchanged.
    if (!typed.empty() && std::wcschr(PREFIXES, typed[0]))
        return typed;
    ASSERT(chat.tab < GM_CHAT_TABS);
    std::wstring line(1, GmChatGetTab(chat.tab).prefix);
    // Name Ann and text hi give the prefix followed by "Ann,hi".
    if (chat.tab == GM_CHAT_WHISPER_TAB)
        line += GmChatEditText(GmChatChild(chat, GM_CHAT_CHILD_NAME)) + L",";
    return line + typed;
}

void GmChatSendLine(CGmChat * chat) {
    using namespace IGmChatSend;
    // Leaves before GmChatBuildLine can reach its assertion on the tab.
    if (chat->tab >= GM_CHAT_TABS)
        return;
    const std::wstring typed = GmChatEditText(GmChatChild(*chat, GM_CHAT_CHILD_MESSAGE));
    const std::wstring line = GmChatBuildLine(*chat);
    bool blank = true;
    // Starts at 1 to skip the prefix, so "/" alone or "!  " counts as blank. On the whisper tab
    // the comma makes the line non-blank, hence the separate test for empty text.
    for (size_t i = 1; i < line.size() && blank; ++i)
        blank = IsBlank(line[i]);
    if (typed.empty() || blank)
        return;
    // Stored before Command runs and without the tab's prefix, so local commands enter the history
    // as typed.
    CtChatHistoryAdd(typed.c_str());
    if (!Command(*chat, typed)) {
        // The selection goes along only with slash text while there is a target; other lines carry
        // 0.
        const uint32_t agent = typed[0] == L'/' && AvGetTargetAgent() ? AvGetSelection() : 0;
        // The tab is saved with the first line that is really sent; local commands do not count.
        if (!chat->sentOnce) {
            PrefSetValue(PREF_VALUE_CHAT_TAB, chat->tab);
            chat->sentOnce = 1;
        }
        CommCliSendChat(line.c_str(), agent);
    }
    if (GmChatHintActive())
        GmChatHintOff(*chat);
}
