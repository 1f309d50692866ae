// The ground-cover atlas packing (the budget, the buddy layout, 2,000 seeded sets against an
// occupancy grid) and the batches on the recording back end: the material path each capability
// word takes, the objects' placement, the fade and the blocks without level-0 objects.
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Model/MdlTestDevice.h"
#include "Engine/Terrain/TrnTestWindow.h"
#include "Engine/Terrain/TrnUpdate.h"
#include "Engine/Terrain/Zones/ZnShaders.h"
#include "Support/TestLog.h"
#include "ZnTestWorld.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Capability bits the tests combine: the program form needs all three, the compiled form needs
// PATH and SHINE without P, and with PATH or SHINE absent the batches are plain whatever else is
// set.
constexpr uint32_t P = 0x200, PATH = 0x8000, SHINE = 0x800000;
// 2048 x 1024 is 2,097,152 texels, exactly eight textures of 512 x 512 at 262,144 each.
constexpr uint32_t BUDGET_W = 2048, BUDGET_H = 1024;

// The result of one packing: x[i] and y[i] are the corner in texels of the i-th size passed in, so
// the order of the input must be kept when comparing.
struct Packed {
    bool               fits;
    ZnSize             atlas;
    std::vector<uint32_t> x, y;
};

Packed Pack(const std::vector<ZnSize> & sizes) {
    // Both position vectors get their full length first, because ZnAtlasPack writes through bare
    // pointers and can't grow them. They start at zero, which is also what the over-budget case
    // expects to find afterwards.
    Packed p{false, {}, std::vector<uint32_t>(sizes.size()), std::vector<uint32_t>(sizes.size())};
    p.fits = ZnAtlasPack(uint32_t(sizes.size()), sizes.data(), &p.atlas, p.x.data(), p.y.data());
    return p;
}

// Every texture inside the atlas and no texel covered twice, on a grid of 8 x 8 texels.
std::string Overlap(const std::vector<ZnSize> & sizes, const Packed & p) {
    // The atlas measured in squares of 8 texels, the smallest size the packing uses: 32 x 16
    // texels become 4 x 2 squares.
    const uint32_t gw = p.atlas.first / 8, gh = p.atlas.second / 8;
    std::vector<uint8_t> grid(size_t(gw) * gh);
    for (size_t i = 0; i < sizes.size(); ++i) {
        // Returning here before the marking loop keeps the index below inside the grid. Positions
        // must also be multiples of 8, or the divisions below would round down and mark the wrong
        // squares.
        if (p.x[i] % 8 || p.y[i] % 8 || p.x[i] + sizes[i].first > p.atlas.first ||
            p.y[i] + sizes[i].second > p.atlas.second)
            return "texture " + std::to_string(i) + " outside";
        // The post-increment reads the old mark: 0 on the first visit, which passes, and 1 or more
        // when an earlier texture already took the square.
        for (uint32_t y = p.y[i] / 8; y < (p.y[i] + sizes[i].second) / 8; ++y)
            for (uint32_t x = p.x[i] / 8; x < (p.x[i] + sizes[i].first) / 8; ++x)
                if (grid[size_t(y) * gw + x]++)
                    return "texture " + std::to_string(i) + " overlaps";
    }
    return "";
}

} // namespace

