// The edit drawn on the recording device: the background kinds it asks for and where, the 80-unit
// scroll, and the input method: the calls it gets in order as the edit gains and loses the focus
// and hosts a composition and a candidate list, and seeded compositions through the framework.
#include "Engine/Controls/CtlEditDrawSupport.h"
#include "Engine/Controls/CtlImeSupport.h"
#include "Engine/Controls/CtlTestSupport.h"
#include "Engine/Frame/FrContentSupport.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Engine/Controls/Edit/CtlIme.h"
#include "Engine/Events/Evt.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrMsg.h"
#include "Text/Text.h"
#include "Support/TestSeed.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

using namespace CtlEditDrawSupport;

TEST_F(CtlEditDraw, PlainTextDrawsAtTheIndicatorAndNeverScrolls) {
    Open(CTL_EDIT_IME, L"abc");
    FrSetFocus(m_edit);
    EXPECT_EQ(Only(Drawn(), "text"), std::vector<std::string>{"text 0"});
    // With an input method shown the text starts after the indicator; the caret follows.
    ImeState(0, 1);
    const float indicator = 1.2f * FrGetTextHeight(m_edit);
    const auto drawn = Drawn();
    EXPECT_EQ(Only(drawn, "text"), std::vector<std::string>{"text " + std::to_string(int(indicator))});
    EXPECT_EQ(Only(drawn, "bg 12").size(), 1u) << "the indicator";
    CtlEditSetSelection(m_edit, 3, 3);
    EXPECT_EQ(Only(Drawn(), "bg 1 "), std::vector<std::string>{"bg 1 L7 " + Rect({indicator + 29, 0, indicator + 31, 22})});
}

TEST_F(CtlEditDraw, ScrollsInStepsOf80) {
    Open(0, std::wstring(40, L'x').c_str());
    FrSetFocus(m_edit);
    const struct {
        const char * name;
        uint32_t     caret;
        bool         right;  // then one step right
        int          textX;
    } cases[] = {
        {"the caret at the right edge", 20, false, 0},
        {"ten units past it: a step of 80", 20, true, -80},
        {"the end of the text: the last step stops at its end", 40, false, -200},
        {"back to the start", 0, false, 0},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        CtlEditSetSelection(m_edit, c.caret, c.caret);
        if (c.right)
            Key(KEY_RIGHT);
        EXPECT_EQ(Only(Drawn(), "text"), std::vector<std::string>{"text " + std::to_string(c.textX)});
    }
}

TEST_F(CtlEditDraw, KindsColoursAndRectangles) {
    const struct {
        const char *             name;
        const wchar_t *          text;
        bool                     readOnly, hint, focus;
        int32_t                  caret;  // set after the focus (-1: as the focus leaves it)
        std::vector<uint32_t>    marks;
        std::vector<std::string> drawn;  // the backgrounds asked for
    } cases[] = {
        {"the focus selects everything", L"abcd", false, false, true, -1, {},
         {"bg 0 L0 -4,-4-204,26", "bg 13 L8 0,0-40,22"}},
        {"a caret at the end, two scale units wide", L"abcd", false, false, true, 4, {},
         {"bg 0 L0 -4,-4-204,26", "bg 1 L7 39,0-41,22"}},
        {"at 0 the caret moves right to stay inside", L"abcd", false, false, true, 0, {},
         {"bg 0 L0 -4,-4-204,26", "bg 1 L7 0,0-2,22"}},
        {"read-only: the dark box even with the focus and no caret", L"abcd", true, false, true, 2, {},
         {"bg 0 L0 -4,-4-204,26"}},
        {"without the focus: the dark box, no caret", L"abcd", false, false, false, -1, {},
         {"bg 0 L0 -4,-4-204,26"}},
        {"marks {0, 1, 1, 0}: one mark over characters 1-2", L"abcd", false, false, false, -1, {0, 1, 1, 0},
         {"bg 0 L0 -4,-4-204,26", "bg 3 L4 10,-1-30,23"}},
        {"the hint with the focus is selected, the caret at 0", L"", false, true, true, -1, {},
         {"bg 0 L0 -4,-4-204,26", "bg 13 L8 0,0-50,22", "bg 1 L7 0,0-2,22"}},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        Open(0, c.text);
        if (!c.marks.empty())
            CtlEditSetFilter(m_edit, c.marks.size(), reinterpret_cast<uintptr_t>(c.marks.data()));
        FrSendMessage(m_edit, CTL_EDIT_MSG_SET_READ_ONLY, c.readOnly, 0);
        if (c.focus)
            FrSetFocus(m_edit);
        if (c.caret >= 0)
            CtlEditSetSelection(m_edit, uint32_t(c.caret), uint32_t(c.caret));
        if (c.hint) {
            FrSendMessage(m_edit, CTL_EDIT_MSG_SET_HINT, reinterpret_cast<uintptr_t>(TextEncodeId(HINT_TEXT)), 0);
            ASSERT_TRUE(CCtlTextStrings::TickUntil([&] { return !Only(Drawn(), "bg 13").empty(); }));
        }
        EXPECT_EQ(Only(Drawn(), "bg"), c.drawn);
        FrSetFocus(0);
        FrDestroy(m_parent);
    }
}

