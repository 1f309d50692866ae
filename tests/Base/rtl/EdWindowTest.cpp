/*
 * Runs the report window once and compares what the probe recorded, namely the caption, each
 * control's id, visibility and text, and the height before and after the details are opened, with
 * the reporter's own texts.
 */
#include "Base/rtl/EdError.h"
#include "Os/OsCrash.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(EdWindow, ReportWindowFromItsTemplate) {
    // The window needs a real display, so the test is skipped where there is none.
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs a display";
    OsCrashWindowProbe probe{};
    OsCrashWindow window{};
    window.programName = "Ov.exe";
    for (unsigned i = 0; i < OS_CRASH_TEXTS; ++i)
        window.texts[i] = EdGetText(i);
    window.report = "*--> Crash <--*\r\nAssertion: \r\nList.cpp(12)\r\n";
    window.probe = &probe;
    OsCrashRunReportWindow(&window);

    EXPECT_STREQ(probe.caption, "Ov.exe");
    // The rows stand in the order in which the probe lists the controls. Longer texts are cut to
    // 63 characters to match what the probe holds.
    const struct {
        int id;
        bool visible;
        std::string text;
    } expected[] = {
        {1000, true, std::string(EdGetText(2)).substr(0, 63)},
        {1001, true, std::string(EdGetText(3)).substr(0, 63)},
        {1006, true, EdGetText(9)},
        {1, true, EdGetText(0)},
        {2, true, EdGetText(1)},
        {1005, true, EdGetText(5)},
        {1002, true, std::string(EdGetText(4)).substr(0, 63)},
        {1004, true, ""},
        {1003, false, std::string(window.report).substr(0, 63)},
    };
    for (unsigned i = 0; i < 9; ++i) {
        EXPECT_EQ(probe.items[i].id, expected[i].id) << i;
        EXPECT_EQ(probe.items[i].visible, expected[i].visible) << i;
        EXPECT_EQ(probe.items[i].text, expected[i].text) << i;
    }
    EXPECT_TRUE(probe.checked);
    // The details button grows the window by the details box and shows it.
    EXPECT_GT(probe.heightAfter, probe.heightBefore + 100);
    EXPECT_TRUE(probe.detailsShown);
}