TEST(ZnAtlas, SizesAndTheBudget) {
    // Only squares and shapes twice as wide as tall, with sides that are powers of two from 8 to
    // 512, keep their size. 8 x 16 has the wrong shape, 24 x 16 the wrong ratio and 1024 x 512 is
    // too large, so they all become 8 x 8.
    const struct {
        ZnSize declared, packed;
    } normal[] = {
        {{8, 8}, {8, 8}},       {{16, 8}, {16, 8}},     {{512, 512}, {512, 512}}, {{512, 256}, {512, 256}},
        {{1024, 1024}, {8, 8}}, {{1024, 512}, {8, 8}},  {{8, 16}, {8, 8}},         {{32, 8}, {8, 8}},
        {{4, 4}, {8, 8}},       {{24, 16}, {8, 8}},     {{0, 0}, {8, 8}},
    };
    for (const auto & c : normal)
        EXPECT_EQ(ZnAtlasNormalSize(c.declared), c.packed) << c.declared.first << " x " << c.declared.second;

    const ZnSize big{512, 512}, small{8, 8};
    // Exact corners are given where the layout is pinned. Three 8 x 8 hold 192 texels, too many
    // for 16 x 8 (128), so the block is 16 x 16; the first texture lands at (0, 8), the second at
    // (8, 0) and the last at (0, 0).
    const struct {
        const char *          what;
        std::vector<ZnSize>   sizes;
        bool                  fits;
        ZnSize                atlas;
        std::vector<uint32_t> x, y;  // when given
    } cases[] = {
        {"nine 512 x 512 exceed the budget", std::vector<ZnSize>(9, big), false, {2048, 1024},
         std::vector<uint32_t>(9, 0), std::vector<uint32_t>(9, 0)},
        {"eight 512 x 512 fill it", std::vector<ZnSize>(8, big), true, {2048, 1024}, {}, {}},
        {"three 8 x 8 make 16 x 16", {small, small, small}, true, {16, 16}, {0, 8, 0}, {8, 0, 0}},
        {"one 8 x 8 is the atlas", {small}, true, {8, 8}, {0}, {0}},
        {"a 16 x 8 below two 8 x 8", {{16, 8}, small, small}, true, {16, 16}, {0, 8, 0}, {8, 0, 0}},
    };
    for (const auto & c : cases) {
        // The collector has to exist before the packing runs, since the warning is logged inside
        // that call. A new one per case keeps an earlier case's warning out of the check.
        CTestLogLines log(true);
        const Packed p = Pack(c.sizes);
        EXPECT_EQ(p.fits, c.fits) << c.what;
        EXPECT_EQ(p.atlas, c.atlas) << c.what;
        // The warning must appear exactly when the set does not fit, so a stray warning on a
        // fitting set fails as well.
        EXPECT_EQ(log.Has("2 Maximum groundcover texture budget exceeded"), !c.fits) << c.what;
        if (!c.x.empty()) {
            EXPECT_EQ(p.x, c.x) << c.what;
            EXPECT_EQ(p.y, c.y) << c.what;
        }
        // A set that does not fit has all its positions at zero, which Overlap would report as a
        // collision, so only fitting sets are checked.
        if (c.fits) {
            EXPECT_EQ(Overlap(c.sizes, p), "") << c.what;
        }
    }
}

// Sizes of every bucket in random mixes: those within the budget's area fit without overlap in the
// smallest block that holds them; those beyond it do not fit.
TEST(ZnAtlas, SeededSetsFitWithoutOverlap) {
    // A fixed seed and plain remainders give the same sets with any standard library, which the
    // standard's distributions would not promise. The two draws passed to std::min below may run
    // in either order, but the smaller value is the same.
    std::mt19937 random(228);
    uint32_t fitted = 0;
    for (uint32_t set = 0; set < 2000; ++set) {
        // Buckets run from 0 (8 x 8) to 12 (512 x 512), each with twice the area of the one
        // before. Drawing the largest bucket per set gives sets of small textures alone as well as
        // sets far over the budget.
        const uint32_t largest = random() % 13, count = 1 + random() % 200;
        std::vector<ZnSize> sizes;
        uint64_t area = 0;
        for (uint32_t i = 0; i < count; ++i) {
            // Mostly small ones, as ground cover has.
            const uint32_t b = std::min(uint32_t(random() % (largest + 1)), uint32_t(random() % (largest + 1)));
            sizes.push_back(ZnClusterTextureSize(b));
            area += uint64_t(sizes.back().first) * sizes.back().second;
        }
        const Packed p = Pack(sizes);
        // Area alone decides, because halving a block gives exactly the next smaller bucket and so
        // no space is lost between textures. A set of exactly 2,097,152 texels must still fit.
        ASSERT_EQ(p.fits, area <= uint64_t(BUDGET_W) * BUDGET_H) << "set " << set;
        if (!p.fits)
            continue;
        ++fitted;
        ASSERT_EQ(Overlap(sizes, p), "") << "set " << set;
        // The smallest block: the next smaller one holds less than the textures or is below the largest.
        const uint32_t e = ZnAtlasBucket(p.atlas);
        // Bucket 0 has no smaller block to compare with. Otherwise bucket e - 1 has half the area:
        // an atlas of 16 x 16 (bucket 2) is justified by three 8 x 8, whose 192 texels exceed the
        // 128 of 16 x 8.
        if (e > 0) {
            const ZnSize smaller = ZnClusterTextureSize(e - 1);
            uint32_t biggest = 0;
            for (const ZnSize & s : sizes)
                biggest = std::max(biggest, ZnAtlasBucket(s));
            ASSERT_TRUE(area > uint64_t(smaller.first) * smaller.second || biggest == e) << "set " << set;
        }
    }
    // Keeps the test from passing on nothing: more than half of the 2,000 sets must have reached
    // the overlap and size checks.
    EXPECT_GT(fitted, 1000u);
}

