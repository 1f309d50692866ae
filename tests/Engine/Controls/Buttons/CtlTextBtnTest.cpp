// The text button driven by raised mouse and key events and by its commands: clicks on release
// and on press, keys, the hover notes, plain and encoded texts, colours and kept text models.
#include "Engine/Controls/CtlTestSupport.h"
#include "Engine/Frame/FrContentSupport.h"
#include "Engine/Controls/Buttons/CtlTextBtn.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Gr/GrModel.h"
#include "Support/TestAssert.h"
#include "Text/Text.h"

#include <sstream>

namespace {

// Shared by both fixtures and both parent procedures, so each setup clears it before the steps
// whose notes are compared.
std::vector<std::string> g_notes;

// The parent: "<code> <value> <data>" for every notification from 6 up.
void ParentProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CHILD_NOTIFY) {
        const auto * notify = reinterpret_cast<const FrNotify *>(data);
        // Lower codes are left out so that the expected lists hold only the button's own reports;
        // "6 0 1" reads as code 6, value 0, data 1.
        if (notify->code >= 6)
            g_notes.push_back(std::to_string(notify->code) + " " + std::to_string(notify->value) + " " +
                              std::to_string(notify->data));
    }
    FrDefaultProc(msg, data, result);
}

struct CtlTextBtnCase {
    const char *             name;
    uint32_t                 style;
    std::vector<std::string> steps;
    std::vector<std::string> notes;
};

class CtlTextBtn : public CCtlKeyTest {
protected:
    // A 100 x 20 button at (10, 10) inside a parent at the screen's lower-left corner.
    void BuildButton(uint32_t style) {
        const FrameId parent = FrCreate(0, 0, 'P', ParentProc, 0, nullptr);
        FrSetPosition(parent, {0, 0}, {800, 300});
        m_ids['P'] = parent;
        m_ids['A'] = FrCreate(parent, style, 'A', CtlTextBtnProc, 0, nullptr);
        FrSetPosition(m_ids['A'], {10, 10}, {100, 20});
        // The length 4 covers the whole of the text.
        CtlTextBtnSetTextRun(m_ids['A'], L"link", 4);
        // The button gets its place before the mouse is refreshed, and the log is cleared last so
        // that notes raised while building do not count against a case.
        IFrame::LayoutPass();
        IFrame::MouseRefresh();
        g_notes.clear();
    }

    // "press", "double", "release", "rpress", "rrelease" at the button's middle, "out" moves far
    // away, "over" back onto it, "click" sends 70, "focus"; else the key and mouse steps.
    void Run(const std::string & step) override {
        // The middle follows from the rectangle set in BuildButton: 10 + 100 / 2 = 60 across and
        // 10 + 20 / 2 = 20 up. Moving the button means changing these numbers too.
        if (step == "press" || step == "rpress")
            Down(step == "press" ? 0 : 1, 60, 20);
        else if (step == "double")
            Down(0, 60, 20, 0, 1);
        else if (step == "release" || step == "rrelease")
            Up(step == "release" ? 0 : 1, 60, 20);
        else if (step == "out")
            Move(700, 250);
        else if (step == "over")
            Move(60, 20);
        else if (step == "click")
            CtlSendMsg70(Id('A'));
        else if (step == "focus")
            FrSetFocus(Id('A'));
        else
            CCtlKeyTest::Run(step);
    }
};

TEST_F(CtlTextBtn, NotificationTable) {
    // Notes are compared in order and in full, so an extra note fails a case as much as a lacking
    // one. A press also brings the pointer onto the button, which is why cases without "over"
    // still start with "7 1 0"; the keyboard cases never move it and have no such note.
    const CtlTextBtnCase cases[] = {
        // The pressed button keeps the hover while the pointer is away.
        {"a right press does nothing; a left press released outside clicks not",
         0,
         {"rpress", "rrelease", "press", "out", "release"},
         {"7 1 0"}},
        {"a left press released over the button clicks",
         0,
         {"over", "press", "release"},
         {"7 1 0", "6 0 0"}},
        {"dragged out and back in while held: the release clicks",
         0,
         {"press", "out", "over", "release"},
         {"7 1 0", "6 0 0"}},
        {"on press: the press clicks, a double press with data 1, the release does not",
         CTL_TEXT_BTN_ON_PRESS,
         {"over", "press", "release", "double", "release"},
         {"7 1 0", "6 0 0", "6 0 1"}},
        {"70 while held reports nothing; released it clicks",
         0,
         {"over", "press", "click", "release", "click"},
         {"7 1 0", "6 0 0", "6 0 0"}},
        {"Enter, Space and keypad Enter when focused click on release; other keys not",
         0,
         {"focus", "kd 20", "ku 20", "kd 21", "ku 21", "kd 105", "ku 105", "kd 65", "ku 65"},
         {"6 0 0", "6 0 0", "6 0 0"}},
        {"keys on press",
         CTL_TEXT_BTN_ON_PRESS,
         {"focus", "kd 20", "ku 20"},
         {"6 0 0"}},
    };
    for (const CtlTextBtnCase & c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one test body, for which gtest calls SetUp only once, so the fixture is
        // restarted by hand. The ids and button state are members that outlive the restart and are
        // reset here; the last case is left to gtest's own TearDown.
        TearDown();
        SetUp();
        m_ids.clear();
        m_buttons = 0;
        BuildButton(c.style);
        RunAll(c.steps);
        EXPECT_EQ(g_notes, c.notes);
    }
}

