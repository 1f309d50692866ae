// The chat panel: lines built per tab and sent to the game connection, blank lines, the history,
// local commands, the text check, inserted texts, tabs hidden by guild and observer changes, a
// rebuild that keeps the input, and the tab keys in the edit.
#include "GmChatSupport.h"
#include "App/PrApi.h"
#include "Client/Chat/Ct.h"
#include "Client/Guild/GuCli.h"
#include "Engine/Controls/CtlPage.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Engine/Events/Evt.h"
#include "Ui/Game/Chat/GmChat.h"

#include <algorithm>
#include <string>

namespace {

constexpr uint32_t KEY_TAB = 22, KEY_UP = 31, KEY_DOWN = 28, KEY_ESCAPE = 9, SHIFT = 4;
constexpr uint32_t NOTICE_CHILD = 0x1000000;

uint32_t TabKey(uint32_t tab) {
    return GmChatGetTab(tab).key;
}

class GmChatPanelTest : public CGmChatTest {
protected:
    // A key with Shift and the character it makes, as a layout gives them.
    void ShiftChar(uint32_t key, wchar_t unit) {
        RaiseWords(EVT_KEY_DOWN, key, 0, SHIFT);
        Char(unit);
        RaiseWords(EVT_KEY_UP, key, 0, SHIFT);
    }
    // The line typed on the tab (and the whisper name), sent by Enter.
    void Say(uint32_t tab, const std::wstring & text, const std::wstring & name = L"") {
        StartTyping();
        ShiftChar(TabKey(tab), GmChatGetTab(tab).prefix);
        if (tab == GM_CHAT_WHISPER_TAB) {
            FrSetFocus(Child(GM_CHAT_CHILD_NAME));
            CtlEditSetText(Child(GM_CHAT_CHILD_NAME), L"");
            Type(name);
            Key(KEY_TAB);
        }
        Type(text);
        Enter();
    }
    bool Available(uint32_t tab) const { return CtlPageIsTabEnabled(Tabs(), int32_t(tab)) != 0; }
};

TEST_F(GmChatPanelTest, LinesByTab) {
    Open();
    struct Case {
        uint32_t     tab;
        std::wstring name, typed, line;
    };
    const Case cases[] = {
        {0, L"", L"hello", L"!hello"},     {1, L"", L"guild news", L"%guild news"},
        {2, L"", L"team", L"@team"},       {3, L"", L"all", L"#all"},
        {4, L"", L"sell", L"$sell"},       {5, L"Bob", L"psst", L"\"Bob,psst"},
        {0, L"", L"@x", L"@x"},            {3, L"", L"@x", L"@x"},
        {5, L"Bob", L"@x", L"@x"},         {4, L"", L"!shout", L"!shout"},
        {3, L"", L"/foo bar", L"/foo bar"}, {5, L"", L"nobody", L"\",nobody"},
    };
    for (const Case & c : cases) {
        Say(c.tab, c.typed, c.name);
        const std::vector<ChatSent> sent = Sent();
        ASSERT_EQ(sent.size(), 1u) << c.tab << " " << std::string(c.typed.begin(), c.typed.end());
        EXPECT_EQ(sent[0].line, c.line);
        // No target: a "/" line goes without an agent too.
        EXPECT_EQ(sent[0].agent, 0u);
        EXPECT_EQ(Text(GM_CHAT_CHILD_MESSAGE), L"");
    }
}

TEST_F(GmChatPanelTest, WhisperNameLeavesRoomForTheLine) {
    Open();
    Say(GM_CHAT_WHISPER_TAB, std::wstring(130, L'a'), L"Bob");
    const std::vector<ChatSent> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].line, L"\"Bob," + std::wstring(117, L'a'));
    EXPECT_EQ(sent[0].line.size(), GM_CHAT_LINE_UNITS);
    // Elsewhere the edit takes 121 characters and the prefix makes 122.
    Say(0, std::wstring(130, L'b'));
    EXPECT_EQ(Sent().at(0).line, L"!" + std::wstring(121, L'b'));
}

TEST_F(GmChatPanelTest, BlankLinesSendNothingAndStayOutOfTheHistory) {
    PrefSetNumber(PREF_NUMBER_CHAT_HINT, 1);
    Open();
    Say(0, L"   ");
    EXPECT_TRUE(Sent().empty());
    // The hint goes with the first line entered, not with a blank one.
    EXPECT_EQ(PrefGetNumber(PREF_NUMBER_CHAT_HINT), 1u);
    Say(0, L"first");
    Sent();
    EXPECT_EQ(PrefGetNumber(PREF_NUMBER_CHAT_HINT), 0u);
    for (const std::wstring blank : {L"", L"   ", L" \t "}) {
        Say(0, blank);
        EXPECT_TRUE(Sent().empty());
    }
    StartTyping();
    Key(KEY_UP);
    EXPECT_EQ(Text(GM_CHAT_CHILD_MESSAGE), L"first");
}