namespace {

// Edge of a level-0 cell; a block of 4 x 4 cells is 384 units wide and a chunk of 3,072 units is
// 32 cells wide.
constexpr float    CELL = 96.0f;
constexpr RectF    MAP{0, 0, 6144, 6144};                // two by two chunks
constexpr RectF    MEADOW{1500, 3600, 2700, 4800};       // level-0 tufts
// The gap of 600 units to the meadow is wider than a block of 384, so no block touches both zones
// and the fern blocks really have no tufts.
constexpr RectF    FERNS{3300, 3600, 4500, 4800};        // level-1 objects alone
// Halfway between the meadow's right edge at 2,700 and the ferns' left edge at 3,300, and level
// with the middle of both.
constexpr Vec3     VIEWER{3000, 4200, 0};
constexpr uint32_t ALTERNATE = 0x20;

ZnTestZone Covering(const RectF & r, uint32_t definition, uint8_t seed) {
    ZnTestZone z;
    z.definition = definition;
    z.seed = seed;
    // One unit wider than the rectangle on each side, so cells along its edges do not hang on
    // exact comparisons. The corners run clockwise with y up, which puts the inside on the right
    // of each edge as the zone BSP's polygons have it.
    z.vertices = {{r.minX - 1, r.minY - 1}, {r.minX - 1, r.maxY + 1}, {r.maxX + 1, r.maxY + 1}, {r.maxX + 1, r.minY - 1}};
    return z;
}

// A flat created terrain with its chunks' light textures, and ground cover over it: a meadow of
// the catalogue's level-0 tufts and a zone of level-1 ferns beside it.
class ZnBatches : public testing::Test {
protected:
    void TearDown() override {
        // The zones go first because ZnSetTerrain gave them the terrain's bare pointer; the device
        // goes last, after what was made while it was open. It is null when a test ends before
        // Load.
        m_zones.reset();
        m_terrain.reset();
        if (m_device)
            HandleClose(m_device);
    }

    // `sway`: whether the tufts' cluster asks for the swaying program (set here, over what the
    // catalogue's tufts give). The warnings and errors of the load are kept.
    void Load(uint32_t caps, bool terrain, bool sway, uint32_t mapFlags) {
        // Load may run many times in one test, once per capability row, so it first releases the
        // previous world in the same order as TearDown.
        m_zones.reset();
        m_terrain.reset();
        if (m_device)
            HandleClose(m_device);
        m_device = MdlTestDevice(m_recorder, caps);
        ZnTestContent content;
        content.definitions.resize(2);
        ZnTestEntry tufts;
        tufts.radius = 5;
        tufts.models = {{0.5f, 0}, {1.0f, 0}};
        ZnTestEntry ferns;
        ferns.radius = 12;
        // The zones below refer to these two definitions by 1 and 2, so the numbering starts one
        // above the vector's index.
        content.definitions[0].entries = {tufts};
        content.definitions[1].entries = {ferns};
        content.clusterNames = {0, 1};
        content.clusterCodes = {2, 0};  // 16 x 16 and 8 x 8
        content.zones = {Covering(MEADOW, 1, 17), Covering(FERNS, 2, 23)};
        // A list of names, each closed by a NUL, with one more NUL to end the list. The NULs are
        // added as characters because appending the literal L"\0" would add nothing.
        m_names = ZnTestPutCatalogueModel(m_archive, "cluster_tuft_0") + L'\0' +
                  ZnTestPutCatalogueModel(m_archive, "cluster_tuft_1") + L'\0' +
                  ZnTestPutCatalogueModel(m_archive, "zone_fern") + L'\0' + L'\0';
        {
            // The inner scope ends the collector right after the load, so m_loadLog holds no lines
            // from the terrain or the update that follow.
            CTestLogLines log;
            m_zones = ZnTestLoad(content, MAP, &m_names);
            m_loadLog = log.Lines();
        }
        // An ASSERT returns from the function it stands in, which is possible here only because
        // Load returns void.
        ASSERT_TRUE(m_zones);
        // The flags have to be set before ZnUpdate below, which makes the batches and picks their
        // material from them.
        for (ZnClusterEntry & cluster : m_zones->map.clusters.table)
            cluster.flags = sway ? ZN_CLUSTER_ANIMATED : 0;
        if (terrain) {
            m_terrain = TrnTestMakeTerrain(2, 2);
            ITerrain::CTerrain * t = m_terrain.get();
            // Three chunks reach farther than the diagonal of a map of two by two, so the whole
            // terrain is in view from anywhere on it.
            TrnSetViewDistance(t, 3 * TRN_CHUNK_SIZE);
            TrnUpdateView(t, VIEWER, VIEW, true);
            // The chunks' work is queued, so it is run until nothing is left; the light textures
            // must be there before the batches ask for them.
            while (t->tasks.total)
                TrnRunTasks(t, 5000);
            ZnSetTerrain(m_zones.get(), t);
        }
        m_zones->map.flags = mapFlags;
        // Drops what loading and the terrain recorded, so that Validations counts only the
        // commands of the update below.
        m_recorder.Clear();
        ZnUpdate(m_zones.get(), VIEWER, {VIEWER.x, VIEWER.y + 100, 0});
    }

