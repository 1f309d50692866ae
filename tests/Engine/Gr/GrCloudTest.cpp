#include "Engine/Gr/GrCloud.h"
#include "Engine/Gr/GrCloudPull.h"
#include "Engine/Gr/GrStreak.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Gr/Support/GrModelFixture.h"
#include "Support/TestAssert.h"

#include <cmath>
#include <set>

namespace {

constexpr GrCloudRange NONE{0, 0};

class GrCloud : public GrModelFixture {
protected:
    // The camera at the origin: right is +x, up +y.
    GrCloud() {
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    }
    ~GrCloud() override { GrTransformPop(GR_TRANSFORM_VIEW, 1); }
    HGrCloud Cloud(float lifeMinimum, float lifeMaximum, uint32_t flags = 0, float size = 1) {
        HGrCloud cloud = Open(GrCloudCreate(0, {0, 0, 0}, size, {0, 0, 0}, 0, lifeMinimum, lifeMaximum, 0, nullptr,
                                            flags));
        GrCloudSeed(cloud, 99);
        return cloud;
    }
    // A point emitter at the origin shooting along `velocity`.
    static void Point(HGrCloud cloud, float interval, const Vec3 & velocity = {0, 0, 0}) {
        GrCloudSetEmitter(cloud, GR_CLOUD_BALL, interval, NONE, velocity, NONE, NONE, NONE, {1, 1});
    }
    static uint32_t Update(HGrCloud cloud, float dt, uint32_t emit = 1) {
        return GrCloudUpdate(cloud, {0, 0, 0}, dt, 1, &emit);
    }
    static std::vector<GrCloudParticle> Particles(HGrCloud cloud) {
        uint32_t count = 0;
        const GrCloudParticle * p = GrCloudTestParticles(cloud, &count);
        return {p, p + count};
    }
    uint32_t ViewId() { return GrTransformGetView()->Id(); }
};

} // namespace

TEST_F(GrCloud, EmissionFollowsTheAccumulator) {
    struct Case {
        const char *       what;
        float              interval, lifeMinimum, lifeMaximum;
        std::vector<float> steps;
        uint32_t           particles;
        float              accumulator;
    };
    const Case cases[] = {
        // The accumulator starts full: 0.1 + 0.35 gives four particles and 0.05 left.
        {"first update", 0.1f, 2, 2, {0.35f}, 4, 0.05f},
        {"then too short a step", 0.1f, 2, 2, {0.35f, 0.03f}, 4, 0.08f},
        // 0.05 + 5.02 is beyond the life of 1 s: 41 whole intervals are dropped and only the
        // nine particles that can still be alive are emitted; the first four have died.
        {"a long pause", 0.1f, 1, 1, {0.35f, 5.02f}, 9, 0.07f},
        {"dt 0 does nothing", 0.1f, 2, 2, {0}, 0, 0.1f},
        // 0.05 + 0.28 is beyond the life of 0.2 s: one interval is dropped.
        {"particles die after their life", 0.1f, 0.2f, 0.2f, {0.05f, 0.28f}, 2, 0.03f},
    };
    for (const Case & c : cases) {
        HGrCloud cloud = Cloud(c.lifeMinimum, c.lifeMaximum);
        Point(cloud, c.interval);
        for (float dt : c.steps)
            Update(cloud, dt);
        EXPECT_EQ(Particles(cloud).size(), c.particles) << c.what;
        EXPECT_NEAR(GrCloudTestAccumulator(cloud, 0), c.accumulator, 1e-5f) << c.what;
    }
}

TEST_F(GrCloud, ParticlesOlderThanTheirStepAreAdvancedByTheirAge) {
    // Emitted at 0.35, 0.25, 0.15 and 0.05 s before the end of the step, moving at 10 along x.
    HGrCloud cloud = Cloud(2, 2);
    Point(cloud, 0.1f, {10, 0, 0});
    Update(cloud, 0.35f);
    std::multiset<int> xs;
    for (const GrCloudParticle & p : Particles(cloud)) {
        xs.insert(int(std::lround(p.position.x * 10)));
        EXPECT_NEAR(p.age * 10, p.position.x, 1e-4f);
    }
    EXPECT_EQ(xs, (std::multiset<int>{5, 15, 25, 35}));
}

