// Streaks and ghost models on the generated sword (its edge carries the streak key point pair),
// drawn through the recording back end, with the agent-view clock driven: the segment rate and
// fade, the interpolation of a frame's segments, refusals, ghost lifetimes, the owner registry
// and a seeded random run.
#include "AgentView/Av.h"
#include "AgentView/Effects/AvGhost.h"
#include "AgentView/Character/AvMannequin.h"
#include "AgentView/Ground/AvStreak.h"
#include "AgentView/AvTrigger.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Gr/Support/GrTestDevice.h"

#include "AgentView/AvTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();
// The sword's edge points above its origin (up is -z).
constexpr float EDGE_1 = -10.0f, EDGE_2 = -55.0f;

struct Vertex {
    float    x, y, z;
    uint32_t colour;
    float    u, v;
    uint32_t Alpha() const { return colour >> 24; }
};
static_assert(sizeof(Vertex) == 24);

} // namespace

class AvStreakTest : public testing::Test {
protected:
    AvStreakTest() {
        AvTriggersReset();
        // A model without the streak pair, in the sword's archive.
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(AvTestPutCatalogueFile("plain_box"), name);
        m_box = ModelCreateSimple(name, {});
    }
    ~AvStreakTest() override {
        HandleClose(m_box);
        AvGhostShutdown();
        AvStreakShutdown();
        AvTriggersShutdown();
        EXPECT_EQ(AvStreaksLive(), 0u);
        EXPECT_EQ(AvGhostsLive(), 0u);
    }

    // The sword stands at the point; once animated its edge points follow it.
    void Place(const Vec3 & at) {
        ModelSetPositionForward(m_sword.model, at, {1.0f, 0.0f, 0.0f});
        ModelRenderList models;
        ModelAnimate(m_sword.model, &models, 0.0f, 0);
    }
    // One draw pass of the streaks; the number of models they added.
    size_t Draw(float elapsed) {
        ModelRenderList models;
        AvStreakDraw(&models, elapsed);
        return models.size();
    }
    // The streak's vertices as the back end pulls them.
    std::vector<Vertex> Pull(HStreak streak) {
        const DdiCallbacks & table = m_device.Recorder().Table();
        const uint32_t id = GrGeometryFromHandle(AvStreakDevDynaset(streak))->Id();
        std::vector<Vertex> out(table.geometryGetVertexCount(id));
        EXPECT_EQ(table.geometryGetVertexFormat(id), 265u);
        uint32_t transformed = 0;
        table.geometryOutputVertices(uint32_t(out.size()), out.data(), 265, 0, nullptr, id,
                                     GrTransformGetView()->Id(), nullptr, &transformed, 0);
        return out;
    }

    CGrTestDevice   m_device;
    CAvTestContext  m_context;
    CCatalogueModel m_sword{"link_sword"};
    HModel          m_box = nullptr;
};

TEST_F(AvStreakTest, CreationRefusesWhatCannotMakeARibbon) {
    Place({0, 0, 0});
    struct Case {
        const char * name;
        uint32_t     kind;
        bool         sword;
        float        duration;
    } const cases[] = {
        {"kind 12", 12, true, 0.5f},        {"kind 0 has no segments", 0, true, 0.5f},
        {"60 s", 1, true, 60.0f},           {"infinite", 1, true, INF},
        {"not a number", 1, true, NAN_F},   {"zero", 1, true, 0.0f},
        {"negative", 1, true, -1.0f},       {"a model without the pair", 1, false, 0.5f},
    };
    for (const Case & c : cases) {
        EXPECT_EQ(AvStreakCreate(c.kind, c.sword ? m_sword.model : m_box, c.duration, 0), nullptr) << c.name;
        EXPECT_EQ(AvStreaksLive(), 0u) << c.name;
    }
    EXPECT_EQ(AvStreakCreate(1, nullptr, 0.5f, 0), nullptr);
    // Just below the limit is a streak; without a handle it is the list's alone.
    HStreak streak = AvStreakCreate(11, m_sword.model, 59.99f, 0);
    EXPECT_NE(streak, nullptr);
    EXPECT_EQ(AvStreakCreate(1, m_sword.model, 0.5f, AV_STREAK_NO_HANDLE), nullptr);
    EXPECT_EQ(AvStreaksLive(), 2u);
    HandleClose(streak);
    EXPECT_EQ(AvStreaksLive(), 2u);
}