    // Counts from the recorder's last Clear, by searching the recorded text for the command's
    // name.
    uint32_t Validations() const {
        return uint32_t(std::count_if(m_recorder.Lines().begin(), m_recorder.Lines().end(), [](const std::string & l) {
            return l.find("PREPARE_MATERIAL") != std::string::npos;
        }));
    }

    bool Tokens(bool pixel, int32_t id, const uint32_t tokens[], uint32_t count) const {
        // Programs are recognised by their content, since their ids differ from run to run of
        // Load. The size comes back in bytes, four to a token, and is compared first so that
        // memcmp never reads past the shorter of the two.
        uint32_t size = 0, names = 0;
        const void * data = nullptr;
        const char * const * list = nullptr;
        (pixel ? m_recorder.Table().pixelProgramGetData : m_recorder.Table().vertexProgramGetData)(
            uint32_t(id), &size, &data, &names, &list);
        EXPECT_EQ(names, 17u);
        return size == 4 * count && std::memcmp(data, tokens, size) == 0;
    }

    // What a batch's material is: a compiled image, the programs, or the plain stage.
    std::string Form(const ZnBatch & batch) {
        const GrModelPart & part = GrModelTestPart(batch.model, 0);
        if (DdiMaterialIsCompiled(part.materialObjectId)) {
            // The atlas fills both places although a tinted batch has the chunk texture in the
            // first: only the material object is compared, and the part keeps its textures apart
            // under collageId.
            HandleRec * const textures[2] = {m_zones->map.clusters.atlas, m_zones->map.clusters.atlas};
            const struct {
                const char *    name;
                const uint8_t * data;
                uint32_t        size;
            } images[] = {{"compiled", g_znMatBatch, g_znMatBatchSize},
                          {"compiled alternate", g_znMatBatchAlt, g_znMatBatchAltSize},
                          {"compiled sway", g_znMatBatchSway, g_znMatBatchSwaySize},
                          {"compiled sway alternate", g_znMatBatchSwayAlt, g_znMatBatchSwayAltSize}};
            // Alternates share their image's content, and so its object: the first name found.
            for (const auto & image : images) {
                // Making a material from an image that is already loaded yields the same object
                // id, so building each candidate again tells which image the batch uses. The
                // handle is closed before the return, or a match would leak it.
                HandleRec * other = GrMaterialCreateFromData(image.size, image.data, 2, textures, 0, nullptr, 0);
                const bool same = GrMaterialGetInfo(GrMaterialFromHandle(other)).objectId == part.materialObjectId;
                HandleClose(other);
                if (same)
                    return image.name;
            }
            return "unknown compiled";
        }
        // Without a compiled image the recorded stages decide. Stages with an alpha operation are
        // passed over and the first one without it gives the answer; a negative program id there
        // means a plain stage.
        for (const std::vector<GrStageRecord> & pass : m_recorder.MaterialPasses(part.materialObjectId, 8)) {
            for (const GrStageRecord & r : pass) {
                if (r.alphaOp != GR_OP_NONE)
                    continue;
                if (r.pixelProgram < 0)
                    return "plain";
                std::string form = Tokens(true, r.pixelProgram, g_znPsBatch, g_znPsBatchCount) ? "program" : "unknown";
                if (r.vertexProgram >= 0)
                    form += Tokens(false, r.vertexProgram, g_znVsBatchSway, g_znVsBatchSwayCount) ? " sway" : " unknown";
                return form;
            }
        }
        return "none";
    }