TEST_F(GrCloud, CollisionPlanes) {
    // One particle: emitted at the origin moving down at 10, at z = -0.5 after the first step,
    // then crossing z = -1 half way through a step of 0.1 s.
    struct Case {
        const char * what;
        uint32_t     kind;
        float        factor, d;
        size_t       particles;
        float        z, vz;
    };
    const Case cases[] = {
        {"kill", GR_CLOUD_KILL, 0, 1, 0, 0, 0},
        {"bounce", GR_CLOUD_BOUNCE, 0, 1, 1, -0.5f, 10},
        {"damped bounce", GR_CLOUD_BOUNCE, 0.5f, 1, 1, -0.75f, 5},
        {"damp", GR_CLOUD_DAMP, 0.5f, 1, 1, -1.25f, -5},
        {"stop", GR_CLOUD_STOP, 0, 1, 1, -1, 0},
        // A plane the particle was already behind has no effect.
        {"kill behind", GR_CLOUD_KILL, 0, -5, 1, -1.5f, -10},
    };
    for (const Case & c : cases) {
        HGrCloud cloud = Cloud(10, 10);
        Point(cloud, 10, {0, 0, -10});
        const GrCloudPlane plane{{0, 0, 1}, c.d};
        GrCloudSetPlanes(cloud, 1, &plane, &c.kind, &c.factor);
        Update(cloud, 0.05f);
        ASSERT_EQ(Particles(cloud).size(), 1u) << c.what;
        Update(cloud, 0.1f);
        const std::vector<GrCloudParticle> after = Particles(cloud);
        ASSERT_EQ(after.size(), c.particles) << c.what;
        if (after.empty())
            continue;
        EXPECT_NEAR(after[0].position.z, c.z, 1e-4f) << c.what;
        EXPECT_NEAR(after[0].velocity.z, c.vz, 1e-4f) << c.what;
    }
    HGrCloud cloud = Cloud(1, 1);
    const uint32_t bad = 4;
    const float factor = 0;
    const GrCloudPlane plane{{0, 0, 1}, 0};
    EXPECT_ASSERTS(GrCloudSetPlanes(cloud, 1, &plane, &bad, &factor));
}

TEST_F(GrCloud, ColoursSizesAndCellsInTheQuadsPulled) {
    const DdiCallbacks & table = m_recorder.Table();
    struct Case {
        const char * what;
        uint32_t     flags;
        bool         cells;
        uint32_t     passThrough;
        uint32_t     colour;       // of every vertex
        float        halfSide;     // |corner - centre| along the camera's axes
        float        u1;           // of the second corner
    };
    const Case cases[] = {
        // One colour key and no size keys: that colour and the constant size everywhere.
        {"triangles", 0, false, 0, 0x80FF4020, 0, 0},
        {"quads", GR_CLOUD_QUADS, false, 0, 0x80FF4020, 1.5f, 1},
        {"cells switch to quads", 0, true, 0, 0x80FF4020, 1.5f, 0.25f},
        {"halved colours and alpha", GR_CLOUD_QUADS, false, 0x2000, 0x407F2010, 1.5f, 1},
    };
    for (const Case & c : cases) {
        HGrCloud cloud = Cloud(2, 2, c.flags, 3);
        Point(cloud, 0.1f);
        const float time = 0;
        const uint32_t colour = 0x80FF4020;
        GrCloudSetKeyTable(cloud, 1, &time, &colour);
        if (c.cells)
            GrCloudSetTextureCells(cloud, 4, 2, 2, 3, 0);
        Update(cloud, 0.25f);
        const GrPulled pulled = GrTestPull(table, cloud, ViewId(), nullptr, c.passThrough);
        const bool quads = c.flags || c.cells;
        EXPECT_EQ(pulled.format, 0x109u);
        EXPECT_EQ(pulled.vertices.size(), 3u * (quads ? 4 : 3)) << c.what;
        EXPECT_EQ(pulled.indices.size(), quads ? 18u : 0u) << c.what;
        EXPECT_EQ(pulled.transformed, 1u);
        for (const IGrCloud::Vertex & v : pulled.vertices)
            EXPECT_EQ(v.colour, c.colour) << c.what;
        if (!quads) {
            // The triangle encloses the square: its top is 1.5 s x size above the centre.
            EXPECT_NEAR(pulled.vertices[0].position.y - pulled.vertices[1].position.y, 6.0f, 3e-2f);
            EXPECT_EQ(pulled.vertices[0].u, 0.5f);
            continue;
        }
        const Vec3 d = Vec3Sub(pulled.vertices[1].position, pulled.vertices[0].position);
        EXPECT_NEAR(d.x, 2 * c.halfSide, 3e-2f) << c.what;  // the camera's right is +x
        EXPECT_EQ(pulled.vertices[1].u, c.u1) << c.what;
        EXPECT_EQ(std::vector<uint16_t>(pulled.indices.begin(), pulled.indices.begin() + 6),
                  (std::vector<uint16_t>{0, 1, 3, 3, 1, 2}));
    }
}

