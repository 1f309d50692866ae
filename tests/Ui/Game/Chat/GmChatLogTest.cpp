// The chat log in the chat panel: lines from the chat notifications, their rewriting into links,
// the 512 items and the reuse of the oldest, the display time and the fade while the chat is
// closed, channels hidden and shown, time stamps, the clicks on links, and random server lines
// (a fixed printed seed) that never assert nor make more than 512 items.
#include "GmChatSupport.h"
#include "App/PrApi.h"
#include "Client/Account/AcctCliTemplate.h"
#include "Client/Character/CharCliNotice.h"
#include "Client/Chat/Ct.h"
#include "Client/Communication/CommCli.h"
#include "Engine/Controls/Lists/CtlFrameList.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Engine/Controls/Views/CtlView.h"
#include "Engine/Frame/FrCycle.h"
#include "Text/Text.h"
#include "Ui/Game/Chat/GmChat.h"
#include "Ui/Game/Chat/GmChatLog.h"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr TextId TEXT_LITERAL = 8;
constexpr uint32_t PREF_CHANNEL_ALL = 8, PREF_TIME_STAMPS = 86;

std::wstring SkillCode() {
    AcctSkillTemplate skill{};
    skill.primary = 1;
    wchar_t code[128] = {};
    AcctCliEncodeSkillTemplate(skill, code, 128);
    return code;
}

std::wstring EquipmentCode() {
    AcctEquipmentTemplate equipment{};
    wchar_t code[128] = {};
    AcctCliEncodeEquipmentTemplate(equipment, code, 128);
    return code;
}

std::wstring Label(uint32_t kind, void *) {
    return kind == 0 ? L"S:" : L"E:";
}

std::wstring Colour(uint32_t channel) {
    return std::to_wstring(GmChatColorA(channel));
}

// The three links of a template pair.
std::wstring Links(uint32_t n, const std::wstring & label, const std::wstring & name, uint32_t channel) {
    const std::wstring k = std::to_wstring(n);
    return L"<a=" + k + L" color=@Quest>[" + label + L"</a><a=" + k + L" color=" + Colour(channel) + L"><quote=" +
           std::to_wstring(name.size()) + L">" + name + L"</a><a=" + k + L" color=@Quest>]</a>";
}

class GmChatLogTest : public CGmChatTest {
protected:
    void SetUp() override {
        CGmChatTest::SetUp();
        CtChatLogCreate();
        // Layouts and fades run only with a known display.
        IFrame::CycleWindowSize(1024, 768);
    }

    FrameId List() const { return CtlViewGetContent(FrGetChild(Child(GM_CHAT_CHILD_LOG), 0)); }

    std::vector<FrameId> Items() const {
        std::vector<FrameId> items;
        FrameId item = 0;
        int32_t id = 0;
        CtlFrameListFindItem(List(), CTL_FIND_FIRST, 0, &item, &id);
        for (; item; CtlFrameListFindItem(List(), CTL_FIND_NEXT, id, &item, &id))
            items.push_back(item);
        return items;
    }

    FrameId Newest() const { return Items().empty() ? 0 : Items().back(); }

    // A player's line as the server's message 95 brings it.
    static void Say(uint32_t channel, const wchar_t * sender, const std::wstring & said) {
        const uint16_t * text = TextEncodeIdParams(TEXT_LITERAL, TEXT_PARAM_STR1, said.c_str(), TEXT_PARAM_END);
        const CharCliChatNotice95 notice{channel, text, sender, 0, 0};
        FrBroadcastMessage(UI_MSG_CHAT_AGENT, &notice, 0);
    }

    // A line as the communication client posts it, kept in the chat client as the root keeps it.
    static void Post(uint32_t channel, const std::wstring & said) {
        const uint16_t * text = TextEncodeIdParams(TEXT_LITERAL, TEXT_PARAM_STR1, said.c_str(), TEXT_PARAM_END);
        CtChatLogAdd(text, channel);
        const CommCliChatNotice notice{channel, text};
        FrBroadcastMessage(UI_MSG_CHAT_PLAYER, &notice, 0);
    }

