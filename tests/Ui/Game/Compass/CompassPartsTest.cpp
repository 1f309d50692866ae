// The compass's markers, agent dots, ring and arrows, dial and quest marker, driven through the
// character client's entry points and the frames the in-game view runs, read back from the
// models and textures they draw with.
#include "CompassTestSupport.h"

#include "AgentView/Av.h"
#include "App/PrApi.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliMapModel.h"
#include "Client/Character/CharCliQuestModel.h"
#include "Const/ConstColor.h"
#include "Const/ConstMission.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Map/MapNav.h"
#include "Support/TestDefaultArchive.h"
#include "Ui/Game/Compass/CompassMarker.h"
#include "Ui/Game/Compass/CompassModel.h"
#include "Ui/Game/Compass/CompassTarget.h"
#include "../GmTestCamera.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <bit>

namespace {

constexpr float UNITS_PER_RING = COMPASS_RANGE / COMPASS_RING;  // world units per compass unit
constexpr uint32_t SHOWN = COMPASS_MARKER_SHOWN, UNEXPLORED = COMPASS_MARKER_UNEXPLORED;
enum { RING_MODEL, PLAYER_ARROW, QUEST_ARROW };

// The centre of a quad of four vertices (upper-left, upper-right, lower-left, lower-right).
Vec2 QuadCentre(const CompassVertex * v) {
    return {(v[0].x + v[1].x) / 2, (v[0].y + v[2].y) / 2};
}

// A 32 x 32 icon: a TGA (upper-left origin, 8 alpha bits) and its texels as ARGB words, row by row
// from the top.
struct Icon {
    std::string           file;
    std::vector<uint32_t> argb;
};

Icon MakeIcon(uint32_t seed) {
    Icon icon;
    icon.file = std::string("\0\0\2\0\0\0\0\0\0\0\0\0\x20\0\x20\0\x20\x28", 18);
    std::mt19937 random(seed);
    for (int i = 0; i < 32 * 32; ++i) {
        const uint32_t argb = 0xFF000000 | (random() & 0xFFFFFF);
        icon.argb.push_back(argb);
        for (int b = 0; b < 4; ++b)
            icon.file.push_back(char(argb >> (8 * b)));
    }
    return icon;
}

std::vector<uint32_t> ReadTexture(HandleRec * texture, uint32_t side) {
    std::vector<uint32_t> texels(size_t(side) * side);
    DdiTextureBltAll(GrTextureGetId(GrTextureRefFromHandle(texture)), texels.data(), IMG_ARGB_8888, side * 4, 0);
    return texels;
}

class CompassPartsTest : public CompassTest {
protected:
    void SetUp() override {
        // The default archive is chosen before the thread's contexts exist.
        m_archive.emplace("compass-parts");
        CompassTest::SetUp();
    }
    void TearDown() override {
        CompassTest::TearDown();
        m_archive.reset();
    }

    CCompassMarker * Markers() const { return CompassTestGetMarkers(Compass()); }
    CCompassTarget * Agents() const { return CompassTestGetTarget(Compass()); }

    // The view made again, as map entry makes it, with the compass where the set-up puts it.
    void Reenter() {
        FrDestroy(m_view);
        m_view = FrCreate(m_host, FR_STYLE_FILL, 6, GmViewProc, 0, nullptr);
        FrSetPosition(Compass(), {8, 768 - 8 - 192}, {192, 192});
        Frame();
    }
    // The compass square: side and lower edge.
    static constexpr float Side() { return 192 * 0.9090909f; }
    static constexpr float Bottom() { return 192 - Side(); }

