// The web link on the recording device: every kind's address as a click broadcasts it to the
// open-URL service's subscriber, its tooltip through a pointer moved over it, the map link's
// choice by the mission table's type, a guild name longer than the old fixed buffers, the
// caption's commands and the measure. DISABLED_GuildAddresses prints guild links for
// tools/web_link_urls.py, which checks them against Python's own percent-encoding.
#include "Engine/Controls/CtlTestSupport.h"
#include "Base/rtl/Url.h"
#include "Const/ConstMission.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Engine/Frame/FrRect.h"
#include "Text/Text.h"
#include "Ui/Controls/Text/UiCtlWebLink.h"
#include "Ui/Shell/Services/UiServices.h"
#include "Ui/Shell/Services/UiTip.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

// Each test drives one link frame through messages and a simulated pointer, and reads back what
// the link sent out. A click makes the link broadcast an address, which ServiceProc on the parent
// frame copies into g_opened, while notifications from child frames land in g_notes. Both are
// globals because a frame procedure is a plain function that cannot reach the fixture, so SetUp
// empties them. A test first sends a set command, then reads the result through TipShown or Click.
std::vector<std::string> g_opened;
std::vector<FrNotify>    g_notes;

// Stands for the root frame's open-URL service.
void ServiceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    // The address arrives as a pointer to a narrow string and is copied, so the tests can compare
    // it after the message has returned.
    if (msg->message == UI_MSG_OPEN_URL)
        g_opened.emplace_back(static_cast<const char *>(reinterpret_cast<const void *>(data)));
    if (msg->message == FR_MSG_CHILD_NOTIFY)
        g_notes.push_back(*reinterpret_cast<const FrNotify *>(data));
    FrDefaultProc(msg, data, result);
}

// The link covers x 100 to 300 and y 100 to 140, so its centre, which the helpers point at, is
// (200, 120).
constexpr float X = 100, Y = 100, W = 200, H = 40;
const std::string WIKI = "https://wiki.example.invalid/wiki/";

class UiCtlWebLinkTest : public CCtlKeyTest {
protected:
    void SetUp() override {
        CCtlKeyTest::SetUp();
        g_opened.clear();
        g_notes.clear();
        // Some expected addresses contain "en" or "en-us", so the language is set before the link
        // exists.
        UrlSetLanguage(0);
        m_strings = std::make_unique<CCtlTextStrings>();
        m_host = FrCreate(0, 0, 1, ServiceProc, 0, nullptr);
        FrSetPosition(m_host, {0, 0}, {800, 600});
        // Without this subscription the broadcast would not reach ServiceProc, and Click would
        // report "(none)" for every case.
        FrSubscribeMessage(m_host, UI_MSG_OPEN_URL);
        m_link = FrCreate(m_host, 0, 5, UiCtlWebLinkProc, 0, nullptr);
        FrSetPosition(m_link, {X, Y}, {W, H});
        IFrame::LayoutPass();
    }
    void TearDown() override {
        // The teardown mirrors the setup: the host goes first and takes the link with it, then the
        // strings, and the base fixture last.
        FrDestroy(m_host);
        m_strings.reset();
        CCtlKeyTest::TearDown();
    }

    // The address a click on the link opens; "(none)" when nothing is broadcast.
    std::string Click() {
        // Emptying the list first means that only this click counts. Two broadcasts from one click
        // also give "(none)", because exactly one is accepted.
        g_opened.clear();
        Move(X + W / 2, Y + H / 2);
        Down(0, X + W / 2, Y + H / 2);
        Up(0, X + W / 2, Y + H / 2);
        // (700, 500) lies in the host but off the link, so the next helper starts with the pointer
        // entering the link again.
        Move(700, 500);
        return g_opened.size() == 1 ? g_opened[0] : "(none)";
    }
    // The decoded text of the tooltip shown over the link; "(no tip)" without one.
    std::string TipShown() {
        Move(X + W / 2, Y + H / 2);
        const FrameId window = FrGetChild(0, 0xFFFFFFFFu);
        if (!window)
            return "(no tip)";
        std::wstring decoded;
        // The text is decoded over several ticks, so an empty string is read as not ready yet and
        // asked for again.
        CCtlTextStrings::TickUntil([&] {
            CtlTextMlSendMsg73(FrGetChild(window, 0), &decoded);
            return !decoded.empty();
        });
        EXPECT_TRUE(FrTestStyle(window, UI_TIP_WIDE)) << "tooltip kind 8192";
        Move(700, 500);
        // Each wide character is narrowed to one byte, which keeps the text intact only for ASCII,
        // and the expected tips are all ASCII.
        return std::string(decoded.begin(), decoded.end());
    }
    void Send(uint32_t message, uintptr_t data) { FrSendMessage(m_link, message, data, 0); }

