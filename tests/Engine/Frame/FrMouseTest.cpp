// Mouse routing as injected event sequences with the message logs they give, the records the
// frames receive, and the drag's owned or borrowed data.
#include "FrMouseSupport.h"
#include "Base/rtl/Mem.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Frame/FrRect.h"
#include "Support/TestAssert.h"

#include <cstring>

namespace {

// Builds small frame trees from lettered shapes, feeds them mouse input and checks what comes
// back: the message log, the mouse records, and the hover and drag state. The sequence cases are
// plain data run by one loop that rebuilds the fixture for each; the other tests drive the
// fixture's input helpers directly, where a log line would not show a position, a state bit or a
// memory block. Held buttons, the hover frame and a running drag carry over from one input to the
// next, so the order of the steps is part of what is tested.
const FrMouseShape A{'A', 0, 100, 100, 200, 200};
const FrMouseShape B{'B', 0, 400, 100, 100, 100};
const FrMouseShape S{'S', 0, 100, 100, 100, 100};
// T covers the same rectangle as B but also carries the drop flag, so a drag from S can find a
// target there. S ends at x 200 and T starts at 400, so a move from 150 to 450 changes the frame
// under the pointer.
const FrMouseShape T{'T', 0, 400, 100, 100, 100, 0, FR_MOUSE_DROP};

// Each case holds a name, the shapes, the steps and the exact log. In the log, held is a mask with
// one bit per button: with buttons 0 and 1 down it is 1 + 2, hence held3. Take the second case: A
// spans 100 to 300 and B 200 to 400 on both axes, so 250 250 lies in both and B, listed later,
// gets the press, while button 3 leaves no line at all.
const FrInputCase CASES[] = {
    {"hiding the UI, and a frame's share in it, refresh what lies under a still pointer",
     {A},
     {"move 150 150", "showui 0", "refresh", "uihide A 0", "refresh", "showui 1"},
     {"A hover 1", "hovered A from -", "A move in1 held0", "A hover 0", "hovered - from A", "A hover 1",
      "hovered A from -", "A move in1 held0"}},
    {"the later of two overlapping frames takes the press; buttons 3 and 4 are keys",
     {A, {'B', 0, 200, 200, 200, 200}},
     {"down 0 250 250", "up 0 250 250", "down 3 250 250", "up 3 250 250"},
     {"B hover 1", "hovered B from -", "B down 0 in1 held1", "B up 0 in1 held0"}},
    {"a modal frame hides everything drawn before it, also where it does not cover it",
     {A, {'M', 0, 600, 500, 100, 100, FR_STYLE_MODAL}},
     {"move 150 150", "down 0 150 150", "up 0 150 150", "down 0 650 550", "up 0 650 550"},
     {"M hover 1", "hovered M from -", "M down 0 in1 held1", "M up 0 in1 held0"}},
    {"flags 0x11 are never dropped on nor wheeled; without 0x8 a hovered frame is no target",
     {A},
     {"move 150 150", "wheel 3 150 150", "drag A 0 1", "flags A +28", "move 155 155", "wheel 2 155 155",
      "flags A -8", "move 150 150", "enddrag"},
     {"A hover 1", "hovered A from -", "A move in1 held0", "A dragmove", "A enter 1", "A over", "A dragmove",
      "A wheel 2", "A enter 0", "A dragmove", "A dragend 0"}},
    {"a press on a non-client code leaves no hover and sends no press",
     {A, B},
     {"on A 21 code 8", "move 450 150", "down 0 150 150", "up 0 150 150"},
     {"B hover 1", "hovered B from -", "B move in1 held0", "B hover 0", "hovered - from B"}},
    {"button 1 while 0 is held goes to the hover frame, which stays",
     {A, {'B', 0, 400, 100, 100, 100, 0, FR_MOUSE_BUTTON1}},
     {"move 150 150", "down 0 150 150", "move 450 150", "down 1 450 150", "up 1 450 150", "up 0 450 150"},
     {"A hover 1", "hovered A from -", "A move in1 held0", "A down 0 in1 held1", "A move in0 held1",
      "A down 1 in1 held3", "A up 1 in0 held1", "A up 0 in0 held0"}},
    {"moving with a button held reaches the holder, inside 0 once outside; hover unchanged",
     {A, B},
     {"down 0 150 150", "move 160 160", "move 450 150", "up 0 450 150", "move 455 150"},
     {"A hover 1", "hovered A from -", "A down 0 in1 held1", "A move in1 held1", "A move in0 held1",
      "A up 0 in0 held0", "A hover 0", "B hover 1", "hovered B from A", "B move in1 held0"}},
    {"a drag with flag bit 0 drops on the next press, which is not delivered",
     {S, T},
     {"on S 34 drag 0 1", "on T 40 accept", "down 0 150 150", "up 0 150 150", "move 450 150", "down 0 450 150",
      "up 0 450 150", "refresh"},
     {"S hover 1", "hovered S from -", "S down 0 in1 held1", "S dragmove", "S up 0 in1 held0", "T enter 1",
      "T over", "S dragmove", "T over", "T drop", "S dragend 1", "T enter 0", "S hover 0", "T hover 1",
      "hovered T from S", "T move in1 held0"}},
    {"a target that never accepts gets no drop and the source hears 0",
     {S, T},
     {"on S 34 drag 0 0", "down 0 150 150", "move 450 150", "up 0 450 150"},
     {"S hover 1", "hovered S from -", "S down 0 in1 held1", "S dragmove", "T enter 1", "T over", "S dragmove",
      "T over", "S dragend 0", "T enter 0", "S up 0 in0 held0"}},
    {"disabling the holder releases at once; the real release sends nothing",
     {A},
     {"down 0 150 150", "enable A 0", "up 0 150 150"},
     {"A hover 1", "hovered A from -", "A down 0 in1 held1", "A up 0 in0 held0", "A hover 0",
      "hovered - from A"}},
    {"a press on the hovered frame sends no hover",
     {A},
     {"move 150 150", "down 0 150 150", "up 0 150 150"},
     {"A hover 1", "hovered A from -", "A move in1 held0", "A down 0 in1 held1", "A up 0 in1 held0"}},
    {"the hover broadcast names the old frame, 0 once it died",
     {A, B},
     {"on A 35:0 destroy A", "move 150 150", "move 250 150", "move 450 150"},
     {"A hover 1", "hovered A from -", "A move in1 held0", "A move in1 held0", "A hover 0", "A destroy",
      "B hover 1", "hovered B from -", "B move in1 held0"}},
    {"frames disabled in their tree are never hovered or pressed; a popup starts afresh",
     {{'P', 0, 100, 100, 300, 300}, {'C', 'P', 10, 10, 100, 100}, {'Q', 'P', 150, 150, 100, 100, FR_STYLE_POPUP}},
     {"enable P 0", "move 150 150", "down 0 150 150", "up 0 150 150", "move 300 300", "move 150 150"},
     {"Q hover 1", "hovered Q from -", "Q move in1 held0", "Q hover 0", "hovered - from Q"}},
    {"a dismissable popup closes on a press outside it and its parent; the outer one takes over",
     {{'Q', 0, 100, 100, 400, 400}, {'D', 'Q', 50, 50, 200, 200, FR_STYLE_DISMISSABLE},
      {'E', 'D', 50, 50, 100, 100, FR_STYLE_DISMISSABLE}},
     {"down 0 250 250", "up 0 250 250", "down 0 160 160", "up 0 160 160", "down 0 120 120", "up 0 120 120",
      "down 0 120 120", "up 0 120 120", "down 0 600 600", "up 0 600 600", "key9"},
     {"E hover 1", "hovered E from -", "E down 0 in1 held1", "D child E", "E up 0 in1 held0", "E hover 0",
      "D hover 1", "hovered D from E", "D down 0 in1 held1", "Q child D", "D up 0 in1 held0", "E destroy",
      "D hover 0", "Q hover 1", "hovered Q from D", "Q down 0 in1 held1", "Q up 0 in1 held0",
      "Q down 0 in1 held1", "Q up 0 in1 held0", "D destroy", "Q hover 0", "hovered R from Q", "key9 0"}},
    {"key 9 cancels a drag first, then closes the dismissable popup",
     {S, {'P', 0, 400, 100, 100, 100, FR_STYLE_DISMISSABLE}},
     {"drag S 0 1", "key9", "key9", "key9"},
     {"S hover 1", "hovered S from -", "S dragmove", "S dragend 0", "key9 1", "P destroy", "key9 1", "key9 0"}},
    {"the wheel reaches only an enabled frame with flag 0x20",
     {{'A', 0, 100, 100, 200, 200, 0, FR_MOUSE_WHEEL}, B},
     {"wheel 3 150 150", "wheel -2 450 150", "enable A 0", "wheel 1 150 150"},
     {"A wheel 3"}},
    {"the pointer leaving the window ends the hover; a drop target leaves with its frame",
     {A, {'T', 0, 400, 100, 100, 100, 0, FR_MOUSE_DROP}},
     {"move 150 150", "left", "drag A 0 1", "move 450 150", "destroy T", "move 150 150", "enddrag"},
     {"A hover 1", "hovered A from -", "A move in1 held0", "A hover 0", "hovered - from A", "A hover 1",
      "hovered A from -", "A dragmove", "T enter 1", "T over", "A dragmove", "T destroy", "A dragmove",
      "A dragend 0"}},
};

class FrameMouse : public CFrameMouseTest {};

// All cases share one test body, so the loop itself has to give each of them a fresh start. The
// check is an EXPECT, so a failing case does not keep the later ones from running.
TEST_F(FrameMouse, EventSequencesGiveTheirMessageLogs) {
    for (const FrInputCase & c : CASES) {
        SCOPED_TRACE(c.name);
        // The test framework has already run SetUp once before the body. Tearing down first and
        // setting up again keeps the calls paired, and the last round's state is left for the
        // framework's own TearDown.
        TearDown();
        SetUp();
        // The same letters name new frames in the next case, so ids from the last one must not
        // remain; the button state is reset for the same reason.
        m_ids.clear();
        m_buttons = 0;
        Build(c.shapes);
        RunAll(c.steps);
        // The whole log is compared in order, so an extra, missing or swapped message fails as
        // surely as a wrong one.
        EXPECT_EQ(Log(), c.log);
    }
}

// Checks the record fields that the log lines leave out. It goes from plain motion to presses with
// a held mask and then to relative motion, clearing the records between the parts so that indexes
// start at 0 again.
TEST_F(FrameMouse, RecordsCarryClientPositionsMasksAndModifiers) {
    Build({{'A', 0, 100, 100, 200, 100}, {'N', 0, 400, 100, 200, 100, FR_STYLE_CLIP}});
    struct Point {
        float x, y;
        float expectX, expectY;  // in the frame under the pointer
    };
    // A reports offsets from its lower left corner: 150 125 is 50 25 in a frame at 100 100. N has
    // the clip style and runs from -1 to 1 on each axis: x 401 is 1 of 200 units in, 2 * 1 / 200 -
    // 1 = -0.99, and its centre at 500 150 gives 0 0.
    const Point points[] = {
        {150, 125, 50, 25}, {101, 101, 1, 1}, {299, 199, 199, 99},
        {401, 102, -0.99f, -0.96f}, {500, 150, 0, 0}, {550, 175, 0.5f, 0.5f},
    };
    for (const Point & p : points) {
        Records().clear();
        Move(p.x, p.y, 6);
        // An ASSERT, because the next line reads element 0. The move from A to N also changes the
        // hover, but that adds no record.
        ASSERT_EQ(Records().size(), 1u) << p.x;
        const FrMouseRecord & r = Records()[0];
        EXPECT_NEAR(r.x, p.expectX, 1e-3f) << p.x;
        EXPECT_NEAR(r.y, p.expectY, 1e-3f) << p.x;
        EXPECT_EQ(r.button, EVT_MOUSE_MOTION);
        EXPECT_EQ(r.inside, 1u);
        EXPECT_EQ(r.modifiers, 6u);
    }
    // Presses and releases: double click, held masks, modifiers; A holds 0 and 2 while the
    // pointer is over N.
    Records().clear();
    FrSetMouseFlags(Id('A'), FR_MOUSE_BUTTON2, 0);
    // The last two arguments are the modifiers and the double click, both 1 here; the first row of
    // the expected table has them back.
    Down(0, 150, 125, 1, 1);
    Down(2, 160, 125, 2);
    Move(500, 150);
    Up(2, 500, 150, 4);
    Up(0, 150, 125);
    struct Expect {
        int32_t  button;
        uint32_t doubleClick, inside, pressed, modifiers;
        float    x;
    };
    // Button n adds 1 << n to the mask: 0 alone gives 1, and 0 with 2 gives 5. A press already
    // counts its own button and a release no longer does, so releasing 2 leaves 1 and releasing 0
    // leaves 0. The x values stay relative to A while the pointer is over N: 500 - 100 = 400, with
    // inside 0.
    const Expect expected[] = {
        {0, 1, 1, 1, 1, 50}, {2, 0, 1, 5, 2, 60}, {EVT_MOUSE_MOTION, 0, 0, 5, 0, 400}, {2, 0, 0, 1, 4, 400},
        {0, 0, 1, 0, 0, 50},
    };
    // The sizes must match before the loop, which indexes the records by the table's length.
    ASSERT_EQ(Records().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const FrMouseRecord & r = Records()[i];
        EXPECT_EQ(r.button, expected[i].button) << i;
        EXPECT_EQ(r.doubleClick, expected[i].doubleClick) << i;
        EXPECT_EQ(r.inside, expected[i].inside) << i;
        EXPECT_EQ(r.pressed, expected[i].pressed) << i;
        EXPECT_EQ(r.modifiers, expected[i].modifiers) << i;
        EXPECT_NEAR(r.x, expected[i].x, 1e-3f) << i;
    }
    // Relative motion: scaled by the root's client size, raw to every holder, nobody inside.
    Records().clear();
    Log().clear();
    // Relative motion needs a holder to go to. The press makes a record of its own, which is
    // cleared again so that only the motion is counted.
    Down(0, 150, 125);
    Records().clear();
    Relative(0.25f, -0.5f);
    ASSERT_EQ(Records().size(), 1u);
    // The scaled motion is passed on without subtracting A's origin: on a root 1024 units wide,
    // 0.25 would arrive as 256.
    EXPECT_NEAR(Records()[0].x, 0.25f * m_screen.x, 1e-3f);
    EXPECT_NEAR(Records()[0].y, -0.5f * m_screen.y, 1e-3f);
    EXPECT_EQ(Records()[0].inside, 0u);
    EXPECT_EQ(Log().back(), "A track");
    Up(0, 150, 125);
}

// The drag target is kept twice, as a pointer in the mouse state and as a bit on the frame itself,
// and the two have to agree. Ending the drag must clear the bit even though the pointer has not
// moved off T.
TEST_F(FrameMouse, HoverAndDragTargetCarryTheirStateBits) {
    Build({A, T});
    Move(150, 150);
    EXPECT_EQ(FrGetHoverFrame(), Id('A'));
    EXPECT_TRUE(FrIsHovered(Id('A')));
    FrBeginDrag(Id('A'), 0, FR_DRAG_END_ON_PRESS, 1, nullptr, 0);
    Move(450, 150);
    EXPECT_EQ(IFrame::Mouse().drag.target, FrMsgGetFrame(Id('T')));
    EXPECT_TRUE(FrMsgGetFrame(Id('T'))->state & FR_STATE_DRAG_TARGET);
    FrEndDrag();
    EXPECT_FALSE(FrMsgGetFrame(Id('T'))->state & FR_STATE_DRAG_TARGET);
    // The drag's end asks for a refresh: the pointer is over T now.
    IFrame::MouseRefresh();
    EXPECT_EQ(FrGetHoverFrame(), Id('T'));
    EXPECT_FALSE(FrIsHovered(Id('A')));
    // With the pointer outside the window no frame is hovered, which is reported as id 0.
    Left();
    EXPECT_EQ(FrGetHoverFrame(), 0u);
}

// After the single move the pointer stays still, so the later hover changes can only come from the
// frame cycle noticing that C was made and then hidden.
TEST_F(FrameMouse, TheFrameCycleRefreshesWhatLiesUnderAStillPointer) {
    IFrame::DisplayTestWindowSize(1024, 768);
    IFrame::CycleTick(16);
    Build({A});
    // The root's client size is read again because the window size was set just above; the tick in
    // between comes first.
    m_screen = FrGetRootClientSize();
    Move(150, 150);
    Make({'C', 0, 120, 120, 100, 100});
    IFrame::CycleFrame(EVT_DISPATCH_LIVE);
    FrShow(Id('C'), 0);
    IFrame::CycleFrame(EVT_DISPATCH_LIVE);
    // Nothing changed under the pointer: no refresh.
    IFrame::CycleFrame(EVT_DISPATCH_LIVE);
    // The move gives the first three lines, the cycle after C's creation the next four, and the
    // cycle after its hiding the last four. The third cycle adds none.
    const std::vector<std::string> expected = {
        "A hover 1", "hovered A from -", "A move in1 held0", "A hover 0", "C hover 1", "hovered C from A",
        "C move in1 held0", "C hover 0", "A hover 1", "hovered A from C", "A move in1 held0",
    };
    EXPECT_EQ(Log(), expected);
}

// Ownership is checked by counting live heap blocks, so nothing else between two counts may
// allocate or free. A nonzero size makes the drag copy the data; a size of 0 makes it borrow the
// pointer.
TEST_F(FrameMouse, OwnedDragDataIsCopiedAndFreedBorrowedDataNever) {
    Build({S, T, {'U', 0, 600, 100, 50, 50}, {'W', 0, 600, 300, 50, 50}});
    // Nothing logged below needs a block of its own.
    FrTestSetBroadcastHook(nullptr);
    Log().reserve(64);
    char borrowed[16] = "borrowed block";
    std::vector<void *> seen;
    // Stores the data pointer that the end message carries, so that it can be compared with the
    // copy and with the caller's block after both drags.
    const auto keep = [&](const FrameMsg *, uintptr_t data) {
        seen.push_back(reinterpret_cast<const FrDragSourceRecord *>(data)->data);
    };
    On(Id('S'), FR_MSG_DRAG_END, keep);
    On(Id('T'), FR_MSG_DRAG_END, keep);
    // Room is reserved before the first count, since a growing vector would otherwise add a block
    // in the middle of a measurement.
    seen.reserve(4);
    const int64_t before = MemDevLiveBlocks();
    // Owned: a copy of its own, freed when the drag ends.
    FrBeginDrag(Id('S'), 0, 0, 3, borrowed, sizeof(borrowed));
    void * copy = IFrame::Mouse().drag.data;
    EXPECT_NE(copy, static_cast<void *>(borrowed));
    EXPECT_EQ(MemSize(copy), sizeof(borrowed));
    EXPECT_EQ(std::memcmp(copy, borrowed, sizeof(borrowed)), 0);
    EXPECT_EQ(MemDevLiveBlocks(), before + 1);
    FrEndDrag();
    EXPECT_EQ(MemDevLiveBlocks(), before);
    // Borrowed: the caller's pointer, never copied nor freed.
    FrBeginDrag(Id('T'), 0, 0, 3, borrowed, 0);
    EXPECT_EQ(IFrame::Mouse().drag.data, static_cast<void *>(borrowed));
    EXPECT_EQ(MemDevLiveBlocks(), before);
    FrEndDrag();
    EXPECT_EQ(MemDevLiveBlocks(), before);
    // Only addresses are compared. The copy has been freed by now and must not be read through
    // this pointer.
    EXPECT_EQ(seen, (std::vector<void *>{copy, borrowed}));
    EXPECT_STREQ(borrowed, "borrowed block");
    // Owned again, freed when its source dies: one block more than a frame's own.
    FrDestroy(Id('W'));
    // W was destroyed uncounted. Destroying U between two counts then gives the number of blocks
    // that go with one frame.
    const int64_t plain = MemDevLiveBlocks();
    FrDestroy(Id('U'));
    const int64_t frameBlocks = plain - MemDevLiveBlocks();
    FrBeginDrag(Id('S'), 0, 0, 3, borrowed, 4);
    const int64_t dragging = MemDevLiveBlocks();
    FrDestroy(Id('S'));
    // The count was taken with the drag running, so S's death must release a frame's own blocks
    // plus the one copy of 4 bytes.
    EXPECT_EQ(dragging - MemDevLiveBlocks(), frameBlocks + 1);
    // The drag must not keep pointing at a destroyed frame.
    EXPECT_EQ(IFrame::Mouse().drag.source, nullptr);
}

TEST_F(FrameMouse, MisuseAsserts) {
    Build({A});
    EXPECT_ASSERTS(FrBeginDrag(0, 0, 0, 0, nullptr, 0));
    // Relative motion with no button held.
    const EvtMousePayload motion{EVT_MOUSE_MOTION, 0, 0.1f, 0.1f, 0, 0};
    // The event is built by hand and passed straight to the handler, with no press before it, so
    // there is no holder to receive the motion.
    const EvtDispatch event{EVT_DISPATCH_LIVE, EVT_MOUSE_RELATIVE, sizeof(motion), nullptr, nullptr};
    EXPECT_ASSERTS(IFrame::MouseEvent(&event, &motion));
}

} // namespace