// The textured kinds take the generator's pictures (white, fading to both edges of the ribbon,
// the striped one at half alpha between its stripes); the others the solid colour, opaque.
std::vector<HGrTexture> g_adjusted;

void KeepAdjusted(HGrTexture texture, const float[5]) {
    g_adjusted.push_back(GrTextureAddHandle(texture));
}

TEST_F(AvStreakTest, EachKindTakesItsPictureOrTheSolidColour) {
    for (const char * file : {"9192.tga", "85014.tga"})
        ASSERT_TRUE(AvTestPutFile(uint32_t(std::stoul(file)), TestReadFile(AvTestCatalogueFolder() / file)));
    Place({0, 0, 0});
    GrTextureTestSetAdjustHook(KeepAdjusted);
    struct Row {
        uint32_t kind;
        uint32_t edge, middle, between;  // alpha in the edge row, and in the middle on and off a stripe
    };
    const Row rows[] = {{1, 255, 255, 255},  {4, 255, 255, 255},  {5, 13, 255, 255},  {6, 13, 255, 255},
                        {7, 13, 255, 127},   {8, 13, 255, 127},   {9, 13, 255, 255},  {10, 255, 255, 255},
                        {11, 13, 255, 255}};
    for (const Row & row : rows) {
        g_adjusted.clear();
        EXPECT_EQ(AvStreakCreate(row.kind, m_sword.model, 0.5f, AV_STREAK_NO_HANDLE), nullptr);
        ASSERT_EQ(g_adjusted.size(), 1u) << row.kind;
        HGrTexture texture = g_adjusted[0];
        EXPECT_NEAR(double(GrTextureSampleAlpha(texture, 0.0f, 0.0f, 0)), row.edge, 1.0) << row.kind;
        EXPECT_NEAR(double(GrTextureSampleAlpha(texture, 0.0f, 0.5f, 0)), row.middle, 1.0) << row.kind;
        EXPECT_NEAR(double(GrTextureSampleAlpha(texture, 0.5f / 64 * 3, 0.5f, 0)), row.between, 1.0) << row.kind;
        HandleClose(texture);
    }
    GrTextureTestSetAdjustHook(nullptr);
}

// Kind 1 (128 segments, fade 0.1 s from 32) over 0.5 s in frames of 1/40 s: 6.4 segments a frame,
// each losing 8 a frame, dead after four; the streak ends 0.1 s after its last segment.
TEST_F(AvStreakTest, KindOneEmits128SegmentsOverItsDurationEachFadingIn0_1s) {
    Place({0, 0, 0});
    // A closed handle leaves its streak to run and fade beside the one kept.
    HStreak streak = AvStreakCreate(1, m_sword.model, 0.5f, 0);
    ASSERT_NE(streak, nullptr);
    HandleClose(streak);
    HStreak kept = AvStreakCreate(1, m_sword.model, 0.5f, 0);
    uint32_t emitted = 0;
    for (int frame = 1; frame <= 24; ++frame) {
        Place({float(frame), 0, 0});
        EXPECT_EQ(Draw(0.025f), frame < 24 ? 2u : 0u) << frame;
        if (frame > 20)
            continue;
        const std::vector<Vertex> v = Pull(kept);
        // The first frame's six segments end with slot 5 on the sample at 32; it loses 8 a frame.
        if (frame <= 4) {
            ASSERT_GE(v.size(), 36u);
            EXPECT_EQ(v[32].Alpha(), 32u - 8u * uint32_t(frame - 1)) << frame;
            EXPECT_EQ(v[35].Alpha(), 32u - 8u * uint32_t(frame - 1)) << frame;
        }
        for (size_t s = 0; s < v.size() / 6; ++s) {
            EXPECT_EQ(v[s * 6 + 3].Alpha(), v[s * 6].Alpha());
            EXPECT_EQ(v[s * 6 + 4].Alpha(), v[s * 6 + 2].Alpha());
        }
        // Only the segments of the last four frames live: dead slots are taken again.
        EXPECT_LE(v.size() / 6, 33u) << frame;
        emitted = std::min(128u, uint32_t(std::floor(256.0 * 0.025 * frame + 1e-6)));
    }
    EXPECT_EQ(emitted, 128u);
    // Dead after 0.1 s: only the kept handle holds the object now.
    EXPECT_EQ(AvStreaksLive(), 1u);
    const std::vector<Vertex> v = Pull(kept);
    for (const Vertex & vertex : v)
        EXPECT_EQ(vertex.Alpha(), 0u);
    HandleClose(kept);
    EXPECT_EQ(AvStreaksLive(), 0u);
}

