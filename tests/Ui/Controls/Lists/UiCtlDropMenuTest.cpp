// The drop-down menu with the toggle image as its opener and the menu's own entries, clicked as
// the event system raises the clicks; the parent fills the list when asked.
#include "Engine/Controls/CtlTestSupport.h"
#include "Engine/Controls/Lists/CtlFrameList.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Events/Evt.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Frame/FrRect.h"
#include "Text/Text.h"
#include "Ui/Controls/Lists/UiCtlDropMenu.h"
#include "Ui/Controls/Buttons/UiCtlImagePair.h"

#include <optional>
#include <string>
#include <vector>

namespace {

// The child id by which ParentProc tells the menu's notifications from those of other children.
constexpr uint32_t MENU_ID = 3;

struct Heard {
    uint32_t code, value;
};
// Kept in order of arrival, so the last element is the menu's latest word to its parent.
std::vector<Heard> g_heard;
// What the parent adds on each request: a value, and whether the entry is disabled.
std::vector<std::pair<uint32_t, bool>> g_fill;

// Fills the list inside the notification itself. The entries therefore exist by the time the click
// that opened the list returns, and the tests can count them without running an update.
void ParentProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CHILD_NOTIFY) {
        const FrNotify & notify = *reinterpret_cast<const FrNotify *>(data);
        if (notify.childId == MENU_ID && notify.code > FR_NOTIFY_MOUSE) {
            // Recorded before the filling starts, so anything raised while entries are added comes
            // after the request in the list.
            g_heard.push_back({notify.code, notify.value});
            if (notify.code == UI_DROP_MENU_FILL) {
                for (const auto & [value, disabled] : g_fill) {
                    // The definition lives on the stack for the length of the send, so the menu
                    // has to take what it needs from it during the message.
                    const UiDropMenuEntryDef def{value, {nullptr, nullptr, 0,
                                                         reinterpret_cast<const wchar_t *>(TextEncodeId(3))}};
                    FrSendMessage(notify.frame, disabled ? UI_DROP_MENU_ADD_DISABLED : UI_DROP_MENU_ADD,
                                  reinterpret_cast<uintptr_t>(&def), 0);
                }
            }
        }
        // Child notifications end here, whether or not they were recorded. Other messages go on to
        // the default handling.
        return;
    }
    FrDefaultProc(msg, data, result);
}

class UiCtlDropMenuTest : public CCtlKeyTest {
protected:
    void SetUp() override {
        CCtlKeyTest::SetUp();
        m_strings.emplace();
        g_heard.clear();
        // One enabled and one disabled entry by default. A test that wants other contents replaces
        // this before the next request.
        g_fill = {{41, false}, {42, true}};
        m_parent = FrCreate(0, 0, 0, ParentProc, 0, nullptr);
        FrSetPosition(m_parent, {0, 0}, m_screen);
        // Static because the menu is handed its address, which must stay valid as long as the menu
        // may read it.
        static const UiDropMenuOpener s_opener{UiCtlImagePairProc, 0};
        m_menu = FrCreate(m_parent, 0, MENU_ID, UiCtlDropMenuProc, reinterpret_cast<uintptr_t>(&s_opener), nullptr);
        FrSetPosition(m_menu, {200, 300}, {0, 0});
        // One update lays the opener out, so the first click finds it in place.
        Frames(1);
    }
    void TearDown() override {
        m_strings.reset();
        CCtlKeyTest::TearDown();
    }
    // One pass is what the tests call an update: time advances by 16, events are dispatched, and
    // layout comes last so that positions are current for the next click.
    static void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            IFrame::CycleTick(16);
            IFrame::CycleFrame(EVT_DISPATCH_LIVE);
            IFrame::LayoutPass();
        }
    }
    // Raises press and release at one point 5 units into the frame without running an update. The
    // test decides by its own Frames calls whether two clicks share an update.
    void Click(FrameId frame) {
        const Vec2 at = FrMapPoint(frame, {5, 5}, 0);
        Down(0, at.x, at.y);
        Up(0, at.x, at.y);
    }
    // Returns 0 while the menu is closed, which the tests use as their sign of open or closed.
    FrameId List() const { return FrGetChild(m_menu, UI_DROP_MENU_LIST); }
    // The opener is asked for by message and written through the pointer. It stays 0 if the menu
    // does not answer.
    FrameId Opener() const {
        FrameId opener = 0;
        FrSendMessage(m_menu, UI_DROP_MENU_GET_OPENER, 0, reinterpret_cast<uintptr_t>(&opener));
        return opener;
    }
    // Walks the children from the first to the next in turn. Items already being destroyed are
    // passed over, since they may still hang in the list after a refill.
    static std::vector<FrameId> Items(FrameId list) {
        std::vector<FrameId> items;
        for (FrameId item = FrGetRelative(list, 1, 0); item; item = FrGetRelative(list, 5, item))
            if (!FrIsDestroying(item))
                items.push_back(item);
        return items;
    }
    static uint32_t TextColor(FrameId entry) {
        uint32_t argb = 0;
        FrSendMessage(FrGetChild(entry, UI_DROP_MENU_ENTRY_TEXT), CTL_TEXT_GET_COLOR, 0,
                      reinterpret_cast<uintptr_t>(&argb));
        return argb;
    }
    uint32_t Fills() const {
        uint32_t count = 0;
        for (const Heard & h : g_heard)
            count += h.code == UI_DROP_MENU_FILL;
        return count;
    }

    std::optional<CCtlTextStrings> m_strings;
    FrameId m_parent = 0, m_menu = 0;
};

} // namespace

