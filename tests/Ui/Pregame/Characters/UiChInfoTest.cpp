// The character info panel over characters put into the account's list: its lines and their
// texts decoded by the generator's string files, its answers to the queries, the grammatical
// form on its lines and the stacking of the enabled lines.
#include "Ui/Shell/Errors/UiErrorSupport.h"

#include "Client/Character/CharCli.h"
#include "Const/ConstChar.h"
#include "Const/ConstMission.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Frame/FrRect.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Support/TestAssert.h"
#include "Support/TestGuardedBytes.h"
#include "Support/TestLog.h"
#include "Ui/Pregame/Characters/UiChInfo.h"
#include "Ui/Pregame/Characters/UiChSummary.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Stores character records in the account's list, opens the info panel on them and compares its
// lines, texts and answers with what each record holds. Records come from a summary that is
// published to bytes, or from raw bytes where a malformed record is wanted. The panel looks a
// character up by name, so a record has to be stored before the panel is opened or told to switch
// to it. One panel is open at a time, and the fixture's helpers read that one. The lines are
// listed here from top to bottom as the panel stacks them, which is not the order of their ids: 3,
// 4, 6, 0, 1, 2, 5.
constexpr uint32_t LINES[] = {
    UI_CH_INFO_LINE_NAME, UI_CH_INFO_LINE_PROFESSIONS, UI_CH_INFO_LINE_GROUP, UI_CH_INFO_LINE_CAMPAIGN,
    UI_CH_INFO_LINE_LEVEL, UI_CH_INFO_LINE_LOCATION, UI_CH_INFO_LINE_UNREADABLE,
};

// A readable summary: a female (sex field 1) of `profession`, campaign 3, level 17.
UiChSummary Summary(uint32_t profession, uint32_t secondary) {
    UiChSummary s;
    // Init has to come before the assignments, since fields not set here, such as map, group and
    // location, keep the values it gives them.
    UiChSummaryInit(&s);
    s.appearance = CharCliAppearanceMakeField(3, profession) | CharCliAppearanceMakeField(6, 1);
    s.campaign = 3;
    s.level = 17;
    s.secondaryProfession = secondary;
    return s;
}

// Goes through the published byte form, so the panel has to read the record back from bytes and
// never sees the summary itself.
void Store(const wchar_t name[], const UiChSummary & s) {
    TArray<uint8_t> bytes;
    UiChSummaryPublish(&s, &bytes);
    GcTestStoreCharacter(name, uint32_t(bytes.Count()), bytes.Data());
}

// Takes the bytes as they are, for records that are too short, carry another first byte or are
// random.
void Store(const wchar_t name[], std::vector<uint8_t> bytes) {
    GcTestStoreCharacter(name, uint32_t(bytes.size()), bytes.data());
}

class UiChInfoTest : public CUiErrorTest {
protected:
    // The list outlives a single test, so it is emptied both before and after each one; a leftover
    // character could otherwise be found by name.
    void SetUp() override {
        CUiErrorTest::SetUp();
        GcTestClearCharacters();
        m_parent = Make({'P', 0, 0, 0, 800, 600});
    }
    void TearDown() override {
        GcTestClearCharacters();
        CUiErrorTest::TearDown();
    }