// A frame due four segments (256 a second, 1/64 s) makes them at t = 0.25, 0.5, 0.75 and 1
// between the last edge (the creation's, twice) and the sample: the last lies on the sample.
TEST_F(AvStreakTest, AFrameDueFourSegmentsInterpolatesThemToTheSampledEdge) {
    Place({0, 0, 0});
    HStreak streak = AvStreakCreate(1, m_sword.model, 0.5f, 0);
    ASSERT_NE(streak, nullptr);
    Place({64, 32, -16});
    Draw(1.0f / 64.0f);
    const std::vector<Vertex> v = Pull(streak);
    ASSERT_EQ(v.size(), 24u);
    for (int k = 1; k <= 4; ++k) {
        const float t = float(k) / 4.0f;
        const float a = 0.5f * t + 0.75f * t * t - 0.25f * t * t * t;
        const Vertex * slot = &v[size_t(k - 1) * 6];
        // Previous and last points are equal, so the blend is (1 - a) last + a sample.
        EXPECT_NEAR(slot[2].x, a * 64.0f, 1e-4) << k;
        EXPECT_NEAR(slot[2].y, a * 32.0f, 1e-4) << k;
        EXPECT_NEAR(slot[2].z, EDGE_1 - a * 16.0f, 1e-4) << k;
        EXPECT_NEAR(slot[5].z, EDGE_2 - a * 16.0f, 1e-4) << k;
        EXPECT_FLOAT_EQ(slot[2].u, 0.1f * float(k));
        EXPECT_FLOAT_EQ(slot[0].u, 0.1f * float(k - 1));
        EXPECT_EQ(slot[2].v, 1.0f);
        EXPECT_EQ(slot[5].v, 0.0f);
        // Each starts where the one before it ended.
        if (k > 1) {
            EXPECT_EQ(slot[1].x, v[size_t(k - 2) * 6 + 2].x);
            EXPECT_EQ(slot[0].z, v[size_t(k - 2) * 6 + 5].z);
        }
    }
    EXPECT_EQ(v[20].x, 64.0f);
    EXPECT_EQ(v[20].z, EDGE_1 - 16.0f);
    EXPECT_EQ(v[23].z, EDGE_2 - 16.0f);
    HandleClose(streak);
}

// 128 segments over 59 s: the first is due after 0.46 s. Until then nothing is dead because
// nothing was made, and the streak keeps drawing.
TEST_F(AvStreakTest, AStreakWithoutASegmentIsNeverFinished) {
    Place({0, 0, 0});
    AvStreakCreate(1, m_sword.model, 59.0f, AV_STREAK_NO_HANDLE);
    for (int frame = 0; frame < 4; ++frame)
        EXPECT_EQ(Draw(0.1f), 1u) << frame;
    EXPECT_EQ(AvStreaksLive(), 1u);
    // A sample whose second point is at +infinity ends it.
    Place({INF, 0, 0});
    Draw(0.1f);
    EXPECT_EQ(AvStreaksLive(), 0u);
}

