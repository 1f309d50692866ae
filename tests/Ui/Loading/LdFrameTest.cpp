// The loading screen on the recording device: its picture, the frame-rate cap, the progress
// texts from a scripted downloader progress, the count line's room and the fade at its end.
#include "../Error/UiErrorSupport.h"

#include "../../Engine/Events/EvtTestSupport.h"
#include "../../Engine/Frame/FrTestSupport.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/Mission/MsCli.h"
#include "Const/ConstTypes.h"
#include "Engine/Controls/CtlProgress.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Gr/GrDevice.h"
#include "Net/Game/Download/Dn.h"
#include "Net/Game/Download/DnArchive.h"
#include "Net/Game/Files/Fc.h"
#include "Support/TestAssert.h"
#include "Support/TestFolder.h"
#include "Support/TestLog.h"
#include "Text/Text.h"
#include "Ui/LdFrame.h"

#include <string>

namespace {

// Opens the loading screen on a test context and drives it by hand: the downloader's progress is a
// value planted by the test, and the context's clock moves when a step ticks it. Most tests open
// the screen, report a progress, step the clock and then read back encoded texts, visibility,
// alpha or the bar, because a report shows only once a tick has updated the screen. The fixture
// opens its archive before the base set-up and closes it after the base tear-down. Two further
// tests need no screen and check the picture choice and the scene condition as plain functions.
constexpr uint32_t MAP = 3;
// The two limits differ from each other and from the 60 the screen sets, so a restore that swapped
// the modes or left the cap in place would show.
constexpr uint32_t FULL_SCREEN_RATE = 120, WINDOWED_RATE = 45;

class LdFrameTest : public CUiErrorTest {
protected:
    void SetUp() override {
        // The downloader's tracking works on an archive of the test's own, opened before any
        // context exists.
        DnTestReset();
        // Has to be in place before the open on the next line, which is given no path of its own.
        DnArchiveTestSetPath(m_folder.Path(L"Loading.dat").c_str());
        ASSERT_TRUE(DnArchiveOpen(true));
        CUiErrorTest::SetUp();
        // A known window: frames lay out, draw and fade.
        IFrame::CycleWindowSize(1024, 768);
        // The game server's address comes from the mission client's state.
        PropSetSlot(MSCLI_PROP_SLOT, MsCliContextCreate());
        // Needs the archive opened above and comes after the mission client's state, from which
        // the server's address is read.
        FcStart(DnArchiveGet(), 0);
        // Signature 0 is the one the screen starts from: nothing new until a test reports.
        Report(0, DN_PHASE_CONNECTING, 0, 0, 0xFFFFFFFF);
        // Both limits are set before a screen opens, since these are the values it has to give
        // back when it closes.
        GrDeviceSetModeOption(nullptr, GR_DISPLAY_FULLSCREEN, GR_OPT_FRAME_LIMIT, FULL_SCREEN_RATE);
        GrDeviceSetModeOption(nullptr, GR_DISPLAY_WINDOWED, GR_OPT_FRAME_LIMIT, WINDOWED_RATE);
    }

    // Takes the set-up apart from its newest piece back: the screen goes before the progress, the
    // file client and the mission client's state, and the archive closes after the base context
    // because it was opened before it.
    void TearDown() override {
        // A test may have destroyed the screen itself or let the fade close it.
        if (FrIsValid(m_screen))
            FrDestroy(m_screen);
        DnTestSetProgress(nullptr);
        FcStop();
        MsCliContextDestroy(PropGetSlot(MSCLI_PROP_SLOT));
        PropSetSlot(MSCLI_PROP_SLOT, nullptr);
        CUiErrorTest::TearDown();
        // The framework runs this even when SetUp stopped at its assertion, so the archive may
        // never have opened.
        if (DnArchiveIsOpen())
            DnArchiveClose();
        DnArchiveTestSetPath(nullptr);
        DnTestReset();
    }

    // The parameter goes in by address, and the default one lives only until the calling statement
    // ends, so nothing may read it after this returns.
    FrameId Open(const LdFrameParam & param = {MAP, 0, 0}, Vec2 size = {1024, 768}) {
        const FrameId parent = Make({'P', 0, 0, 0, size.x, size.y});
        m_screen = FrCreate(parent, 0x80, 0, LdFrameProc, reinterpret_cast<uintptr_t>(&param), nullptr);
        FrSetPlacementRecord(m_screen, {FR_PLACE_LEFT | FR_PLACE_BOTTOM | FR_PLACE_RIGHT | FR_PLACE_TOP, {0, 0, 0, 0}});
        Step(1);
        return m_screen;
    }

    // One tick of the context with its clock moved on by `ms`: a UI frame of that length.
    void Step(uint32_t ms) {
        // The tick takes a running time, not a length, so the sum is kept from one step to the
        // next.
        m_now += ms;
        TestTick(m_context, m_now);
        // Makes the test context's properties current again for the direct calls tests make
        // between steps.
        PropSetContext(m_context->prop);
    }