TEST_F(GrCloud, KeyTablesSampleTheKeysOverALife) {
    const DdiCallbacks & table = m_recorder.Table();
    HGrCloud cloud = Cloud(1, 1, GR_CLOUD_QUADS);
    const float times[] = {0, 1};
    const uint32_t colours[] = {0xFF000000, 0x01FFFFFF};
    const float sizes[] = {2, 4};
    GrCloudSetKeyTable(cloud, 2, times, colours);
    GrCloudSetKeyTable2(cloud, 2, times, sizes);
    Point(cloud, 0.5f);
    Update(cloud, 0.25f);  // one particle, aged 0.25 s
    const GrPulled pulled = GrTestPull(table, cloud, ViewId());
    ASSERT_EQ(pulled.vertices.size(), 4u);
    // Sample 15 of 61 (age 0.25 s): a quarter of the way, bytes truncated.
    EXPECT_EQ(pulled.vertices[0].colour, 0xBF3F3F3Fu);
    EXPECT_NEAR(pulled.vertices[1].position.x - pulled.vertices[0].position.x, 2.5f, 1e-2f);
    EXPECT_ASSERTS(GrCloudSetKeyTable(cloud, 0, times, colours));
    EXPECT_ASSERTS(GrCloudSetKeyTable2(cloud, 2, times, nullptr));
}

TEST_F(GrCloud, BoundsRemainingTimeAndMisuse) {
    HGrCloud cloud = Cloud(1, 3, 0, 2);
    Point(cloud, 0.1f, {1, 0, 0});
    EXPECT_EQ(Update(cloud, 0.35f), 1u);
    const GrBoundVolume & bounds = static_cast<CIGrDynGeometry *>(GrGeometryFromHandle(cloud))->bounds;
    // x from 0.05 to 0.35, grown by 1.5 x the size of 2.
    EXPECT_NEAR(bounds.centre.x, 0.2f, 1e-4f);
    EXPECT_NEAR(bounds.halfExtents.x, 3.15f, 1e-4f);
    float longest = 0;
    for (const GrCloudParticle & p : Particles(cloud))
        longest = std::max(longest, p.life - p.age);
    EXPECT_EQ(GrCloudGetRemainingTime(cloud), longest);
    // No emitters are left: the cloud only fades.
    EXPECT_EQ(Update(cloud, 0.3f), 1u);
    const uint32_t before = uint32_t(Particles(cloud).size());
    EXPECT_EQ(Update(cloud, 5), 0u);
    EXPECT_GT(before, 0u);
    EXPECT_EQ(bounds.radius, 0.0f);  // nothing left: the bounds are cleared

    // Far away particles clear the bounds.
    HGrCloud far = Cloud(1, 1);
    Point(far, 0.1f, {0, 2000000, 0});
    Update(far, 1.0f);
    EXPECT_EQ(static_cast<CIGrDynGeometry *>(GrGeometryFromHandle(far))->bounds.radius, 0.0f);

    EXPECT_ASSERTS(GrCloudCreate(0, {0, 0, 0}, 1, {0, 0, 0}, 0, 0, 1, 0, nullptr, 0));
    EXPECT_ASSERTS(GrCloudCreate(0, {0, 0, 0}, 1, {0, 0, 0}, 0, 2, 1, 0, nullptr, 0));
    EXPECT_ASSERTS(GrCloudCreate(0, {0, 0, 0}, 1, {0, 0, 0}, 0, 1, 1, 0.5f, nullptr, 0));
    EXPECT_ASSERTS(GrCloudSetEmitter(cloud, GR_CLOUD_RING, 0, NONE, {0, 0, 0}, NONE, NONE, NONE, {1, 1}));
    EXPECT_ASSERTS(GrCloudSetEmitter(cloud, GR_CLOUD_RING, 1, {2, 1}, {0, 0, 0}, NONE, NONE, NONE, {1, 1}));
    EXPECT_ASSERTS(GrCloudSetEmitter(cloud, GR_CLOUD_RING, 1, NONE, {0, 0, 0}, NONE, NONE, NONE, {0, 1}));
    const uint32_t part = 0;
    EXPECT_ASSERTS(GrCloudAttachModel(cloud, -1, nullptr, 1, &part));
    GrCloudAttachModel(cloud, 7, nullptr, 1, &part);  // out of range: ignored
    GrCloudSetEmitterTransform(cloud, 7);
    // Another kind of dynamic geometry is not a cloud.
    HGrStreak streak = Open(GrStreakCreate(0));
    EXPECT_ASSERTS(Update(streak, 0.1f));
}

