/*
 * Builds an alert dialog with fills, text, buttons and a link, has it painted in a real window and
 * checks single pixels of the result. The test dialog copies each paint, so a change to a
 * control's flags shows in the checks only after the next redraw. Colours are compared without
 * their alpha, and the expected bevel shades are worked out from the face colour. Without a
 * display the test is skipped.
 */
#include "App/AlertCtl.h"
#include "Support/TestAssert.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The fields run blue, green, red, alpha, so this is a light face with blue 216 and red 236, and
// {0, 0, 255, 255} is red.
constexpr AlertColour FACE{216, 233, 236, 255};
constexpr AlertColour BLACK{0, 0, 0, 255};

bool HaveDisplay() {
    return std::getenv("DISPLAY") != nullptr;
}

// A dialog that keeps a copy of its last paint.
class CTestDialog : public CAlertDialog {
public:
    // Empty until the first paint, so At needs a successful Redraw before it.
    std::vector<uint8_t> bitmap;
    unsigned row = 0;
    void Paint(uint8_t pixels[], unsigned rowPixels) override {
        CAlertDialog::Paint(pixels, rowPixels);
        row = rowPixels;
        // A row can be wider than the dialog, so rowPixels sets the stride, with 3 bytes a pixel.
        // The 200 rows are the height given to Create in the test, and the two must change
        // together.
        bitmap.assign(pixels, pixels + size_t(rowPixels) * 200 * 3);
    }
    AlertColour At(int x, int y) const {
        const uint8_t * p = &bitmap[(size_t(y) * row + size_t(x)) * 3];
        return {p[0], p[1], p[2], 255};
    }
    bool Redraw() { return OsWindowRedraw(this); }
};

// Alpha is left out because the bitmap has none, and a failed check prints the three channels as
// text.
std::string Str(AlertColour c) {
    return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}
#define EXPECT_COLOUR(actual, expected) EXPECT_EQ(Str(actual), Str(expected))

// Channels are held within 0 to 255 instead of wrapping: FACE plus 64 gives 255 in all three,
// which is white.
AlertColour Shift(AlertColour c, int by) {
    auto channel = [by](uint8_t v) { return uint8_t(std::min(255, std::max(0, v + by))); };
    return {channel(c.blue), channel(c.green), channel(c.red), 255};
}
AlertColour Half(AlertColour c) {
    return {uint8_t(c.blue / 2), uint8_t(c.green / 2), uint8_t(c.red / 2), 255};
}

} // namespace