    // The material's textures: C the chunk light texture under the batch, A the atlas.
    std::string Textures(const ZnBatch & batch) {
        std::string out;
        const uint32_t * ids = nullptr;
        const uint32_t count = DdiMaterialGetTextures(GrModelTestPart(batch.model, 0).collageId, &ids);
        uint32_t chunk = 0;
        if (m_terrain) {
            // Chunk cells count rows from the map's north edge downwards while world y grows to
            // the north, hence the subtraction. A centre at (2112, 4032) gives column 22 and row
            // (6144 - 4032) / 96 = 22.
            const int32_t x = int32_t(batch.centreX / CELL), y = int32_t((MAP.maxY - batch.centreY) / CELL);
            // The call hands over a handle that must be closed; only the id is needed, so it is
            // read first.
            HandleRec * texture = TrnGetChunkTexture(m_terrain.get(), x, y, nullptr);
            chunk = texture ? GrTestTextureId(texture) : 0;
            if (texture)
                HandleClose(texture);
        }
        // Letters follow the material's own order, so "CA" also proves that the light texture
        // comes before the atlas. A texture that is neither shows as a question mark.
        for (uint32_t i = 0; i < count; ++i)
            out += ids[i] == GrTestTextureId(m_zones->map.clusters.atlas) ? 'A' : ids[i] == chunk ? 'C' : '?';
        return out;
    }

    static constexpr uint32_t VIEW[3] = {};
    CTestDefaultArchive m_archive{"znbatch"};  // before the property context
    CZnTestContext      m_context;
    CGrRecorder         m_recorder{DDI_BACKEND_DX9};
    HGrDevice           m_device = nullptr;
    // Kept in the fixture because the load gets its address and a later test reads the first name
    // from it.
    std::wstring        m_names;
    std::vector<std::string> m_loadLog;
    // The terrain and the zones are declared last and so destroyed first, while the recorder and
    // the context still exist.
    TrnTestTerrain      m_terrain;
    ZnTestZones         m_zones;
};

} // namespace

// Each capability word with and without the chunk light textures: the form of every batch's
// material, its textures and marks, and the program path validated once for the object's life.
TEST_F(ZnBatches, MaterialPathsByCapabilities) {
    struct Case {
        uint32_t     caps;
        bool         terrain, sway, refuse;
        uint32_t     mapFlags;
        const char * form;
        const char * textures;
        uint8_t      flags;
        uint32_t     validations;
    };
    constexpr uint8_t TINT = ZN_BATCH_TINTED, SWAY = ZN_BATCH_ANIMATED;
    // A refused program falls back to the plain stage and not to the compiled image, and the
    // refusal itself counts as the one validation. Without terrain there is no light texture to
    // tint with, so the batches are plain and nothing is validated. Plain batches also lose the
    // sway, which is why their flags are 0.
    const Case cases[] = {
        {P | PATH | SHINE, true, true, false, 0, "program sway", "CA", TINT | SWAY, 1},
        {P | PATH | SHINE, true, false, false, 0, "program", "CA", TINT, 1},
        {P | PATH | SHINE, true, true, true, 0, "plain", "A", 0, 1},
        {P | PATH | SHINE, false, true, false, 0, "plain", "A", 0, 0},
        {PATH | SHINE, true, true, false, 0, "compiled sway", "CA", TINT | SWAY, 0},
        {PATH | SHINE, true, true, false, ALTERNATE, "compiled sway", "CA", TINT | SWAY, 0},
        {PATH | SHINE, true, false, false, 0, "compiled", "CA", TINT, 0},
        {PATH | SHINE, true, false, false, ALTERNATE, "compiled", "CA", TINT, 0},
        {PATH | SHINE, false, true, false, 0, "plain", "A", 0, 0},
        {P | PATH, true, true, false, 0, "plain", "A", 0, 0},
        {SHINE, true, true, false, 0, "plain", "A", 0, 0},
        {0, true, true, false, 0, "plain", "A", 0, 0},
    };
    for (const Case & c : cases) {
        const std::string what = "caps " + std::to_string(c.caps) + (c.terrain ? " terrain" : "") +
                                 (c.sway ? " sway" : "") + (c.refuse ? " refused" : "") +
                                 (c.mapFlags ? " alternate" : "");
        // Set before Load, because the update at its end is what sends the command.
        m_recorder.Answer(DDI_CMD_PREPARE_MATERIAL, c.refuse ? DDI_FAILED : DDI_OK);
        Load(c.caps, c.terrain, c.sway, c.mapFlags);
        const auto & batches = m_zones->map.clusters.batches;
        // The loop below would pass on an empty map, so some batches are required first.
        ASSERT_GT(batches.size(), 4u) << what;
        for (const auto & [block, batch] : batches) {
            ASSERT_EQ(Form(batch), c.form) << what;
            ASSERT_EQ(Textures(batch), c.textures) << what;
            ASSERT_EQ(batch.flags, c.flags) << what;
            // Sets 1 and 2 (the sway weight and the object's position) only for the swaying program.
            const auto * merged = static_cast<CIGrGeoset *>(GrModelObjectGetPartGeometry(batch.model, 0));
            ASSERT_EQ(GrFvfGetTexSetCount(merged->data->format) == 3, (c.flags & SWAY) != 0) << what;
            const GrModelPart & part = GrModelTestPart(batch.model, 0);
            EXPECT_EQ(part.argb, 0xFFFFFFFFu) << what;
            EXPECT_EQ(GrModelTestLayer(batch.model), 8u) << what;
        }
        // One validation serves all the batches of the update, however many there are.
        EXPECT_EQ(Validations(), c.validations) << what;
        // Later batches never try a refused path again, nor validate an accepted one.
        m_recorder.Clear();
        ZnUpdate(m_zones.get(), {VIEWER.x + 800, VIEWER.y, 0}, {VIEWER.x + 800, VIEWER.y + 100, 0});
        EXPECT_EQ(Validations(), 0u) << what;
    }
    m_recorder.Answer(DDI_CMD_PREPARE_MATERIAL, DDI_OK);
}