    // The downloader reports this from now on.
    static void Report(uint32_t key, uint32_t phase, uint32_t bytes, uint32_t rate, uint32_t remaining,
                       uint32_t percent = 40) {
        // The percent is the last parameter here but the second field. For the final field it is
        // multiplied before the division, as 50 / 100 alone would be cut to 0.
        const DnProgress progress{key, percent, phase, bytes, rate, remaining, percent * DN_PROGRESS_FULL / 100};
        DnTestSetProgress(&progress);
    }

    // The encoded text a child was last given.
    std::wstring TextOf(uint32_t child) {
        std::wstring text;
        CtlTextGet(FrGetChild(m_screen, child), &text);
        return text;
    }

    // Text `id` with up to three numbers, encoded as the program does.
    static std::wstring Encoded(uint32_t id, std::initializer_list<uint32_t> numbers = {}) {
        // Numbers go in by position: {1, 5, 10} become TEXT_PARAM_NUM1, the parameter after it and
        // the one after that, closed by TEXT_PARAM_END.
        const uint32_t * n = numbers.begin();
        const uint16_t * text = numbers.size() == 0 ? TextEncodeId(id)
                                : numbers.size() == 1
                                    ? TextEncodeIdParams(id, TEXT_PARAM_NUM1, n[0], TEXT_PARAM_END)
                                : numbers.size() == 2 ? TextEncodeIdParams(id, TEXT_PARAM_NUM1, n[0], TEXT_PARAM_NUM1 + 1,
                                                                           n[1], TEXT_PARAM_END)
                                                      : TextEncodeIdParams(id, TEXT_PARAM_NUM1, n[0], TEXT_PARAM_NUM1 + 1,
                                                                           n[1], TEXT_PARAM_NUM1 + 2, n[2], TEXT_PARAM_END);
        // Wide characters have 16 bits on Windows, so the encoded words can be read as a wide
        // string. The return copies them, which lets one table row hold two encodings.
        return reinterpret_cast<const wchar_t *>(text);
    }

    // Tells that the text has been decoded to something readable, which can take several ticks, so
    // callers poll it. It says nothing about whether the frame is visible.
    bool Shown(uint32_t child) {
        std::wstring text;
        CtlTextGetString(FrGetChild(m_screen, child), &text);
        return !text.empty();
    }

    uint32_t BarValue() {
        uint32_t value = 0;
        FrSendMessage(FrGetChild(m_screen, LD_CHILD_BAR), CTL_PROGRESS_GET_VALUE, 0, reinterpret_cast<uintptr_t>(&value));
        return value;
    }

    static uint32_t Rate(uint32_t mode) { return GrDeviceGetModeOption(nullptr, mode, GR_OPT_FRAME_LIMIT); }

    // A member, so the folder exists before SetUp and outlasts TearDown, and with it the archive
    // inside.
    CTestFolder m_folder{"Loading"};
    FrameId     m_screen = 0;
};

TEST(LdPicture, IndexSelectsTheArchiveFile) {
    // Index 26 is the last one tried with a picture of its own; 27 and the largest value fall back
    // to the picture of index 0.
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
    // After two passing rows, each row breaks a single condition. 0x7FFFF has every bit below
    // 0x80000 set, which shows that lower bits cannot stand in for that one, and 1 by 1 shows that
    // a size only has to be nonzero.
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
    EXPECT_EQ(Rate(GR_DISPLAY_FULLSCREEN), 60u);
    EXPECT_EQ(Rate(GR_DISPLAY_WINDOWED), 60u);
    // Destroying the screen is what gives the limits back; no further tick is needed.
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
    EXPECT_EQ(TextOf(LD_CHILD_STATUS), Encoded(680));
    // The count line opens with the status text too. Once a new report arrives it gets a text of
    // its own, even in the same connecting phase, as the next test's first case shows.
    EXPECT_EQ(TextOf(LD_CHILD_COUNT), Encoded(680));
}

TEST_F(LdFrameTest, StatusTextsFollowTheDownloadersStates) {
    Open();
    struct Case {
        uint32_t    phase, bytes, rate, remaining;
        std::wstring status, count;
    };
    // Bytes are divided by 1024 and cut: 1023999 gives 999 with text 681, while 1024000 gives 1000
    // and switches to text 682 as 1 and 0 tenths; 1536000 gives 1500, so 1 and 5. Rates are
    // rounded instead: 1535 gives 1, 1536 gives 2 and 10000 gives 10.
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
        // Every case needs a new signature, starting above the 0 reported in SetUp, or the screen
        // would keep the old texts. The 100 ms step then meets the shortest time between rebuilds.
        Report(++key, c.phase, c.bytes, c.rate, c.remaining, 50);
        Step(100);
        EXPECT_EQ(TextOf(LD_CHILD_STATUS), c.status) << key;
        EXPECT_EQ(TextOf(LD_CHILD_COUNT), c.count) << key;
    }
    // The last report was 50 percent, so twice the value must be the maximum, whatever the bar's
    // scale is.
    EXPECT_EQ(BarValue() * 2, CtlProgressGetMaximum(FrGetChild(m_screen, LD_CHILD_BAR)));
}