// A composition as the framework delivers it.
struct CComposition {
    std::wstring          text;
    uint32_t              selStart, selEnd, composing, interim;
    std::vector<uint32_t> clauses;  // start, end, attribute each

    FrImeCompositionRecord Record() const {
        return {selStart, selEnd, 0, composing, interim, text.c_str(), uint32_t(text.size() + 1),
                clauses.empty() ? nullptr : clauses.data(), uint32_t(clauses.size() / 3)};
    }
};

TEST_F(CtlEditDraw, CompositionClausesAndTargetSelection) {
    Open(CTL_EDIT_IME, L"ab");
    FrSetFocus(m_edit);
    ImeState(0, 1);
    const float indicator = 1.2f * FrGetTextHeight(m_edit);
    g_notes.clear();
    const CComposition composition{L"abXYZ", 5, 2, 1, 0, {2, 3, 0, 3, 5, 1, 1, 9, 2, 4, 3, 3, 2, 5, 200}};
    const FrImeCompositionRecord record = composition.Record();
    Send(FR_MSG_IME_COMPOSITION, &record);
    EXPECT_EQ(g_notes, std::vector<uint32_t>{CTL_EDIT_NOTIFY_CHANGED});
    wchar_t text[16];
    CtlEditGetText(m_edit, std::size(text), text);
    EXPECT_STREQ(text, L"abXYZ");
    const auto drawn = Drawn();
    // The reversed clause and the one past the text are left out; attribute 200 draws as 6. The
    // target clause (attribute 1) is the selection; no caret while composing.
    auto at = [&](float a, float b) { return Rect({indicator + a, -1, indicator + b, 23}); };
    EXPECT_EQ(Only(drawn, "bg 5"), std::vector<std::string>{"bg 5 L4 " + at(21, 29)});
    EXPECT_EQ(Only(drawn, "bg 6"), std::vector<std::string>{"bg 6 L4 " + at(31, 49)});
    EXPECT_EQ(Only(drawn, "bg 11"), std::vector<std::string>{"bg 11 L4 " + at(21, 49)});
    EXPECT_EQ(Only(drawn, "bg 13"), std::vector<std::string>{"bg 13 L8 " + Rect({indicator + 30, 0, indicator + 50, 22})});
    EXPECT_EQ(Only(drawn, "bg 1 "), std::vector<std::string>{});
    EXPECT_EQ(InfoLines(), (std::vector<std::string>{
                               "CtlEdit: composition clauses reversed or past its 5 units left out",
                               "CtlEdit: composition clause attributes above 6 drawn as 6"}));
    // Without an input method shown compositions are ignored.
    ImeState(0, 0);
    const CComposition ignored{L"zz", 2, 2, 1, 0, {}};
    const FrImeCompositionRecord second = ignored.Record();
    Send(FR_MSG_IME_COMPOSITION, &second);
    CtlEditGetText(m_edit, std::size(text), text);
    EXPECT_STREQ(text, L"abXYZ");
}