// Every block of the level-0 window has a batch exactly when its cells hold level-0 objects; each
// object's copy stands at its position, turned rigidly, its texture inside its atlas slot.
TEST_F(ZnBatches, ObjectsOfTheBlocks) {
    Load(0, true, false, 0);
    ZnGroundMap & map = m_zones->map;
    const ZnClusterSet & set = map.clusters;
    ASSERT_TRUE(set.atlas);
    // A 16 x 16 and an 8 x 8 slot: bucket 1 carries one block, bucket 2 two.
    EXPECT_EQ(set.atlasSize, ZnSize(32, 16));
    // The two slots need 256 + 64 = 320 texels: 16 x 16 is too small, so the atlas is the next
    // block, 32 x 16 with 512.
    const auto [aw, ah] = set.atlasSize;
    std::vector<std::array<float, 4>> slots;  // texels: x, y, w, h
    // A slot's start is in uRow[0] and vRow[1] and its extent in uRow[2] and vRow[2], as fractions
    // of the atlas. The 16 x 16 slot therefore has extents of 0.5 and 1. Entries without a mesh
    // have no slot to check.
    for (const ZnClusterEntry & c : set.table)
        if (c.geoset)
            slots.push_back({c.uRow[0] * float(aw), c.vRow[1] * float(ah), c.uRow[2] * float(aw), c.vRow[2] * float(ah)});
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(std::set<float>({slots[0][2], slots[1][2]}), std::set<float>({16.0f, 8.0f}));
    for (const auto & r : slots)
        EXPECT_TRUE(r[0] >= 0 && r[1] >= 0 && r[0] + r[2] <= float(aw) && r[1] + r[3] <= float(ah));
    // Two rectangles are apart when one ends before the other begins along x or along y; any one
    // of the four comparisons is enough.
    EXPECT_TRUE(slots[0][0] + slots[0][2] <= slots[1][0] || slots[1][0] + slots[1][2] <= slots[0][0] ||
                slots[0][1] + slots[0][3] <= slots[1][1] || slots[1][1] + slots[1][3] <= slots[0][1])
        << "the slots overlap";
    std::set<uint32_t> clusters;
    const CellRect w = map.levels[0].window;
    uint32_t fernOnly = 0, withBatch = 0;
    // The window is in cells and a block is four cells wide, so dividing by 4 walks the blocks.
    for (int32_t by = w.y0 / 4; by < w.y1 / 4; ++by) {
        for (int32_t bx = w.x0 / 4; bx < w.x1 / 4; ++bx) {
            std::vector<const ZnInstance *> objects;
            uint32_t coarser = 0;
            for (int32_t cy = 4 * by; cy < 4 * by + 4; ++cy) {
                for (int32_t cx = 4 * bx; cx < 4 * bx + 4; ++cx) {
                    // A value of 0 is an empty cell; any other value carries the count and leads
                    // to the cell's instances.
                    if (const uint32_t value = ZnMapCellValue(&map, 0, cx, cy)) {
                        for (uint32_t i = 0; i < ZnCellCount(value); ++i)
                            objects.push_back(ZnMapCellInstances(&map, value) + i);
                    }
                    // A level-1 cell spans 2 x 2 level-0 cells and is counted up to four times
                    // here, which does no harm as only zero or not zero matters.
                    coarser += ZnMapCellValue(&map, 1, cx / 2, cy / 2) != 0;
                }
            }
            const auto found = set.batches.find({bx, by});
            // Checked both ways: a batch without objects fails just as objects without a batch do.
            ASSERT_EQ(found != set.batches.end(), !objects.empty()) << bx << " " << by;
            if (objects.empty()) {
                fernOnly += coarser > 0;
                continue;
            }
            ++withBatch;
            const ZnBatch & batch = found->second;
            EXPECT_EQ(batch.centreX, float(bx) * 384 + 192);
            EXPECT_EQ(batch.centreY, float(by) * 384 + 192);
            float heights = 0;
            for (const ZnInstance * o : objects)
                heights += o->position.z;
            EXPECT_FLOAT_EQ(batch.height, heights / float(objects.size()));
            // The chunk under the block: its west and south edges, negated.
            EXPECT_EQ(batch.tx, -std::floor(batch.centreX / 3072) * 3072);
            // For a centre at y 4032 the row is floor(2112 / 3072) = 0, so the chunk's south edge
            // is 6144 - 3072 = 3072 and ty is -3072.
            EXPECT_EQ(batch.ty, -(MAP.maxY - (std::floor((MAP.maxY - batch.centreY) / 3072) + 1) * 3072));

            const auto * merged = static_cast<CIGrGeoset *>(GrModelObjectGetPartGeometry(batch.model, 0));
            const CIGrGeosetData & m = *merged->data;
            // Runs on through the merged vertices across all objects, so the copies must stand in
            // the order gathered above: cell rows, then columns, then instances.
            uint32_t at = 0;
            for (const ZnInstance * o : objects) {
                const ZnClusterEntry & cluster = set.table[o->cluster];
                clusters.insert(o->cluster);
                const CIGrGeosetData & local = *GrGeosetFromHandle(cluster.geoset)->data;
                // Stops before the pointers below could run past the merged mesh.
                ASSERT_LE(at + local.vertexCount, m.vertexCount);
                for (uint32_t v = 0; v < local.vertexCount; ++v, ++at) {
                    const auto * p = reinterpret_cast<const float *>(local.vertices.get() + size_t(v) * local.vertexSize);
                    const auto * q = reinterpret_cast<const float *>(m.vertices.get() + size_t(at) * m.vertexSize);
                    const Vec3 d{q[0] - o->position.x, q[1] - o->position.y, q[2] - o->position.z};
                    // Turning about the object's position keeps a vertex's distance from it, so
                    // equal lengths show that the copy was neither scaled nor displaced, without
                    // knowing the angle.
                    EXPECT_NEAR(std::sqrt(Vec3Dot(d, d)), std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 1e-3f);
                    // The texture coordinates lie in the cluster's slot of the atlas.
                    const float * uv = q + (m.vertexSize / 4 - 2 * GrFvfGetTexSetCount(m.format));
                    EXPECT_GE(uv[0], cluster.uRow[0] - 1e-6f);
                    EXPECT_LE(uv[0], cluster.uRow[0] + cluster.uRow[2] + 1e-6f);
                    EXPECT_GE(uv[1], cluster.vRow[1] - 1e-6f);
                    EXPECT_LE(uv[1], cluster.vRow[1] + cluster.vRow[2] + 1e-6f);
                }
            }
            // Nothing may be left over: the merged mesh holds the copies and no further vertex.
            EXPECT_EQ(at, m.vertexCount);
        }
    }
    EXPECT_GT(withBatch, 4u);
    EXPECT_EQ(clusters.size(), 2u);
    EXPECT_GT(fernOnly, 4u);  // blocks of level-1 objects alone
}

