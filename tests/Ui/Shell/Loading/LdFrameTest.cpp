// The loading screen on the recording device: its picture, the frame-rate cap, the progress
// texts from a scripted downloader progress, the count line's room and the fade at its end.
#include "LdFrameSupport.h"

#include "Const/ConstTypes.h"
#include "Engine/Controls/CtlProgress.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Frame/FrTestSupport.h"
#include "Support/TestAssert.h"
#include "Support/TestLog.h"

#include <string>

namespace {

// Uses the fixture with its default port 0, so progress is scripted in all of these tests.
class LdFrameTest : public CLdFrameTest {};

TEST(LdPicture, IndexSelectsTheArchiveFile) {
    // Index 26 still has a file of its own; 27 and 0xFFFFFFFF fall back to the file of index 0.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0, 134761}, {1, 134767}, {12, 205497}, {17, 283969}, {26, 369352}, {27, 134761}, {0xFFFFFFFF, 134761}};
    for (const auto & [index, file] : cases)
        EXPECT_EQ(LdPictureFile(index), file) << index;
}

TEST(LdPicture, RenderedViewOnlyWhenEveryConditionHolds) {
    struct Case {
        const char * name;
        LdSceneCheck check;
        bool         rendered;
    };
    // Each failing case departs from the first in one field, so its name points at the condition
    // that broke. 0x7FFFF has every bit below 0x80000 set but not that one, which shows that the
    // lower bits don't count.
    const Case cases[] = {
        {"all hold", {true, 3, 0x80000, 1024, 768}, true},
        {"other caps too", {true, 3, 0xFFFFFFFF, 1, 1}, true},
        {"no capability bit", {true, 3, 0x7FFFF, 1024, 768}, false},
        {"zero width", {true, 3, 0x80000, 0, 768}, false},
        {"zero height", {true, 3, 0x80000, 1024, 0}, false},
        {"map 855", {true, 855, 0x80000, 1024, 768}, false},
        {"flag clear", {false, 3, 0x80000, 1024, 768}, false},
    };
    for (const Case & c : cases)
        EXPECT_EQ(LdCanRenderScene(c.check), c.rendered) << c.name;
}

TEST_F(LdFrameTest, CapsTheFrameRateAndRestoresEachModesOwn) {
    Open();
    // The windowed limit goes up from 45 to 60, so the screen sets its rate and doesn't just lower
    // a higher one.
    EXPECT_EQ(Rate(GR_DISPLAY_FULLSCREEN), 60u);
    EXPECT_EQ(Rate(GR_DISPLAY_WINDOWED), 60u);
    // No tick follows, so both limits have to be back when FrDestroy returns.
    FrDestroy(m_screen);
    EXPECT_EQ(Rate(GR_DISPLAY_FULLSCREEN), FULL_SCREEN_RATE);
    EXPECT_EQ(Rate(GR_DISPLAY_WINDOWED), WINDOWED_RATE);
}

TEST_F(LdFrameTest, BuildsItsChildrenWithoutMouseInput) {
    Open();
    for (const uint32_t child : {LD_CHILD_STRIP, LD_CHILD_SERVER, LD_CHILD_BAR, LD_CHILD_MISSION, LD_CHILD_STATUS,
                                 LD_CHILD_COUNT, LD_CHILD_PICTURE, LD_CHILD_BAND})
        EXPECT_TRUE(FrGetChild(m_screen, child)) << child;
    EXPECT_FALSE(FrIsVisible(FrGetChild(m_screen, LD_CHILD_SERVER)));
    // The report scripted by SetUp has key 0, which the screen treats as nothing new. The count
    // line therefore still has its opening text 680, not the text 1 that a processed connecting
    // report gives.
    EXPECT_EQ(TextOf(LD_CHILD_STATUS), Encoded(680));
    EXPECT_EQ(TextOf(LD_CHILD_COUNT), Encoded(680));
}

TEST_F(LdFrameTest, StatusTextsFollowTheDownloadersStates) {
    Open();
    struct Case {
        uint32_t    phase, bytes, rate, remaining;
        std::wstring status, count;
    };
    // Bytes are divided by 1024 and cut, the rate is rounded. 1536000 bytes make 1500, shown as 1
    // and 5 in text 682, and a rate of 10000 (9.77) becomes 10. 1023999 stays at 999 in text 681,
    // while 1024000 reaches 1000 and switches to 682. Rates 1535 and 1536 fall on either side of
    // 1.5, giving 1 and 2. A remaining value of 0xFFFFFFFF selects text 1 in place of a number.
    const Case cases[] = {
        {DN_PHASE_CONNECTING, 0, 0, 0xFFFFFFFF, Encoded(680), Encoded(1)},
        {DN_PHASE_DOWNLOADING, 1536000, 10000, 7, Encoded(682, {1, 5, 10}), Encoded(686, {7})},
        {DN_PHASE_DOWNLOADING, 1023999, 1535, 3, Encoded(681, {999, 1}), Encoded(686, {3})},
        {DN_PHASE_DOWNLOADING, 1024000, 1536, 0, Encoded(682, {1, 0, 2}), Encoded(686, {0})},
        {DN_PHASE_DECOMPRESSING, 0, 0, 2, Encoded(683), Encoded(686, {2})},
        {DN_PHASE_LOADING, 0, 0, 1, Encoded(684), Encoded(686, {1})},
        {DN_PHASE_FAILED, 0, 0, 0xFFFFFFFF, Encoded(685), Encoded(1)},
    };
    uint32_t key = 0;
    for (const Case & c : cases) {
        // Every case needs a fresh key and a full 100 ms step, or the screen would keep the texts
        // of the case before.
        Report(++key, c.phase, c.bytes, c.rate, c.remaining, 50);
        Step(100);
        EXPECT_EQ(TextOf(LD_CHILD_STATUS), c.status) << key;
        EXPECT_EQ(TextOf(LD_CHILD_COUNT), c.count) << key;
    }
    // Every case reported 50 percent, so the bar stands at half its maximum.
    EXPECT_EQ(BarValue() * 2, CtlProgressGetMaximum(FrGetChild(m_screen, LD_CHILD_BAR)));
}

TEST_F(LdFrameTest, TextsRebuiltAtMostEvery100MsAndOnlyOnANewSignature) {
    Open();
    Report(1, DN_PHASE_DOWNLOADING, 10240, 1024, 5);
    Step(100);
    EXPECT_EQ(TextOf(LD_CHILD_STATUS), Encoded(681, {10, 1}));
    // A new signature too soon waits for the 100 ms to pass.
    Report(2, DN_PHASE_DOWNLOADING, 20480, 1024, 4);
    // 60 ms after the last rebuild the old text stays; the next 40 complete the 100, and 20480 /
    // 1024 gives the 20.
    Step(60);
    EXPECT_EQ(TextOf(LD_CHILD_STATUS), Encoded(681, {10, 1}));
    Step(40);
    EXPECT_EQ(TextOf(LD_CHILD_STATUS), Encoded(681, {20, 1}));
    // The same signature with other numbers changes nothing.
    Report(2, DN_PHASE_DOWNLOADING, 40960, 1024, 3);
    // Three intervals pass, so time isn't what holds the text back: key 2 was already shown.
    // Otherwise the lines would read 40 and 3.
    Step(300);
    EXPECT_EQ(TextOf(LD_CHILD_STATUS), Encoded(681, {20, 1}));
    EXPECT_EQ(TextOf(LD_CHILD_COUNT), Encoded(686, {4}));
}

TEST_F(LdFrameTest, CountLineHiddenWhenTheStatusWouldReachIt) {
    // A narrow screen leaves the bar too short for both lines.
    for (const auto & [width, shown] : {std::pair{60.0f, false}, {1024.0f, true}}) {
        Open({MAP, 0, 0}, {width, 300});
        // Key 1 is new in both rounds, because each screen starts again from signature 0.
        Report(1, DN_PHASE_DOWNLOADING, 1536000, 10000, 12345);
        Step(100);
        // Whether the two lines collide depends on their decoded texts, so both must have arrived
        // before a further frame settles the visibility.
        ASSERT_TRUE(CCtlTextStrings::TickUntil([this] { return Shown(LD_CHILD_STATUS) && Shown(LD_CHILD_COUNT); }));
        Step(16);
        EXPECT_EQ(FrIsVisible(FrGetChild(m_screen, LD_CHILD_COUNT)) != 0, shown) << width;
        // The next round opens another screen, and a second one beside a living first asserts.
        FrDestroy(m_screen);
        Step(16);
    }
}

TEST_F(LdFrameTest, EndingFadesOutWithoutFurtherUpdates) {
    Open();
    Report(1, DN_PHASE_DOWNLOADING, 10240, 1024, 5);
    // Ticks of a quarter second and more pass whole: the fade's time is exact.
    Step(250);
    FrSendMessage(m_screen, LD_MSG_END, 0, 0);
    // A new signature after the end message: had the screen still been updating, the status would
    // change to text 684.
    Report(2, DN_PHASE_LOADING, 0, 0, 0);
    // Alpha 0.5 after 750 ms means a fade of 1500 ms. The next 740 make 1490, leaving about 0.007,
    // and the 260 after that go past the end.
    Step(750);
    EXPECT_NEAR(FrGetAlpha(m_screen), 0.5f, 0.001f);
    EXPECT_EQ(TextOf(LD_CHILD_STATUS), Encoded(681, {10, 1}));
    Step(740);
    ASSERT_TRUE(FrIsValid(m_screen));
    EXPECT_NEAR(FrGetAlpha(m_screen), 0.0f, 0.01f);
    EXPECT_EQ(TextOf(LD_CHILD_STATUS), Encoded(681, {10, 1}));
    // At its end the fade closes the screen.
    Step(260);
    Step(16);
    EXPECT_TRUE(!FrIsValid(m_screen) || FrIsDestroying(m_screen));
}

TEST_F(LdFrameTest, UnknownMapShowsTheDefaultPictureAndNoName) {
    // The log has to be listening before Open, since the awaited line is written while the screen
    // is made.
    CTestLogLines log;
    Open({CONST_MAP_NONE + 5, 0, 0});
    // Other level-2 lines (the file fetcher's) may come first on a busy machine.
    EXPECT_TRUE(log.Has("not in the mission table"));
    std::wstring name;
    CtlTextGet(FrGetChild(m_screen, LD_CHILD_MISSION), &name);
    EXPECT_TRUE(name.empty());
}

TEST_F(LdFrameTest, SceneViewWithoutAMapShowsThePicture) {
    CTestLogLines log;
    // The 1 in the second field asks for the rendered view. With no map open the screen logs that
    // and builds the picture child instead.
    Open({MAP, 1, 0});
    EXPECT_TRUE(log.Has("no map open"));
    EXPECT_TRUE(FrGetChild(m_screen, LD_CHILD_PICTURE));
}

TEST_F(LdFrameTest, SecondScreenAsserts) {
    Open();
    const LdFrameParam param{MAP, 0, 0};
    const FrameId parent = FrGetParent(m_screen);
    // A plain test frame stands in for the second screen, so that the assertion is raised by the
    // direct call below and not inside FrCreate.
    const FrameId second = FrCreate(parent, 0x80, 1, FrTestProc(0), 0, nullptr);
    // The second screen's creation, as the framework sends it.
    const uintptr_t word = reinterpret_cast<uintptr_t>(&param);
    uintptr_t handlerWord = 0;
    const FrameMsg msg{second, FR_MSG_CREATE, &handlerWord, 0x80, 0, 0};
    EXPECT_ASSERTS(LdFrameProc(&msg, reinterpret_cast<uintptr_t>(&word), 0));
    FrDestroy(second);
}

} // namespace