    // The line's text as its control shows it, once decoded.
    std::wstring Shown(FrameId item) {
        std::wstring decoded;
        CCtlTextStrings::TickUntil([&] {
            Frames(0.1f);
            decoded.clear();
            CtlTextMlSendMsg73(FrGetChild(item, 0), &decoded);
            return !decoded.empty();
        });
        return decoded;
    }

    float Alpha(FrameId item) const { return FrGetAlpha(item); }
};

TEST_F(GmChatLogTest, RewritingByChannel) {
    const std::wstring skill = SkillCode(), gear = EquipmentCode();
    const std::wstring pair = L"[Build;" + skill + L"]";
    const std::wstring head = L"<a=1>Ann</a>: ";
    struct Case {
        uint32_t     channel;
        std::wstring decoded, rewritten;
        size_t       links;
    };
    const Case cases[] = {
        // Channels 3 and 12 show template pairs as written.
        {3, head + L"<quote>see " + pair, head + L"<quote>see " + pair, 0},
        {12, head + L"<quote>see " + pair, head + L"<quote>see " + pair, 0},
        // On 0 and 11 a pair becomes three links with its kind's label.
        {0, head + L"<quote>see " + pair + L"!", head + L"<quote=4>see " + Links(2, L"S:", L"Build", 0) + L"<quote=1>!", 1},
        {11, head + L"<quote>" + pair, head + L"<quote=0>" + Links(2, L"S:", L"Build", 11), 1},
        {0, head + L"<quote>[A;" + skill + L"][B;" + gear + L"]",
         head + L"<quote=0>" + Links(2, L"S:", L"A", 0) + L"<quote=0>" + Links(3, L"E:", L"B", 0), 2},
        // A first pair that is no template leaves every later pair plain.
        {0, head + L"<quote>[x;zz] " + pair, head + L"<quote=" + std::to_wstring(7 + pair.size()) + L">[x;zz] " + pair,
         0},
        // Empty names or codes end the scan; names with mark-up stay quoted.
        {0, head + L"<quote>[;" + skill + L"]", head + L"<quote=" + std::to_wstring(3 + skill.size()) + L">[;" + skill + L"]", 0},
        {0, head + L"<quote>[<b>;" + skill + L"]", head + L"<quote=0>" + Links(2, L"S:", L"<b>", 0), 1},
        // Paragraph marks on 11 join up; on other channels they stay.
        {11, head + L"<quote>one<p>two<p>three", head + L"<quote=3>one<quote=3>two<quote=5>three", 0},
        {11, head + L"<quote>one<p>a<b>", head + L"<quote=3>one<quote=4>a<b>", 0},
        {0, head + L"<quote>one<p>two", head + L"<quote=9>one<p>two", 0},
        // Without "<quote>" nothing is rewritten.
        {0, L"System " + pair, L"System " + pair, 0},
    };
    for (const Case & c : cases) {
        std::vector<GmChatLogLink> links;
        const std::wstring out = GmChatLogRewrite(c.decoded, c.channel, Label, nullptr, &links);
        EXPECT_EQ(out, c.rewritten) << std::string(c.decoded.begin(), c.decoded.end());
        EXPECT_EQ(links.size(), c.links);
    }
    std::vector<GmChatLogLink> links;
    GmChatLogRewrite(head + L"<quote>[A;" + skill + L"][B;" + gear + L"]", 0, Label, nullptr, &links);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].number, 2u);
    EXPECT_EQ(links[0].kind, 0u);
    EXPECT_EQ(links[0].code, skill);
    EXPECT_EQ(links[0].name, L"A");
    EXPECT_EQ(links[1].number, 3u);
    EXPECT_EQ(links[1].kind, 1u);
    EXPECT_EQ(links[1].code, gear);
}

