/*
 * Gives each test a creation context with recorded surroundings and the mouse helpers to drive
 * panels over it. What the context and panels send goes through two callbacks that carry no
 * fixture pointer, so both append to file-level lists, which the Take methods hand over and empty.
 * SetUp puts the files, the send hook and the camera handler in place before the context is
 * created, so that its first messages are recorded too. Open passes that context to a panel as its
 * creation parameter, and TearDown therefore destroys the panel before the context.
 */
#include "CrStepsSupport.h"

#include "Base/rtl/Handle.h"
#include "Base/rtl/Time.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrMaterialInt.h"
#include "Engine/Gr/GrModelInt.h"
#include "Net/Game/Session/GcGame.h"
#include "Ui/Pregame/UiPregameFrame.h"

#include <iterator>
#include <utility>

namespace {

std::vector<uint32_t>    g_framings;
std::vector<std::string> g_sent;

void OnSend(const std::vector<uint32_t> & words) {
    // The empty test comes first because words[0] needs an element. A kept message {102, 3, 1} is
    // recorded as "102 3 1".
    if (words.empty() || words[0] != 102)
        return;
    std::string text;
    for (uint32_t word : words) {
        if (!text.empty())
            text.push_back(' ');
        text.append(std::to_string(word));
    }
    g_sent.push_back(text);
}

} // namespace

void CCrStepsTest::SetUp() {
    CUiSoundsTest::SetUp();
    m_files.emplace(false);
    ASSERT_TRUE(m_files->Parsed());
    // The files' property context needs the string files of its own.
    m_texts.emplace();
    // The cards' pictures, each a texture shared by its name once loaded.
    std::vector<uint32_t> pictures(std::begin(CR_ART_CAMPAIGNS), std::end(CR_ART_CAMPAIGNS));
    pictures.insert(pictures.end(), std::begin(CR_ART_SEX_FALLBACK), std::end(CR_ART_SEX_FALLBACK));
    for (uint32_t p = 1; p <= 10; ++p)
        pictures.push_back(CrProfessionPicture(p));
    for (uint32_t id : pictures)
        CUiPregameSetFiles::Put(id, TestReadFile(std::string("Z:") + OV_CONTENT_ROOT + "/uiart/" + std::to_string(id) +
                                                 ".tga"));
    // The lists outlive a fixture, so whatever the previous test left unread has to go before this
    // one records.
    g_framings.clear();
    g_sent.clear();
    GcGameTestSetSendHook(OnSend);
    m_parent = Parent();
    m_pregame = Make({'G', 0, 0, 0, 10, 10});
    On(m_pregame, UI_PREGAME_SET_CAMERA, [](const FrameMsg *, uintptr_t data) {
        g_framings.push_back(uint32_t(data));
    });
    m_context = CrContextCreate(m_pregame);
    CrContextStart(m_context, false);
    SetRenderTargets(true);
}

void CCrStepsTest::TearDown() {
    if (m_panel && FrIsValid(m_panel))
        FrDestroy(m_panel);
    // A failed assertion in SetUp returns early, yet googletest still runs TearDown, so the
    // context may be null here.
    if (m_context)
        CrContextDestroy(m_context);
    // Unhooked after the panel and context are gone, so anything they send while closing still
    // reaches OnSend.
    GcGameTestSetSendHook(nullptr);
    m_texts.reset();
    m_files.reset();
    CUiSoundsTest::TearDown();
}

FrameId CCrStepsTest::Open(FrameProc proc, uint32_t childId) {
    m_panel = FrCreate(m_parent, 0, childId, proc, reinterpret_cast<uintptr_t>(m_context), nullptr);
    FrSetPosition(m_panel, {0, 0}, {800, 600});
    IFrame::LayoutPass();
    // Two seconds let the cards settle before a test clicks on them. The sounds made meanwhile are
    // dropped, while framings and sent requests stay for the test to read or discard.
    Frames(2);
    TakeSounds();
    return m_panel;
}

void CCrStepsTest::Advance(uint32_t ms) {
    TimeAdvanceThreadClock(ms);
}

void CCrStepsTest::SetRenderTargets(bool supported) {
    // The recording device chose no display mode: its options read as zeros until one is.
    GrDeviceSetDisplayMode(nullptr, GR_DISPLAY_WINDOWED);
    GrDeviceSetModeOption(nullptr, GR_DISPLAY_WINDOWED, GR_OPT_CAPS, supported ? GR_CAP_RENDER_TARGETS : 0);
}

std::vector<uint32_t> CCrStepsTest::TakeFramings() {
    return std::exchange(g_framings, {});
}

std::vector<std::string> CCrStepsTest::TakeSent() {
    return std::exchange(g_sent, {});
}

void CCrStepsTest::Click(FrameId frame, int32_t button) {
    Vec2 position, size, parent;
    FrGetRect(frame, &position, &size, &parent, nullptr);
    const Vec2 at = FrMapPoint(frame, {size.x / 2, size.y / 2}, 0);
    Move(at.x, at.y);
    Down(button, at.x, at.y);
    Up(button, at.x, at.y);
}

void CCrStepsTest::ClickCard(FrameId chooser, uint32_t index, bool twice) {
    const Vec2 at = FrMapPoint(chooser, UiCardsFacePoint(chooser, index), 0);
    Move(at.x, at.y);
    // A double click is one press carrying the flag 1, not two presses.
    Down(0, at.x, at.y, 0, twice ? 1 : 0);
    Up(0, at.x, at.y);
}

std::vector<uint32_t> CCrStepsTest::FaceTextures(FrameId chooser, uint32_t index) {
    return IGrModel::Model(UiCardsPanel(chooser).Card(index).Face())->parts[0].material->collage->Ids();
}

bool CCrStepsTest::FaceShows(FrameId chooser, uint32_t index, HandleRec * material) {
    // The pictures' textures are shared by name: the same texture ids.
    return FaceTextures(chooser, index) == GrMaterialFromHandle(material)->collage->Ids();
}

bool CCrStepsTest::FacesShow(FrameId chooser, const std::vector<uint32_t> & pictures) {
    // Unequal counts fail here, which also keeps Card(i) in range below.
    if (UiCardsPanel(chooser).Count() != pictures.size())
        return false;
    bool all = true;
    for (uint32_t i = 0; i < pictures.size(); ++i) {
        HandleRec * material = UiCardSelectLoadPicture(pictures[i]);
        all = all && FaceShows(chooser, i, material);
        // The loop runs on after a mismatch, and each loaded picture's handle is closed whatever
        // the comparison gave.
        HandleClose(material);
    }
    return all;
}

