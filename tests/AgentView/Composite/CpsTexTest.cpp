// Composite textures: piece textures from their file or its half-resolution companion and the
// substitutes made while a file is missing, the emblem's place on a tabard, refused tabards,
// monster skins with their hue shift and cache, and the layout rectangles of every profession.
#include "CpsTexPieces.h"
#include "Client/Character/CharCli.h"
#include "Const/ConstView.h"
#include "Const/ConstWorld.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Returns the size of the texture as created, not of its file. The load is completed first, since
// the device data is read straight afterwards.
ImgSize SizeOf(HGrTexture texture) {
    GrTextureComplete(GrTextureRefFromHandle(texture));
    DdiSize size{};
    uint32_t levels = 0, flags = 0;
    DdiTextureGetData(GrTextureGetId(GrTextureRefFromHandle(texture)), &size, &levels, &flags);
    return {size.width, size.height};
}

// The adjustments seen since the last clear, in call order. The hook is a plain function without a
// context, so the tests share this list and clear it themselves before counting.
std::vector<std::array<float, 5>> g_adjusted;

// The five values are offset, scale, hue, saturation and lightness. They are copied, as the
// pointer is only relied on during the call.
void OnAdjust(HGrTexture, const float colour[5]) {
    g_adjusted.push_back({colour[0], colour[1], colour[2], colour[3], colour[4]});
}

class CpsTexTest : public CCompositeFixture {
protected:
    void SetUp() override {
        // The fixture is set up before the hook goes in, and TearDown undoes the two in reverse,
        // so only the test body's adjustments are recorded.
        CCompositeFixture::SetUp();
        g_adjusted.clear();
        GrTextureTestSetAdjustHook(OnAdjust);
    }
    void TearDown() override {
        GrTextureTestSetAdjustHook(nullptr);
        CCompositeFixture::TearDown();
    }
};

TEST_F(CpsTexTest, PieceTexturesComeFromTheirFileTheCompanionOrASubstitute) {
    constexpr uint32_t PIECE = 500, LATE = 600, TABARD_PIECE = 700;
    // PIECE has both its file and its companion, LATE has only the companion until its second row,
    // and TABARD_PIECE has only the file. The differing widths tell which source a texture came
    // from.
    PutStream(PIECE, 0, Picture({16, 16}, 0xFF102030));
    PutStream(PIECE + 1, 0, Picture({8, 8}, 0xFF102030));
    PutStream(LATE + 1, 0, Picture({8, 8}, 0xFF405060));
    PutStream(TABARD_PIECE, 0, Picture({32, 32}, 0xFF708090));
    // The rows run in order against one cache, so each count includes the entries of the rows
    // above, and moving a row changes what later ones expect.
    struct Case {
        uint32_t file, mode;
        bool     arrives;  // the file is fetched before the request
        uint32_t width;
        bool     substitute;
        uint32_t cached;   // entries afterwards
    } const cases[] = {
        {PIECE, 1, false, 8, false, 1},          // the companion, under the half-resolution key
        {PIECE, 0, false, 16, false, 2},         // the file itself under its own key
        {PIECE, 1, false, 8, false, 2},          // found again
        {LATE, 2, false, 16, true, 2},           // missing: the companion scaled up, not kept
        {LATE, 2, true, 32, false, 3},           // arrived: the file itself
        {TABARD_PIECE, 3, false, 16, false, 4},  // the file without its top level
    };
    // The textures stay open until all rows are done, so none is released between two requests.
    std::vector<HGrTexture> held;
    for (const Case & c : cases) {
        SCOPED_TRACE(c.file * 10 + c.mode);
        if (c.arrives)
            PutStream(c.file, 0, Picture({32, 32}, 0xFF405060));
        // Starts as the opposite of the expected answer, so the check fails if the call leaves the
        // flag unwritten.
        bool substitute = !c.substitute;
        HGrTexture texture = CpsCacheGetTexture(c.file, c.mode, &substitute);
        ASSERT_TRUE(texture);
        held.push_back(texture);
        // The width shows the path taken: LATE gives 16 while its 8-wide companion is scaled up,
        // then 32 from its own file, and TABARD_PIECE gives 16 from a 32-wide file less its top
        // level.
        EXPECT_EQ(SizeOf(texture).width, c.width);
        EXPECT_EQ(substitute, c.substitute);
        EXPECT_EQ(CpsCacheCount(), c.cached);
    }
    for (HGrTexture texture : held)
        HandleClose(texture);
}

