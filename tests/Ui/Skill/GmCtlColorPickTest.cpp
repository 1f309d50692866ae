// The colour picker on the recording device: its layout by rows, the empty first swatch, the
// swatch spring under the mouse, recolouring with a new selection and the pick reported.
#include "Ui/Skill/GmCtlColorPick.h"

#include "Const/ConstColor.h"
#include "Engine/Controls/Ctl.h"
#include "GmSkillSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Tests make a picker with Picker, let Steps lay it out, then read it in two ways: Selection asks
// the picker itself, Checked asks its swatches. Comparing both shows that the stored selection and
// the check marks agree.
class GmCtlColorPickTest : public CGmSkillTest {
protected:
    FrameId Picker(uint32_t count, uint32_t rows, Vec2 size, uint32_t emptyFirst = 0, int32_t selected = -1) {
        m_values.clear();
        // Colours repeat after eight: swatch 8 would take slot 0 again.
        for (uint32_t i = 0; i < count; ++i)
            m_values.push_back(ConstGetItemColorSlot(i % 8));
        // The record is a local, but the colours it points to are in a member and stay in place
        // until the next Picker call refills them.
        const GmColorPickCreate record{m_values.data(), 0, emptyFirst, count, rows, selected};
        return Control(GmCtlColorPickProc, reinterpret_cast<uintptr_t>(&record), {100, 100}, size);
    }
    // Relative to the picker: its first column is expected at x 0 although the picker itself
    // stands at x 100.
    static Vec2 Position(FrameId frame) {
        Vec2 position, size;
        FrGetRect(frame, &position, &size, nullptr, nullptr);
        return position;
    }
    static Vec2 Size(FrameId frame) {
        Vec2 position, size;
        FrGetRect(frame, &position, &size, nullptr, nullptr);
        return size;
    }
    static int32_t Selection(FrameId picker) {
        // Starts at -2 so that an unanswered message cannot pass for -1, the value Picker uses by
        // default for its selection.
        int32_t selected = -2;
        FrSendMessage(picker, GM_COLOR_PICK_GET_SELECTION, 0, reinterpret_cast<uintptr_t>(&selected));
        return selected;
    }
    static std::vector<uint32_t> Checked(FrameId picker, uint32_t count) {
        std::vector<uint32_t> checked;
        for (uint32_t i = 0; i < count; ++i)
            if (CtlQueryValue72(FrGetChild(picker, i)))
                checked.push_back(i);
        return checked;
    }

    std::vector<uint32_t> m_values;
};