    std::unique_ptr<CCtlTextStrings> m_strings;
    FrameId                          m_host = 0, m_link = 0;
};

// The first map of the table whose type is, or is not, 2.
uint32_t MapOfType2(bool type2) {
    for (uint32_t map = 0; map <= 876; ++map) {
        // Comparing two truth values lets one loop serve both searches: with false it stops at the
        // first map whose type is not 2.
        if ((ConstGetMission(map)->type == 2) == type2)
            return map;
    }
    // 0 is also a valid map id, so a failed search looks like a hit; the caller checks the type of
    // what it gets.
    return 0;
}

TEST_F(UiCtlWebLinkTest, EveryKindOpensItsAddressAndNamesItsSiteInTheTooltip) {
    const UiWebLinkMap outpost{7, 0};
    const wchar_t guild[] = L"Moss and Ember";
    struct Case {
        const char *          name;
        std::function<void()> set;
        std::string           url, tip;
    };
    // The cases share one link and run in order, each command replacing the previous target. The
    // first sends nothing and so tests the initial state; the last shows that a page can follow
    // the wiki kinds.
    const Case cases[] = {
        {"the start: page 4", [] {}, "https://www.example.invalid/en", "www.example.invalid/en"},
        {"page 17", [&] { Send(UI_WEB_LINK_SET_PAGE, 17); }, "https://support.product.example.invalid/hc",
         "support.product.example.invalid/hc"},
        {"page 5 is on the wiki: only the site", [&] { Send(UI_WEB_LINK_SET_PAGE, 5); },
         WIKI + "Category:Guides", "wiki.example.invalid"},
        {"quest 1439", [&] { Send(UI_WEB_LINK_SET_QUEST, 1439); }, WIKI + "Game_link%3AQuest_1439",
         "wiki.example.invalid"},
        {"a guild with spaces: underscores, encoded",
         [&] { Send(UI_WEB_LINK_SET_GUILD, reinterpret_cast<uintptr_t>(guild)); },
         WIKI + "Guild%3AMoss_and_Ember", "wiki.example.invalid"},
        {"an outpost", [&] { Send(UI_WEB_LINK_SET_MAP, reinterpret_cast<uintptr_t>(&outpost)); },
         WIKI + "Game_link%3AOutpost_7", "wiki.example.invalid"},
        {"skill 3421", [&] { Send(UI_WEB_LINK_SET_SKILL, 3421); }, WIKI + "Game_link%3ASkill_3421",
         "wiki.example.invalid"},
        {"profession 0", [&] { Send(UI_WEB_LINK_SET_PROFESSION, 0); },
         WIKI + "Game_link%3ASkills_for_profession_0", "wiki.example.invalid"},
        {"back to a page", [&] { Send(UI_WEB_LINK_SET_PAGE, 1); },
         "https://support.example.invalid/hc/en-us/3d-init-failure", "support.example.invalid/hc/en-us/3d-init-failure"},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        EXPECT_EQ(TipShown(), c.tip);
        EXPECT_EQ(Click(), c.url);
    }
}

TEST_F(UiCtlWebLinkTest, AMapLinkOfSecondValue1ChoosesExplorableOrMissionByTheMapsType) {
    const uint32_t explorable = MapOfType2(true), mission = MapOfType2(false);
    ASSERT_EQ(ConstGetMission(explorable)->type, 2u);
    ASSERT_NE(ConstGetMission(mission)->type, 2u);
    // The third entry pairs the type 2 map with 0 and still expects an outpost, so the map's type
    // matters only when the second value is 1.
    const UiWebLinkMap maps[] = {{explorable, 1}, {mission, 1}, {explorable, 0}};
    const std::string wanted[] = {
        WIKI + "Game_link%3AExplorable_" + std::to_string(explorable),
        WIKI + "Game_link%3AMission_" + std::to_string(mission),
        WIKI + "Game_link%3AOutpost_" + std::to_string(explorable),
    };
    for (size_t i = 0; i < std::size(maps); ++i) {
        Send(UI_WEB_LINK_SET_MAP, reinterpret_cast<uintptr_t>(&maps[i]));
        EXPECT_EQ(Click(), wanted[i]) << i;
    }
}