    // Hands the name over as the creation parameter and remembers the new panel as the one the
    // other helpers read. The fixed size of 300 by 240 gives the stacking test a known height to
    // start from.
    FrameId Open(const wchar_t name[]) {
        m_panel = FrCreate(m_parent, 0, 14, UiChInfoProc, reinterpret_cast<uintptr_t>(name), nullptr);
        FrSetPosition(m_panel, {100, 200}, {300, 240});
        return m_panel;
    }
    FrameId Line(uint32_t line) const { return FrGetChild(m_panel, line); }
    // The line's text decoded; "" for a cleared line.
    std::string Text(uint32_t line) const {
        // A cleared line holds an empty string, which is answered directly and not passed to the
        // decoder. The cast needs wchar_t to be 16 bits wide.
        std::wstring text;
        CtlTextGet(Line(line), &text);
        return text.empty() ? "" : Decode(reinterpret_cast<const uint16_t *>(text.c_str()));
    }
    uint32_t Ask(uint32_t message) const {
        // The panel writes its answer through the pointer. The starting value is none of the
        // expected answers, so a query the panel ignores fails the comparison and cannot pass as
        // 0.
        uint32_t answer = 0xDEADBEEF;
        FrSendMessage(m_panel, message, 0, reinterpret_cast<uintptr_t>(&answer));
        return answer;
    }
    std::vector<uint32_t> Answers() const {
        return {Ask(UI_CH_INFO_GET_CAMPAIGN), Ask(UI_CH_INFO_GET_GROUP), Ask(UI_CH_INFO_GET_PROFESSION),
                Ask(UI_CH_INFO_GET_SECONDARY), Ask(UI_CH_INFO_GET_READABLE)};
    }
    // 10 or 11 when the line's text ends in that text, else 0.
    uint32_t Form(uint32_t line) const {
        std::wstring text;
        CtlTextGet(Line(line), &text);
        for (uint32_t form : {10u, 11u}) {
            // Appending the form to text 1 and skipping the first unit, which is text 1 itself,
            // leaves just the units the form adds. A line has the form when it ends in those units
            // and has something before them.
            const std::wstring tail = reinterpret_cast<const wchar_t *>(TextConcatId(TextEncodeId(1), form)) + 1;
            if (text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
                return form;
        }
        return 0;
    }
    std::vector<uint32_t> Enabled() const {
        // Follows the order of LINES, so expected lists are written top to bottom: a readable
        // character gives 3, 4, 6, 0, 1, 2 and an unreadable one 3, 5.
        std::vector<uint32_t> lines;
        for (uint32_t line : LINES)
            if (FrIsEnabled(Line(line)))
                lines.push_back(line);
        return lines;
    }

    FrameId m_parent = 0, m_panel = 0;
};

// The campaign answered for an unreadable character. It differs from 0, which is the answer for a
// readable character without a campaign.
constexpr uint32_t UNKNOWN = 0xFFFFFFFF;

TEST_F(UiChInfoTest, AReadableCharacter) {
    UiChSummary s = Summary(4, 7);
    s.map = 1;
    s.group = 0;
    s.extra = 1;
    Store(L"Ysolde Marr", s);
    Open(L"Ysolde Marr");
    EXPECT_EQ(Enabled(), (std::vector<uint32_t>{3, 4, 6, 0, 1, 2}));
    EXPECT_EQ(Text(UI_CH_INFO_LINE_NAME), "Ysolde Marr");
    EXPECT_EQ(Text(UI_CH_INFO_LINE_PROFESSIONS), "#767 " + Decode(TextEncodeId(ConstGetProfessionText(4))) + " " +
                                                     Decode(TextEncodeId(ConstGetProfessionText(7))));
    EXPECT_EQ(Text(UI_CH_INFO_LINE_GROUP), "#456");
    EXPECT_EQ(Text(UI_CH_INFO_LINE_CAMPAIGN), Decode(TextEncodeId(ConstGetChapterText2(3))));
    EXPECT_EQ(Text(UI_CH_INFO_LINE_LEVEL), "#458 17");
    EXPECT_EQ(Text(UI_CH_INFO_LINE_LOCATION), "#455 " + Decode(TextEncodeId(ConstGetMission(1)->name)));
    // The level and the map's name are the parameters.
    std::wstring level, location;
    // Decoding gives "#458 17" without a trace of the form, so the encoded text is compared as
    // well: the level as a number parameter, then form 10 for a female.
    CtlTextGet(Line(UI_CH_INFO_LINE_LEVEL), &level);
    EXPECT_EQ(level, reinterpret_cast<const wchar_t *>(
                         TextConcatId(TextEncodeIdParams(458, TEXT_PARAM_NUM1, 17, TEXT_PARAM_END), 10)));
    CtlTextGet(Line(UI_CH_INFO_LINE_LOCATION), &location);
    // The map's name is itself an encoded text inside text 455, and no form follows it.
    EXPECT_EQ(location, reinterpret_cast<const wchar_t *>(TextEncodeIdParams(
                            455, TEXT_PARAM_TEXT1, TextEncodeId(ConstGetMission(1)->name), TEXT_PARAM_END)));
    // Campaign, group, profession, secondary, readable; the extra flag is kept but not asked.
    EXPECT_EQ(Answers(), (std::vector<uint32_t>{3, 0, 4, 7, 1}));
}

TEST_F(UiChInfoTest, EdgeCases) {
    UiChSummary located = Summary(2, 0);
    // Both a map and a location record are set, to show which one wins: a single non-zero entry is
    // enough for text 511 to replace the name of map 5.
    located.map = 5;
    located.location[2] = 9;
    struct Case {
        const char *             what;
        std::vector<uint8_t>     bytes;
        std::vector<uint32_t>    enabled;
        std::vector<uint32_t>    answers;
        std::vector<std::string> texts;   // lines 4, 5, 2
    };
    // Same conversion as Store, but it returns the bytes, so that published and handmade records
    // fit in one table and a published one can be altered first.
    const auto published = [](const UiChSummary & s) {
        TArray<uint8_t> bytes;
        UiChSummaryPublish(&s, &bytes);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    };
    const Case cases[] = {
        {"one zero byte", {0}, {3, 4, 6, 0, 1, 2}, {1, 0, 0, 0, 1}, {"#3", "", ""}},
        {"unreadable", {7, 0, 1, 2}, {3, 5}, {UNKNOWN, 0, 11, 11, 0}, {"", "#460", ""}},
        {"an older version", [&] {
             std::vector<uint8_t> b = published(Summary(4, 0));
             // With 5 as its first byte and a length of 37, the record is expected to give the
             // same lines and answers as bytes that cannot be read at all.
             b[0] = 5;
             b.resize(37 + 4 * 0);
             return b;
         }(), {3, 5}, {UNKNOWN, 0, 11, 11, 0}, {"", "#460", ""}},
        {"a location record", published(located), {3, 4, 6, 0, 1, 2}, {3, 0, 2, 0, 1},
         {Decode(TextEncodeId(ConstGetProfessionText(2))), "", "#455 #511"}},
        {"secondary profession 0", published(Summary(9, 0)), {3, 4, 6, 0, 1, 2}, {3, 0, 9, 0, 1},
         {Decode(TextEncodeId(ConstGetProfessionText(9))), "", ""}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a list with just its own record and a newly created panel, so
        // nothing shown can come from the case before.
        GcTestClearCharacters();
        Store(L"Brannoc", c.bytes);
        Open(L"Brannoc");
        EXPECT_EQ(Text(UI_CH_INFO_LINE_NAME), "Brannoc");
        EXPECT_EQ(Enabled(), c.enabled);
        // A line left out is not drawn either (hidden), or it shows through the lines placed over it.
        for (uint32_t line = 0; line < UI_CH_INFO_LINES; ++line)
            EXPECT_EQ(FrIsVisible(Line(line)), FrIsEnabled(Line(line))) << line;
        EXPECT_EQ(Answers(), c.answers);
        // The texts of these two lines count only while the line is enabled. The location is
        // compared in every case, so it has to be empty for unreadable characters too.
        EXPECT_EQ(FrIsEnabled(Line(UI_CH_INFO_LINE_PROFESSIONS)) ? Text(UI_CH_INFO_LINE_PROFESSIONS) : "", c.texts[0]);
        EXPECT_EQ(FrIsEnabled(Line(UI_CH_INFO_LINE_UNREADABLE)) ? Text(UI_CH_INFO_LINE_UNREADABLE) : "", c.texts[1]);
        EXPECT_EQ(Text(UI_CH_INFO_LINE_LOCATION), c.texts[2]);
        FrDestroy(m_panel);
    }
    // The location record names no map: text 511 whatever the map.
    GcTestClearCharacters();
    Store(L"Brannoc", published(located));
    Open(L"Brannoc");
    std::wstring location;
    CtlTextGet(Line(UI_CH_INFO_LINE_LOCATION), &location);
    EXPECT_EQ(location, reinterpret_cast<const wchar_t *>(
                            TextEncodeIdParams(455, TEXT_PARAM_TEXT1, TextEncodeId(511), TEXT_PARAM_END)));
}

TEST_F(UiChInfoTest, AMissingCharacterIsUnreadable) {
    Store(L"Ysolde Marr", Summary(4, 7));
    // The log is captured from before the panel opens, as the failed lookup further down is
    // reported there and not through an answer.
    CTestLogLines log;
    Open(L"Ysolde Marr");
    EXPECT_EQ(Answers(), (std::vector<uint32_t>{3, 0, 4, 7, 1}));
    // The list was rebuilt under the panel.
    GcTestClearCharacters();
    FrSendMessage(m_panel, UI_CH_INFO_SET_CHARACTER, reinterpret_cast<uintptr_t>(L"Ysolde Marr"), 0);
    EXPECT_TRUE(log.Has("no character 'Ysolde Marr'"));
    // The panel already showed this character, so the switch has to withdraw what it knew: 3, 0,
    // 4, 7, 1 becomes unknown, 0, 11, 11, 0. The name stays, because it comes from the message and
    // not from the list.
    EXPECT_EQ(Enabled(), (std::vector<uint32_t>{3, 5}));
    EXPECT_EQ(Answers(), (std::vector<uint32_t>{UNKNOWN, 0, 11, 11, 0}));
    EXPECT_EQ(Text(UI_CH_INFO_LINE_NAME), "Ysolde Marr");
}

TEST_F(UiChInfoTest, TheFormEndsEveryLineButNameAndLocation) {
    UiChSummary male = Summary(3, 1);
    // Replaces the whole appearance with the profession field alone, which leaves the sex field at
    // 0 and so selects form 11.
    male.appearance = CharCliAppearanceMakeField(3, 3);
    // Gives the location line a real text, so that finding no form on it means more than finding
    // it empty.
    male.map = 2;
    Store(L"Ysolde Marr", Summary(3, 1));
    Store(L"Tavish Rune", male);
    // Unreadable, so the sex is not known; the lines are then expected in form 11, like those of a
    // male.
    Store(L"Quillon", std::vector<uint8_t>{9, 9});
    struct Case {
        const wchar_t * name;
        uint32_t        form;
    };
    for (const Case c : {Case{L"Ysolde Marr", 10}, Case{L"Tavish Rune", 11}, Case{L"Quillon", 11}}) {
        SCOPED_TRACE(c.form);
        Open(c.name);
        for (uint32_t line : LINES) {
            // Name and location never carry a form, and lines that are not enabled must not end in
            // one either; for all of these Form has to return 0.
            const bool shown =
                FrIsEnabled(Line(line)) && line != UI_CH_INFO_LINE_NAME && line != UI_CH_INFO_LINE_LOCATION;
            EXPECT_EQ(Form(line), shown ? c.form : 0) << line;
        }
        FrDestroy(m_panel);
    }
}

TEST_F(UiChInfoTest, GroupCharactersAndCampaignsOutsideTheTable) {
    UiChSummary group = Summary(5, 0);
    group.group = 1;
    UiChSummary none = Summary(5, 0);
    // Campaign 0 leaves the campaign line enabled but empty, whereas a group character loses the
    // line altogether although its campaign is 3.
    none.campaign = 0;
    none.map = 900;  // past the maps that have records
    Store(L"Ysolde Marr", Summary(4, 7));
    Store(L"Tavish Rune", group);
    Store(L"Quillon", none);
    Open(L"Ysolde Marr");
    // One panel is switched between the characters, not reopened, so a line or text that is not
    // updated would show up here.
    FrSendMessage(m_panel, UI_CH_INFO_SET_CHARACTER, reinterpret_cast<uintptr_t>(L"Tavish Rune"), 0);
    EXPECT_EQ(Enabled(), (std::vector<uint32_t>{3, 4, 6, 1, 2}));
    EXPECT_EQ(Text(UI_CH_INFO_LINE_GROUP), "#457");
    EXPECT_EQ(Ask(UI_CH_INFO_GET_GROUP), 1u);
    // The campaign and the place of the character before are not shown for one without them.
    FrSendMessage(m_panel, UI_CH_INFO_SET_CHARACTER, reinterpret_cast<uintptr_t>(L"Ysolde Marr"), 0);
    // The character just before this one has a campaign and its line enabled, so an empty campaign
    // line proves that the text was cleared.
    FrSendMessage(m_panel, UI_CH_INFO_SET_CHARACTER, reinterpret_cast<uintptr_t>(L"Quillon"), 0);
    EXPECT_EQ(Enabled(), (std::vector<uint32_t>{3, 4, 6, 0, 1, 2}));
    EXPECT_EQ(Text(UI_CH_INFO_LINE_CAMPAIGN), "");
    EXPECT_EQ(Text(UI_CH_INFO_LINE_LOCATION), "");
    EXPECT_EQ(Ask(UI_CH_INFO_GET_CAMPAIGN), 0u);
}

TEST_F(UiChInfoTest, EnabledLinesStackDownFromTheName) {
    UiChSummary s = Summary(4, 7);
    // The location line is enabled even without a map but is then empty, and the wait below, which
    // needs a text on every enabled line, would never be met.
    s.map = 1;
    Store(L"Ysolde Marr", s);
    Store(L"Quillon", std::vector<uint8_t>{9, 9});
    for (const wchar_t * name : {L"Ysolde Marr", L"Quillon"}) {
        Open(name);
        // Every enabled line shows its decoded text.
        ASSERT_TRUE(CCtlTextStrings::TickUntil([this] {
            // Layout is checked only after the texts have arrived, because the decoded strings are
            // not there at once and the check needs lines of real height.
            for (uint32_t line : Enabled()) {
                std::wstring shown;
                CtlTextGetString(Line(line), &shown);
                if (shown.empty())
                    return false;
            }
            return true;
        }));
        IFrame::LayoutPass();
        Vec2 panel{};
        FrGetRect(m_panel, nullptr, &panel, nullptr, nullptr);
        // Positions are relative to the panel with y growing upwards, so stacking starts near its
        // full height. With a text height of 16, for example, the first line's top is at 240 - 8 =
        // 232.
        float top = panel.y - FrGetTextHeight(m_panel) / 2;
        std::vector<uint32_t> order;
        for (uint32_t line : LINES) {
            if (!FrIsEnabled(Line(line)))
                continue;
            order.push_back(line);
            Vec2 at{}, size{};
            FrGetRect(Line(line), &at, &size, nullptr, nullptr);
            EXPECT_NEAR(at.x, 15, 0.5f) << line;
            EXPECT_NEAR(at.y + size.y, top, 0.5f) << line;
            EXPECT_GT(size.y, 0) << line;
            // The bottom of this line is the top expected for the next enabled one, so a disabled
            // line must leave no gap.
            top = at.y;
        }
        EXPECT_EQ(order, Enabled());
        // Measured with no room offered, the panel still asks for at least 256 by 140.
        const Vec2 size = FrMeasure(m_panel, {0, 0});
        EXPECT_GE(size.x, 256.f);
        EXPECT_GE(size.y, 140.f);
        FrDestroy(m_panel);
    }
}

TEST_F(UiChInfoTest, ProfessionTexts) {
    // "#N", as the generator's string files decode text N.
    const auto id = [](TextId text) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "#%u", text);
        return std::string(buffer);
    };
    // Expected texts are built from the constant tables, so the cases hold whatever ids those
    // tables give.
    const auto name = [&](uint32_t p) { return id(ConstGetProfessionText(p)); };
    const auto abbrev = [&](uint32_t p) { return id(ConstGetProfessionAbbrevText(p)); };
    struct Case {
        uint32_t    profession, secondary;
        bool        abbreviated;
        std::string text;
    };
    // Professions 1 to 10 count; 11 and above are treated as 0. A secondary of 0 leaves the first
    // name alone, and both at 0 give text 3. For 15 and 4 the first becomes 0, but the secondary
    // is valid, so the pair's text 767 is used with the names of 0 and 4.
    const Case cases[] = {
        {0, 0, false, "#3"},       {12, 0, false, "#3"},      {15, 4, false, "#767 " + name(0) + " " + name(4)},
        {4, 0, false, name(4)},    {4, 11, false, name(4)},   {4, 7, false, "#767 " + name(4) + " " + name(7)},
        {10, 0, true, abbrev(10)}, {1, 14, true, abbrev(1)},  {1, 10, true, "#767 " + abbrev(1) + " " + abbrev(10)},
    };
    for (const Case & c : cases)
        EXPECT_EQ(Decode(UiChInfoProfessionText(c.profession, c.secondary, c.abbreviated)), c.text)
            << c.profession << " " << c.secondary << " " << c.abbreviated;
    // Both professions are the parameters of the pair's text.
    const std::wstring pair = reinterpret_cast<const wchar_t *>(UiChInfoProfessionText(15, 4, true));
    // Decoding would give the same string if the names were merely joined, so the encoded form is
    // compared: two numbered text parameters, the first from the out-of-range 15 read as 0.
    EXPECT_EQ(pair, reinterpret_cast<const wchar_t *>(TextEncodeIdParams(
                        767, TEXT_PARAM_TEXT1, TextEncodeId(ConstGetProfessionAbbrevText(0)), TEXT_PARAM_TEXT1 + 1,
                        TextEncodeId(ConstGetProfessionAbbrevText(4)), TEXT_PARAM_END)));
}

