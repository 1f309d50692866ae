// Speech bubbles made by the in-game view from the character client's lines and chat: the line
// as shown (links, paragraph tags, the filter, the cut), how long it shows and fades, the
// replacement and removal, the tail over an agent at the edge, and cinematics.
#include "AtTestSupport.h"

#include "App/PrApi.h"
#include "AgentView/Cinematic/CiCli.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Client/Character/CharCli.h"
#include "Client/Mission/MsCliContext.h"
#include "Const/ConstMission.h"
#include "Engine/Controls/CtlTestSupport.h"
#include "Text/Text.h"
#include "Ui/Game/Labels/At.h"
#include "Ui/Game/Labels/AtMonolog.h"
#include "Ui/Shell/Options/DlgOptGeneral.h"
#include "../../../Const/ConstFilterWords.h"

#include <functional>
#include <map>
#include <string>

namespace {

// Runs the line formatter on plain strings first, then whole bubbles through character client
// calls, broadcasts and one frame created directly. A bubble is found as a child of the view at
// AT_CHILD_MONOLOG plus the agent id, and its text is read back from the trace lines in the log
// capture. The order within a case matters: the agent is added, the line is said, its text is
// served, and only then is the trace read or frame time advanced.
constexpr TextId TEXT_LITERAL = 8;

// Each row formats one string. A link needs text on both sides of its semicolon, and a malformed
// one also leaves the good link after it as it was. With the cut on, 31 units stay whole, while 32
// become 28 plus three dots, which is 31 again. A surrogate pair starting at index 27 would
// straddle that cut, so only 27 units are kept.
TEST(AtMonologFormat, LinksParagraphsAndTheCut) {
    const std::wstring pair = L"ab\xD83D\xDE00";
    struct Case {
        std::wstring text;
        bool         shorten;
        std::wstring shown;
    } const cases[] = {
        {L"[a;b] and [c;d]", false, L"[a] and [c]"},
        {L"[Sword;123]", false, L"[Sword]"},
        {L"x [;x] and [c;d]", false, L"x [;x] and [c;d]"},
        {L"[a;] and [c;d]", false, L"[a;] and [c;d]"},
        {L"[a;b and more", false, L"[a;b and more"},
        {L"one<p>two", false, L"onetwo"},
        {L"<p><p>a<p>b", false, L"ab"},
        {L"a<b>c<p>d", false, L"a<b>c<p>d"},
        {L"[a;b]<p>c", false, L"[a]c"},
        {std::wstring(31, L'x'), true, std::wstring(31, L'x')},
        {std::wstring(32, L'x'), true, std::wstring(28, L'x') + L"..."},
        {std::wstring(40, L'x'), false, std::wstring(40, L'x')},
        // The pair across the cut goes whole.
        {std::wstring(27, L'x') + L"\xD83D\xDE00" + std::wstring(9, L'y'), true, std::wstring(27, L'x') + L"..."},
        {std::wstring(26, L'x') + pair + std::wstring(9, L'y'), true, std::wstring(26, L'x') + L"ab..."},
        {L"", true, L""},
    };
    for (const Case & c : cases) {
        // The formatter works in place, so it gets a copy and the row's own text stays for the
        // failure message.
        std::wstring text = c.text;
        AtMonologFormatText(&text, 0, c.shorten);
        EXPECT_EQ(text, c.shown) << std::string(c.text.begin(), c.text.end());
    }
}

class AtMonologTest : public CAtLabelTest {
protected:
    // The capture opens before any case speaks, as Shown depends on the trace lines. Filter level
    // 0 keeps a level set elsewhere from changing the expected text.
    void SetUp() override {
        CAtLabelTest::SetUp();
        m_capture = LogCaptureOpen(false);
        PrefSetChatFilterLevel(0);
    }
    void TearDown() override {
        LogCaptureClose(m_capture);
        CAtLabelTest::TearDown();
    }
    // Gives 0 when the agent has no bubble, which the cases compare against.
    FrameId Bubble(AgentId id) const { return FrGetChild(m_view, AT_CHILD_MONOLOG + id); }
    const uint16_t * Said(const std::wstring & text) {
        return Text(TextEncodeIdParams(TEXT_LITERAL, TEXT_PARAM_STR1, text.c_str(), TEXT_PARAM_END));
    }
    // What the newest bubble of the agent shows, as its trace line says; "-" for none.
    std::wstring Shown(AgentId id) {
        // The trailing space and word keep one id from matching another's line: the head for agent
        // 1 does not match a line about agent 10.
        const std::wstring head = L"AtMonolog: bubble of agent " + std::to_wstring(id) + L" shows ";
        uint32_t level = 0;
        // This drains the capture. Lines about other agents are dropped here as well, so ask about
        // one agent before the next one speaks.
        while (const wchar_t * line = LogCaptureNext(m_capture, &level)) {
            const std::wstring text = line;
            // The search starts behind the head and takes the first colon and space, so a colon
            // inside the spoken text does not shorten the result.
            if (text.rfind(head, 0) == 0)
                m_shown[id] = text.substr(text.find(L": ", head.size()) + 2);
        }
        // The last text is remembered, so a call with no new trace line repeats it, even after the
        // bubble is gone. Use Bubble to ask whether one still exists.
        const auto it = m_shown.find(id);
        return it == m_shown.end() ? L"-" : it->second;
    }
    // Every text served; no frame time passes.
    static void Decoded() { EXPECT_TRUE(CCtlTextStrings::TickUntil([] { return FrTestPendingTexts() == 0; })); }
    // A frame of a quarter second or more is passed on whole: the frame time left over from the
    // short frames before goes with it, and the frames after it count exactly.
    void Flush() { Frame(0.25f); }
    // The second player's agent, as the player entry names it.
    void AddPlayer(uint32_t player, AgentId agent) {
        const uint32_t words[4] = {};
        CharCliOnPlayerAdd(player, agent, words, L"Bo");
    }
    // This is a reference to the context in the property slot, so what a case writes there stays
    // until it is put back.
    static MissionClient::CContext & Mission() {
        return *static_cast<MissionClient::CContext *>(PropGetSlot(MSCLI_PROP_SLOT));
    }