TEST_F(GmChatLogTest, LinesFromTheServerAreRewritten) {
    Open();
    const std::wstring skill = SkillCode();
    Say(0, L"Ann", L"look [Build;" + skill + L"]");
    ASSERT_EQ(Items().size(), 1u);
    const std::wstring shown = Shown(Newest());
    EXPECT_NE(shown.find(L"<a=1>Ann</a>: "), std::wstring::npos) << std::string(shown.begin(), shown.end());
    EXPECT_NE(shown.find(L"<quote=5>look <a=2 color=@Quest>["), std::wstring::npos)
        << std::string(shown.begin(), shown.end());
    // The friends' channel never enters the log.
    Say(7, L"Bo", L"hidden");
    Post(7, L"hidden");
    EXPECT_EQ(Items().size(), 1u);
    // A channel the client does not know is kept, in the other channels' colour.
    Say(20, L"Bo", L"far");
    EXPECT_EQ(Items().size(), 2u);
    EXPECT_TRUE(FrIsVisible(Newest()));
}

TEST_F(GmChatLogTest, OldestItemReused) {
    Open();
    for (uint32_t n = 0; n < GM_CHAT_LOG_LINES; ++n)
        Post(3, L"line " + std::to_wstring(n));
    std::vector<FrameId> items = Items();
    ASSERT_EQ(items.size(), GM_CHAT_LOG_LINES);
    const FrameId first = items.front();
    Post(3, L"line 512");
    items = Items();
    ASSERT_EQ(items.size(), GM_CHAT_LOG_LINES);
    EXPECT_EQ(items.back(), first);
    EXPECT_EQ(FrGetChildId(items.front()), 1u);
}

TEST_F(GmChatLogTest, ClosedLinesFadeAndComeBackWhenOpened) {
    Open();
    FrSendMessage(m_chat, GM_CHAT_CLOSE, 0, 0);
    Post(3, L"hello");
    const FrameId line = Newest();
    ASSERT_TRUE(line);
    EXPECT_EQ(Alpha(line), 1.0f);
    Frames(18.0f);
    EXPECT_EQ(Alpha(line), 1.0f);
    Frames(1.5f);
    uint32_t expired = 0;
    FrSendMessage(line, GM_CHAT_LINE_IS_EXPIRED, 0, reinterpret_cast<uintptr_t>(&expired));
    EXPECT_EQ(expired, 1u);
    uint32_t isClosed = 0;
    FrSendMessage(m_chat, GM_CHAT_IS_CLOSED, 0, reinterpret_cast<uintptr_t>(&isClosed));
    EXPECT_EQ(isClosed, 1u);
    EXPECT_GT(Alpha(line), 0.0f);
    EXPECT_LT(Alpha(line), 1.0f);
    Frames(2.0f);
    EXPECT_EQ(Alpha(line), 0.0f);
    FrSendMessage(m_chat, GM_CHAT_OPEN, 0, 0);
    EXPECT_EQ(Alpha(line), 1.0f);
    EXPECT_TRUE(FrIsVisible(line));
    // Closed again, the expired line stays out.
    FrSendMessage(m_chat, GM_CHAT_CLOSE, 0, 0);
    EXPECT_FALSE(FrIsVisible(line));
}

TEST_F(GmChatLogTest, HiddenChannelAndTimeStamps) {
    Open();
    Post(3, L"to all");
    Post(0, L"to guild");
    const std::vector<FrameId> items = Items();
    ASSERT_EQ(items.size(), 2u);
    PrefSetNumber(PrefNumberId(PREF_CHANNEL_ALL), 1);
    EXPECT_FALSE(FrIsVisible(items[0]));
    EXPECT_TRUE(FrIsVisible(items[1]));
    PrefSetNumber(PrefNumberId(PREF_CHANNEL_ALL), 0);
    EXPECT_TRUE(FrIsVisible(items[0]));
    EXPECT_EQ(Shown(items[0]), L"to all");
    PrefSetNumber(PrefNumberId(PREF_TIME_STAMPS), 1);
    // The stamp's text with its colour and the line's time before the line.
    const std::wstring stamped = Shown(items[0]);
    EXPECT_EQ(stamped.rfind(L"#100270 " + std::to_wstring(0xC8FFFFFFu) + L" ", 0), 0u)
        << std::string(stamped.begin(), stamped.end());
    EXPECT_EQ(stamped.substr(stamped.size() - 7), L" to all");
    PrefSetNumber(PrefNumberId(PREF_TIME_STAMPS), 0);
    EXPECT_EQ(Shown(items[0]), L"to all");
}