TEST_F(GmCtlColorPickTest, EdgeCases) {
    struct Case {
        const char * what;
        std::function<void()> run;
    };
    // The cases run in this order on one fixture, so each destroys its own picker before the next
    // makes another.
    const Case cases[] = {
        {"count 7 and rows 2 give 4 columns, the eighth cell empty",
         [this] {
             const FrameId picker = Picker(7, 2, {400, 200});
             Steps(2);
             for (uint32_t i = 0; i < 7; ++i) {
                 const Vec2 at = Position(FrGetChild(picker, i));
                 EXPECT_FLOAT_EQ(at.x, float(i % 4) * 100) << i;
                 // y grows upwards, so the first row has the larger value: swatch 0 is at 200 -
                 // 100 * 1 = 100, and swatch 5 at x 100, y 200 - 100 * 2 = 0.
                 EXPECT_FLOAT_EQ(at.y, 200 - 100 * float(i / 4 + 1)) << i;
                 EXPECT_FLOAT_EQ(Size(FrGetChild(picker, i)).x, 100) << i;
             }
             EXPECT_EQ(FrGetChild(picker, 7), 0u);
             FrDestroy(picker);
         }},
        {"200 x 50 with 4 columns in 1 row: side 50",
         [this] {
             const FrameId picker = Picker(4, 1, {200, 50});
             Steps(2);
             for (uint32_t i = 0; i < 4; ++i) {
                 // 200 / 4 columns and 50 / 1 row both give 50, so the swatches fill the picker
                 // exactly.
                 EXPECT_FLOAT_EQ(Size(FrGetChild(picker, i)).x, 50) << i;
                 EXPECT_FLOAT_EQ(Position(FrGetChild(picker, i)).x, 50 * float(i)) << i;
             }
             FrDestroy(picker);
         }},
        {"the empty first swatch can still be picked",
         [this] {
             const FrameId picker = Picker(4, 1, {200, 50}, 1);
             Steps(2);
             FrSendMessage(picker, GM_COLOR_PICK_SELECT, 0, 0);
             EXPECT_EQ(Selection(picker), 0);
             // The last number of the note is the picked swatch, here 0.
             EXPECT_EQ(TakeNotes(), std::vector<std::string>{"1 6 0"});
             EXPECT_EQ(Checked(picker, 4), std::vector<uint32_t>{0});
             FrDestroy(picker);
         }},
        {"the hovered swatch grows to full size within a quarter second and back, never past",
         [this] {
             const FrameId picker = Picker(4, 1, {400, 100});
             Steps(2);
             const FrameId swatch = FrGetChild(picker, 2);
             EXPECT_FLOAT_EQ(GmCtlColorSwatchScale(swatch), GM_SWATCH_REST_SCALE);
             // Swatch 2 covers x 200 to 300 in the picker; its middle, 250, is moved by the
             // picker's corner at 100.
             Move(100 + 250, 100 + 50);
             float highest = 0;
             // 15 steps of 1/60 s make the quarter second. The highest scale is kept at each step,
             // so an overshoot that settles again before the end still fails.
             for (uint32_t i = 0; i < 15; ++i) {
                 Steps(1);
                 highest = std::max(highest, GmCtlColorSwatchScale(swatch));
             }
             EXPECT_GT(GmCtlColorSwatchScale(swatch), 0.99f);
             EXPECT_LE(highest, 1.0f);
             EXPECT_FLOAT_EQ(GmCtlColorSwatchScale(FrGetChild(picker, 0)), GM_SWATCH_REST_SCALE);
             // Outside the picker, whose corner is at 100, 100, so the swatch springs back.
             Move(5, 5);
             float lowest = 1;
             for (uint32_t i = 0; i < 15; ++i) {
                 Steps(1);
                 lowest = std::min(lowest, GmCtlColorSwatchScale(swatch));
             }
             EXPECT_LT(GmCtlColorSwatchScale(swatch), GM_SWATCH_REST_SCALE + 0.01f);
             EXPECT_GE(lowest, GM_SWATCH_REST_SCALE);
             FrDestroy(picker);
         }},
        {"message 72 with a new selection unchecks the old one first",
         [this] {
             const FrameId picker = Picker(8, 2, {400, 200}, 0, 3);
             // The selection given at creation is checked before any frame has run.
             EXPECT_EQ(Checked(picker, 8), std::vector<uint32_t>{3});
             EXPECT_EQ(Selection(picker), 3);
             const GmColorPickRecolor recolor{m_values.data(), 6};
             FrSendMessage(picker, GM_COLOR_PICK_RECOLOR, reinterpret_cast<uintptr_t>(&recolor), 0);
             // Comparing the whole list proves both halves: 6 is checked and 3 no longer is.
             EXPECT_EQ(Checked(picker, 8), std::vector<uint32_t>{6});
             EXPECT_EQ(Selection(picker), 6);
             EXPECT_TRUE(TakeNotes().empty()) << "recolouring reports no pick";
             FrDestroy(picker);
         }},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
        // Drops notes a case left unread, so that the next one compares only its own.
        TakeNotes();
    }
}

TEST_F(GmCtlColorPickTest, AClickPicksItsSwatchAndTellsTheParent) {
    const FrameId picker = Picker(8, 2, {400, 200});
    // The swatches get their places first. In the picker, row 1 is the lower row, y 0 to 100, and
    // column 1 is x 100 to 200, which puts the middle at 150, 50 before the corner is added.
    Steps(2);
    // Swatch 5: row 1, column 1.
    Down(0, 100 + 150, 100 + 50);
    Up(0, 100 + 150, 100 + 50);
    Steps(1);
    EXPECT_EQ(Selection(picker), 5);
    EXPECT_EQ(TakeNotes(), std::vector<std::string>{"1 6 5"});
    EXPECT_EQ(Checked(picker, 8), std::vector<uint32_t>{5});
    // Selecting by message has the same effects as the click: the check moves and the parent is
    // told.
    FrSendMessage(picker, GM_COLOR_PICK_SELECT, 2, 0);
    EXPECT_EQ(Checked(picker, 8), std::vector<uint32_t>{2});
    EXPECT_EQ(TakeNotes(), std::vector<std::string>{"1 6 2"});
    FrDestroy(picker);
}

} // namespace