TEST_F(CpsTexTest, TheEmblemSitsAtItsPlaceAtEitherResolution) {
    // The pattern pictures are fully transparent and the emblem is fully opaque, so the alpha of
    // the finished tabard shows where the emblem was laid.
    const FileId * pattern = ConstGetTabardPatternFiles(0);
    for (uint32_t i = 0; i < 2; ++i)
        PutStream(pattern[i], 0, Picture({256, 128}, 0x00000000, IMG_DXT5));
    PutStream(ConstGetTabardEmblemFile(5), 0, Picture({128, 128}, 0xFFFFFFFF, IMG_DXT5));
    // The sixth value selects emblem 5, whose file was stored above; the fourth selects pattern 0.
    const CpsTabardRecord record = {0, 0, 3, 0, 0, 5, 0};
    struct Case {
        uint32_t resolution, x;
    } const cases[] = {{0, 104}, {1, 52}};
    for (const Case & c : cases) {
        SCOPED_TRACE(c.resolution);
        HGrTexture tabard = CpsCreateTabardTexture(c.resolution);
        CpsDrawTabard(tabard, c.resolution, &record, 0);
        // Each resolution step halves both sizes: 256 and 128 at resolution 0, 128 and 64 at
        // resolution 1.
        const float width = float(256 >> c.resolution), emblem = float(128 >> c.resolution);
        // Opaque from x over the emblem's width, clear on either side.
        EXPECT_EQ(GrTextureSampleAlpha(tabard, (float(c.x) + 2) / width, 0.25f, 0), 255u);
        // The samples lie two texels either side of each edge. At resolution 0 the emblem spans
        // 104 to 232, so 106 and 230 must be opaque, 102 and 234 clear; at resolution 1 it spans
        // 52 to 116.
        EXPECT_EQ(GrTextureSampleAlpha(tabard, (float(c.x) + emblem - 2) / width, 0.25f, 0), 255u);
        EXPECT_EQ(GrTextureSampleAlpha(tabard, (float(c.x) - 2) / width, 0.25f, 0), 0u);
        EXPECT_EQ(GrTextureSampleAlpha(tabard, (float(c.x) + emblem + 2) / width, 0.25f, 0), 0u);
        HandleClose(tabard);
    }
}

TEST_F(CpsTexTest, TabardsWithValuesBeyondTheirTablesAreRefused) {
    // Each row puts a single field at the first value past its table and leaves the others at 0,
    // so the one log line can only come from that field.
    struct Case {
        CpsTabardRecord record;
    } const cases[] = {
        {{0, 0, 0, 0, 0, 0, 14}},   // finish
        {{0, 0, 0, 0, 32, 0, 0}},   // shape
        {{0, 0, 0, 0, 0, 174, 0}},  // emblem
        {{0, 0, 0, 9, 0, 0, 0}},    // pattern
        {{256, 0, 0, 0, 0, 0, 0}},  // background colour
    };
    HGrTexture tabard = CpsCreateTabardTexture(0);
    for (const Case & c : cases) {
        CTestLogLines log;
        CpsDrawTabard(tabard, 0, &c.record, 0);
        EXPECT_EQ(log.Lines().size(), 1u);
    }
    // Nothing was drawn or coloured.
    EXPECT_TRUE(g_adjusted.empty());
    // An empty piece cache shows that a refused record leaves no fetched pieces behind.
    EXPECT_EQ(CpsCacheCount(), 0u);
    HandleClose(tabard);
}