TEST_F(GmChatPanelTest, HistoryKeepsARepeatedLineOnce) {
    Open();
    for (const wchar_t * line : {L"one", L"two", L"two"})
        Say(0, line);
    EXPECT_EQ(Sent().size(), 3u);
    StartTyping();
    // Up walks to the oldest and stays there; Down walks back from where Up left off.
    const std::pair<uint32_t, const wchar_t *> walk[] = {
        {KEY_UP, L"two"}, {KEY_UP, L"one"}, {KEY_UP, L"one"}, {KEY_DOWN, L"one"}, {KEY_DOWN, L"two"}};
    for (const auto & [key, shown] : walk) {
        Key(key);
        EXPECT_EQ(Text(GM_CHAT_CHILD_MESSAGE), shown);
    }
    // Escape empties the edit and leaves the input; the next browsing starts at the newest.
    Key(KEY_ESCAPE);
    EXPECT_EQ(Text(GM_CHAT_CHILD_MESSAGE), L"");
    EXPECT_EQ(FrGetFocus(), 0u);
    StartTyping();
    Key(KEY_UP);
    EXPECT_EQ(Text(GM_CHAT_CHILD_MESSAGE), L"two");
}

TEST_F(GmChatPanelTest, DotCommandsOnlyWithMapFlag3) {
    Open();
    for (const wchar_t * line : {L"/.chatDump", L"/.toggleexamine", L"/.examine"})
        Say(0, line);
    const std::vector<ChatSent> typed = Sent();
    ASSERT_EQ(typed.size(), 3u);
    EXPECT_EQ(typed[0].line, L"/.chatDump");
    Heard();
    SetMapFlag3(true);
    Say(0, L"/.CHATDUMP");
    Say(0, L"/.toggleexamine");
    // Without a target ".examine" still goes to the server.
    Say(0, L"/.examine");
    const std::vector<ChatSent> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].line, L"/.examine");
    const std::vector<std::string> heard = Heard();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "toggle"), 1);
}

TEST_F(GmChatPanelTest, SlashCommands) {
    Open();
    Say(0, L"/wiki");
    Say(0, L"/wiki  tall tree");
    Say(0, L"/HeLp");
    // On the guild channel any script may be written.
    for (const wchar_t * word : {L"\uB3C4\uC6C0", L"\uB3C4\uC6C0\uC918", L"aide", L"HILFE", L"aiuto", L"ayuda",
                                 L"\u5E6B\u52A9", L"\u5E2E\u52A9", L"\u30D8\u30EB\u30D7", L"pomoc"})
        Say(1, std::wstring(L"/") + word);
    EXPECT_TRUE(Sent().empty());
    std::vector<std::string> urls, helps;
    for (const std::string & heard : Heard())
        (heard.rfind("url ", 0) == 0 ? urls : helps).push_back(heard);
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_NE(urls[0].find("http"), std::string::npos);
    EXPECT_NE(urls[1].find("tall+tree"), std::string::npos) << urls[1];
    EXPECT_EQ(helps, std::vector<std::string>(11, "help"));
    // "report" only on the whisper tab with a name and no argument.
    Say(GM_CHAT_WHISPER_TAB, L"/report", L"Bob");
    EXPECT_TRUE(Sent().empty());
    Say(GM_CHAT_WHISPER_TAB, L"/report now", L"Bob");
    Say(0, L"/report");
    const std::vector<ChatSent> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].line, L"/report now");
    EXPECT_EQ(sent[1].line, L"/report");
    std::vector<std::string> reports;
    for (const std::string & heard : Heard())
        if (heard.rfind("report", 0) == 0)
            reports.push_back(heard);
    EXPECT_EQ(reports, std::vector<std::string>{"report 0 Bob"});
}

TEST_F(GmChatPanelTest, TextCheckMarksAndRefusesEnter) {
    Open();
    StartTyping();
    const FrameId message = Child(GM_CHAT_CHILD_MESSAGE);
    struct Case {
        std::wstring text;
        bool         flagged;
    };
    // A private-use character is of no class; a Hangul syllable is outside territory 0's scripts on
    // the say channel.
    const Case cases[] = {{L"fine", false}, {L"bad\uE000", true}, {L"\uD55C", true}, {L"fine again", false}};
    for (const Case & c : cases) {
        CtlEditSetText(message, L"");
        Type(c.text);
        EXPECT_EQ(FrGetChild(message, NOTICE_CHILD) != 0, c.flagged) << std::string(c.text.begin(), c.text.end());
    }
    CtlEditSetText(message, L"");
    Type(L"bad\uE000");
    Enter();
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Text(GM_CHAT_CHILD_MESSAGE), L"bad\uE000");
    // On the all channel an observer may write any script.
    Key(KEY_ESCAPE);
    Close();
    Observe(true);
    Open();
    StartTyping();
    ShiftChar(TabKey(3), L'#');
    Type(L"\uD55C");
    EXPECT_EQ(FrGetChild(Child(GM_CHAT_CHILD_MESSAGE), NOTICE_CHILD), 0u);
    Enter();
    ASSERT_EQ(Sent().size(), 1u);
}