TEST_F(LdFrameTest, TextsRebuiltAtMostEvery100MsAndOnlyOnANewSignature) {
    Open();
    Report(1, DN_PHASE_DOWNLOADING, 10240, 1024, 5);
    Step(100);
    EXPECT_EQ(TextOf(LD_CHILD_STATUS), Encoded(681, {10, 1}));
    // A new signature too soon waits for the 100 ms to pass.
    Report(2, DN_PHASE_DOWNLOADING, 20480, 1024, 4);
    Step(60);
    EXPECT_EQ(TextOf(LD_CHILD_STATUS), Encoded(681, {10, 1}));
    Step(40);
    EXPECT_EQ(TextOf(LD_CHILD_STATUS), Encoded(681, {20, 1}));
    // The same signature with other numbers changes nothing.
    Report(2, DN_PHASE_DOWNLOADING, 40960, 1024, 3);
    // Three times the interval, so only the unchanged signature can be holding the texts back; the
    // count stays at 4 although 3 was reported.
    Step(300);
    EXPECT_EQ(TextOf(LD_CHILD_STATUS), Encoded(681, {20, 1}));
    EXPECT_EQ(TextOf(LD_CHILD_COUNT), Encoded(686, {4}));
}

TEST_F(LdFrameTest, CountLineHiddenWhenTheStatusWouldReachIt) {
    // A narrow screen leaves the bar too short for both lines.
    for (const auto & [width, shown] : {std::pair{60.0f, false}, {1024.0f, true}}) {
        // At a width of 60 the two lines cannot stand side by side, at 1024 they can; the report
        // is the same for both.
        Open({MAP, 0, 0}, {width, 300});
        Report(1, DN_PHASE_DOWNLOADING, 1536000, 10000, 12345);
        Step(100);
        // Whether the lines collide depends on their decoded widths, so both texts have to be
        // ready before the visibility means anything.
        ASSERT_TRUE(CCtlTextStrings::TickUntil([this] { return Shown(LD_CHILD_STATUS) && Shown(LD_CHILD_COUNT); }));
        // One more frame, so that the decision is made with the decoded texts.
        Step(16);
        EXPECT_EQ(FrIsVisible(FrGetChild(m_screen, LD_CHILD_COUNT)) != 0, shown) << width;
        // The old screen has to be gone before the next pass opens another, because a second one
        // asserts.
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
    // A new signature, followed by far more than 100 ms: without the ending, the status would
    // change to the loading text.
    Report(2, DN_PHASE_LOADING, 0, 0, 0);
    // Half of a fade of 1500 ms, hence the alpha of 0.5.
    Step(750);
    EXPECT_NEAR(FrGetAlpha(m_screen), 0.5f, 0.001f);
    EXPECT_EQ(TextOf(LD_CHILD_STATUS), Encoded(681, {10, 1}));
    // Now 1490 of the 1500 ms have passed, leaving an alpha of about 0.007 and a screen that still
    // exists.
    Step(740);
    ASSERT_TRUE(FrIsValid(m_screen));
    EXPECT_NEAR(FrGetAlpha(m_screen), 0.0f, 0.01f);
    EXPECT_EQ(TextOf(LD_CHILD_STATUS), Encoded(681, {10, 1}));
    // At its end the fade closes the screen.
    Step(260);
    Step(16);
    // Either state will do: the frame may be gone already or still on its way out.
    EXPECT_TRUE(!FrIsValid(m_screen) || FrIsDestroying(m_screen));
}

TEST_F(LdFrameTest, UnknownMapShowsTheDefaultPictureAndNoName) {
    // Made before the screen, since the line is logged while the screen opens.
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
    // The 1 asks for the scene view. With no map open the screen logs that and builds the picture
    // child instead.
    Open({MAP, 1, 0});
    EXPECT_TRUE(log.Has("no map open"));
    EXPECT_TRUE(FrGetChild(m_screen, LD_CHILD_PICTURE));
}

TEST_F(LdFrameTest, SecondScreenAsserts) {
    Open();
    const LdFrameParam param{MAP, 0, 0};
    const FrameId parent = FrGetParent(m_screen);
    // An ordinary frame with a test handler, so that its own creation does not assert; the
    // screen's creation message is then delivered to it by hand.
    const FrameId second = FrCreate(parent, 0x80, 1, FrTestProc(0), 0, nullptr);
    // The second screen's creation, as the framework sends it.
    const uintptr_t word = reinterpret_cast<uintptr_t>(&param);
    uintptr_t handlerWord = 0;
    // The handler expects two levels of address: the call passes the address of a word that itself
    // holds the address of the parameter.
    const FrameMsg msg{second, FR_MSG_CREATE, &handlerWord, 0x80, 0, 0};
    // Called directly while the first screen is still open, so the assertion is raised inside the
    // macro that waits for it.
    EXPECT_ASSERTS(LdFrameProc(&msg, reinterpret_cast<uintptr_t>(&word), 0));
    FrDestroy(second);
}

} // namespace