// The catalogue's tufts load, pass the cluster rules and stand in the batches with their own
// upright blade, not the placeholder.
TEST_F(ZnBatches, CatalogueTuftsDrawTheirOwnMeshes) {
    Load(0, false, false, 0);
    EXPECT_EQ(m_loadLog, std::vector<std::string>{});
    // The description file is named by the id of the first tuft; c_str() ends at the first NUL, so
    // the rest of the list is not seen.
    const std::string description = TestReadFile(std::filesystem::path(std::string("Z:") + OV_CONTENT_ROOT) /
                                                 "models" / (std::to_string(FileNameToId(m_names.c_str())) + ".json"));
    // Matches only numbers with a decimal point, so the 12 expected below also confirm that the
    // positions are written that way.
    const std::regex number(R"(-?[0-9]+\.[0-9]+)");
    const size_t from = description.find("\"positions\": ");
    ASSERT_NE(from, std::string::npos);
    // Cut at the first "]]", the end of the nested position array, to keep numbers of later fields
    // out.
    const std::string positions = description.substr(from, description.find("]]", from) - from);
    std::vector<float> blade;
    for (auto it = std::sregex_iterator(positions.begin(), positions.end(), number); it != std::sregex_iterator(); ++it)
        blade.push_back(std::stof(it->str()));
    ASSERT_EQ(blade.size(), 12u);
    uint32_t tufts = 0;
    for (const ZnClusterEntry & cluster : m_zones->map.clusters.table) {
        if (!cluster.geoset)
            continue;
        const CIGrGeosetData & d = *GrGeosetFromHandle(cluster.geoset)->data;
        ASSERT_EQ(d.vertexCount, 4u);
        for (uint32_t v = 0; v < 4; ++v) {
            const auto * p = reinterpret_cast<const float *>(d.vertices.get() + size_t(v) * d.vertexSize);
            // Compared exactly, without tolerance. The coordinates lie in threes, so vertex 2's z
            // is blade[8]; both tufts are held against the first one's file and must share its
            // shape.
            for (uint32_t k = 0; k < 3; ++k)
                EXPECT_EQ(p[k], blade[3 * v + k]) << "vertex " << v;
        }
        ++tufts;
    }
    EXPECT_EQ(tufts, 2u);
}