    static void AddMarker(uint32_t n, Vec2 at, uint32_t flags, uint32_t team = 0, uint32_t icon = 0,
                          const wchar_t * text = L"") {
        const AgPosition position{{at.x, at.y, 0, 0}};
        CharCliOnMapMarkerAdd(n, &position, team, flags, icon, text);
    }
    bool Shown(uint32_t n) const {
        bool shown = false;
        int32_t cell = -1;
        Vec2 at{};
        EXPECT_TRUE(CompassMarkerTestRecord(Markers(), n, &shown, &cell, &at)) << n;
        return shown;
    }
    std::vector<CompassVertex> Vertices(uint32_t atlas) const {
        uint32_t count = 0;
        const CompassVertex * v = CompassMarkerTestVertices(Markers(), atlas, &count);
        return {v, v + count};
    }
    std::vector<CompassVertex> Dots() const {
        uint32_t count = 0;
        const CompassVertex * v = CompassTargetTestDots(Agents(), &count);
        return {v, v + count};
    }
    // A map whose world-map region for this instance kind is a proper rectangle.
    static uint32_t MapWithRegion() {
        for (uint32_t map = 0; map < CONST_MAP_NONE; ++map) {
            const uint32_t * r = ConstGetMission(map)->rects[1];
            if (r[0] + 64 < r[2] && r[1] + 64 < r[3] && r[0] < 4096 && r[1] < 4096)
                return map;
        }
        ADD_FAILURE() << "no map with a region";
        return 0;
    }
    HandleRec * Model(uint32_t which) const { return CompassTargetTestModel(Agents(), which); }
    static const GrMatrix4x3 & Slot(HandleRec * model) { return *GrModelObjectGetSlotMatrix(model, 0); }
    static const GrMatrix4x3 & TextureSlot(HandleRec * model) {
        const GrMatrix4x3 * first = nullptr;
        EXPECT_GT(GrModelObjectGetTextureTransforms(model, &first), 0u);
        return *first;
    }
    static void Quest(uint32_t id, Vec2 at) {
        const AgPosition marker{{at.x, at.y, 0, 0}};
        CharCliOnQuestAdd(id, &marker, 0, 0, L"Ferry the lanterns", L"", L"", 0);
    }
    FrameId Burst() const { return FrGetChild(Compass(), COMPASS_CHILD_QUEST_EFFECT); }
    uint32_t Models(uint32_t layer) const {
        std::vector<HandleRec *> models;
        IFrame::ContentCollect(FrMsgGetFrame(Compass()), layer, &models);
        return uint32_t(models.size());
    }