TEST_F(GrCloud, ShapesPlaceParticlesAroundTheEmitter) {
    struct Case {
        GrCloudShape shape;
        GrCloudRange radius;
        float        nearest, farthest;  // distance from the emitter's origin
        bool         inPlane;            // within the plane of rows 0 and 1
    };
    const Case cases[] = {
        {GR_CLOUD_RING, {1, 2}, 1, 2, true},
        {GR_CLOUD_LINE, {-1, 1}, 0, 1, true},
        {GR_CLOUD_RECTANGLE, {1, 2}, 0, std::sqrt(5.0f), true},
        {GR_CLOUD_BALL, {0, 2}, 0, 2, false},
        {GR_CLOUD_BALL, {1, 1}, 0.99f, 1.01f, false},
    };
    GrTransformPush(GR_TRANSFORM_WORLD);
    for (const Case & c : cases) {
        HGrCloud cloud = Cloud(5, 5);
        GrCloudSetEmitter(cloud, c.shape, 0.01f, c.radius, {0, 0, 0}, NONE, NONE, NONE, {1, 1});
        // Rows 0 and 1 span the x-z plane; the origin at (5, 5, 5).
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, {5, 5, 5});
        GrTransformRotate(GR_TRANSFORM_WORLD, {1, 0, 0}, 1.5707964f);
        GrCloudSetEmitterTransform(cloud, 0);
        Update(cloud, 1);
        const std::vector<GrCloudParticle> particles = Particles(cloud);
        EXPECT_GE(particles.size(), 100u);
        for (const GrCloudParticle & p : particles) {
            const Vec3 d = Vec3Sub(p.position, {5, 5, 5});
            const float r = std::sqrt(Vec3Dot(d, d));
            EXPECT_GE(r, c.nearest - 1e-4f) << c.shape;
            EXPECT_LE(r, c.farthest + 1e-4f) << c.shape;
            if (c.inPlane) {
                EXPECT_NEAR(d.y, 0, 1e-4f) << c.shape;
            }
        }
    }
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
}

TEST_F(GrCloud, ModelSurfaceEmitsFromTheVerticesOfTheParts) {
    HGrModel model = Model({Triangle(0, 0, 10), Triangle(20, 0, 10)});
    Place(model, 0, {0, 100, 0});
    HGrCloud cloud = Cloud(5, 5);
    GrCloudSetEmitter(cloud, GR_CLOUD_MODEL_SURFACE, 0.01f, NONE, {0, 0, 0}, NONE, NONE, NONE, {1, 1});
    // Without a model: at the emitter's origin.
    Update(cloud, 0.02f);
    for (const GrCloudParticle & p : Particles(cloud))
        EXPECT_EQ(p.position.y, 0.0f);
    const uint32_t part = 1;
    GrCloudAttachModel(cloud, 0, model, 1, &part);
    Update(cloud, 0.5f);
    std::set<std::pair<int, int>> corners;
    for (const GrCloudParticle & p : Particles(cloud))
        if (p.position.y != 0)
            corners.insert({int(std::lround(p.position.x)), int(std::lround(p.position.y))});
    // The second triangle's corners (19, -1), (21, -1), (20, 1) moved 100 up.
    EXPECT_EQ(corners, (std::set<std::pair<int, int>>{{19, 99}, {21, 99}, {20, 101}}));
}