TEST(AlertDraw, ButtonsLinkAndBlending) {
    if (!HaveDisplay())
        GTEST_SKIP() << "needs a display";
    CTestDialog dialog;
    ASSERT_TRUE(dialog.Create("Draw test", 600, 200, false));
    auto * yes = new CAlertButton(2, {220, 167, 296, 190}, FACE, BLACK, ALERT_CTL_DEFAULT, "Yes");
    auto * no = new CAlertButton(3, {304, 167, 380, 190}, FACE, BLACK, ALERT_CTL_STYLE_2, "No");
    auto * thin = new CAlertButton(4, {400, 150, 401, 170}, {0, 0, 255, 255}, BLACK, 0, "x");
    auto * link = new CAlertLink(1, {16, 96, 584, 128}, {153, 51, 0, 255}, {0, 51, 255, 255}, 0, "link text");
    // The order matters: later controls are painted over earlier ones and win the hit test, so the
    // fill of the whole dialog has to come first.
    dialog.AddControls({
        new CAlertFill(0, {0, 0, 600, 200}, FACE),
        new CAlertFill(0, {500, 10, 520, 20}, {0, 0, 255, 128}),
        new CAlertText(0, {16, 16, 584, 96}, BLACK, ALERT_TEXT_WRAP, "Some text"),
        yes, no, thin, link,
    });
    EXPECT_EQ(dialog.Focused(), yes);
    EXPECT_EQ(yes->Flags(), 0x4u | 0x19u | ALERT_CTL_FOCUSED | ALERT_CTL_SHOWN_DEFAULT);
    EXPECT_EQ(no->Flags(), 0x2u | 0x19u);
    EXPECT_EQ(dialog.HitTest(250, 170), yes);
    // The rectangle of `yes` ends at 296, which is no longer part of it, so the hit falls through
    // to the background fill with id 0.
    EXPECT_EQ(dialog.HitTest(296, 170)->Id(), 0u) << "right edge is outside";
    EXPECT_EQ(dialog.HitTest(400, 160), thin);
    EXPECT_ASSERTS(yes->Is(0x1, 0x3));
    ASSERT_TRUE(dialog.Redraw());

    // In blue, green, red order, dark is 152, 169, 172 and outer, half of that, is 76, 84, 86.
    const AlertColour light = Shift(FACE, 64), dark = Shift(FACE, -64), outer = Half(dark);
    EXPECT_COLOUR(dialog.At(5, 5), FACE);
    // Default button: black outline, the bevel inset by one, the focus dots four pixels in.
    EXPECT_COLOUR(dialog.At(220, 167), BLACK);
    EXPECT_COLOUR(dialog.At(295, 189), BLACK);
    EXPECT_COLOUR(dialog.At(221, 168), light);
    EXPECT_COLOUR(dialog.At(222, 175), FACE);
    EXPECT_COLOUR(dialog.At(294, 175), outer);
    EXPECT_COLOUR(dialog.At(293, 175), dark);
    EXPECT_COLOUR(dialog.At(230, 188), outer);
    EXPECT_COLOUR(dialog.At(230, 187), dark);
    // The dots start at 220 + 4 and 167 + 4 and take every second pixel.
    EXPECT_COLOUR(dialog.At(224, 171), BLACK);
    EXPECT_COLOUR(dialog.At(225, 171), FACE);
    EXPECT_COLOUR(dialog.At(226, 171), BLACK);
    // Plain button: light top-left edge of 1, dark bottom-right edge of 2, no outline.
    EXPECT_COLOUR(dialog.At(304, 167), light);
    EXPECT_COLOUR(dialog.At(305, 168), FACE);
    EXPECT_COLOUR(dialog.At(379, 175), outer);
    EXPECT_COLOUR(dialog.At(378, 175), dark);
    EXPECT_COLOUR(dialog.At(310, 189), outer);
    EXPECT_COLOUR(dialog.At(310, 188), dark);
    // A button of 1 x 20 pixels draws nothing.
    EXPECT_COLOUR(dialog.At(400, 160), FACE);
    // Half-transparent red over the face.
    auto blend = [](uint8_t old, uint8_t value) { return uint8_t((old * 127 + value * 128 + 128) / 255); };
    // Alpha 128 weighs the new colour by 128 and the old by 127, rounded: blue goes from 216 to
    // 108 and red from 236 to 246.
    EXPECT_COLOUR(dialog.At(510, 15), (AlertColour{blend(216, 0), blend(233, 0), blend(236, 255), 255}));
    // Text in black and the link in its colour.
    int black = 0, linkColour = 0;
    // The letters' shapes depend on the font, so only a minimum of exactly matching pixels is
    // asked for.
    for (int y = 16; y < 96; ++y)
        for (int x = 16; x < 584; ++x)
            black += Str(dialog.At(x, y)) == Str(BLACK);
    for (int y = 96; y < 128; ++y)
        for (int x = 16; x < 584; ++x)
            linkColour += Str(dialog.At(x, y)) == Str(AlertColour{153, 51, 0, 255});
    EXPECT_GT(black, 20);
    EXPECT_GT(linkColour, 20);

    // Pressed while default: dark edge of 1, light offset negative, text moved by one pixel.
    yes->Set(ALERT_CTL_PRESSED);
    ASSERT_TRUE(dialog.Redraw());
    EXPECT_COLOUR(dialog.At(221, 168), dark);
    EXPECT_COLOUR(dialog.At(294, 175), Half(dark));
    EXPECT_COLOUR(dialog.At(293, 175), FACE);
    // Pressed, not default: light edge of 2 in the darker colour.
    no->Set(ALERT_CTL_PRESSED);
    ASSERT_TRUE(dialog.Redraw());
    EXPECT_COLOUR(dialog.At(305, 168), dark);
    EXPECT_COLOUR(dialog.At(306, 169), FACE);
    yes->Clear(ALERT_CTL_PRESSED);
    no->Clear(ALERT_CTL_PRESSED);

    // Hovered link: drawn in the hover colour; focused: dotted outline from its top-left corner.
    link->Set(ALERT_CTL_HOVERED | ALERT_CTL_FOCUSED);
    ASSERT_TRUE(dialog.Redraw());
    int hover = 0;
    for (int y = 96; y < 128; ++y)
        for (int x = 16; x < 584; ++x)
            hover += Str(dialog.At(x, y)) == Str(AlertColour{0, 51, 255, 255});
    EXPECT_GT(hover, 20);
    // The outline is dotted too: it starts on the corner pixel and leaves the next one in the face
    // colour.
    EXPECT_COLOUR(dialog.At(16, 96), BLACK);
    EXPECT_COLOUR(dialog.At(17, 96), FACE);
    dialog.Destroy();
}