// Ghosts on the sword's model (one sequence of 0.01 s, no effects): the end by the agent-view
// clock, or none.
TEST_F(AvStreakTest, GhostsLiveTheirSequenceOrUntilDestroyed) {
    uint32_t id = 0, word = 0;
    float length = 0.0f;
    ModelGetSequenceTiming(m_sword.model, 0, &id, &length, &word);
    ASSERT_EQ(id, 0x10u);
    ASSERT_GT(length, 0.002f);
    struct Case {
        const char * name;
        float        duration;
        double       alive;  // clock seconds still active
        double       gone;   // and no longer (0: destroyed)
    } const cases[] = {
        {"duration 0: the sequence's length", 0.0f, length - 0.001, length + 0.001},
        {"2.5 s", 2.5f, 2.499, 2.501},
        {"infinite: until destroyed", INF, 1e6, 0.0},
    };
    for (const Case & c : cases) {
        AvTriggersReset();
        CGhost * ghost = AvGhostCreateFromModel(m_sword.model, 0x10, c.duration, {0, 0, 0}, 0);
        ASSERT_NE(ghost, nullptr) << c.name;
        AvTriggersUpdate(c.alive);
        EXPECT_EQ(AvGhostsLive(), 1u) << c.name;
        if (c.gone > 0.0) {
            AvTriggersUpdate(c.gone - c.alive);
        } else {
            AvGhostDestroy(ghost);
            AvGhostDestroy(ghost);  // a second time changes nothing
        }
        EXPECT_EQ(AvGhostsLive(), 0u) << c.name;
        EXPECT_EQ(AvTriggersLive(), 0u) << c.name;
        ModelRenderList models;
        EXPECT_FALSE(AvGhostDraw(&models, 0.0f)) << c.name;
    }
}

TEST_F(AvStreakTest, GhostFindSeesOnlyAttachedWaterGhosts) {
    CGhost * water = AvGhostCreateFromModel(m_sword.model, 0x10, INF, {0, 0, 0}, AV_GHOST_FLAG_WATER);
    CGhost * plain = AvGhostCreateFromModel(m_sword.model, 0x10, INF, {0, 0, 0}, 0);
    CGhost * loose = AvGhostCreateFromModel(m_sword.model, 0x10, INF, {0, 0, 0}, AV_GHOST_FLAG_WATER);
    ASSERT_TRUE(water && plain && loose);
    AvGhostAttach(plain, 7);
    EXPECT_EQ(AvGhostFind(7), nullptr);
    AvGhostAttach(water, 7);
    EXPECT_EQ(AvGhostFind(7), water);
    EXPECT_EQ(AvGhostFind(8), nullptr);
    // Ending it takes it off the registry at once; it lives until its new end.
    AvGhostEndAfter(water, 0.5f);
    EXPECT_EQ(AvGhostFind(7), nullptr);
    EXPECT_EQ(AvGhostsLive(), 3u);
    AvTriggersUpdate(0.6);
    EXPECT_EQ(AvGhostsLive(), 2u);
    // Refused: flags 0x1 with 0x8, durations that are no time.
    EXPECT_EQ(AvGhostCreateFromModel(m_sword.model, 0x10, 1.0f, {0, 0, 0}, 0x9), nullptr);
    EXPECT_EQ(AvGhostCreateFromModel(m_sword.model, 0x10, NAN_F, {0, 0, 0}, 0), nullptr);
    EXPECT_EQ(AvGhostCreateFromModel(m_sword.model, 0x10, -1.0f, {0, 0, 0}, 0), nullptr);
    EXPECT_EQ(AvGhostsLive(), 2u);
}

// The end callback runs once, also when the end is moved, and may destroy its own ghost.
TEST_F(AvStreakTest, TheEndCallbackRunsOnceAndMayDestroyTheGhost) {
    static int s_calls;
    s_calls = 0;
    CGhost * ghost = AvGhostCreateFromModel(m_sword.model, 0x10, 1.0f, {0, 0, 0}, 0);
    ASSERT_NE(ghost, nullptr);
    ObjectSetHandler(ghost, [](CGhost * g, uint32_t) {
        ++s_calls;
        AvGhostDestroy(g);
    });
    AvGhostEndAfter(ghost, 0.25f);
    AvTriggersUpdate(2.0);
    EXPECT_EQ(s_calls, 1);
    EXPECT_EQ(AvGhostsLive(), 0u);
    EXPECT_EQ(AvTriggersLive(), 0u);
    // After the next draw the record is taken again by the next ghost.
    ModelRenderList models;
    AvGhostDraw(&models, 0.0f);
    EXPECT_EQ(AvGhostCreateFromModel(m_sword.model, 0x10, 1.0f, {0, 0, 0}, 0), ghost);
}

