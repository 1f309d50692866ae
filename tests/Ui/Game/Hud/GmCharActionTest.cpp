// The character action button under a recording parent, driven by mouse events raised through the
// event context: the menu it opens, the entries' order and highlight, the choice by a drag and
// release or by a click, and the code 9 the parent is told.
#include "Ui/Shell/Errors/UiErrorSupport.h"
#include "Ui/Game/Hud/GmCharAction.h"

#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Frame/FrCycle.h"
#include "Text/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t BUTTON = 4, LIT = 0xFFFFEAB8;
constexpr Vec2 AT = {100, 400}, SIZE = {24, 24};

class GmCharActionTest : public CUiErrorTest {
protected:
    void SetUp() override {
        CUiErrorTest::SetUp();
        // Frames are laid out (and so hit) once the display's size is known.
        IFrame::CycleWindowSize(1024, 768);
    }
    FrameId MakeButton(uint32_t mask, const wchar_t * name = L"Ilse Varro") {
        m_parent = Parent();
        const GmCharActionData given = {mask, name};
        const FrameId button =
            FrCreate(m_parent, 0, BUTTON, GmCharActionProc, reinterpret_cast<uintptr_t>(&given), nullptr);
        FrSetPosition(button, AT, SIZE);
        Frames(0.1f);
        return button;
    }
    static FrameId Menu(FrameId button) { return FrGetChild(button, 0); }
    // The entries' action numbers in list order.
    static std::vector<uint32_t> Entries(FrameId button) {
        std::vector<uint32_t> out;
        const FrameId menu = Menu(button);
        for (FrameId item = menu ? FrGetRelative(menu, 1, 0) : 0; item; item = FrGetRelative(menu, 5, item))
            out.push_back(FrGetChildId(item));
        return out;
    }
    // Frames until the entries' texts came and the menu was laid out below the button.
    static void Settle(FrameId button) {
        CCtlTextStrings::TickUntil([&] {
            Frames(0.1f);
            const FrameId first = FrGetRelative(Menu(button), 1, 0);
            Vec2 size{};
            FrGetRect(first, nullptr, &size, nullptr, nullptr);
            // Margins alone are 2 wide.
            return size.x > 4;
        });
        Frames(0.1f);
    }
    // The middle of the entry on the screen.
    static Vec2 EntryPoint(FrameId button, uint32_t action) {
        const FrameId item = FrGetChild(Menu(button), action);
        Vec2 size{};
        FrGetRect(item, nullptr, &size, nullptr, nullptr);
        return FrMapPoint(item, {size.x / 2, size.y / 2}, 0);
    }
    static bool Lit(FrameId button, uint32_t action) {
        uint32_t colour = 0;
        FrSendMessage(FrGetChild(FrGetChild(Menu(button), action), 0), CTL_TEXT_GET_COLOR, 0,
                      reinterpret_cast<uintptr_t>(&colour));
        return colour == LIT;
    }
    // The parent's notes of code 9.
    std::vector<std::string> Chosen() {
        std::vector<std::string> out;
        for (const std::string & note : TakeNotes())
            if (note.rfind(std::to_string(BUTTON) + " 9 ", 0) == 0)
                out.push_back(note);
        return out;
    }
    void Click(Vec2 at) {
        Down(0, at.x, at.y);
        Up(0, at.x, at.y);
    }

    FrameId m_parent = 0;
};

const Vec2 BUTTON_MIDDLE = {AT.x + SIZE.x / 2, AT.y + SIZE.y / 2};

TEST_F(GmCharActionTest, EntriesInAscendingOrder) {
    struct Case {
        uint32_t              mask;
        std::vector<uint32_t> entries;
    };
    const Case cases[] = {
        {0x00, {}}, {0x3F, {0, 1, 2, 3, 4, 5}}, {0x2A, {1, 3, 5}}, {0x21, {0, 5}}, {0xC4, {2}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.mask);
        const FrameId button = MakeButton(c.mask);
        Click(BUTTON_MIDDLE);
        EXPECT_EQ(Menu(button) != 0, !c.entries.empty());
        EXPECT_EQ(Entries(button), c.entries);
        FrDestroy(m_parent);
    }
}

TEST_F(GmCharActionTest, ClickKeepsTheMenuThenAClickOnAnEntryChooses) {
    const FrameId button = MakeButton(0x16);
    Click(BUTTON_MIDDLE);
    Settle(button);
    ASSERT_EQ(Entries(button), (std::vector<uint32_t>{1, 2, 4}));
    for (const uint32_t action : {1u, 2u, 4u})
        EXPECT_FALSE(Lit(button, action)) << action;
    // The menu hangs below the button.
    Vec2 at{}, size{};
    FrGetRect(Menu(button), &at, &size, nullptr, nullptr);
    EXPECT_FLOAT_EQ(at.y + size.y, 0.0f);
    EXPECT_TRUE(Chosen().empty());
    Click(EntryPoint(button, 4));
    EXPECT_EQ(Chosen(), (std::vector<std::string>{"4 9 4"}));
    EXPECT_EQ(Menu(button), 0u);
    // A press on the button opens it again, another closes it.
    Click(BUTTON_MIDDLE);
    EXPECT_NE(Menu(button), 0u);
    Click(BUTTON_MIDDLE);
    EXPECT_EQ(Menu(button), 0u);
}

TEST_F(GmCharActionTest, DragOntoAnEntryAndRelease) {
    const FrameId button = MakeButton(0x2D);
    Click(BUTTON_MIDDLE);
    Settle(button);
    Click(BUTTON_MIDDLE);
    ASSERT_EQ(Menu(button), 0u);
    Down(0, BUTTON_MIDDLE.x, BUTTON_MIDDLE.y);
    Settle(button);
    ASSERT_EQ(Entries(button), (std::vector<uint32_t>{0, 2, 3, 5}));
    // Under 4 units from the press nothing is highlighted, even over an entry's height.
    Move(BUTTON_MIDDLE.x + 2, BUTTON_MIDDLE.y - 3);
    for (const uint32_t action : {0u, 2u, 3u, 5u})
        EXPECT_FALSE(Lit(button, action));
    const Vec2 second = EntryPoint(button, 2), third = EntryPoint(button, 3);
    Move(second.x, second.y);
    EXPECT_TRUE(Lit(button, 2));
    Move(third.x, third.y);
    EXPECT_FALSE(Lit(button, 2));
    EXPECT_TRUE(Lit(button, 3));
    Up(0, third.x, third.y);
    EXPECT_EQ(Chosen(), (std::vector<std::string>{"4 9 3"}));
}

TEST_F(GmCharActionTest, LongNamesAreCut) {
    const FrameId button = MakeButton(0x01, L"Abcdefghijklmnopqrstuvwxyz");
    Click(BUTTON_MIDDLE);
    std::wstring text;
    CtlTextGet(FrGetChild(FrGetChild(Menu(button), 0), 0), &text);
    const uint16_t * want = TextEncodeIdParams(443, TEXT_PARAM_STR1, L"Abcdefghijklmnopqrs", TEXT_PARAM_END);
    EXPECT_EQ(text, std::wstring(reinterpret_cast<const wchar_t *>(want)));
}

} // namespace