TEST_F(UiCtlWebLinkTest, ALongGuildNameComesOutWholeAndTheSchemeIsDroppedWhateverItsCase) {
    // 32 CJK characters: 96 UTF-8 bytes, 288 once encoded, past the old 256-byte buffers.
    std::wstring name(32, L'\x68ee');
    Send(UI_WEB_LINK_SET_GUILD, reinterpret_cast<uintptr_t>(name.c_str()));
    std::string encoded = WIKI + "Guild%3A";
    // U+68EE is the three UTF-8 bytes E6 A3 AE, so each character adds nine characters to the
    // address.
    for (int i = 0; i < 32; ++i)
        encoded += "%E6%A3%AE";
    EXPECT_EQ(Click(), encoded);
    EXPECT_GT(encoded.size(), URL_OPEN_BYTES);

    UrlSetSite(URL_SITE_WIKI, "HTTP://wiki.upper.test");
    Send(UI_WEB_LINK_SET_QUEST, 3);
    EXPECT_EQ(TipShown(), "wiki.upper.test");
    // The site is set outside the fixture, so the override is removed here; other tests expect the
    // WIKI address.
    UrlSetSite(URL_SITE_WIKI, nullptr);
}

TEST_F(UiCtlWebLinkTest, CaptionCommandsAndTheMeasure) {
    const auto caption = reinterpret_cast<uintptr_t>(TextEncodeIdParams(8, TEXT_PARAM_STR1, L"Read more", TEXT_PARAM_END));
    Send(UI_WEB_LINK_SET_TEXT, caption);
    TArray<wchar_t> text(128);
    CCtlTextStrings::TickUntil([&] {
        FrSendMessage(m_link, UI_WEB_LINK_GET_TEXT, 0, reinterpret_cast<uintptr_t>(&text));
        // The count includes the terminator, so 1 would be an empty caption. "Read more" has 9
        // characters and gives 10.
        return text.Count() > 1;
    });
    ASSERT_EQ(text.Count(), 10u) << "the caption with its terminator";
    EXPECT_EQ(std::wstring(text.Data()), L"Read more");
    // The text button reports its decoded caption; the link passes it on as 7.
    bool decoded = false;
    for (const FrNotify & n : g_notes)
        decoded = decoded || (n.frame == m_link && n.code == UI_WEB_LINK_DECODED);
    EXPECT_TRUE(decoded);

    // Starting from 0 makes the check fail if the link does not answer.
    uint32_t set = 0;
    FrSendMessage(m_link, UI_WEB_LINK_GET_SET, 0, reinterpret_cast<uintptr_t>(&set));
    EXPECT_EQ(set, 1u);

    const Vec2 plain = FrMeasure(m_link, {1000, 1000});
    const FrameId tall = FrCreate(m_host, UI_WEB_LINK_TALL, 6, UiCtlWebLinkProc, 0, nullptr);
    FrSendMessage(tall, UI_WEB_LINK_SET_TEXT, caption, 0);
    // The second link decodes its own copy of the caption, so its width is polled until it matches
    // the first.
    CCtlTextStrings::TickUntil([&] { return FrMeasure(tall, {1000, 1000}).x == plain.x; });
    const Vec2 measured = FrMeasure(tall, {1000, 1000});
    // If both widths were 0 the wait above would end at once and the comparison would prove
    // nothing.
    EXPECT_GT(plain.x, 0);
    EXPECT_FLOAT_EQ(measured.x, plain.x);
    EXPECT_FLOAT_EQ(measured.y, plain.y + 8);
}

// For tools/web_link_urls.py: "GUILD <name as UTF-16 hex units> <address>" per name.
TEST_F(UiCtlWebLinkTest, DISABLED_GuildAddresses) {
    const std::wstring names[] = {
        L"Moss and Ember", L"  two  spaces ", L"100% sure", L"a.b-c~d_e", L"Ölfeld Wächter", L"\x68ee\x6797\x306e\x756a",
        std::wstring(32, L'\x9f8d'), L"plus+and&amp=?#/", L"tab\there",
    };
    for (const std::wstring & name : names) {
        Send(UI_WEB_LINK_SET_GUILD, reinterpret_cast<uintptr_t>(name.c_str()));
        std::string hex;
        // Names may hold spaces and tabs, which would blur the fields of the printed line, so each
        // unit becomes four hex digits: "Mo" prints as 004d006f.
        for (wchar_t unit : name) {
            char part[8];
            std::snprintf(part, sizeof(part), "%04x", unsigned(unit));
            hex += part;
        }
        std::printf("GUILD %s %s\n", hex.c_str(), Click().c_str());
    }
}

} // namespace