    std::optional<CTestDefaultArchive> m_archive;
};

TEST_F(CompassPartsTest, MarkersByTheirFlagsAndTheExploredGrid) {
    Mission().mapId = MapWithRegion();
    Reenter();
    const uint32_t * region = ConstGetMission(Mission().mapId)->rects[1];
    // A point 10 cells into the region, and the grid's size in cells.
    const MapRect map = MapGetRect();
    const Vec2 at{map.minX + (10 * 32 + 5) * 96.0f, map.maxY - (3 * 32 + 5) * 96.0f};
    const uint32_t cx = (region[0] + 10 * 32 + 5) / 32, cy = (region[1] + 3 * 32 + 5) / 32;
    const uint32_t size[2] = {(cx / 32 + 1) * 32, cy + 2};

    // No grid yet: value 2 shows.
    AddMarker(1, at, SHOWN);
    AddMarker(2, at, 0);
    AddMarker(3, at, UNEXPLORED);
    EXPECT_TRUE(Shown(1));
    EXPECT_FALSE(Shown(2));
    EXPECT_FALSE(Shown(3));

    // An unexplored grid.
    const std::vector<uint32_t> zeros(size[0] * size[1] / 32);
    CharCliOnExploreGridBegin(size, uint32_t(zeros.size() * 4));
    CharCliOnExploreGridData(uint32_t(zeros.size()), zeros.data());
    struct Case {
        uint32_t n;
        Vec2     at;
        uint32_t flags;
        bool     before, after;
    };
    const Vec2 outside{map.minX + (size[0] * 32 + 40.0f) * 96, at.y};  // beyond the grid's last column
    const Case cases[] = {
        {4, at, SHOWN, false, true},
        {5, at, SHOWN | UNEXPLORED, true, true},
        {6, at, UNEXPLORED, false, false},
        {7, {at.x + 32 * 96 * 4, at.y}, SHOWN, false, false},  // four cells east: not marked
        {8, outside, SHOWN, false, false},
        {9, outside, SHOWN | UNEXPLORED, true, true},
    };
    for (const Case & c : cases)
        AddMarker(c.n + 10, c.at, c.flags);
    for (const Case & c : cases)
        EXPECT_EQ(Shown(c.n + 10), c.before) << c.n;
    const uint32_t cell[2] = {cx, cy};
    CharCliOnExploreMark(cell);
    for (const Case & c : cases)
        EXPECT_EQ(Shown(c.n + 10), c.after) << c.n;
    // A grid shorter than its size says shows nothing that needs it.
    CharCliGetContext()->exploreGrid.words.resize(1);
    FrBroadcastMessage(UI_MSG_MAP_EXPLORED, nullptr, 0);
    EXPECT_FALSE(Shown(14));
    EXPECT_TRUE(Shown(15));
}

TEST_F(CompassPartsTest, MarkersFadeTowardsTheCentreAndSitOnTheRingBeyondIt) {
    Observe(0, 0);
    struct Case {
        float    d;      // compass units east of the centre
        uint32_t alpha;
        float    x;      // where the quad is drawn, compass units east
    };
    const Case cases[] = {
        {0, 0, 0}, {0.05f, 77, 0.05f}, {0.1015625f, 158, 0.1015625f}, {0.2f, 158, 0.2f},
        {0.33f, 158, 0.33f}, {0.40625f, 191, 0.40625f}, {0.6f, 191, COMPASS_RING}, {2.0f, 191, COMPASS_RING},
    };
    uint32_t n = 20;
    for (const Case & c : cases)
        AddMarker(n++, {c.d * UNITS_PER_RING, 0}, SHOWN);
    Frame();
    const std::vector<CompassVertex> v = Vertices(0);
    ASSERT_EQ(v.size(), std::size(cases) * 4);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(v[i * 4].colour, cases[i].alpha << 24 | 0xFFFFFF) << cases[i].d;
        const Vec2 centre = QuadCentre(&v[i * 4]);
        EXPECT_NEAR(centre.x, (cases[i].x + 0.5f) * Side(), 0.01) << cases[i].d;
        EXPECT_NEAR(centre.y, 0.5f * Side() + Bottom(), 0.01) << cases[i].d;
        EXPECT_NEAR(v[i * 4 + 1].x - v[i * 4].x, Side() / 8, 1e-3);
    }
    // The hovered marker is opaque; the marker under a frame point is the nearest within 12 pixels.
    const Vec2 ring = QuadCentre(&v[7 * 4]);
    const Vec2 middle = QuadCentre(&v[0]);
    Vec2 at{};
    EXPECT_EQ(CompassMarkerUnder(Markers(), {middle.x - 3, middle.y + 2}, &at), 20u);
    EXPECT_NEAR(at.x, middle.x, 1e-3);
    // Three at the ring's same point: the first wins.
    EXPECT_EQ(CompassMarkerUnder(Markers(), {ring.x - 3, ring.y + 2}, &at), 25u);
    EXPECT_EQ(CompassMarkerUnder(Markers(), {ring.x, ring.y + Side() * 12 / 256 + 0.5f}, &at), 0u);
    CompassMarkerSetHovered(Markers(), 21);
    Frame();
    EXPECT_EQ(Vertices(0)[4].colour, 0xFFFFFFFFu);
    // At a world point: within 12 compass pixels of the marker's own position.
    EXPECT_EQ(CompassMarkerAtWorld(Markers(), {0.2f * UNITS_PER_RING + 300, 0}), 23u);
    EXPECT_EQ(CompassMarkerAtWorld(Markers(), {0.2f * UNITS_PER_RING, 600}), 0u);
    // Turned: facing east puts an eastern marker straight up.
    CompassMarkerUpdate(Markers(), {0, 0}, {1, 0});
    const Vec2 up = QuadCentre(&Vertices(0)[3 * 4]);
    EXPECT_NEAR(up.x, 0.5f * Side(), 0.01);
    EXPECT_NEAR(up.y, 0.7f * Side() + Bottom(), 0.01);
    // The atlas is drawn in content layer 9.
    EXPECT_EQ(Models(9), 1u);
}

