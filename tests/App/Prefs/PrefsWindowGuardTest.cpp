/*
 * Checks that setting a window placement with a NaN or infinite coordinate changes nothing, sends
 * no broadcast and logs one line, while finite values, however large or negative, are stored and
 * broadcast once. A second test makes sure that a window can still be hidden and reset after such
 * a refusal.
 */
#include "PrefsTestSupport.h"
#include "Support/TestLog.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr PrefWindowId SLOT = 7;

// The anchor flag is there so that hiding the window can be seen to clear the visible bit and
// leave the other one.
const PrefWindowPlacement PLACED{PREF_WINDOW_VISIBLE | PREF_WINDOW_ANCHOR_H1, 40, 60, 300, 200};

class PrefsWindowGuard : public CPrefsTest {};

} // namespace

TEST_F(PrefsWindowGuard, NonFiniteValuesAreRefusedFiniteOnesStored) {
    struct Case {
        uint32_t field;  // h1, v1, h2, v2
        float    value;
        bool     stored;
    };
    const Case cases[] = {
        {0, NaN, false},   {1, NaN, false},   {2, NaN, false},   {3, NaN, false},
        {0, INF, false},   {1, INF, false},   {2, INF, false},   {3, INF, false},
        {0, -INF, false},  {1, -INF, false},  {2, -INF, false},  {3, -INF, false},
        {0, 1e30f, true},  {3, 1e30f, true},  {2, -50, true},    {3, -1e30f, true},
    };
    for (const Case & c : cases) {
        PrefSetWindow(SLOT, PLACED);
        // Placing the starting position may broadcast too, so the list is emptied to count the
        // tested call alone.
        PrefsBroadcasts().clear();
        PrefWindowPlacement placement = PLACED;
        float * fields[] = {&placement.h1, &placement.v1, &placement.h2, &placement.v2};
        *fields[c.field] = c.value;
        CTestLogLines log;
        PrefSetWindow(SLOT, placement);
        PrefWindowPlacement back;
        PrefGetWindow(SLOT, &back);
        // One bad field refuses the whole placement, so the old one must come back byte for byte.
        const PrefWindowPlacement & expected = c.stored ? placement : PLACED;
        EXPECT_EQ(std::memcmp(&back, &expected, sizeof(back)), 0) << c.field << " " << c.value;
        EXPECT_EQ(PrefsBroadcasts().size(), c.stored ? 1u : 0u) << c.field << " " << c.value;
        EXPECT_EQ(log.Lines().size(), c.stored ? 0u : 1u) << c.field << " " << c.value;
    }
}

TEST_F(PrefsWindowGuard, VisibilityAndResetStayPossibleAfterARefusal) {
    PrefSetWindow(SLOT, PLACED);
    PrefSetWindow(SLOT, PrefWindowPlacement{PLACED.flags, NaN, NaN, NaN, NaN});
    PrefSetWindowVisible(SLOT, false);
    PrefWindowPlacement back;
    PrefGetWindow(SLOT, &back);
    EXPECT_EQ(back.flags, PLACED.flags & ~PREF_WINDOW_VISIBLE);
    EXPECT_EQ(back.h2, PLACED.h2);
    PrefResetWindow(SLOT);
    EXPECT_TRUE(PrefIsWindowDefault(SLOT));
}
