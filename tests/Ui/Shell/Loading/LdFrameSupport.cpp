/*
 * Sets up and drives one loading screen for a test. SetUp opens an archive, starts the file cache
 * on it and scripts a first progress; Open creates the screen under a host frame, and Step moves
 * the clock so that the screen takes in what Report last scripted. The reading helpers find child
 * frames by id under m_screen, so they need Open first. TearDown takes things down in the opposite
 * order, the archive last.
 */
#include "LdFrameSupport.h"

#include "Engine/Events/EvtTestSupport.h"
#include "Engine/Frame/FrTestSupport.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Prop.h"
#include "Client/Mission/MsCli.h"
#include "Engine/Controls/CtlProgress.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Gr/GrDevice.h"
#include "Net/Game/Download/DnArchive.h"
#include "Net/Game/Files/Fc.h"
#include "Text/Text.h"

void CLdFrameTest::SetUp() {
    // The downloader's tracking works on an archive of the test's own, opened before any context
    // exists.
    ASSERT_TRUE(DnArchiveTestOpen(m_folder.Path(L"Loading.dat").c_str(), m_port));
    CUiErrorTest::SetUp();
    // A known window: frames lay out, draw and fade.
    IFrame::CycleWindowSize(1024, 768);
    // The game server's address comes from the mission client's state.
    PropSetSlot(MSCLI_PROP_SLOT, MsCliContextCreate());
    FcStart(DnArchiveGet(), 0);
    // Signature 0 is the one the screen starts from: nothing new until a test reports.
    if (!m_port)
        Report(0, DN_PHASE_CONNECTING, 0, 0, 0xFFFFFFFF);
    // The limits differ from each other, 120 and 45, and from the screen's cap, so a test can tell
    // which mode got which value back.
    GrDeviceSetModeOption(nullptr, GR_DISPLAY_FULLSCREEN, GR_OPT_FRAME_LIMIT, FULL_SCREEN_RATE);
    GrDeviceSetModeOption(nullptr, GR_DISPLAY_WINDOWED, GR_OPT_FRAME_LIMIT, WINDOWED_RATE);
}

void CLdFrameTest::TearDown() {
    // A test may have destroyed the screen itself, or let its fade close it.
    if (FrIsValid(m_screen))
        FrDestroy(m_screen);
    DnTestSetProgress(nullptr);
    DnCancelAll();
    FcStop();
    MsCliContextDestroy(PropGetSlot(MSCLI_PROP_SLOT));
    PropSetSlot(MSCLI_PROP_SLOT, nullptr);
    CUiErrorTest::TearDown();
    DnArchiveTestClose();
}

FrameId CLdFrameTest::Open(const LdFrameParam & param, Vec2 size) {
    const FrameId parent = Make({'P', 0, 0, 0, size.x, size.y});
    // Only the address of `param` is handed on. A temporary given by the caller lives until its
    // Open expression ends, which covers the creation and the first tick.
    m_screen = FrCreate(parent, 0x80, 0, LdFrameProc, reinterpret_cast<uintptr_t>(&param), nullptr);
    FrSetPlacementRecord(m_screen, {FR_PLACE_LEFT | FR_PLACE_BOTTOM | FR_PLACE_RIGHT | FR_PLACE_TOP, {0, 0, 0, 0}});
    Step(1);
    return m_screen;
}

void CLdFrameTest::Step(uint32_t ms) {
    m_now += ms;
    TestTick(m_context, m_now);
    PropSetContext(m_context->prop);
}

void CLdFrameTest::Report(uint32_t key, uint32_t phase, uint32_t bytes, uint32_t rate, uint32_t remaining,
                          uint32_t percent) {
    // The percentage is also given as a share of DN_PROGRESS_FULL, 50 being half of it.
    // Multiplying before dividing keeps the integer division from cutting it to 0.
    const DnProgress progress{key, percent, phase, bytes, rate, remaining, percent * DN_PROGRESS_FULL / 100};
    DnTestSetProgress(&progress);
}

std::wstring CLdFrameTest::TextOf(uint32_t child) {
    std::wstring text;
    CtlTextGet(FrGetChild(m_screen, child), &text);
    return text;
}

std::wstring CLdFrameTest::Encoded(uint32_t id, std::initializer_list<uint32_t> numbers) {
    // Each further number takes the next parameter id after TEXT_PARAM_NUM1. A list longer than
    // three would lose the rest in the last branch.
    const uint32_t * n = numbers.begin();
    const uint16_t * text =
        numbers.size() == 0   ? TextEncodeId(id)
        : numbers.size() == 1 ? TextEncodeIdParams(id, TEXT_PARAM_NUM1, n[0], TEXT_PARAM_END)
        : numbers.size() == 2 ? TextEncodeIdParams(id, TEXT_PARAM_NUM1, n[0], TEXT_PARAM_NUM1 + 1, n[1], TEXT_PARAM_END)
                              : TextEncodeIdParams(id, TEXT_PARAM_NUM1, n[0], TEXT_PARAM_NUM1 + 1, n[1],
                                                   TEXT_PARAM_NUM1 + 2, n[2], TEXT_PARAM_END);
    return reinterpret_cast<const wchar_t *>(text);
}

// Reads the decoded string, unlike TextOf, so it tells whether the text has arrived and not
// whether the frame is visible.
bool CLdFrameTest::Shown(uint32_t child) {
    std::wstring text;
    CtlTextGetString(FrGetChild(m_screen, child), &text);
    return !text.empty();
}

uint32_t CLdFrameTest::BarValue() {
    uint32_t value = 0;
    FrSendMessage(FrGetChild(m_screen, LD_CHILD_BAR), CTL_PROGRESS_GET_VALUE, 0, reinterpret_cast<uintptr_t>(&value));
    return value;
}

uint32_t CLdFrameTest::Rate(uint32_t mode) {
    return GrDeviceGetModeOption(nullptr, mode, GR_OPT_FRAME_LIMIT);
}