// Four clicks, two fills: the first opens, the second closes, the third falls in the same update
// as the close and is ignored, and the fourth opens again.
TEST_F(UiCtlDropMenuTest, OpenerClickWhileOpenClosesWithoutReopening) {
    ASSERT_NE(Opener(), 0u);
    Click(Opener());
    ASSERT_NE(List(), 0u);
    EXPECT_EQ(Fills(), 1u);
    EXPECT_EQ(Items(List()).size(), 2u);
    Frames(1);
    Click(Opener());
    EXPECT_EQ(List(), 0u);
    EXPECT_EQ(Fills(), 1u);
    // A click in the same update as the close (the list dismissed by the press) does not open it.
    Click(Opener());
    EXPECT_EQ(List(), 0u);
    EXPECT_EQ(Fills(), 1u);
    // After the next update the opener opens it again.
    Frames(1);
    Click(Opener());
    EXPECT_NE(List(), 0u);
    EXPECT_EQ(Fills(), 2u);
}

// The list goes at once, without an update, and the opener's enabled state follows the menu's in
// both directions.
TEST_F(UiCtlDropMenuTest, DisablingTheMenuClosesTheList) {
    Click(Opener());
    ASSERT_NE(List(), 0u);
    FrEnable(m_menu, 0);
    EXPECT_EQ(List(), 0u);
    EXPECT_FALSE(FrIsEnabled(Opener()));
    FrEnable(m_menu, 1);
    EXPECT_TRUE(FrIsEnabled(Opener()));
}

TEST_F(UiCtlDropMenuTest, DisabledEntriesAreGrey) {
    Click(Opener());
    const std::vector<FrameId> items = Items(List());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(FrIsEnabled(items[0]));
    EXPECT_FALSE(FrIsEnabled(items[1]));
    EXPECT_EQ(TextColor(items[0]), 0xFFF0F0F0u);
    EXPECT_EQ(TextColor(items[1]), 0xFFA0A0A0u);
    // The value given in the definition is kept as the item's user data, which is how an entry is
    // told apart here.
    EXPECT_EQ(FrGetUserData(items[1]), 42u);
}

TEST_F(UiCtlDropMenuTest, RefillEmptiesTheListAndAsksAgain) {
    FrSendMessage(m_menu, UI_DROP_MENU_REFILL, 0, 0);  // nothing open: nothing asked
    EXPECT_EQ(Fills(), 0u);
    Click(Opener());
    const FrameId list = List();
    // A different value and count, so a leftover of the first filling would show.
    g_fill = {{7, false}};
    FrSendMessage(m_menu, UI_DROP_MENU_REFILL, 0, 0);
    // The same frame is kept: a refill empties the open list and does not close and reopen it.
    EXPECT_EQ(List(), list);
    EXPECT_EQ(Fills(), 2u);
    const std::vector<FrameId> items = Items(list);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(FrGetUserData(items[0]), 7u);
    // A separator is an item of its own.
    FrSendMessage(m_menu, UI_DROP_MENU_ADD_SEPARATOR, 0, 0);
    EXPECT_EQ(Items(list).size(), 2u);
}

TEST_F(UiCtlDropMenuTest, ChosenEntryReportsItsValueAndCloses) {
    Click(Opener());
    Frames(1);
    const std::vector<FrameId> items = Items(List());
    ASSERT_EQ(items.size(), 2u);
    // The entry takes its height from its text once that is decoded.
    ASSERT_TRUE(CCtlTextStrings::TickUntil([&] {
        std::wstring shown;
        CtlTextGetString(FrGetChild(items[0], UI_DROP_MENU_ENTRY_TEXT), &shown);
        return !shown.empty();
    }));
    // The decoded text changes the entry's height. The layout must catch up before the click point
    // is worked out, or the press could miss the entry.
    Frames(1);
    Click(items[0]);
    EXPECT_EQ(List(), 0u);
    ASSERT_FALSE(g_heard.empty());
    // The choice is the last thing heard, after the fill request, and carries the value 41 of the
    // first entry.
    EXPECT_EQ(g_heard.back().code, UI_DROP_MENU_CHOSEN);
    EXPECT_EQ(g_heard.back().value, 41u);
    // The opener shows closed again: after the update one click opens the list.
    Frames(1);
    Click(Opener());
    EXPECT_NE(List(), 0u);
}
