/*
 * Builds the stage the card tests play on and turns what happens there into values they can
 * compare. The sound fixture puts a recording device under the sound system and collects the names
 * of requested sounds, which are handed out once as ids. On top of it the card fixture makes a
 * grey material, opens a chooser and drives it by messages, mouse and keys. Points on a card are
 * found by projecting its face with the chooser's own view, so clicks land where the card was last
 * placed. Only one chooser is tracked at a time, and it has to be open before the helpers that
 * address it are called.
 */
#include "UiCardsSupport.h"

#include "Base/rtl/File.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Sound/Snd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <utility>

// The chooser answers the message by writing its panel's address through the result pointer. The
// reference is good only as long as that chooser lives, so fetch it again after reopening one.
CUiCardSelect & UiCardsPanel(FrameId chooser) {
    CUiCardSelect * panel = nullptr;
    FrSendMessage(chooser, UI_CARD_SELECT_TEST_PANEL, 0, reinterpret_cast<uintptr_t>(&panel));
    EXPECT_TRUE(panel);
    return *panel;
}

// Takes the face's middle from the card's space through world and view to clip space, then divides
// by w and maps -1..1 onto the panel's size. With a width of 800, x = 0.5 after the divide gives
// (0.5 + 1) / 2 x 800 = 600.
Vec2 UiCardsFacePoint(FrameId chooser, uint32_t index) {
    const CUiCardSelect & panel = UiCardsPanel(chooser);
    const GrMatrix4x3 & world = *GrModelObjectGetSlotMatrix(panel.Card(index).Face(), 0);
    const Vec3 centre = GrMatrixApplyPoint(world, {0, 0, -0.005f});
    // The view set below replaces the current transforms, so both are saved here and restored by
    // the two pops.
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    UiCardSetView(panel.Size().x, panel.Size().y, panel.Arc().fieldOfView);
    float view[3] = {centre.x, centre.y, centre.z};
    GrTransformVectors(GR_TRANSFORM_VIEW, false, 1, view);
    float p[4] = {view[0], view[1], view[2], 1};
    GrTransformPoints(1, p);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    return {(p[0] / p[3] + 1) / 2 * panel.Size().x, (p[1] / p[3] + 1) / 2 * panel.Size().y};
}

std::vector<uint32_t> UiCardsRenderTargets(const CGrRecorder & recorder) {
    std::vector<uint32_t> found;
    for (const std::string & line : recorder.Lines()) {
        unsigned texture = 0;
        // The match may stand anywhere in the line; npos is ruled out before it is used as an
        // offset.
        if (const size_t at = line.find("SET_RENDER_TARGET texture="); at != std::string::npos &&
            std::sscanf(line.c_str() + at, "SET_RENDER_TARGET texture=%x", &texture) == 1)
            found.push_back(texture);
    }
    return found;
}

void CUiSoundsTest::SetUp() {
    CUiErrorTest::SetUp();
    // The display is known: frames render and draw.
    IFrame::CycleWindowSize(1024, 768);
    // The recording device is registered and selected before SndInitialize, so that sound starts
    // up on it.
    SndDevSetKindDevice(SND_DEVICE_DSOUND, &m_sound);
    SndSetDeviceKind(SND_DEVICE_DSOUND);
    SndInitialize(1);
    // The list is static, as the hook captures nothing, and would otherwise carry sounds over from
    // the previous test.
    s_played.clear();
    SndDevSetStartHook([](SndDevStart what, const wchar_t name[]) {
        if (what == SND_DEV_START_REQUEST)
            s_played.emplace_back(name);
    });
}

void CUiSoundsTest::TearDown() {
    // The hook goes first, so sounds during the teardown are not recorded. The device is
    // unregistered last, while m_sound still exists.
    SndDevSetStartHook(nullptr);
    CUiErrorTest::TearDown();
    SndShutdown();
    SndSetDeviceKind(SND_DEVICE_DEFAULT);
    SndDevSetKindDevice(SND_DEVICE_DSOUND, nullptr);
}

// Empties the list as it reads it, so each call reports only what was played since the one before,
// in playing order.
std::vector<uint32_t> CUiSoundsTest::TakeSounds() {
    std::vector<uint32_t> ids;
    for (const std::wstring & name : std::exchange(s_played, {})) {
        uint32_t found = 0;
        for (uint32_t id : {SOUND_HIGHLIGHT, SOUND_ENTRY, SOUND_BUTTON, SOUND_CHOSEN}) {
            wchar_t expected[FILE_NAME_CHARS];
            FileIdToName(id, expected);
            if (name == expected)
                found = id;
        }
        ids.push_back(found);
    }
    return ids;
}

void CUiCardsTest::SetUp() {
    CUiSoundsTest::SetUp();
    const std::vector<uint32_t> grey(16, 0xFF808080);
    ImgBuffer * image = GrImageAlloc(IMG_ARGB_8888, {4, 4}, 1, nullptr);
    std::memcpy(image[0], grey.data(), grey.size() * sizeof(uint32_t));
    HandleRec * texture = GrTextureCreate(image, IMG_ARGB_8888, {4, 4}, 1, 0);
    GrImageFree(image);
    const uint32_t op = 0;
    m_material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, 0, 0);
    HandleClose(texture);
    m_parent = Parent();
}

void CUiCardsTest::TearDown() {
    // A test may have destroyed its chooser already. A remaining one goes before the material its
    // cards were given.
    if (FrIsValid(m_cards))
        FrDestroy(m_cards);
    HandleCloseSafe(m_material);
    CUiSoundsTest::TearDown();
}

void CUiCardsTest::Open(uint32_t count, const UiCardSelectParam & param, std::vector<uint32_t> unselectable) {
    // The pointer outside the chooser until a test moves it.
    Move(m_screen.x - 2, m_screen.y - 2);
    m_cards = FrCreate(m_parent, 0x80, 2, UiCardSelectProc, reinterpret_cast<uintptr_t>(&param), nullptr);
    FrSetPosition(m_cards, {0, 0}, {800, 600});
    for (uint32_t i = 0; i < count; ++i) {
        const bool refused = std::find(unselectable.begin(), unselectable.end(), i) != unselectable.end();
        const UiCardSelectCard card{refused ? 0u : 1u, m_material, 0, 0, 1, 1};
        Send(UI_CARD_SELECT_ADD, reinterpret_cast<uintptr_t>(&card));
    }
    IFrame::LayoutPass();
}

void CUiCardsTest::Send(uint32_t message, uintptr_t data, uintptr_t result) const {
    FrSendMessage(m_cards, message, data, result);
}

int32_t CUiCardsTest::Chosen() const {
    // Neither an index nor the -1 for no choice, so a message left unanswered shows in the
    // comparison.
    int32_t chosen = -2;
    Send(UI_CARD_SELECT_GET_CHOSEN, 0, reinterpret_cast<uintptr_t>(&chosen));
    return chosen;
}

void CUiCardsTest::PointAt(uint32_t index) {
    const Vec2 at = FrMapPoint(m_cards, UiCardsFacePoint(m_cards, index), 0);
    Move(at.x, at.y);
}

void CUiCardsTest::ClickAt(Vec2 client, bool twice) {
    const Vec2 at = FrMapPoint(m_cards, client, 0);
    Move(at.x, at.y);
    // A double click is a single press carrying the repeat flag, not two presses in a row.
    Down(0, at.x, at.y, 0, twice ? 1 : 0);
    Up(0, at.x, at.y);
}

void CUiCardsTest::Key(uint32_t action) {
    Run("kd " + std::to_string(action));
    Run("ku " + std::to_string(action));
}