TEST_F(CompassPartsTest, TheSeventeenthMarkerOpensASecondAtlas) {
    Observe(0, 0);
    for (uint32_t n = 1; n <= 16; ++n)
        AddMarker(n, {float(n) * 100, 0}, SHOWN);
    EXPECT_EQ(CompassMarkerTestAtlasCount(Markers()), 1u);
    AddMarker(17, {1700, 0}, SHOWN);
    EXPECT_EQ(CompassMarkerTestAtlasCount(Markers()), 2u);
    // A marker that never shows takes no cell.
    AddMarker(18, {1800, 0}, UNEXPLORED);
    Frame();
    ASSERT_EQ(Vertices(1).size(), 4u);
    EXPECT_EQ(Vertices(1)[0].u, 0.0f);
    EXPECT_EQ(Vertices(1)[3].u, 0.25f);
    EXPECT_EQ(Vertices(0)[15 * 4].u, 0.75f);  // cell 15: the last of the first atlas
    EXPECT_EQ(Vertices(0)[15 * 4].v, 0.75f);
    EXPECT_EQ(Models(9), 2u);
    // A marker gone is skipped; its record stays.
    CharCliOnMapMarkerRemove(3);
    Frame();
    EXPECT_EQ(Vertices(0).size(), 15u * 4);
}

TEST_F(CompassPartsTest, AnAtlasCellHoldsTheIconAndTheTeamColouredIcon) {
    const Icon icon = MakeIcon(7);
    m_archive->Put(800001, icon.file);
    m_archive->Put(800002, std::string(40, 'x'));  // no image
    Observe(0, 0);
    AddMarker(1, {100, 0}, SHOWN, 0, 800001);
    AddMarker(2, {200, 0}, SHOWN, 3, 800001);
    AddMarker(3, {300, 0}, SHOWN, 0, 800002);
    // The icons are read as the archive delivers them, a little each frame.
    std::vector<uint32_t> atlas;
    for (int frame = 0; frame < 200; ++frame) {
        Frame();
        atlas = ReadTexture(CompassMarkerTestAtlasTexture(Markers(), 0), COMPASS_ATLAS_SIDE);
        if (atlas[31 * COMPASS_ATLAS_SIDE + 32 + 31] != 0)  // the coloured cell's last texel
            break;
    }

    // The coloured one against the same adjustment of the icon alone.
    std::vector<uint32_t> copy = icon.argb;
    ImgBuffer table[2] = {reinterpret_cast<uint8_t *>(copy.data()), nullptr};
    HandleRec * alone = GrTextureCreate(table, IMG_ARGB_8888, {32, 32}, 1, 112);
    const ConstColorTransform team = ConstGetTeamColorRecord(3);
    GrTextureAdjustColor(alone, team.offset, team.scale, team.hue, team.saturation, team.lightness);
    Frames(0.05f, 10);
    const std::vector<uint32_t> coloured = ReadTexture(alone, 32);
    HandleClose(alone);
    ASSERT_NE(coloured, icon.argb);

    int wrong[3] = {};
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            wrong[0] += atlas[y * COMPASS_ATLAS_SIDE + x] != icon.argb[y * 32 + x];
            wrong[1] += atlas[y * COMPASS_ATLAS_SIDE + 32 + x] != coloured[y * 32 + x];
            wrong[2] += atlas[y * COMPASS_ATLAS_SIDE + 64 + x] != 0;  // left as it was
        }
    EXPECT_EQ(wrong[0], 0);
    EXPECT_EQ(wrong[1], 0);
    EXPECT_EQ(wrong[2], 0);
}