TEST_F(CpsTexTest, MonsterSkinsAreShiftedOnceAndKeptPerClass) {
    constexpr uint32_t SKIN = 0x6c40;
    PutStream(SKIN, 0, Picture({8, 8}, 0xFF808080));
    // Packs the look word from its low byte up: hue, saturation, value, then scale in percent. The
    // casts through uint8_t keep a negative number from spreading its sign into the higher bytes:
    // look(40, -20, 10, 100) is 0x640AEC28.
    auto look = [](int8_t hue, int8_t saturation, int8_t value, uint8_t scale) {
        return uint32_t(uint8_t(hue)) | uint32_t(uint8_t(saturation)) << 8 | uint32_t(uint8_t(value)) << 16 |
               uint32_t(scale) << 24;
    };
    // The cached count runs on from row to row, while the adjusted and lines counts are for the
    // row alone.
    struct Case {
        uint32_t npc, skin, look;
        size_t   adjusted, cached, lines;
        float    scale;
    } const cases[] = {
        {1, SKIN, look(40, -20, 10, 100), 1, 1, 0, 1.0f},  // shifted once and kept
        {1, SKIN, look(40, -20, 10, 100), 0, 1, 0, 1.0f},  // the second of the class: the kept skin
        {2, 0, look(0, 0, 0, 150), 0, 1, 0, 1.5f},         // no shift, no skin: not kept
        {3, SKIN, look(0, 0, 0, 100), 0, 2, 0, 1.0f},      // a skin file is kept unshifted
        {4, 0, look(5, 0, 0, 0), 0, 2, 2, 1.0f},           // a shift without skin; scale 0 refused
    };
    // Each row gets an agent of its own, even where the class repeats, so the second row shows
    // that the skin is kept by class and not by agent.
    AgentId agent = 60;
    for (const Case & c : cases) {
        SCOPED_TRACE(agent);
        const uint32_t info[8] = {HELD, c.skin, c.look, 0, 0, 5, 0, 0};
        CharCliOnNpcDefine(c.npc, info, nullptr);
        NpcAgent(agent, c.npc);
        // Cleared for each row, so that the kept skin of the second row shows as zero adjustments.
        g_adjusted.clear();
        CTestLogLines log;
        HModel model = nullptr;
        float scale = 0;
        HComposite monster = CpsCreateMonster(agent, CHARCLI_IDENTITY_NPC + c.npc, {}, &model, &scale);
        // The composite goes on the fixture's list of open handles; the model is closed here.
        m_open.push_back(monster);
        // This must stop the test on a mismatch, since the loop below reads the first entry.
        ASSERT_EQ(g_adjusted.size(), c.adjusted);
        if (c.adjusted) {
            // The values for look(40, -20, 10): offset 0 and scale 1 change nothing, hue 40
            // becomes 40 * 0.0628 = 2.512, saturation -20 becomes 1 - 0.2 = 0.8 and value 10
            // becomes 1 + 0.1 = 1.1.
            const std::array<float, 5> want = {0, 1.0f, 2.512f, 0.8f, 1.1f};
            for (size_t i = 0; i < want.size(); ++i)
                EXPECT_FLOAT_EQ(g_adjusted[0][i], want[i]);
        }
        EXPECT_EQ(CpsSkinCacheCount(), c.cached);
        EXPECT_EQ(log.Lines().size(), c.lines);
        // The scale byte is a percentage, so 150 gives 1.5; the refused 0 falls back to 1. The
        // caller's value and the model's own scale must agree.
        EXPECT_EQ(scale, c.scale);
        EXPECT_FLOAT_EQ(ModelGetScale(model), c.scale);
        HandleClose(model);
        ++agent;
    }
    AgRemoveAllAgents(1);
}