TEST_F(GmChatPanelTest, InsertedTextsUpTo120) {
    Open();
    const std::wstring half(60, L'x');
    FrBroadcastMessage(UI_MSG_CHAT_INSERT_TEXT, half.c_str(), 0);
    FrBroadcastMessage(UI_MSG_CHAT_INSERT_TEXT, half.c_str(), 0);
    EXPECT_EQ(Text(GM_CHAT_CHILD_MESSAGE), half + half);
    uint32_t closed = 1;
    FrSendMessage(m_chat, GM_CHAT_IS_CLOSED, 0, reinterpret_cast<uintptr_t>(&closed));
    EXPECT_EQ(closed, 0u);
    Heard();
    FrBroadcastMessage(UI_MSG_CHAT_INSERT_TEXT, L"y", 0);
    EXPECT_EQ(Text(GM_CHAT_CHILD_MESSAGE), half + half);
    EXPECT_EQ(Heard(), std::vector<std::string>{"post 7"});
}

TEST_F(GmChatPanelTest, LeavingTheGuildHidesItsTabs) {
    Open();
    Say(2, L"team");
    EXPECT_EQ(Sent().at(0).line, L"@team");
    FrBroadcastMessage(UI_MSG_GUILD_CLEARED, nullptr, 0);
    EXPECT_FALSE(Available(1));
    EXPECT_FALSE(Available(2));
    EXPECT_TRUE(Available(0));
    StartTyping();
    Type(L"moved");
    Enter();
    EXPECT_EQ(Sent().at(0).line, L"!moved");
    // Shift+2 now selects nothing: its "@" is typed.
    StartTyping();
    ShiftChar(TabKey(2), L'@');
    EXPECT_EQ(Text(GM_CHAT_CHILD_MESSAGE), L"@");
}

TEST_F(GmChatPanelTest, ObservingHidesSayAndTrade) {
    Observe(true);
    Open();
    EXPECT_FALSE(Available(0));
    EXPECT_FALSE(Available(4));
    EXPECT_TRUE(Available(3));
    // The say tab stored is hidden: the first available one, the guild's.
    StartTyping();
    Type(L"watching");
    Enter();
    EXPECT_EQ(Sent().at(0).line, L"%watching");
    // Out of the guild as well: the all tab.
    FrBroadcastMessage(UI_MSG_GUILD_CLEARED, nullptr, 0);
    StartTyping();
    Type(L"still");
    Enter();
    EXPECT_EQ(Sent().at(0).line, L"#still");
}

TEST_F(GmChatPanelTest, RebuildKeepsTextNameFocusModeAndTab) {
    Open();
    StartTyping();
    ShiftChar(TabKey(GM_CHAT_WHISPER_TAB), L'"');
    Type(L"Bob");
    Key(KEY_TAB);
    Type(L"half a li");
    Close();
    Open();
    EXPECT_EQ(Text(GM_CHAT_CHILD_MESSAGE), L"half a li");
    EXPECT_EQ(Text(GM_CHAT_CHILD_NAME), L"Bob");
    EXPECT_EQ(FrGetFocus(), Child(GM_CHAT_CHILD_MESSAGE));
    uint32_t closed = 1;
    FrSendMessage(m_chat, GM_CHAT_IS_CLOSED, 0, reinterpret_cast<uintptr_t>(&closed));
    EXPECT_EQ(closed, 0u);
    Type(L"ne");
    Enter();
    EXPECT_EQ(Sent().at(0).line, L"\"Bob,half a line");
}

TEST_F(GmChatPanelTest, SlashKeyOpensTheInputWithOneSlash) {
    constexpr uint32_t KEY_SLASH = 15;
    FrSetKeyBindings(PREF_KEY_SLOTS, PrefGetKeyMap());
    Open();
    FrSetFocus(0);
    RaiseWords(EVT_KEY_DOWN, KEY_SLASH, 0, 0);
    Char(L'/');
    RaiseWords(EVT_KEY_UP, KEY_SLASH, 0, 0);
    EXPECT_EQ(Text(GM_CHAT_CHILD_MESSAGE), L"/");
    EXPECT_EQ(FrGetFocus(), Child(GM_CHAT_CHILD_MESSAGE));
    Type(L"wiki");
    Enter();
    EXPECT_TRUE(Sent().empty());
    const std::vector<std::string> heard = Heard();
    EXPECT_EQ(std::count_if(heard.begin(), heard.end(), [](const std::string & h) { return h.rfind("url ", 0) == 0; }),
              1);
    uint32_t itself[FR_KEY_COUNT];
    for (uint32_t k = 0; k < FR_KEY_COUNT; ++k)
        itself[k] = k;
    FrSetKeyBindings(FR_KEY_COUNT, itself);
}

TEST_F(GmChatPanelTest, ShiftTwoSwitchesTabOnlyInAnEmptyEdit) {
    Open();
    StartTyping();
    ShiftChar(TabKey(2), L'@');
    EXPECT_EQ(Text(GM_CHAT_CHILD_MESSAGE), L"");
    Type(L"x");
    // In a non-empty edit the same key types its character.
    ShiftChar(TabKey(3), L'#');
    EXPECT_EQ(Text(GM_CHAT_CHILD_MESSAGE), L"x#");
    Enter();
    EXPECT_EQ(Sent().at(0).line, L"@x#");
}

} // namespace