TEST_F(CompassPartsTest, DotsForTheViewsOfEachFilterAndTheRing) {
    Observe(0, 0);
    struct Case {
        AgentId  agent;
        uint32_t kind;  // the selection bits the view answers to
        Vec2     at;
        // The dots' texture column and colours, in filter order.
        std::vector<std::pair<float, uint32_t>> dots;
    };
    const uint32_t dim = 0xFF7F7F7F, white = 0xFFFFFFFF;
    const Case cases[] = {
        {31, 0x8, {1000, 0}, {{0.0f, dim}, {0.0f, white}}},        // 0xFC0008 dim, 0x1F808 plain
        {32, 0x40, {0, 1500}, {{0.5f, white}}},                    // 0x1F8D0 alternate
        {33, 0x1, {-2000, -2000}, {{0.0f, dim}, {0.0f, white}}},   // 0x40001 dim, 0x801 plain
        {34, 0x100, {0, -4400}, {{0.0f, dim}, {0.0f, white}}},     // 0x140900 dim, 0x5F900 plain
        {35, 0x8, {4000, 3000}, {}},                               // beyond the ring
        {36, 0x2, {10, 10}, {}},                                   // no filter's bit
    };
    for (const Case & c : cases)
        AddAgent(c.agent, {c.at.x, c.at.y, 0})->kind = c.kind;
    AvSelectAgent(32);
    Frame();
    // Filter by filter: the dots in the views' order within each.
    std::vector<std::pair<AgentId, std::pair<float, uint32_t>>> expected;
    const uint32_t order[7][2] = {{0xFC0008, 0}, {0x140900, 0}, {0x40001, 0}, {0x1F8D0, 1}, {0x1F808, 2},
                                  {0x5F900, 2}, {0x801, 2}};
    for (const auto & [mask, style] : order)
        for (const Case & c : cases)
            if (c.kind & mask && !c.dots.empty())
                expected.push_back({c.agent, {style == 1 ? 0.5f : 0.0f, style == 0 ? dim : white}});
    const std::vector<CompassVertex> dots = Dots();
    ASSERT_EQ(dots.size(), expected.size() * 4);
    const float m = 0.0234375f * Side();
    for (size_t i = 0; i < expected.size(); ++i) {
        const Case & c = *std::find_if(std::begin(cases), std::end(cases),
                                       [&](const Case & k) { return k.agent == expected[i].first; });
        const CompassVertex * v = &dots[i * 4];
        const Vec2 centre = QuadCentre(v);
        EXPECT_NEAR(centre.x, (c.at.x / UNITS_PER_RING + 0.5f) * Side(), 0.01) << c.agent;
        EXPECT_NEAR(centre.y, (c.at.y / UNITS_PER_RING + 0.5f) * Side() + Bottom(), 0.01) << c.agent;
        EXPECT_NEAR(v[1].x - v[0].x, 2 * m, 1e-3);
        EXPECT_EQ(v[0].u, expected[i].second.first) << c.agent;
        EXPECT_EQ(v[3].u, expected[i].second.first + 0.5f) << c.agent;
        EXPECT_EQ(v[3].v, 0.484375f);
        EXPECT_EQ(v[0].colour, expected[i].second.second) << c.agent;
    }
    // The ring on the selection, the texture's alternate half.
    ASSERT_TRUE(CompassTargetTestShown(Agents(), RING_MODEL));
    const GrMatrix4x3 & ring = Slot(Model(RING_MODEL));
    EXPECT_NEAR(ring.m[0][3], 0.5f * Side(), 0.01);
    EXPECT_NEAR(ring.m[1][3], (1500 / UNITS_PER_RING + 0.5f) * Side() + Bottom(), 0.01);
    EXPECT_NEAR(ring.m[0][0], 3 * m, 1e-3);
    EXPECT_NEAR(TextureSlot(Model(RING_MODEL)).m[0][3], 0.5f, 1e-6);
    // Observing, the ring marks the player, where the compass turned as the camera does.
    Mission().observing = true;
    AvSetPlayerAgent(33);
    Frame();
    const GrMatrix4x3 & face = TextureSlot(CompassModelTestModel(CompassTestGetDial(Compass())));
    const Vec2 r{2 * face.m[0][1], 2 * face.m[0][0]};
    const Vec2 d{-2000 / UNITS_PER_RING, -2000 / UNITS_PER_RING};
    EXPECT_NEAR(Slot(Model(RING_MODEL)).m[0][3], (d.x * r.y - d.y * r.x + 0.5f) * Side(), 0.01);
    EXPECT_NEAR(Slot(Model(RING_MODEL)).m[1][3], (d.x * r.x + d.y * r.y + 0.5f) * Side() + Bottom(), 0.01);
    EXPECT_NEAR(TextureSlot(Model(RING_MODEL)).m[0][3], 0.0f, 1e-6);
    // Nothing highlighted in range: no ring.
    AvSetPlayerAgent(35);
    Frame();
    EXPECT_FALSE(CompassTargetTestShown(Agents(), RING_MODEL));
    EXPECT_EQ(Models(4), 3u);  // the disc, the dots and the ring
}