// The calls into the input method, a step at a time; "status S L" when the status changed.
TEST_F(CtlEditDraw, InputMethodCallOrder) {
    CCtlImeCalls calls(m_recorder);
    Open(CTL_EDIT_IME, L"ab");
    Step();
    EvtSetImeStatus(7, 0);
    uint32_t status = 7, language = 0;
    std::string textRect;
    auto take = [&] {
        std::vector<std::string> taken;
        for (std::string & call : calls.Take()) {
            if (call.rfind("ImeSetTextRect", 0) == 0)
                textRect = call;
            else
                taken.push_back(call);
        }
        if (EvtGetImeStatus() != status || EvtGetImeLanguage() != language) {
            status = EvtGetImeStatus();
            language = EvtGetImeLanguage();
            taken.push_back("status " + std::to_string(status) + " " + std::to_string(language));
        }
        return taken;
    };
    CtlImeCandBlock block;
    block.header = {0, 14, 1, 1, 0, 7, 0, 0};
    block.strings = {L"one", L"two", L"three"};
    std::vector<wchar_t> units;
    const FrImeCandidateRecord candidates = block.Record(&units);
    const CComposition composition{L"abX", 3, 2, 1, 0, {2, 3, 1}};
    const FrImeCompositionRecord record = composition.Record();

    FrSetFocus(m_edit);
    EXPECT_EQ(take(), (std::vector<std::string>{"ime 1 0", "ImeSetText 3 0 0 0 \"ab\"", "ImeSetSelection 2 0 2 0",
                                                 "status 0 5"}));
    ImeState(7, 1);
    Send(FR_MSG_IME_COMPOSITION, &record);
    EXPECT_EQ(take(), std::vector<std::string>{});
    Send(FR_MSG_IME_CANDIDATE_OPEN, &candidates);
    Step();
    const FrameId list = FrGetChild(m_edit, CTL_EDIT_CHILD_CANDIDATES);
    ASSERT_NE(list, 0u);
    // Beneath the caret's line, at the caret unless that would take it past the edit's right edge.
    Vec2 at, size;
    FrGetRect(list, &at, &size, nullptr, nullptr);
    EXPECT_FLOAT_EQ(at.y, -size.y);
    const float caretX = 1.2f * FrGetTextHeight(m_edit) + 30;
    EXPECT_FLOAT_EQ(at.x, std::max(0.0f, std::min(caretX, 200 - size.x)));
    EXPECT_EQ(take(), std::vector<std::string>{});
    // The input method's text rectangle: from the caret to the edit's right edge, from its upper
    // edge down to the caret's line, in the window's pixels with y down. The content area of the
    // edit at (100, 100) starts 4 units in.
    const float scale = FrGetUiScale(), rootHeight = FrGetRootClientSize().y;
    char expected[120];
    std::snprintf(expected, sizeof(expected), "ImeSetTextRect %d %d %d %d", int((104 + caretX) / scale),
                  int((rootHeight - 126) / scale), int(304 / scale), int((rootHeight - 104) / scale + 0.5f));
    EXPECT_EQ(textRect, expected);
    Send(FR_MSG_IME_CANDIDATE_CLOSE, nullptr);
    EXPECT_EQ(FrGetChild(m_edit, CTL_EDIT_CHILD_CANDIDATES), 0u);
    Send(FR_MSG_IME_CANDIDATE_OPEN, &candidates);
    // Typing ends the composition through the input method first.
    const FrKeyRecord typed{L'q', 0, 0};
    Send(FR_MSG_CHAR, &typed);
    EXPECT_EQ(take(), std::vector<std::string>{"ime 6 0"});
    Send(FR_MSG_IME_COMPOSITION, &record);
    g_notes.clear();
    FrSetFocus(0);
    EXPECT_EQ(take(), (std::vector<std::string>{"ime 5 0", "ime 2 0", "ime 0 0", "status 7 0"}));
    EXPECT_EQ(FrGetChild(m_edit, CTL_EDIT_CHILD_CANDIDATES), 0u);
    EXPECT_EQ(g_notes, (std::vector<uint32_t>{CTL_EDIT_NOTIFY_CHANGED, CTL_EDIT_NOTIFY_FOCUS_LOST}));
    // Released once: losing a focus it no longer has does nothing more.
    FrSetFocus(m_parent);
    EXPECT_EQ(take(), std::vector<std::string>{});
}

// Seeded compositions through the framework into a focused edit.
TEST_F(CtlEditDraw, SeededCompositions) {
    const uint32_t seed = TestSeed("CtlEditDrawTest");
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto pick = [&](uint32_t low, uint32_t high) { return std::uniform_int_distribution<uint32_t>(low, high)(random); };
    CCtlImeCalls calls(m_recorder);
    Open(CTL_EDIT_IME, L"seed");
    FrSetFocus(m_edit);
    IFrame::ImeState(3, 1);
    for (uint32_t round = 0; round < 3000; ++round) {
        std::vector<wchar_t> text(pick(0, 4) == 0 ? 255 : pick(0, 12));
        for (wchar_t & unit : text)
            unit = wchar_t(pick(0, 3) == 0 ? pick(1, 0xFFFF) : pick(L'a', L'z'));
        const uint32_t length = uint32_t(text.size());
        std::vector<ImeClause> clauses(pick(0, 6));
        for (ImeClause & clause : clauses)
            clause = {pick(0, length + 4), pick(0, length + 4), pick(0, 4) == 0 ? pick(7, 255) : pick(0, 6)};
        ImeCompositionHeader header{0, pick(0, length + 5), pick(0, length + 5), 0, pick(0, 1), pick(0, 1),
                                    uint32_t(clauses.size()), uint32_t(text.size() * 2),
                                    uint32_t(clauses.size() * sizeof(ImeClause))};
        std::vector<uint8_t> block(sizeof(header) + header.textBytes + header.clauseBytes);
        std::memcpy(block.data(), &header, sizeof(header));
        std::memcpy(block.data() + sizeof(header), text.data(), header.textBytes);
        std::memcpy(block.data() + sizeof(header) + header.textBytes, clauses.data(), header.clauseBytes);
        const EvtDispatch event{0, EVT_IME_COMPOSITION, uint32_t(block.size()), nullptr, nullptr};
        IFrame::ImeEvent(&event, block.data());
        if (round % 7 == 0) {
            const int32_t x = int32_t(pick(0, length + 5)) - 2;
            EvtImePayload cursor{};
            std::memcpy(&cursor, &x, sizeof(x));
            const EvtDispatch moved{0, EVT_TEXT_SERVICES, sizeof(cursor), nullptr, nullptr};
            IFrame::ImeEvent(&moved, &cursor);
        }
        if (round % 50 == 0)
            Step();
    }
    Step();
    calls.Take();
}

} // namespace