// A parent that destroys the button from inside its click.
void DestroyingParentProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CHILD_NOTIFY) {
        const auto * notify = reinterpret_cast<const FrNotify *>(data);
        if (notify->code == CTL_TEXT_BTN_CLICKED) {
            g_notes.push_back("clicked");
            // This runs while the button is still sending its notification, so the button's code
            // must cope with its frame being gone when the call returns. The notification is not
            // read again here after this.
            FrDestroy(notify->frame);
        }
    }
    FrDefaultProc(msg, data, result);
}

// The two styles destroy the button at different moments: style 0 at the release, the on-press
// style at the press, so that the following release finds no button. Either way exactly one click
// is expected.
TEST_F(CtlTextBtn, DestroyedFromItsClick) {
    for (const uint32_t style : {0u, CTL_TEXT_BTN_ON_PRESS}) {
        TearDown();
        SetUp();
        const FrameId parent = FrCreate(0, 0, 0, DestroyingParentProc, 0, nullptr);
        FrSetPosition(parent, {0, 0}, {800, 300});
        const FrameId button = FrCreate(parent, style, 1, CtlTextBtnProc, 0, nullptr);
        FrSetPosition(button, {10, 10}, {100, 20});
        IFrame::LayoutPass();
        IFrame::MouseRefresh();
        g_notes.clear();
        Down(0, 60, 20);
        Up(0, 60, 20);
        EXPECT_EQ(g_notes, std::vector<std::string>{"clicked"}) << style;
        EXPECT_FALSE(FrIsValid(button));
    }
}

class CtlTextBtnText : public CFrameDrawTest {
protected:
    CtlTextBtnText() {
        m_parent = FrCreate(0, 0, 0, ParentProc, 0, nullptr);
        FrSetPosition(m_parent, {0, 0}, {400, 200});
        g_notes.clear();
    }

    // The text travels as the creation parameter, so an encoded text is there from the start. One
    // step is run before the button is handed back.
    FrameId Button(uint32_t style = 0, const wchar_t text[] = nullptr) {
        const FrameId button = FrCreate(m_parent, style, 1, CtlTextBtnProc, reinterpret_cast<uintptr_t>(text), nullptr);
        FrSetPosition(button, {10, 10}, {200, 20});
        Step();
        return button;
    }

    // The buffer is one element longer than the size passed on, and its '?' filling makes
    // characters that were not written visible. The result ends at the first terminator, so the
    // copy must write one even for an empty text.
    static std::wstring Copy(FrameId button, uint32_t size = 64) {
        std::vector<wchar_t> buffer(size + 1, L'?');
        CtlTextBtnCopyText(button, buffer.data(), size);
        return buffer.data();
    }

    // As a member it is built before the constructor's body creates the parent, and destroyed
    // before the base fixture.
    CCtlTextStrings m_strings;
    FrameId         m_parent = 0;
};

TEST_F(CtlTextBtnText, PlainRunsAreCut) {
    const FrameId button = Button();
    // A length of 3 cuts the text, 10 stops at the terminator after six characters, and 0 leaves
    // it empty.
    const struct {
        uint32_t      length;
        std::wstring  shown;
    } cases[] = {{3, L"abc"}, {10, L"abcdef"}, {0, L""}};
    for (const auto & c : cases) {
        CtlTextBtnSetTextRun(button, L"abcdef", c.length);
        EXPECT_EQ(Copy(button), c.shown) << c.length;
        EXPECT_EQ(CtlTextBtnGetTextLength(button), c.shown.size()) << c.length;
    }
    // The copy is cut to the buffer and terminated.
    CtlTextBtnSetTextRun(button, L"abcdef", 6);
    // Three elements hold two characters and the terminator.
    EXPECT_EQ(Copy(button, 3), L"ab");
    // A display change leaves a plain text alone.
    FrSetDisplayMode(0, 1);
    EXPECT_EQ(Copy(button), L"abcdef");
}