    LogCapture * m_capture = nullptr;
    std::map<AgentId, std::wstring> m_shown;
    AgentId A = 0;
};

// Each row says a line, checks the text, then walks through the bubble's life and its fade of one
// second. The two character rows fit one second plus 0.075 for each character: 5 characters give
// 1.375 and 40 give 4.
TEST_F(AtMonologTest, LinesShowForTheirTimeThenFade) {
    const std::wstring forty(40, L'w');
    struct Case {
        const char *                                   name;
        std::function<void(AgentId)> say;
        std::wstring                                   shown;  // "-": no bubble
        float                                          life;
    };
    const Case cases[] = {
        {"a 5-character line of the character: 1.375 s",
         [&](AgentId a) { CharCliOnMsg166(a, reinterpret_cast<const wchar_t *>(Said(L"hello"))); },
         L"hello", 1.375f},
        {"a 40-character line of the character: not cut, 4 s",
         [&](AgentId a) { CharCliOnMsg166(a, reinterpret_cast<const wchar_t *>(Said(forty))); },
         forty, 4.0f},
        {"a request of 2500 ms: 2.5 s whatever the length",
         [&](AgentId a) {
             // The request is a local whose address is passed as the creation data, so it is good
             // only until this lambda returns.
             const AtSpeechRequest request = {a, Said(forty), 2500, 0};
             FrCreate(m_view, 0, AT_CHILD_MONOLOG + a, AtMonologProc, reinterpret_cast<uintptr_t>(&request),
                      nullptr);
         },
         forty, 2.5f},
        {"a player's chat line on channel 3: cut to 31, 3 s",
         [&](AgentId a) {
             // The chat call names a player number, not an agent, so the player has to be tied to
             // the agent before the line arrives.
             AddPlayer(2, a);
             // The text goes in first: the chat call after it carries only the speaker and the
             // channel.
             CharCliOnCodedTextAppend(reinterpret_cast<const wchar_t *>(Said(forty)));
             CharCliOnPlayerChat97(2, 3);
         },
         std::wstring(28, L'w') + L"...", 3.0f},
        {"a player's chat line on channel 0: no bubble",
         [&](AgentId a) {
             AddPlayer(2, a);
             CharCliOnCodedTextAppend(reinterpret_cast<const wchar_t *>(Said(forty)));
             CharCliOnPlayerChat97(2, 0);
         },
         L"-", 0},
        {"an agent's chat line on channel 11: not cut, 3 s",
         [&](AgentId a) {
             CharCliOnCodedTextAppend(reinterpret_cast<const wchar_t *>(Said(forty)));
             CharCliOnAgentChat(a, L"", 11);
         },
         forty, 3.0f},
        {"an agent's chat line on channel 3: no bubble",
         [&](AgentId a) {
             CharCliOnCodedTextAppend(reinterpret_cast<const wchar_t *>(Said(forty)));
             CharCliOnAgentChat(a, L"", 3);
         },
         L"-", 0},
        {"an agent's chat line in a battle instance of a map that keeps lines to the chat: no bubble",
         [&](AgentId a) {
             // The loop does not stop at the first match, so the last map with the flag is the one
             // used.
             for (uint32_t map = 0; map < CONST_MAP_NONE; ++map)
                 if (ConstGetMission(map)->flags & 0x40000)
                     Mission().mapId = map;
             Mission().instanceKind = 1;
             CharCliOnCodedTextAppend(reinterpret_cast<const wchar_t *>(Said(forty)));
             CharCliOnAgentChat(a, L"", 1);
         },
         L"-", 0},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        // A new id for each row, 10, 20 and so on, also keeps Shown from answering with the text
        // of an earlier row.
        A = 10 * uint32_t(&c - cases) + 10;
        AddAgent(A, {0, 0, 0});
        // Without this, time left over from earlier short frames would count towards the new
        // bubble's life.
        Flush();
        c.say(A);
        // The text has to be served before the trace is read, and this passes no frame time that
        // would shorten the life measured below.
        Decoded();
        EXPECT_EQ(Shown(A), c.shown);
        if (c.shown == L"-") {
            EXPECT_EQ(Bubble(A), 0u);
        } else {
            // For a life of 1.375 this stops at 1.275, just short of the timer, where the bubble
            // must still be fully opaque.
            Frame(c.life - 0.1f);
            EXPECT_NE(Bubble(A), 0u);
            EXPECT_EQ(FrGetAlpha(Bubble(A)), 1.0f);
            // The timer fires within this frame, whose time the fade of a second already counts.
            Frame(0.25f);
            // The fade has now counted 0.25 and 0.5 of its second, which leaves an alpha near
            // 0.25.
            Frame(0.5f);
            ASSERT_NE(Bubble(A), 0u);
            EXPECT_GT(FrGetAlpha(Bubble(A)), 0.2f);
            EXPECT_LT(FrGetAlpha(Bubble(A)), 0.3f);
            // The frame after the fade's end closes it.
            Frame(0.5f);
            Frame();
            EXPECT_EQ(Bubble(A), 0u);
        }
        // Undoes the battle instance of the last row, so the changed kind does not outlive its
        // case.
        Mission().instanceKind = 0;
        RemoveAgent(A);
        Frame();
    }
}

// One agent goes through the whole sequence, and each step builds on the bubble the step before it
// left.
TEST_F(AtMonologTest, ReplacedRemovedFilteredAndHeldInCinematics) {
    const std::wstring word = ConstFilterListedWord();
    ASSERT_FALSE(word.empty());
    AddAgent(A = 5, {0, 0, 0});
    const auto say = [&](const std::wstring & text) {
        CharCliOnMsg166(A, reinterpret_cast<const wchar_t *>(Said(text)));
        Settle();
    };
    say(L"first");
    // Keeps the first bubble's handle, because the child id alone cannot tell the old frame from
    // its replacement.
    const FrameId first = Bubble(A);
    say(L"say " + word + L" now");
    EXPECT_FALSE(FrIsValid(first));
    EXPECT_EQ(Shown(A), L"say " + word + L" now");
    // A stricter level filters the kept line, a looser one brings it back.
    std::wstring strict = L"say " + word + L" now";
    // The expected text is made with the filter itself, in place at level 3. If the word passed
    // unchanged, the level checks below would prove nothing, so the next line stops the test in
    // that case.
    ConstFilterChatText(strict.data(), 3);
    ASSERT_NE(strict, L"say " + word + L" now");
    for (const uint32_t level : {3u, 0u}) {
        FrBroadcastMessage(UI_MSG_CHAT_FILTER_CHANGED, &level, 0);
        EXPECT_EQ(Shown(A), level ? strict : L"say " + word + L" now");
    }
    const uint32_t agent = A;
    // No frame is drawn before the check: the removal has to take effect within the broadcast.
    FrBroadcastMessage(UI_MSG_AGENT_BUBBLE_REMOVE, &agent, 0);
    EXPECT_EQ(Bubble(A), 0u);
    // No bubble of a character's line while a cinematic runs.
    const uint32_t playing = 1;
    FrBroadcastMessage(UI_MSG_CINEMATIC_BEGIN, &playing, 0);
    say(L"hidden");
    EXPECT_EQ(Bubble(A), 0u);
    FrBroadcastMessage(UI_MSG_CINEMATIC_END, &playing, 0);
    say(L"again");
    EXPECT_NE(Bubble(A), 0u);
    // Server ids beyond the label range make nothing.
    const uint32_t far = AT_AGENT_LIMIT;
    FrBroadcastMessage(UI_MSG_AGENT_BUBBLE_REMOVE, &far, 0);
    CharCliOnMsg166(far, reinterpret_cast<const wchar_t *>(Said(L"x")));
    EXPECT_EQ(FrGetChild(m_view, AT_CHILD_MONOLOG + far), 0u);
}

TEST_F(AtMonologTest, TheTailStandsUnderTheAgentAndInsideTheBorder) {
    // The world x whose head point the view shows at the pixel column.
    const auto atColumn = [&](float column) {
        // Bisection over world x, which relies on the column growing with x. Points off the view
        // count as -1 on the left and 2000 on the right, so the search still turns the right way.
        // Sixty halvings of a range of 4000 go beyond what a float can resolve.
        float lo = -2000, hi = 2000;
        for (int i = 0; i < 60; ++i) {
            const float mid = (lo + hi) / 2;
            Vec2 p = {};
            const bool seen = Project({mid, 0, -92}, &p);
            if ((seen ? p.x : (mid < 0 ? -1.0f : 2000.0f)) < column)
                lo = mid;
            else
                hi = mid;
        }
        return (lo + hi) / 2;
    };
    struct Case {
        const char * name;
        float        column;
    } const cases[] = {{"left edge", 5}, {"middle", 512}, {"right edge", 1019}};
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        A += 10;
        const float x = atColumn(c.column);
        AddAgent(A, {x, 0, 0});
        CharCliOnMsg166(A, reinterpret_cast<const wchar_t *>(Said(L"a line of some length")));
        Settle();
        const std::vector<CtlDrawnVertex> grid = CtlReadVertices(Bubble(A), 0);
        // The corner indices below are only valid with the full grid, so a wrong count ends the
        // test here.
        ASSERT_EQ(grid.size(), AT_BUBBLE_VERTICES);
        Vec2 position = {}, anchor = {};
        FrGetRect(Bubble(A), &position, nullptr, nullptr, nullptr);
        ASSERT_TRUE(Project({x, 0, -92}, &anchor));
        // Vertices 0 and 5 span the bubble's width; 2 and 3 bound the tail, so its offset is
        // measured from the left side.
        const float width = grid[5].x - grid[0].x, tail = grid[2].x - grid[0].x;
        EXPECT_FLOAT_EQ(grid[3].x - grid[2].x, 8.0f);
        // At either border the bubble stops and the tail moves within it, but no nearer than 4 to
        // a side. On the right, an offset of width minus 12 plus the tail's 8 leaves exactly those
        // 4.
        if (c.column < 100) {
            EXPECT_NEAR(position.x, 1.0f, 0.01f);
            EXPECT_FLOAT_EQ(tail, 4.0f);
        } else if (c.column > 1000) {
            EXPECT_NEAR(position.x + width, 1023.0f - 3, 0.01f);
            EXPECT_FLOAT_EQ(tail, width - 12);
        } else {
            // Away from the borders the tail's middle, 4 past its left side, meets the projected
            // point to within 0.6 of a pixel.
            EXPECT_NEAR(position.x + tail + 4, anchor.x, 0.6f);
        }
        RemoveAgent(A);
        Frame();
    }
}

} // namespace
