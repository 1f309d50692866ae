// Tests of the Progress folder: progress bars and countdowns.
// Countdowns: whole seconds rounded down across additions, and the minutes and seconds text
// decoded through the generator's string files.
#include "Engine/Controls/CtlTestSupport.h"
#include "Engine/Frame/FrContentSupport.h"
#include "Ui/Controls/Progress/UiCountdown.h"
#include "Support/TestAssert.h"
#include "Text/TextDecode.h"

#include <string>

namespace {

class UiCountdownTest : public CFrameDrawTest {};

TEST_F(UiCountdownTest, AddReportsWholeSecondChanges) {
    const struct {
        float    start;
        float    add;
        int32_t  seconds;
        uint32_t changed;
    } cases[] = {
        {-3.0f, 0.4f, -3, 0},   // -2.6 still rounds down to -3
        {-2.6f, 0.6f, -2, 1},   // the next whole second
        {-0.5f, 0.5f, 0, 1},    // reaches zero
        {-10.0f, 0.0f, -10, 0},
        {1.5f, -0.25f, 1, 0},
        {0.25f, -0.5f, -1, 1},  // below zero rounds down, not towards zero
    };
    for (const auto & c : cases) {
        UiCountdown countdown{c.start};
        uint32_t changed = 7;
        EXPECT_EQ(UiCountdownAdd(&countdown, c.add, &changed), c.seconds) << c.start << " + " << c.add;
        EXPECT_EQ(changed, c.changed) << c.start << " + " << c.add;
        EXPECT_EQ(UiCountdownSeconds(&countdown), c.seconds);
    }
    UiCountdown countdown{};
    UiCountdownSet(&countdown, -10);
    EXPECT_EQ(countdown.seconds, -10.0f);
    uint32_t changed = 0;
    EXPECT_ASSERTS(UiCountdownAdd(&countdown, 1, nullptr));
    EXPECT_ASSERTS(UiCountdownAdd(nullptr, 1, &changed));
}

TEST_F(UiCountdownTest, FormatShowsMinutesAndSecondsOfTheMagnitude) {
    CCtlTextStrings strings;
    const struct {
        float           seconds;
        const wchar_t * shown;
    } cases[] = {
        {-75.5f, L"#1130 01 16"},  // -76 whole seconds
        {75.5f, L"#1130 01 15"},
        {-10.0f, L"#1130 00 10"},
        {0.0f, L"#1130 00 00"},
        {-3600.0f, L"#1130 60 00"},
        {-6000.0f, L"#1130 100 00"},
    };
    for (const auto & c : cases) {
        const UiCountdown countdown{c.seconds};
        std::wstring shown;
        TextDecodeRequest(UiCountdownFormat(&countdown),
                          [](uintptr_t out, const wchar_t * text) { *reinterpret_cast<std::wstring *>(out) = text; },
                          reinterpret_cast<uintptr_t>(&shown));
        ASSERT_TRUE(CCtlTextStrings::TickUntil([&] { return !shown.empty(); })) << c.seconds;
        EXPECT_EQ(shown, c.shown) << c.seconds;
    }
}

} // namespace