// The class's files come from the server: a model file outside the archive's ids makes no
// composite, a skin file outside them is left out; each logged once.
TEST_F(CpsTexTest, MonsterFilesOutsideTheArchivesIdsAreRefused) {
    // The first three rows name a bad model file: zero, one past the highest id and the largest
    // word. The last keeps a good model with a bad skin, which must still give a monster.
    struct Case {
        uint32_t model, skin;
        bool     made;
    } const cases[] = {
        {0, 0, false},
        {FILE_MAX_ID + 1, 0, false},
        {0xFFFFFFFF, 0, false},
        {HELD, 0xFFFFFFFF, true},
    };
    AgentId agent = 70;
    for (const Case & c : cases) {
        SCOPED_TRACE(agent);
        // The look word holds only a scale of 100 percent. A scale of 0 would be refused with a
        // line of its own and upset the count of one.
        const uint32_t info[8] = {c.model, c.skin, 100u << 24, 0, 0, 5, 0, 0};
        CharCliOnNpcDefine(7, info, nullptr);
        NpcAgent(agent, 7);
        CTestLogLines log;
        HModel model = nullptr;
        // The scale is not asked for here, so null is passed in its place.
        HComposite monster = CpsCreateMonster(agent, CHARCLI_IDENTITY_NPC + 7, {}, &model, nullptr);
        EXPECT_EQ(monster != nullptr, c.made);
        EXPECT_EQ(model != nullptr, c.made);
        EXPECT_EQ(log.Lines().size(), 1u);
        if (monster)
            m_open.push_back(monster);
        if (model)
            HandleClose(model);
        // Every row redefines class 7, so the agent made from the old definition is removed before
        // the next row.
        AgRemoveAllAgents(1);
        ++agent;
    }
}