TEST_F(CompassPartsTest, FixedNorthGivesThePlayerAnArrowTurningWithTheCamera) {
    Observe(0, 0);
    AddAgent(41, {500, 0, 0})->kind = 0x40;
    AvSetPlayerAgent(41);
    Frame();
    EXPECT_EQ(Dots().size(), 4u) << "turning with the camera, the player has a dot";
    EXPECT_FALSE(CompassTargetTestShown(Agents(), PLAYER_ARROW));
    PrefSetNumber(92, 1);
    // The heading the camera had as the frame was drawn.
    const auto heading = [] {
        const Vec3 view = GmCamGetViewVector(false);
        const float length = std::hypot(view.x, view.y);
        return Vec2{view.x / length, view.y / length};
    };
    struct Case {
        Vec3 eye;
    };
    const Case cases[] = {{{0, -900, 600}}, {{-900, 0, 600}}, {{600, 800, 600}}};
    for (const Case & c : cases) {
        GmTestStillCamera(c.eye, {0, 0, 0}, 0.8f);
        Frame();
        const Vec2 h = heading();
        EXPECT_TRUE(Dots().empty());
        ASSERT_TRUE(CompassTargetTestShown(Agents(), PLAYER_ARROW));
        const GrMatrix4x3 & arrow = Slot(Model(PLAYER_ARROW));
        const float scale = 0.00234375f * Side();
        EXPECT_NEAR(arrow.m[0][0], h.y * scale, 1e-4) << c.eye.x;
        EXPECT_NEAR(arrow.m[0][1], h.x * scale, 1e-4) << c.eye.x;
        EXPECT_NEAR(arrow.m[1][0], -h.x * scale, 1e-4) << c.eye.x;
        EXPECT_NEAR(arrow.m[0][3], (500 / UNITS_PER_RING + 0.5f) * Side(), 0.01);
        // The dial's turning face stays north up.
        const GrMatrix4x3 & face = TextureSlot(CompassModelTestModel(CompassTestGetDial(Compass())));
        EXPECT_NEAR(face.m[0][0], 0.5f, 1e-6);
    }
    PrefSetNumber(92, 0);
    Frame();
    EXPECT_FALSE(CompassTargetTestShown(Agents(), PLAYER_ARROW));
    const Vec2 h = heading();
    EXPECT_LT(h.x, -0.3f) << "the camera turned";
    const GrMatrix4x3 & face = TextureSlot(CompassModelTestModel(CompassTestGetDial(Compass())));
    EXPECT_NEAR(face.m[0][0], h.y * 0.5f, 1e-5);
    EXPECT_NEAR(face.m[0][1], h.x * 0.5f, 1e-5);
}

