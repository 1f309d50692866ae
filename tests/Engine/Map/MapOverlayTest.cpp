// Map overlays on the recorder's device over a built terrain, drawn as the map's draw does: the
// stated edge cases as one table, the material of the layers, the texture transform against
// values worked out by hand, and rectangles from content that are empty.
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/Support/GrTexFixture.h"
#include "Engine/Map/MapOverlayInt.h"
#include "Engine/Terrain/TrnTestWindow.h"

#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace {

using namespace IMapOverlay;

constexpr Vec3 EYE = {1000.0f, 2000.0f, -800.0f};

class MapOverlay : public GrTextureFixture {
public:  // the cases' steps take the fixture
    MapOverlay() {
        // 30 x 2 chunks with the window around chunk (1, 0); chunk 20 lies outside it.
        m_terrain = TrnTestMakeTerrain(30, 2);
        TrnTestView(m_terrain.get(), 1.5f, 0.5f, false);
        while (m_terrain->tasks.total)
            TrnRunTasks(m_terrain.get(), 5000);
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformLookAt(GR_TRANSFORM_VIEW, EYE, {EYE.x, EYE.y + 600.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
        m_texture = Keep(GrBuildSolidTexture(0xFF808080));
    }
    ~MapOverlay() override {
        for (HMapOverlay overlay : m_overlays)
            HandleClose(overlay);
        GrTransformPop(GR_TRANSFORM_VIEW, 1);
    }

    HMapOverlay Disc(float radius, uint32_t layers = 1, const uint32_t flags[] = nullptr) {
        HandleRec * const textures[2] = {m_texture, m_texture};
        m_overlays.push_back(MapOverlayCreate(layers, textures, radius, flags));
        return m_overlays.back();
    }
    HMapOverlay Rect(const float rect[4]) {
        HandleRec * const textures[1] = {m_texture};
        m_overlays.push_back(MapOverlayCreateAt(rect, 1, textures, nullptr));
        return m_overlays.back();
    }
    // On the ground `fx` chunks east of the terrain's west edge.
    void Place(HMapOverlay overlay, float fx) {
        const Vec3 p = TrnTestAt(m_terrain.get(), fx, 0.6f);
        MapOverlaySetPosition(overlay, {p.x, p.y, 0, 0}, {0.0f, 1.0f});
    }
    std::vector<HandleRec *> Draw(float elapsed = 0.0f) {
        std::vector<HandleRec *> list;
        MapOverlaysDraw(m_terrain.get(), elapsed, &list);
        return list;
    }
    bool Drawn(HMapOverlay overlay) {
        const std::vector<HandleRec *> list = Draw();
        return std::find(list.begin(), list.end(), From(overlay)->model) != list.end() && From(overlay)->model;
    }

    TrnTestTerrain           m_terrain;
    HGrTexture               m_texture = nullptr;
    std::vector<HMapOverlay> m_overlays;
};

TEST_F(MapOverlay, StatedEdgeCases) {
    struct Case {
        const char *                          name;
        std::function<void(MapOverlay & t)>   run;
    };
    const Case cases[] = {
        {"hidden or transparent: neither rebuilt nor drawn",
         [](MapOverlay & t) {
             HMapOverlay hidden = t.Disc(100), clear = t.Disc(100);
             t.Place(hidden, 2.3f);
             t.Place(clear, 2.6f);
             MapOverlayHide(hidden);
             MapOverlaySetOpacity(clear, 0);
             EXPECT_TRUE(t.Draw().empty());
             EXPECT_TRUE(MapDevGetOverlay(hidden).rebuild);
             EXPECT_TRUE(MapDevGetOverlay(clear).rebuild);
             EXPECT_FALSE(MapDevGetOverlay(hidden).hasModel);
             MapOverlayShow(hidden);
             MapOverlaySetOpacity(clear, 1);
             EXPECT_EQ(t.Draw().size(), 2u);
         }},
        {"radius 0.5 makes a disc of radius 1",
         [](MapOverlay & t) {
             const MapDevOverlayState disc = MapDevGetOverlay(t.Disc(0.5f));
             EXPECT_TRUE(disc.disc);
             EXPECT_FLOAT_EQ(disc.halfSize, 1.0f);
             EXPECT_FLOAT_EQ(disc.rect[2] - disc.rect[0], 2.0f);
         }},
        {"a rectangle 0.2 wide is made 1 wide",
         [](MapOverlay & t) {
             const float narrow[4] = {10.0f, -5.0f, 10.2f, 5.0f};
             const MapDevOverlayState rect = MapDevGetOverlay(t.Rect(narrow));
             EXPECT_FALSE(rect.disc);
             EXPECT_FLOAT_EQ(rect.rect[0], 9.6f);
             EXPECT_FLOAT_EQ(rect.rect[2], 10.6f);
             EXPECT_FLOAT_EQ(rect.rect[3] - rect.rect[1], 10.0f);
             EXPECT_FLOAT_EQ(rect.halfSize, 0.5f * std::sqrt(101.0f));
         }},
        {"the same position and direction twice: no rebuild",
         [](MapOverlay & t) {
             HMapOverlay disc = t.Disc(100);
             t.Place(disc, 2.3f);
             t.Draw();
             EXPECT_FALSE(MapDevGetOverlay(disc).rebuild);
             t.Place(disc, 2.3f);
             EXPECT_FALSE(MapDevGetOverlay(disc).rebuild);
             t.Place(disc, 2.31f);
             EXPECT_TRUE(MapDevGetOverlay(disc).rebuild);
         }},
        {"a camera move rebuilds every visible overlay at the next draw",
         [](MapOverlay & t) {
             HMapOverlay shown = t.Disc(100), hidden = t.Disc(100);
             t.Place(shown, 2.3f);
             t.Place(hidden, 2.5f);
             EXPECT_EQ(t.Draw().size(), 2u);
             MapOverlayHide(hidden);
             // The window moves away from the overlays: only a rebuild finds no ground there.
             TrnTestView(t.m_terrain.get(), 25.5f, 0.5f, false);
             while (t.m_terrain->tasks.total)
                 TrnRunTasks(t.m_terrain.get(), 5000);
             EXPECT_TRUE(t.Drawn(shown));
             MapOverlaysCameraChanged();
             EXPECT_TRUE(t.Draw().empty());
             EXPECT_FALSE(MapDevGetOverlay(shown).hasModel);
             EXPECT_TRUE(MapDevGetOverlay(hidden).hasModel);  // hidden: not rebuilt
             MapOverlayShow(hidden);
             EXPECT_TRUE(t.Drawn(hidden));  // the flag went with the draw that used it
         }},
        {"two alpha pulses of different frequencies fail the layer check",
         [](MapOverlay & t) {
             const uint32_t flags[2] = {MAP_OVERLAY_ALPHA_PULSE, MAP_OVERLAY_ALPHA_PULSE};
             HMapOverlay disc = t.Disc(50, 2, flags);
             const MapOverlayParam same[] = {{0, FIELD_ALPHA_FREQUENCY, 2.0f}, {1, FIELD_ALPHA_FREQUENCY, 2.0f}};
             MapOverlaySetLayerParams(disc, 2, same);
             const MapOverlayParam different[] = {{1, FIELD_ALPHA_FREQUENCY, 3.0f}};
             EXPECT_ASSERTS(MapOverlaySetLayerParams(disc, 1, different));
         }},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        c.run(*this);
        for (HMapOverlay overlay : m_overlays)
            HandleClose(overlay);
        m_overlays.clear();
        EXPECT_EQ(MapDevLiveOverlays(), 0u);
        TrnTestView(m_terrain.get(), 1.5f, 0.5f, false);
        while (m_terrain->tasks.total)
            TrnRunTasks(m_terrain.get(), 5000);
    }
}

// One stage a layer over the layer's texture, its transform slot the layer's index.
TEST_F(MapOverlay, TheMaterialHasAStageALayer) {
    const uint32_t flags[2] = {0, MAP_OVERLAY_ALT_BLEND | MAP_OVERLAY_TEXTURE_FLAG};
    HMapOverlay disc = Disc(100, 2, flags);
    Place(disc, 2.3f);
    const std::vector<HandleRec *> list = Draw();
    ASSERT_EQ(list.size(), 1u);
    const GrModelPart & part = GrModelTestPart(list[0], 0);
    const uint32_t * ids = nullptr;
    ASSERT_EQ(DdiMaterialGetTextures(part.collageId, &ids), 2u);
    EXPECT_EQ(ids[0], Id(m_texture));
    EXPECT_EQ(ids[1], Id(m_texture));
    std::vector<std::pair<int32_t, int32_t>> stages;  // (flags of the stage's blend and source, transform)
    for (const std::vector<GrStageRecord> & pass : m_recorder.MaterialPasses(part.materialObjectId, 8)) {
        for (const GrStageRecord & r : pass) {
            if (r.alphaOp != GR_OP_NONE)
                stages.push_back({r.stageFlags & 0xFFF, r.transform});
        }
    }
    ASSERT_EQ(stages.size(), 2u);
    EXPECT_EQ(stages[0], std::make_pair(0x980, 0));
    EXPECT_EQ(stages[1], std::make_pair(0x99A, 1));
    // A new texture on layer 1 makes a new material, given to the model.
    HGrTexture other = Keep(GrBuildSolidTexture(0xFF102030));
    MapOverlaySetLayerTexture(disc, 1, other);
    HandleRec * texture = MapOverlayGetTexture(disc, 1);
    EXPECT_EQ(Id(texture), Id(other));
    HandleClose(texture);
    ASSERT_EQ(DdiMaterialGetTextures(GrModelTestPart(From(disc)->model, 0).collageId, &ids), 2u);
    EXPECT_EQ(ids[1], Id(other));
    EXPECT_TRUE(MapDevGetOverlay(disc).rebuild);
    // A layer without a texture (a pool texture not there yet): no material, nothing drawn.
    MapOverlaySetLayerTexture(disc, 0, nullptr);
    EXPECT_FALSE(MapDevGetOverlay(disc).hasModel);
    EXPECT_FALSE(Drawn(disc));
    MapOverlaySetLayerTexture(disc, 0, m_texture);
    EXPECT_TRUE(Drawn(disc));
}

// What of the overlay's colour reaches a layer's pixels: an alternative-blend layer modulates its
// texture's colour and alpha by source A, which the draw loads with the part colour (the
// material reads it); a plain layer draws its texture alone, whatever the colour.
TEST_F(MapOverlay, OnlyAlternativeBlendLayersTakeTheColour) {
    constexpr uint32_t READS_SOURCE_A = 0x20000;  // the texture factor is the part's colour
    constexpr uint32_t COLOUR = 0xC000FF00;
    struct Case {
        uint32_t flags;
        int32_t  sources, colourOp, alphaOp;
        bool     readsColour;
    } const cases[] = {
        {0, 0x3, 0, 0, false},
        {MAP_OVERLAY_ALPHA_PULSE | MAP_OVERLAY_SCALE_PULSE, 0x3, 0, 0, false},
        {MAP_OVERLAY_ALT_BLEND, 0x303, 13, 13, true},
        {MAP_OVERLAY_ALT_BLEND | MAP_OVERLAY_ROTATION, 0x303, 13, 13, true},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.flags);
        HMapOverlay disc = Disc(100, 1, &c.flags);
        Place(disc, 2.3f);
        MapOverlaySetColor(disc, COLOUR);
        Draw();
        ASSERT_TRUE(From(disc)->model);
        const GrModelPart & part = GrModelTestPart(From(disc)->model, 0);
        EXPECT_EQ(part.argb & 0xFFFFFF, COLOUR & 0xFFFFFF);  // a pulse changes only the opacity
        EXPECT_EQ((part.materialFlags & READS_SOURCE_A) != 0, c.readsColour);
        const std::vector<std::vector<GrStageRecord>> passes = m_recorder.MaterialPasses(part.materialObjectId, 8);
        ASSERT_EQ(passes.size(), 1u);
        ASSERT_EQ(passes[0].size(), 2u);
        const GrStageRecord & stage = passes[0][0];
        EXPECT_EQ(stage.argSources, c.sources);
        EXPECT_EQ(stage.colourOp, c.colourOp);
        EXPECT_EQ(stage.alphaOp, c.alphaOp);
        EXPECT_EQ(passes[0][1].colourOp, 7);  // the pass blends by the stage's alpha
    }
}

// The model's part colour and texture slots after a draw at a time: the pulse, the turn and the
// scale, the matrix from world points to texture coordinates worked out by hand.
TEST_F(MapOverlay, LayerTransformsFollowTheClock) {
    const uint32_t flags[1] = {MAP_OVERLAY_ALPHA_PULSE | MAP_OVERLAY_ROTATION | MAP_OVERLAY_SCALE_PULSE};
    HMapOverlay disc = Disc(50, 1, flags);
    Place(disc, 2.3f);
    const MapOverlayParam params[] = {{0, FIELD_ALPHA_DEPTH, 0.8f},     {0, FIELD_ALPHA_PHASE, 0.1f},
                                      {0, FIELD_ALPHA_FREQUENCY, 0.5f}, {0, FIELD_SCALE_DEPTH, 0.5f},
                                      {0, FIELD_SCALE_FREQUENCY, 0.25f}, {0, FIELD_ROTATION_SPEED, 0.5f}};
    MapOverlaySetLayerParams(disc, 6, params);
    MapOverlaySetColor(disc, 0xC8102030);
    MapOverlaySetTextureScale(disc, 0.5f);
    Draw(0.5f);
    const std::vector<HandleRec *> list = Draw(0.5f);  // t = 1
    ASSERT_EQ(list.size(), 1u);
    const double pi = std::numbers::pi;
    // Alpha: round((1 - (cos(1.1 x 0.5 x 2 pi) + 1) x 0.8 x 0.5) x 200).
    const double alpha = std::round((1.0 - (std::cos(1.1 * 0.5 * 2 * pi) + 1) * 0.8 * 0.5) * 200);
    EXPECT_EQ(GrModelTestPart(list[0], 0).argb, uint32_t(alpha) << 24 | 0x102030u);
    // Scale: 0.5 / 50 x 2 (the divisor) x 2 / (2 - (cos(0.25 x 2 pi) + 1) x 0.5) = 0.04 x 2 / 1.5.
    const double k = 0.5 / 50 * 2 * 2 / (2 - (std::cos(0.25 * 2 * pi) + 1) * 0.5);
    const double c = std::cos(0.5), s = std::sin(0.5);  // the turn after 1 s
    const GrMatrix4x3 * slots = nullptr;
    ASSERT_GE(GrModelObjectGetTextureTransforms(list[0], &slots), 1u);
    // A world point through the texture slot: the view's inverse undone by the view.
    const Vec3 p = TrnTestAt(m_terrain.get(), 2.3f, 0.6f);
    const Vec3 world[3] = {{p.x, p.y, 0.0f}, {p.x + 10.0f, p.y, -3.0f}, {p.x - 4.0f, p.y + 7.0f, 0.0f}};
    for (const Vec3 & w : world) {
        const Vec3 camera = GrMatrixApplyPoint(GrTransformGetTop(GR_TRANSFORM_VIEW), w);
        const Vec3 uv = GrMatrixApplyPoint(slots[0], camera);
        const double dx = w.x - p.x, dy = w.y - p.y;
        EXPECT_NEAR(uv.x, 0.5 + k * (s * dx - c * dy), 1e-4);
        EXPECT_NEAR(uv.y, 0.5 + k * (c * dx + s * dy), 1e-4);
    }
}

// A rectangle from content may be empty or reversed: it is logged and widened, never asserted.
TEST_F(MapOverlay, EmptyRectanglesFromContentAreWidened) {
    const float rects[][4] = {{5.0f, 0.0f, 5.0f, 8.0f}, {4.0f, 9.0f, -4.0f, 1.0f}, {NAN, 0.0f, 1.0f, NAN}};
    for (const auto & rect : rects) {
        const MapDevOverlayState state = MapDevGetOverlay(Rect(rect));
        EXPECT_GE(state.rect[2] - state.rect[0], 1.0f);
        EXPECT_GE(state.rect[3] - state.rect[1], 1.0f);
        EXPECT_EQ(Logged().size(), 1u);
        MapOverlaySetRect(m_overlays.back(), rect);
        EXPECT_EQ(Logged().size(), 1u);
    }
    // Turned a quarter (sine 1, cosine 0): the rectangle along x lies along y on the ground.
    const float along[4] = {0.0f, -10.0f, 300.0f, 10.0f};
    HMapOverlay shadow = Rect(along);
    const Vec3 p = TrnTestAt(m_terrain.get(), 2.3f, 0.6f);
    MapOverlaySetPosition(shadow, {p.x, p.y, 0, 0}, {1.0f, 0.0f});
    ASSERT_TRUE(Drawn(shadow));
    const CIGrGeosetData & data = *GrGeosetFromHandle(From(shadow)->geometry)->data;
    const auto * v = reinterpret_cast<const float *>(data.vertices.get());
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    for (uint32_t i = 0; i < data.vertexCount; ++i) {
        minX = std::min(minX, v[3 * i]), maxX = std::max(maxX, v[3 * i]);
        minY = std::min(minY, v[3 * i + 1]), maxY = std::max(maxY, v[3 * i + 1]);
    }
    EXPECT_LE(minY, p.y - 10.0f);
    EXPECT_GE(maxY, p.y + 300.0f);
    EXPECT_LE(maxX - minX, 3 * 96.0f);  // two cells across at most, and the 20 units between
    // On a prop's plane there is no prop geometry yet: nothing is drawn.
    MapOverlaySetPosition(shadow, {p.x, p.y, 3, 0}, {1.0f, 0.0f});
    EXPECT_FALSE(Drawn(shadow));
}

// The map closes while a creator still holds its overlay: the terrain's geometry goes (logged),
// the overlay stays usable and finds ground again on the next map's draw.
TEST_F(MapOverlay, AnOverlayOutlivingItsMapLosesOnlyItsGeometry) {
    HMapOverlay disc = Disc(100);
    Place(disc, 2.3f);
    ASSERT_TRUE(Drawn(disc));
    Draw(0.25f);
    EXPECT_GT(List().time, 0.0);
    MapOverlaysMapClosed();
    EXPECT_EQ(Logged().size(), 1u);
    const MapDevOverlayState closed = MapDevGetOverlay(disc);
    EXPECT_FALSE(closed.hasModel);
    EXPECT_TRUE(closed.rebuild);
    EXPECT_EQ(List().time, 0.0);
    EXPECT_EQ(From(disc)->geometry, nullptr);
    EXPECT_TRUE(Drawn(disc));
}

} // namespace