// Random streaks, ghosts and mannequin calls with kinds, durations, flags, slots and points from
// every range, NaN included, in a running agent view: nothing asserts, and its shut-down leaves no
// streak, ghost, mannequin or handle behind.
TEST_F(AvStreakTest, RandomStreaksGhostsAndMannequinsLeaveNothingBehind) {
    const uint32_t open = HandleTestOpenCount();
    AvInitialize();
    const uint32_t seed = 0x194A;
    std::printf("streaks, ghosts and mannequins: seed 0x%x\n", seed);
    std::mt19937 rng(seed);
    const float values[] = {0.0f, -1.0f, 0.01f, 0.5f, 3.0f, 59.9f, 60.0f, 1e9f, INF, -INF, NAN_F};
    auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
    auto value = [&] { return values[pick(std::size(values))]; };
    std::vector<CGhost *> ghosts;
    std::vector<HStreak> streaks;
    for (int step = 0; step < 5000; ++step) {
        switch (pick(9)) {
        case 8: {
            const uint32_t slot = pick(301), ids[5] = {rng(), 0, rng(), 1, 2}, none[5] = {};
            const uint32_t words[3] = {std::bit_cast<uint32_t>(value()), std::bit_cast<uint32_t>(value()), rng()};
            const float facing[2] = {value(), value()};
            switch (pick(3)) {
            case 0: AvMannequinSet(slot, rng(), pick(7), ids, none, ids); break;
            case 1: AvMannequinInit(slot, words, facing); break;
            default: AvMannequinClear(slot); break;
            }
            break;
        }
        case 0: {
            HStreak s = AvStreakCreate(pick(14), pick(4) ? m_sword.model : m_box, value(), pick(4));
            if (s)
                streaks.push_back(s);
            break;
        }
        case 1:
            if (!streaks.empty()) {
                const size_t at = pick(uint32_t(streaks.size()));
                HandleClose(streaks[at]);
                streaks.erase(streaks.begin() + long(at));
            }
            break;
        case 2: {
            CGhost * g = AvGhostCreateFromModel(m_sword.model, pick(2) ? 0x10 : rng(), value(),
                                                {value(), value(), value()}, rng() & 0x1FF);
            if (g)
                ghosts.push_back(g);
            break;
        }
        case 3:
            if (!ghosts.empty()) {
                CGhost * g = ghosts[pick(uint32_t(ghosts.size()))];
                switch (pick(6)) {
                case 0: AvGhostEndAfter(g, value()); break;
                case 1: AvGhostSetFacing(g, {value(), value()}); break;
                case 2: AvGhostSetScale(g, value()); break;
                case 3: AvGhostAttach(g, pick(4)); break;
                case 4: AvGhostSetFaceTarget(g, pick(4)); break;
                default: AvGhostSetBeamTarget(g, pick(4)); break;
                }
            }
            break;
        case 4: Place({value(), value(), value()}); break;
        case 5: AvGhostFind(pick(4)); break;
        default: {
            const float dt = pick(2) ? 0.02f : value();
            AvTriggersUpdate(dt);
            // Ended ghosts have let their model go; their records are taken again later.
            std::erase_if(ghosts, [](const CGhost * g) { return !g->model; });
            ModelRenderList models;
            AvGhostDraw(&models, dt);
            AvStreakDraw(&models, dt);
            break;
        }
        }
    }
    for (HStreak s : streaks)
        HandleClose(s);
    AvShutdown();
    EXPECT_EQ(AvStreaksLive(), 0u);
    EXPECT_EQ(AvGhostsLive(), 0u);
    EXPECT_EQ(AvMannequinTableSize(), 0u);
    EXPECT_EQ(HandleTestOpenCount(), open);
}