TEST_F(CompassPartsTest, QuestIconInsideArrowOutsideFadingNearTheCentre) {
    Observe(0, 0);
    Quest(5, {0, 2000});
    ASSERT_TRUE(CompassTargetTestShown(Agents(), QUEST_ARROW));
    const float s = Side();
    struct Case {
        Vec2     at;
        float    pulse, swing;  // the pulse's middle and half range
        float    u0;            // the texture half
        uint32_t alpha;
        Vec2     drawn;         // compass units from the centre
    };
    const Case cases[] = {
        {{0, 2000}, 1.0f, 0.2f, 0.0f, 255, {0, 2000 / UNITS_PER_RING}},
        {{0, 9000}, 1.5f, 0.1f, 0.5f, 255, {0, COMPASS_RING}},
        {{-9000, 0}, 1.5f, 0.1f, 0.5f, 255, {-COMPASS_RING, 0}},
        {{0, 500}, 1.0f, 0.2f, 0.0f, uint32_t(500 / UNITS_PER_RING * 2510.7693f), {0, 500 / UNITS_PER_RING}},
        {{0, 0}, 1.0f, 0.2f, 0.0f, 0, {0, 0}},
    };
    for (const Case & c : cases) {
        const AgPosition marker{{c.at.x, c.at.y, 0, 0}};
        CharCliOnQuestUpdate83(5, &marker, 0);
        float low = 10, high = 0;
        uint32_t id = 0;
        Vec2 at{};
        float first = 0, phase = 0;
        CompassTargetTestQuest(Agents(), &id, &at, &first);
        for (int i = 0; i < 200; ++i) {
            Frame(0.05f);
            const float pulse = Slot(Model(QUEST_ARROW)).m[2][2] / (s * 0.0625f);
            low = std::min(low, pulse);
            high = std::max(high, pulse);
        }
        CompassTargetTestQuest(Agents(), &id, &at, &phase);
        EXPECT_EQ(id, 5u);
        // π/8 a second for ten seconds.
        EXPECT_NEAR(std::remainder(first - phase - 10 * 0.3926991f, 6.2831855f), 0, 0.02) << c.at.y;
        EXPECT_NEAR(low, c.pulse - c.swing, 0.01) << c.at.x << " " << c.at.y;
        EXPECT_NEAR(high, c.pulse + c.swing, 0.01) << c.at.x << " " << c.at.y;
        const GrMatrix4x3 & t = TextureSlot(Model(QUEST_ARROW));
        EXPECT_EQ(t.m[0][3], c.u0);
        EXPECT_EQ(t.m[0][0], 0.5f);
        EXPECT_EQ(GrModelTestPart(Model(QUEST_ARROW), 0).argb, c.alpha << 24 | 0xFFFFFF) << c.at.y;
        const GrMatrix4x3 & m = Slot(Model(QUEST_ARROW));
        EXPECT_NEAR(m.m[0][3], (c.drawn.x + 0.5f) * s, 0.01) << c.at.x;
        EXPECT_NEAR(m.m[1][3], (c.drawn.y + 0.5f) * s + Bottom(), 0.01) << c.at.y;
    }
    // Another quest's removal keeps the marker; clearing the active one hides it.
    const AgPosition other{{100, 100, 0, 0}};
    CharCliOnQuestAddEx(6, 0, L"Mend the weir", L"", L"", 0);
    CharCliOnQuestRemove(6);
    EXPECT_TRUE(CompassTargetTestShown(Agents(), QUEST_ARROW));
    CharCliOnQuestUpdate77(5, &other, 0);
    EXPECT_TRUE(CompassTargetTestShown(Agents(), QUEST_ARROW));
    CharCliOnQuestRemove(5);
    EXPECT_FALSE(CompassTargetTestShown(Agents(), QUEST_ARROW));
    EXPECT_EQ(Burst(), 0u);
    EXPECT_EQ(Models(8), 2u);  // the quest and player arrows
}

TEST_F(CompassPartsTest, BurstRampsEndsAfterASecondAndRestarts) {
    Observe(0, 0);
    Quest(5, {0, 2000});
    FrameId burst = Burst();
    ASSERT_NE(burst, 0u);
    // Alpha: 0.85 · 255 of a fade in over the first tenth of a second and out over the last.
    const auto ramp = [](float age) { return std::clamp(std::min(age * 10, 1 - (age - 0.9f) * 10), 0.0f, 1.0f); };
    float age = 0, scale = 0, peak = 0, peakAge = 0;
    uint32_t alpha = 0, frames = 0;
    while (age < 0.96f) {
        Frame(0.02f);
        ++frames;
        ASSERT_TRUE(CompassQuestEffectTestState(burst, &age, &scale, &alpha)) << age;
        EXPECT_NEAR(double(alpha), std::floor(ramp(age) * 0.85f * 255), 1.0) << age;
        if (scale > peak) {
            peak = scale;
            peakAge = age;
        }
    }
    EXPECT_GT(frames, 20u);
    // It grows for half a second, then shrinks.
    EXPECT_GT(peak, 0.5f);
    EXPECT_GE(peakAge, 0.5f);
    EXPECT_LT(peakAge, 0.65f);
    EXPECT_LT(scale, 0.6f * peak);
    // Centred on the marker.
    Vec2 at{};
    FrGetRect(burst, &at, nullptr, nullptr, nullptr);
    EXPECT_NEAR(at.x + 32.5f, 0.5f * Side(), 0.5);
    Frames(0.2f, 50);
    EXPECT_FALSE(CompassQuestEffectTestState(burst, &age, &scale, &alpha)) << "gone after a second";
    EXPECT_EQ(Burst(), 0u);

    // Two updates within a second: the second burst replaces the first.
    const AgPosition marker{{0, 3000, 0, 0}};
    CharCliOnQuestUpdate83(5, &marker, 0);
    Frames(0.05f, 10);
    burst = Burst();
    CharCliOnQuestUpdate83(5, &marker, 0);
    EXPECT_FALSE(CompassQuestEffectTestState(burst, &age, &scale, &alpha));
    uint32_t bursts = 0;
    for (FrameId child = FrGetRelative(Compass(), 1, 0); child; child = FrGetRelative(Compass(), 5, child))
        bursts += CompassQuestEffectTestState(child, &age, &scale, &alpha);
    EXPECT_EQ(bursts, 1u);
    EXPECT_EQ(age, 0.0f);
    // A marker at no position hides.
    const AgPosition none{{NAN, 10, 0, 0}};
    CharCliOnQuestUpdate83(5, &none, 0);
    EXPECT_FALSE(CompassTargetTestShown(Agents(), QUEST_ARROW));
    EXPECT_EQ(Burst(), 0u);
}