TEST_F(CtlTextBtnText, EncodedTextShownOnceDecoded) {
    // Copied into a string of the test's own, so it does not depend on what the later TextEncodeId
    // call does with its result.
    const std::wstring encoded = reinterpret_cast<const wchar_t *>(TextEncodeId(3010));
    // Held before the button exists, because Button runs a step in which the text might otherwise
    // be decoded before the checks for an empty one.
    CCtlTextStrings::HoldFiles(true);
    const FrameId button = Button(0, encoded.c_str());
    EXPECT_EQ(CtlTextBtnGetTextLength(button), 0u);
    EXPECT_EQ(Copy(button), L"");
    EXPECT_EQ(FrMeasure(button, {0, 0}).x, 0);
    CCtlTextStrings::HoldFiles(false);
    ASSERT_TRUE(CCtlTextStrings::TickUntil([&] { return CtlTextBtnGetTextLength(button) != 0; }));
    EXPECT_EQ(Copy(button), L"#3010");
    EXPECT_EQ(g_notes, std::vector<std::string>{"8 0 0"});
    EXPECT_GT(FrMeasure(button, {0, 0}).x, 0);

    // The text is decoded a second time and reported again, now with value 1. The log is not
    // cleared in between, so the first note is still expected in front.
    FrSetDisplayMode(0, 2);
    ASSERT_TRUE(CCtlTextStrings::TickUntil([&] { return CtlTextBtnGetTextLength(button) != 0; }));
    EXPECT_EQ(Copy(button), L"#3010");
    EXPECT_EQ(g_notes, (std::vector<std::string>{"8 0 0", "8 1 0"}));

    const std::wstring other = reinterpret_cast<const wchar_t *>(TextEncodeId(3011));
    CtlTextBtnSetText(button, other.c_str());
    ASSERT_TRUE(CCtlTextStrings::TickUntil([&] { return CtlTextBtnGetTextLength(button) != 0; }));
    // Also shows that the wait did not end on the old text, whose length is nonzero too.
    EXPECT_EQ(Copy(button), L"#3011");
}

TEST_F(CtlTextBtnText, ColoursAndEffects) {
    const FrameId button = Button();
    uint32_t normal = 0, hover = 0;
    FrSendMessage(button, CTL_TEXT_BTN_GET_COLOR, reinterpret_cast<uintptr_t>(&normal), 0);
    FrSendMessage(button, CTL_TEXT_BTN_GET_HOVER_COLOR, reinterpret_cast<uintptr_t>(&hover), 0);
    EXPECT_EQ(normal, 0xFF64BEEBu);
    EXPECT_EQ(hover, 0xFF78D2FFu);
    // Two different colours, so that a mix-up of the normal and the hover one would show. Colours
    // are passed by address for setting as well as for reading.
    const uint32_t red = 0xFFFF0000, green = 0xFF00FF00;
    FrSendMessage(button, CTL_TEXT_BTN_SET_COLOR, reinterpret_cast<uintptr_t>(&red), 0);
    CtlSendMsg77(button, reinterpret_cast<uintptr_t>(&green));
    FrSendMessage(button, CTL_TEXT_BTN_GET_COLOR, reinterpret_cast<uintptr_t>(&normal), 0);
    FrSendMessage(button, CTL_TEXT_BTN_GET_HOVER_COLOR, reinterpret_cast<uintptr_t>(&hover), 0);
    EXPECT_EQ(normal, red);
    EXPECT_EQ(hover, green);

    // Bold text measures wider than the default underlined one.
    CtlTextBtnSetTextRun(button, L"Wide words", 10);
    const float plain = FrMeasure(button, {0, 0}).x;
    CtlTextBtnSetFlags(button, 0x1);
    // Equal widths pass as well; only a narrower result fails.
    EXPECT_GE(FrMeasure(button, {0, 0}).x, plain);
}

TEST_F(CtlTextBtnText, KeptModelsAreTinted) {
    const FrameId button = Button(CTL_TEXT_BTN_MODELS);
    CtlTextBtnSetTextRun(button, L"Glyphs", 6);
    // The new text has to be drawn before its models can be collected from the layer.
    Step();
    std::vector<HandleRec *> models;
    IFrame::ContentCollect(FrMsgGetFrame(button), 6, &models);
    ASSERT_FALSE(models.empty());
    // Drawn with the model colour, 0 until set.
    EXPECT_EQ(GrModelTestPart(models[0], 0).argb, 0u);
    const uint32_t blue = 0xFF2040C0;
    // No step follows and the models are not collected again, so the colour must reach the ones
    // already built.
    CtlSendMsg78(button, reinterpret_cast<uintptr_t>(&blue));
    for (HandleRec * model : models)
        EXPECT_EQ(GrModelTestPart(model, 0).argb, blue);
}

TEST_F(CtlTextBtnText, Misuse) {
    const FrameId button = Button();
    EXPECT_ASSERTS(CtlTextBtnSetText(button, nullptr));
    EXPECT_ASSERTS(CtlTextBtnCopyText(button, nullptr, 4));
    EXPECT_ASSERTS(CtlTextBtnSetTextRun(button, nullptr, 4));
    // Sent without an address for the answer, which the wrapper used in the other tests does not
    // allow for.
    EXPECT_ASSERTS(FrSendMessage(button, CTL_TEXT_BTN_GET_LENGTH, 0, 0));
}

} // namespace