// Alpha 255 up to G - 768 from the centre, 0 beyond G (G = (1920 / 96 + 3) x 96), a straight fall
// between; the part colour is written only when the alpha changes.
TEST_F(ZnBatches, FadeWithDistance) {
    Load(0, false, false, 0);
    ZnGroundMap & map = m_zones->map;
    ASSERT_FALSE(map.clusters.batches.empty());
    ZnBatch & batch = map.clusters.batches.begin()->second;
    // 2208 is 23 cells of 96, so the fall starts at 2208 - 768 = 1440.
    const float g = 2208;
    // Halfway at 1824 the value is 127.5, which lround takes up to 128; at g - 192 it is 63.75, so
    // 64. One unit inside either end already rounds to 255 or 0.
    const struct {
        float    distance;
        uint32_t alpha;
    } cases[] = {{0, 255}, {g - 768, 255}, {g - 384, 128}, {g - 767, 255}, {g - 1, 0}, {g, 0}, {g + 1, 0},
                 {g - 192, 64}, {100, 255}};
    for (const auto & c : cases) {
        // Straight north of the batch's centre, so the horizontal distance is exactly the case's
        // number. The fade is called directly, without ZnUpdate, which leaves the window and this
        // batch in place.
        map.viewer = {batch.centreX, batch.centreY + c.distance, 0};
        const uint32_t expected = c.distance > g             ? 0
                                  : c.distance <= g - 768     ? 255
                                                              : uint32_t(std::lround((1 - (c.distance - (g - 768)) / 768) * 255));
        ZnBatchFade(m_zones.get(), &batch);
        EXPECT_EQ(batch.alpha, expected) << c.distance;
        // The alpha is the top byte over white: 128 gives 0x80FFFFFF.
        EXPECT_EQ(GrModelTestPart(batch.model, 0).argb, 0x00FFFFFF | expected << 24) << c.distance;
        // The same alpha again: nothing written.
        GrModelSetPartColor(batch.model, 0, 0x12345678);
        ZnBatchFade(m_zones.get(), &batch);
        EXPECT_EQ(GrModelTestPart(batch.model, 0).argb, 0x12345678u) << c.distance;
        // Puts the real colour back. When the next case has the same alpha, as g and g + 1 do,
        // nothing is written and the marker colour would still be there.
        GrModelSetPartColor(batch.model, 0, 0x00FFFFFF | expected << 24);
    }
}