TEST_F(GmChatLogTest, LinkClicks) {
    Open();
    const std::wstring skill = SkillCode();
    Say(0, L"Ann", L"[Build;" + skill + L"]");
    const FrameId text = FrGetChild(Newest(), 0);
    Shown(Newest());
    Heard();
    FrNotifyParent(text, CTL_TEXT_ML_LINK_CLICKED, 2, 0);
    const std::wstring expected = L"template 0 0 " + skill + L" Build";
    EXPECT_EQ(Heard(), std::vector<std::string>{std::string(expected.begin(), expected.end())});
    // Link 1 with flag word 0: a whisper to the sender.
    FrNotifyParent(text, CTL_TEXT_ML_LINK_CLICKED, 1, 0);
    EXPECT_EQ(Text(GM_CHAT_CHILD_NAME), L"Ann");
    uint32_t closed = 1;
    FrSendMessage(m_chat, GM_CHAT_IS_CLOSED, 0, reinterpret_cast<uintptr_t>(&closed));
    EXPECT_EQ(closed, 0u);
}

} // namespace

namespace {

constexpr uint32_t MUTATION_SEED = 288001;
constexpr uint32_t MUTATION_LINES = 10000;
constexpr uint32_t MUTATION_CHANNELS = 21;
constexpr uint32_t LONG_CODE = 500;

// Server text of the kinds the rewriting takes apart: pairs (nested, empty, with long codes),
// quote and paragraph fragments, mark-up.
std::wstring ServerText(std::mt19937 & random, const std::wstring & skill) {
    static const wchar_t * const PIECES[] = {L"[", L"]", L";", L"[a;b]", L"[[x;y];z]", L"<quote", L"<quote=", L"<quote>",
                                             L"<quote=99>", L"<p>", L"<a=1>", L"</a>", L"<b>", L" hi ", L"\u00e9"};
    std::wstring text;
    const uint32_t pieces = random() % 12;
    for (uint32_t n = 0; n < pieces; ++n) {
        switch (random() % 8) {
        case 0: text += L"[N<b>;" + skill + L"]"; break;
        case 1: text += L"[long;" + std::wstring(LONG_CODE, wchar_t(L'A' + random() % 26)) + L"]"; break;
        default: text += PIECES[random() % std::size(PIECES)]; break;
        }
    }
    return text;
}

class GmChatLogMutationTest : public GmChatLogTest {};

TEST_F(GmChatLogMutationTest, ServerLines) {
    std::printf("seed %u\n", MUTATION_SEED);
    std::mt19937 random(MUTATION_SEED);
    const std::wstring skill = SkillCode();
    Open();
    for (uint32_t n = 0; n < MUTATION_LINES; ++n) {
        const uint32_t channel = random() % MUTATION_CHANNELS;
        const std::wstring said = ServerText(random, skill);
        // The rewriting of what such a line decodes to, on its own and through the log.
        std::vector<GmChatLogLink> links;
        GmChatLogRewrite(L"<a=1>" + said + L"</a>: <quote>" + said, channel, Label, nullptr, &links);
        Say(channel, (L"N<a=2>" + std::to_wstring(n)).c_str(), said);
        if (n % 500 == 0)
            Frames(0.2f);
    }
    Frames(1.0f);
    EXPECT_LE(Items().size(), GM_CHAT_LOG_LINES);
    FrSendMessage(m_chat, GM_CHAT_OPEN, 0, 0);
    Frames(0.5f);
    EXPECT_EQ(Items().size(), GM_CHAT_LOG_LINES);
}

} // namespace