TEST_F(CpsTexTest, PiecesFillTheirLayoutRectanglesOrAreRefused) {
    // Profession 0, sex 0, position 0: 384,448-512,512 of the 512 x 512 texture.
    struct Case {
        uint32_t resolution;
        ImgSize  piece;
        bool     drawn;
    } const cases[] = {{0, {128, 128}, true}, {1, {64, 64}, true}, {0, {64, 64}, false}};
    for (const Case & c : cases) {
        SCOPED_TRACE(c.piece.width * 10 + c.resolution);
        // The same file id is rewritten for each row and loaded directly, so the piece cache
        // cannot hand back an earlier row's picture.
        PutStream(0x6c50, 0, Picture(c.piece, 0xFFFFFFFF, IMG_DXT5));
        HGrTexture piece = GrTextureLoad(Name(0x6c50).c_str(), GR_TEXTURE_WRITABLE);
        HModel model = DetailModel(c.resolution);
        CTestLogLines log;
        CpsTexBlit(model, piece, 0, 0, CPS_BLIT_DETAIL, 0, c.resolution, 0);
        // A piece must match the resolution of its target: 64 x 64 fits at resolution 1 but is
        // refused at resolution 0, with one line and nothing drawn.
        EXPECT_EQ(log.Lines().size(), c.drawn ? 0u : 1u);
        HGrTexture texture = nullptr;
        ModelGetTexture(model, CPS_BLIT_DETAIL, &texture, nullptr);
        ASSERT_TRUE(texture);
        // The points are in texels of the 512-wide texture and are divided by 512 when sampled, so
        // they serve the half-size texture too. The first two lie inside the rectangle, the others
        // to its left, above it, and both.
        const std::array<float, 2> points[] = {{450, 480}, {500, 500}, {300, 480}, {450, 400}, {100, 100}};
        for (const auto & [x, y] : points) {
            const bool inside = x >= 384 && y >= 448;
            EXPECT_EQ(GrTextureSampleAlpha(texture, x / 512, y / 512, 0), inside && c.drawn ? 255u : 0u) << x << "," << y;
        }
        HandleClose(texture);
        HandleClose(model);
        HandleClose(piece);
    }
    // Coloured through a mask: the piece is copied, then its coloured copy laid over; one adjustment.
    PutStream(0x6c51, 0, Picture({128, 128}, 0x80FFFFFF, IMG_DXT5));
    PutStream(0x6c52, 0, Picture({128, 128}, 0xFFFFFFFF, IMG_DXT5));
    HGrTexture mask = GrTextureLoad(Name(0x6c51).c_str(), GR_TEXTURE_WRITABLE);
    HGrTexture full = GrTextureLoad(Name(0x6c52).c_str(), GR_TEXTURE_WRITABLE);
    HModel model = DetailModel(0);
    g_adjusted.clear();
    const ConstColorTransform colour = ConstGetTeamColorRecord(2);
    Composite::ITextureBlit(model, full, 0, 0, CPS_BLIT_DETAIL, 0, 0, 0, colour, mask);
    // Comparing whole lists checks the count as well as the values: a second adjustment would fail
    // here.
    EXPECT_EQ(g_adjusted, (std::vector<std::array<float, 5>>{
                              {colour.offset, colour.scale, colour.hue, colour.saturation, colour.lightness}}));
    HGrTexture texture = nullptr;
    ModelGetTexture(model, CPS_BLIT_DETAIL, &texture, nullptr);
    EXPECT_EQ(GrTextureSampleAlpha(texture, 450.0f / 512, 480.0f / 512, 0), 255u);
    EXPECT_EQ(GrTextureSampleAlpha(texture, 300.0f / 512, 480.0f / 512, 0), 0u);
    for (HandleRec * handle : {texture, model, full, mask})
        HandleClose(handle);
    // A model without the texture: the plain blit does nothing, the coloured one says so.
    HModel bare = ModelCreate(Name(HELD).c_str(), {}, 0, nullptr);
    // The file still holds the 64 x 64 picture of the last row. Its size does not matter, as
    // neither blit has a texture to draw into.
    HGrTexture piece = GrTextureLoad(Name(0x6c50).c_str(), GR_TEXTURE_WRITABLE);
    CTestLogLines log;
    CpsTexBlit(bare, piece, 0, 0, CPS_BLIT_DETAIL, 0, 0, 0);
    Composite::ITextureBlit(bare, piece, 0, 0, CPS_BLIT_DETAIL, 0, 0, 0, ConstGetTeamColorRecord(1), nullptr);
    // Both blits ran under this log, so a single line proves that the plain one stayed silent.
    // Blit id 1 is CPS_BLIT_DETAIL.
    EXPECT_EQ(log.Lines(), Lines{"Composite::ITextureBlit(): ModelGetTexture() with blit id 1 failed"});
    HandleClose(piece);
    HandleClose(bare);
}

TEST_F(CpsTexTest, EveryLayoutRectangleLiesInsideItsTexture) {
    for (uint32_t profession = 0; profession <= 10; ++profession)
        for (uint32_t sex = 0; sex < 2; ++sex)
            for (uint32_t blitId = 0; blitId < CPS_COMPOSITE_BLIT_IDS; ++blitId)
                for (uint32_t position = 0; position < 8; ++position) {
                    // A layout without rectangles leaves the count at 0, and the checks are
                    // skipped for it.
                    uint32_t count = 0;
                    const ConstCompositeRect * rects = ConstGetCompositeLayout(profession, sex, blitId, position, &count);
                    const uint32_t * size = ConstGetCompositeRect(blitId);
                    for (uint32_t i = 0; i < count; ++i) {
                        // The digits spell out the case: profession 3, sex 1, blit id 2, position
                        // 5 gives 3125, and profession 10 simply adds a digit in front.
                        SCOPED_TRACE(profession * 1000 + sex * 100 + blitId * 10 + position);
                        EXPECT_LT(rects[i].x0, rects[i].x1);
                        EXPECT_LT(rects[i].y0, rects[i].y1);
                        // The right and bottom edges are exclusive, so they may equal the
                        // texture's size, as 512 does in a 512-wide texture. The strict checks
                        // above rule out empty or reversed rectangles.
                        EXPECT_LE(rects[i].x1, size[0]);
                        EXPECT_LE(rects[i].y1, size[1]);
                    }
                }
}

} // namespace