// Random data of length 0-80 through the summary (placed against an inaccessible page) and, cut
// to the list's 64 bytes, through the panel: no assertion, and the panel answers as the summary
// reads.
TEST_F(UiChInfoTest, MutatedDataNeverAsserts) {
    const char * fixed = std::getenv("OV_TEST_SEED");
    // Base 0 lets the variable be written in decimal or in hex with 0x, the way the seed is
    // printed.
    const uint32_t seed = fixed ? uint32_t(std::strtoul(fixed, nullptr, 0)) : 0x199C4A;
    std::printf("UiChInfo mutation seed %#x (OV_TEST_SEED repeats it)\n", seed);
    std::mt19937 random(seed);
    const std::vector<uint8_t> base = [] {
        TArray<uint8_t> bytes;
        UiChSummary s = Summary(6, 2);
        // Five components make the base record longer, so that mutations also land in the part
        // that follows the fixed fields.
        s.components = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}};
        UiChSummaryPublish(&s, &bytes);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }();
    // Turns a failed assertion into an exception, which the loop reports together with the case
    // number.
    CTestAssertCatcher catcher;
    CTestGuardedBytes guard;
    Store(L"Morwen", Summary(1, 0));
    Open(L"Morwen");
    uint32_t readable = 0;
    for (int i = 0; i < 100000; ++i) {
        // Mostly a valid record with a few bytes changed, so that the deeper paths are reached.
        std::vector<uint8_t> data(random() % 81);
        // Within the base record a byte is kept three times in four; past its end every byte is
        // random.
        for (size_t k = 0; k < data.size(); ++k)
            data[k] = k < base.size() && random() % 4 ? base[k] : uint8_t(random());
        // Half of the rounds get a first byte from 0 to 7, and independently half get a second
        // byte of 0.
        if (!data.empty() && random() % 2)
            data[0] = uint8_t(random() % 8);
        if (data.size() > 1 && random() % 2)
            data[1] = 0;
        try {
            UiChSummary s;
            UiChSummaryInit(&s);
            bool converted = false;
            // The uncut length is tried just for assertions and reads past the end; its result is
            // not compared, since the panel never sees more than 64 bytes.
            UiChSummarySet(&s, uint32_t(data.size()), guard.Place(data), &converted);
            // The list keeps 64 bytes; the panel shows what the summary reads of them.
            data.resize(std::min<size_t>(data.size(), GC_CHARACTER_DATA_BYTES));
            // Starts afresh so that fields filled from the uncut data do not remain. A record that
            // is read but had to be converted counts as unreadable for the panel.
            UiChSummaryInit(&s);
            const bool expected =
                UiChSummarySet(&s, uint32_t(data.size()), guard.Place(data), &converted) && !converted;
            Store(L"Morwen", data);
            // The same panel takes every record, so each is shown over whatever the one before
            // left behind.
            FrSendMessage(m_panel, UI_CH_INFO_SET_CHARACTER, reinterpret_cast<uintptr_t>(L"Morwen"), 0);
            const bool shown = Ask(UI_CH_INFO_GET_READABLE);
            readable += shown;
            ASSERT_EQ(shown, expected) << i;
            ASSERT_EQ(FrIsEnabled(Line(UI_CH_INFO_LINE_UNREADABLE)) != 0, !shown) << i;
            ASSERT_EQ(Ask(UI_CH_INFO_GET_CAMPAIGN) == UNKNOWN, !shown) << i;
        } catch (const TestAssertion & a) {
            FAIL() << "case " << i << ": assertion " << a.expression << " at " << a.file << ":" << a.line;
        }
        // No frames run in this loop, so the text buffers are recycled by hand on each round.
        TextRecycleBuffers();
    }
    std::printf("UiChInfo mutation: %u of 100000 readable\n", readable);
    // Without this the comparison could hold simply because every record was refused; it makes
    // sure the readable path was exercised as well.
    EXPECT_GT(readable, 1000u);
}

} // namespace