TEST_F(CompassPartsTest, TheActiveQuestShowsWithoutABurstAtCreation) {
    Quest(9, {100, 100});
    Reenter();
    EXPECT_TRUE(CompassTargetTestShown(Agents(), QUEST_ARROW));
    EXPECT_EQ(Burst(), 0u);
    // Another quest than the active one is ignored.
    const uint32_t payload[] = {4, 0, 0};
    FrBroadcastMessage(UI_MSG_QUEST_UPDATE77, payload, 0);
    uint32_t id = 0;
    Vec2 at{};
    float phase = 0;
    CompassTargetTestQuest(Agents(), &id, &at, &phase);
    EXPECT_EQ(id, 9u);
    FrBroadcastMessage(UI_MSG_QUEST_ACTIVE_CLEARED, nullptr, 0);
    EXPECT_FALSE(CompassTargetTestShown(Agents(), QUEST_ARROW));
}

TEST_F(CompassPartsTest, MutatedMarkersGridsAndQuestsNeverAssert) {
    const uint32_t seed = 29000;
    std::printf("compass parts mutation seed %u\n", seed);
    std::mt19937 random(seed);
    const float odd[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 0, 3e9f, 25.0f, -4400.0f, 9000.0f};
    const auto pick = [&] { return random() % 3 ? float(int(random() % 20000) - 10000) : odd[random() % 10]; };
    const uint32_t messages[] = {UI_MSG_QUEST_ADDED,  UI_MSG_QUEST_ACTIVE_CHANGED, UI_MSG_QUEST_UPDATE83,
                                 UI_MSG_QUEST_UPDATE77, UI_MSG_QUEST_ACTIVE_CLEARED, UI_MSG_QUEST_REMOVED};
    Observe(0, 0);
    for (int i = 0; i < 10000; ++i) {
        switch (random() % 6) {
        case 0:
        case 1:
            AddMarker(1 + random() % 40, {pick(), pick()}, random() % 4, random() % 12,
                      random() % 3 ? 0 : 800000 + random() % 4, random() % 2 ? L"Old well" : L"");
            break;
        case 2: {
            CharCliExploreGrid & grid = CharCliGetContext()->exploreGrid;
            grid.width = random() % 3 ? 32 * (random() % 4) : random();
            grid.height = random() % 50;
            grid.words.assign(random() % 8, uint32_t(random()));
            FrBroadcastMessage(UI_MSG_MAP_EXPLORED, nullptr, 0);
            break;
        }
        case 3: {
            const uint32_t payload[7] = {random() % 4, std::bit_cast<uint32_t>(pick()), std::bit_cast<uint32_t>(pick())};
            FrBroadcastMessage(messages[random() % 6], random() % 8 ? payload : nullptr, 0);
            break;
        }
        case 4: CharCliOnMapMarkerRemove(random() % 45); break;
        default: Observe(pick(), pick()); break;
        }
        if (i % 25 == 0)
            Frame(float(random() % 100) / 100);
    }
    SUCCEED();
}

} // namespace

