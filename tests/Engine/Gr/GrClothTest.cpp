#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrClothInt.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/Support/GrTexFixture.h"
#include "Os/OsMemGuard.h"
#include "Support/TestAssert.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr float STEP = 0.033333335f;
const Vec3 GRAVITY{0, 0, 10};

GrMatrix4x3 Translation(float x, float y, float z) {
    GrMatrix4x3 m;
    GrMatrixSetIdentity(&m);
    m.m[0][3] = x;
    m.m[1][3] = y;
    m.m[2][3] = z;
    return m;
}

GrMatrix4x3 Scaled(float s) {
    GrMatrix4x3 m = Translation(0, 0, 0);
    for (int i = 0; i < 3; ++i)
        m.m[i][i] = s;
    m.flags = GR_MATRIX_SCALE;
    return m;
}

// A side x side grid of particles one unit apart in the xy plane, (u, v) = (x, y) / 10 per set,
// pinned particles first, joined to their right and upper neighbours.
struct Cloth {
    HGrCloth              handle = nullptr;
    uint32_t              count = 0;
    std::vector<uint16_t> indices;

    Cloth(uint32_t side, uint32_t pinned, uint32_t flags = 0, uint32_t texSets = 1,
          const std::vector<uint32_t> & groups = {}) {
        count = side * side;
        std::vector<float> records;
        for (uint32_t i = 0; i < count; ++i) {
            const float x = float(i % side), y = float(i / side);
            records.insert(records.end(), {x, y, 0});
            for (uint32_t s = 0; s < texSets; ++s)
                records.insert(records.end(), {x / 10 + float(s), y / 10});
        }
        std::vector<uint16_t> pairs;
        std::vector<float> rest;
        for (uint32_t y = 0; y + 1 < side; ++y)
            for (uint32_t x = 0; x + 1 < side; ++x) {
                const auto a = uint16_t(y * side + x), b = uint16_t(a + 1), c = uint16_t(a + side),
                           d = uint16_t(c + 1);
                indices.insert(indices.end(), {a, b, d, a, d, c});
            }
        for (uint32_t i = 0; i < count; ++i) {
            if (i % side + 1 < side)
                pairs.insert(pairs.end(), {uint16_t(i), uint16_t(i + 1)});
            if (i + side < count)
                pairs.insert(pairs.end(), {uint16_t(i), uint16_t(i + side)});
        }
        rest.assign(pairs.size() / 2, 1.0f);
        handle = GrClothCreate(texSets, count, records.data(), uint32_t(indices.size()), indices.data(), pinned,
                               groups.empty() ? nullptr : groups.data(), 2, nullptr, 0, nullptr, flags);
        GrClothSetConstraints(handle, 0, uint32_t(rest.size()), pairs.data(), rest.data());
    }
    ~Cloth() { HandleClose(handle); }

    void Animate(float elapsed, const GrMatrix4x3 & anchor, uint32_t iterations = 4, Vec3 acceleration = GRAVITY,
                 const std::vector<GrMatrix4x3> & slots = {}) {
        const GrMatrix4x3 palette[2] = {anchor, anchor};
        GrClothPose pose{7, palette, 2, slots.empty() ? palette : slots.data(),
                         slots.empty() ? 2u : uint32_t(slots.size())};
        GrClothStep(handle, iterations, elapsed, pose, acceleration, 1);
    }
    const Vec3 & At(uint32_t i, bool previous = false, uint32_t level = 0) const {
        return GrClothTestPositions(handle, level, previous)[i];
    }
    // Vertices as written: position, normal and the texture sets.
    std::vector<float> Output(const GrMatrix4x3 & placement) {
        const uint32_t size = GrFvfGetVertexSize(GrClothGetVertexFormat(handle)) / 4;
        std::vector<float> out(size_t(GrClothGetVertexCount(handle)) * size);
        std::vector<uint16_t> list(GrClothGetIndexCount(handle));
        const GrMatrix4x3 palette[2] = {placement, placement};
        bool transformed = false;
        GrClothOutputVertices(handle, GrClothGetVertexCount(handle), out.data(), GrClothGetVertexFormat(handle),
                              uint32_t(list.size()), list.data(), palette, 2, &transformed);
        EXPECT_TRUE(transformed);
        return out;
    }
};

void ExpectNear(const Vec3 & a, const Vec3 & b, float tolerance, const char * what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

} // namespace

TEST(GrCloth, FirstCallPlacesTheClothAtItsAnchor) {
    Cloth cloth(3, 1);
    cloth.Animate(0, Translation(100, 0, 0), 0, {0, 0, 0});
    // The reset step runs with no time passed; without motion nothing but the placement happens.
    ExpectNear(cloth.At(4), {101, 1, 0}, 1e-4f, "placed");
    ExpectNear(cloth.At(4, true), {101, 1, 0}, 1e-4f, "no velocity");
    EXPECT_EQ(GrClothGetUserId(cloth.handle), 7u);
    // Later calls with no time pass do nothing.
    cloth.Animate(0, Translation(200, 0, 0));
    ExpectNear(cloth.At(4), {101, 1, 0}, 1e-4f, "unchanged");
}

TEST(GrCloth, FixedStepsPerCall) {
    // Which calls step at a frame rate: the free particles move only on those.
    struct Case {
        const char * name;
        float        elapsed;
        const char * steps;  // per call
    } cases[] = {
        // The first call finds the accumulator empty: from the second on, every other call.
        {"60 frames per second", 1.0f / 60, "1101010101"},
        {"10 frames per second", 0.1f, "1111111111"},
        {"30 frames per second", 1.0f / 30, "1111111111"},
    };
    for (const Case & c : cases) {
        Cloth cloth(2, 1);
        std::string steps;
        for (int call = 0; call < 10; ++call) {
            const Vec3 before = cloth.At(3);
            cloth.Animate(c.elapsed, Translation(0, 0, 0), 0);
            steps += std::memcmp(&before, &cloth.At(3), sizeof(Vec3)) ? '1' : '0';
        }
        EXPECT_EQ(steps, c.steps) << c.name;
    }
    // At 10 frames per second a second of calls makes ten steps: a third of real time.
    Cloth slow(2, 1);
    for (int call = 0; call < 10; ++call)
        slow.Animate(0.1f, Translation(0, 0, 0), 0);
    // Ten steps of 1/30 s from rest, the first placing the cloth without velocity:
    // z = a dt² (1, 2, 4, 7, ..., 46).
    EXPECT_NEAR(slow.At(3).z, 460 * STEP * STEP, 1e-4f);
}

TEST(GrCloth, TeleportsMoveRigidly) {
    struct Case {
        const char * name;
        float        move;
        bool         swings;
    } cases[] = {{"41 units", 41, false}, {"39 units", 39, true}};
    for (const Case & c : cases) {
        Cloth cloth(3, 1);
        cloth.Animate(STEP, Translation(0, 0, 0), 4, {0, 0, 0});
        cloth.Animate(STEP, Translation(c.move, 0, 0), 4, {0, 0, 0});
        const Vec3 free = cloth.At(8);
        if (c.swings) {
            // The pin follows, the rest trails behind and keeps a velocity (the drag adds to it).
            EXPECT_LT(free.x, 2 + c.move - 1) << c.name;
            EXPECT_GT(std::fabs(cloth.At(8).x - cloth.At(8, true).x), 0.1f) << c.name;
        } else {
            // Moved whole; the relaxation's approximations leave a trace.
            ExpectNear(free, {2 + c.move, 2, 0}, 0.01f, c.name);
            ExpectNear(cloth.At(8, true), free, 1e-6f, c.name);
        }
    }
}

TEST(GrCloth, NoIterationsMeansNoConstraintsCollidersOrPins) {
    Cloth cloth(2, 1);
    GrClothAddCollider(cloth.handle, GR_CLOTH_PLANE, 0, {0, 0, 0}, {0, 0, -1}, 0);
    cloth.Animate(STEP, Translation(0, 0, 0), 0);
    cloth.Animate(STEP, Translation(0, 0, 0), 0);
    // Everything fell, the pinned particle too, and through the plane z = 0.
    EXPECT_GT(cloth.At(0).z, 0);
    EXPECT_GT(cloth.At(3).z, 0);
    cloth.Animate(STEP, Translation(0, 0, 0), 1);
    ExpectNear(cloth.At(0), {0, 0, 0}, 1e-6f, "pinned again");
    EXPECT_LE(cloth.At(3).z, 1e-3f);  // the plane's normal is normalised approximately
}

TEST(GrCloth, Colliders) {
    // One free particle (3) of a 2 x 2 cloth, pinned 0-2; the cloth without constraints.
    struct Case {
        const char *        name;
        GrClothColliderKind kind;
        Vec3                point, vector;
        float               radius;
        Vec3                expected;
    } cases[] = {
        // At half the radius from a sphere's centre: to about 0.8 of it, not onto the surface.
        {"sphere", GR_CLOTH_SPHERE, {1, 0.5f, 0}, {0, 0, 1}, 1, {1, 1.3f, 0}},
        {"capsule", GR_CLOTH_CAPSULE, {1, 0.5f, -1}, {0, 0, 1}, 1, {1, 1.3f, 0}},
        {"behind a capsule's start", GR_CLOTH_CAPSULE, {1, 0.5f, 0.5f}, {0, 0, 1}, 1, {1, 1, 0}},
        {"plane", GR_CLOTH_PLANE, {0, 2, 0}, {0, 1, 0}, 0, {1, 2, 0}},
        {"radius 0", GR_CLOTH_SPHERE, {1, 1, 0}, {0, 0, 1}, 0, {1, 1, 0}},
        {"sphere on a scaled slot", GR_CLOTH_SPHERE, {0.5f, 0.25f, 0}, {0, 0, 1}, 0.5f, {1, 1.3f, 0}},
    };
    for (const Case & c : cases) {
        const std::vector<float> records = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0};
        const uint16_t indices[] = {0, 1, 3, 0, 3, 2};
        HGrCloth h = GrClothCreate(1, 4, records.data(), 6, indices, 3, nullptr, 1, nullptr, 0, nullptr, 0);
        GrClothAddCollider(h, c.kind, 1, c.point, c.vector, c.radius);
        const GrMatrix4x3 palette[1] = {Translation(0, 0, 0)};
        const GrMatrix4x3 slots[2] = {Translation(0, 0, 0), c.radius == 0.5f ? Scaled(2) : Translation(0, 0, 0)};
        GrClothPose pose{0, palette, 1, slots, 2};
        GrClothStep(h, 1, STEP, pose, {0, 0, 0}, 1);
        const Vec3 p = GrClothTestPositions(h, 0, false)[3];
        ExpectNear(p, c.expected, 0.01f, c.name);
        HandleClose(h);
    }
}

TEST(GrCloth, ScalingTheModelScalesRestLengths) {
    Cloth cloth(2, 1);
    cloth.Animate(STEP, Translation(0, 0, 0));
    EXPECT_EQ(GrClothTestRestLength(cloth.handle, 0, 0), 1.0f);
    cloth.Animate(STEP, Scaled(2));
    // Matrix scales are approximate square roots.
    EXPECT_NEAR(GrClothTestRestLength(cloth.handle, 0, 0), 2.0f, 0.02f);
    cloth.Animate(STEP, Scaled(1));
    EXPECT_NEAR(GrClothTestRestLength(cloth.handle, 0, 0), 1.0f, 0.01f);
    // A cloth made under a scaled anchor starts at its scale.
    Cloth scaled(2, 1);
    scaled.Animate(0, Scaled(3));
    EXPECT_NEAR(GrClothTestRestLength(scaled.handle, 0, 1), 3.0f, 0.03f);
    // A rest length of 0 is left out, not divided by.
    const uint16_t pair[] = {0, 3};
    const float zero = 0;
    GrClothSetConstraints(cloth.handle, 0, 1, pair, &zero);
    cloth.Animate(STEP, Scaled(1));
    EXPECT_TRUE(std::isfinite(cloth.At(3).z));
}

TEST(GrCloth, OutputInterpolatesBetweenSteps) {
    Cloth cloth(2, 1);
    cloth.Animate(STEP, Translation(0, 0, 0), 0);
    cloth.Animate(STEP, Translation(0, 0, 0), 0);
    const Vec3 previous = cloth.At(3, true), current = cloth.At(3);
    ASSERT_NE(previous.z, current.z);
    const GrMatrix4x3 identity = Translation(0, 0, 0);
    struct Case {
        float accumulator;
        Vec3  expected;
    } cases[] = {{STEP, previous}, {0, current}, {STEP / 2, Vec3MulScalar(Vec3Add(previous, current), 0.5f)}};
    for (const Case & c : cases) {
        GrClothTestSetAccumulator(cloth.handle, c.accumulator);
        std::vector<float> out = cloth.Output(identity);
        ExpectNear({out[3 * 8], out[3 * 8 + 1], out[3 * 8 + 2]}, c.expected, 1e-5f, "free particle");
    }
    // The pinned particle is drawn at its skinned place, and the shape follows the drawn placement.
    std::vector<float> moved = cloth.Output(Translation(5, 0, 0));
    EXPECT_FLOAT_EQ(moved[0], 5);
    EXPECT_NEAR(moved[3 * 8], current.x + 5, 1e-5f);
}

TEST(GrCloth, RigidityWeights) {
    // Groups for every particle; weights for the free ones (1, 2, 3).
    Cloth cloth(2, 1, GR_CLOTH_GROUP_PER_PARTICLE, 1, {0, 0, 1, 1});
    const float weights[] = {1, 0, 0.5f};
    GrClothSetVertexData(cloth.handle, 3, weights);
    EXPECT_ASSERTS(GrClothSetVertexData(cloth.handle, 4, weights));
    for (int i = 0; i < 3; ++i)
        cloth.Animate(STEP, Translation(0, 0, 0), 0);
    GrClothTestSetAccumulator(cloth.handle, 0);
    std::vector<float> out = cloth.Output(Translation(0, 0, 0));
    ExpectNear({out[1 * 8], out[1 * 8 + 1], out[1 * 8 + 2]}, {1, 0, 0}, 1e-6f, "weight 1: skinned rest");
    ExpectNear({out[2 * 8], out[2 * 8 + 1], out[2 * 8 + 2]}, cloth.At(2), 1e-6f, "weight 0: simulated");
    EXPECT_NEAR(out[3 * 8 + 2], cloth.At(3).z / 2, 1e-6f) << "weight 0.5: halfway";
}

TEST(GrCloth, DoubleSidedAndSwitchedOff) {
    Cloth cloth(2, 1, GR_CLOTH_DOUBLE_SIDED | GR_CLOTH_NORMALIZE, 2);
    EXPECT_EQ(GrClothGetVertexFormat(cloth.handle), 0x305u);
    EXPECT_EQ(GrClothGetVertexCount(cloth.handle), 8u);
    EXPECT_EQ(GrClothGetIndexCount(cloth.handle), 12u);
    cloth.Animate(STEP, Translation(0, 0, 0), 1, {0, 0, 0});
    cloth.Animate(STEP, Translation(0, 0, 0), 1, {0, 0, 0});
    std::vector<float> out = cloth.Output(Translation(0, 0, 0));
    ASSERT_EQ(out.size(), 8u * 10);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(out[i * 10 + 5], 1, 0.01f) << "unit normal of the flat cloth, particle " << i;
        for (int k = 0; k < 10; ++k)
            EXPECT_EQ(out[(i + 4) * 10 + k], k >= 3 && k < 6 ? -out[i * 10 + k] : out[i * 10 + k]) << i << " " << k;
    }
    EXPECT_EQ(out[3 * 10 + 8], 1.1f) << "second texture set";

    GrClothEnableSimulation(false);
    EXPECT_EQ(GrClothGetVertexCount(cloth.handle), 0u);
    EXPECT_EQ(GrClothGetIndexCount(cloth.handle), 0u);
    const Vec3 before = cloth.At(3);
    cloth.Animate(STEP, Translation(0, 0, 0), 1, GRAVITY);
    GrClothEnableSimulation(true);
    EXPECT_EQ(std::memcmp(&before, &cloth.At(3), sizeof(Vec3)), 0);
}

TEST(GrCloth, DetailLevels) {
    Cloth cloth(3, 1);
    GrClothSetDetail(cloth.handle, 0);
    GrClothSetDetail(cloth.handle, 5);  // no reduced level: stays at 0
    EXPECT_EQ(GrClothGetVertexCount(cloth.handle), 9u);

    // Level 1 keeps particles 0-5; 6, 7 and 8 come back as averages of three of them.
    const uint16_t indices[] = {0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4};
    const float third = 1.0f / 3;
    const float weights[] = {third, third, third, 0, 0, 1, 0.5f, 0.5f, 0};
    const uint16_t sources[] = {3, 4, 5, 0, 0, 5, 3, 4, 0};
    GrClothSetReducedLevel(cloth.handle, 6, 12, indices, weights, sources);
    EXPECT_ASSERTS(GrClothSetReducedLevel(cloth.handle, 6, 12, indices, weights, sources));
    GrClothSetDetail(cloth.handle, 5);
    EXPECT_EQ(GrClothGetVertexCount(cloth.handle), 6u);
    EXPECT_EQ(GrClothGetIndexCount(cloth.handle), 12u);
    for (int i = 0; i < 3; ++i)
        cloth.Animate(STEP, Translation(0, 0, 0), 2);
    std::vector<float> out = cloth.Output(Translation(0, 0, 0));
    EXPECT_EQ(out.size(), 6u * 8);

    GrClothSetDetail(cloth.handle, 0);
    EXPECT_EQ(GrClothGetVertexCount(cloth.handle), 9u);
    const Vec3 * p = GrClothTestPositions(cloth.handle, 1, false);
    ExpectNear(cloth.At(6), Vec3MulScalar(Vec3Add(Vec3Add(p[3], p[4]), p[5]), third), 1e-5f, "rebuilt 6");
    ExpectNear(cloth.At(7), p[5], 1e-6f, "rebuilt 7");
    for (uint32_t i = 6; i < 9; ++i)
        ExpectNear(cloth.At(i, true), cloth.At(i), 0, "no velocity");
    ExpectNear(cloth.At(4), p[4], 0, "kept particle");
    cloth.Animate(STEP, Translation(0, 0, 0), 2);
    EXPECT_EQ(cloth.Output(Translation(0, 0, 0)).size(), 9u * 8);
}

TEST(GrCloth, EightWriters) {
    const Vec3 positions[2] = {{1, 2, 3}, {4, 5, 6}};
    const Vec3 normals[2] = {{0, 0, 1}, {0, 1, 0}};
    std::vector<float> uv(16);
    for (size_t i = 0; i < uv.size(); ++i)
        uv[i] = float(i);
    for (uint32_t sets = 0; sets <= 5; ++sets)
        for (bool flip : {false, true}) {
            std::vector<float> out(2 * (6 + sets * 2) + 1, -7);
            const bool found = GrClothTestWrite(sets, flip, out.data(), positions, normals, uv.data(), 2);
            ASSERT_EQ(found, sets >= 1 && sets <= 4) << sets << flip;
            if (!found)
                continue;
            const size_t size = 6 + sets * 2;
            for (int v = 0; v < 2; ++v) {
                const float * o = out.data() + v * size;
                EXPECT_EQ(o[0], positions[v].x);
                EXPECT_EQ(o[5], flip ? -Vec3Dot(normals[v], {0, 0, 1}) : Vec3Dot(normals[v], {0, 0, 1}));
                EXPECT_EQ(o[4], flip ? -normals[v].y : normals[v].y);
                for (size_t k = 0; k < sets * 2; ++k)
                    EXPECT_EQ(o[6 + k], uv[v * sets * 2 + k]) << sets << flip;
            }
            EXPECT_EQ(out.back(), -7) << "wrote past the vertices";
        }
}

// Run by tools/cloth_ref.py with its folder in OV_CLOTH_DIR. Input: "cloth particles constraints
// steps iterations", gravity and anchor drift per step, the particles (two pinned first), then
// "first second rest" per constraint. Output: the positions after the steps.
TEST(GrClothForNumpy, DISABLED_Write) {
    const char * folder = std::getenv("OV_CLOTH_DIR");
    ASSERT_TRUE(folder);
    std::ifstream in(std::string(folder) + "\\cloth.txt");
    std::string word;
    uint32_t particles = 0, constraints = 0, steps = 0, iterations = 0;
    Vec3 gravity, drift;
    in >> word >> particles >> constraints >> steps >> iterations;
    in >> gravity.x >> gravity.y >> gravity.z >> drift.x >> drift.y >> drift.z;
    std::vector<float> records(size_t(particles) * 5);
    for (uint32_t i = 0; i < particles; ++i)
        in >> records[i * 5] >> records[i * 5 + 1] >> records[i * 5 + 2];
    std::vector<uint16_t> pairs(size_t(constraints) * 2);
    std::vector<float> rest(constraints);
    for (uint32_t i = 0; i < constraints; ++i)
        in >> pairs[i * 2] >> pairs[i * 2 + 1] >> rest[i];
    ASSERT_TRUE(in);
    const uint16_t triangle[] = {0, 1, 2};
    HGrCloth cloth = GrClothCreate(1, particles, records.data(), 3, triangle, 2, nullptr, 1, nullptr, 0, nullptr, 0);
    GrClothSetConstraints(cloth, 0, constraints, pairs.data(), rest.data());
    for (uint32_t step = 0; step < steps; ++step) {
        const GrMatrix4x3 anchor = Translation(drift.x * float(step), drift.y * float(step), drift.z * float(step));
        GrClothPose pose{0, &anchor, 1, &anchor, 1};
        GrClothStep(cloth, iterations, STEP, pose, gravity, 1);
    }
    std::ofstream out(std::string(folder) + "\\cloth_out.txt");
    out.precision(9);
    const Vec3 * p = GrClothTestPositions(cloth, 0, false);
    for (uint32_t i = 0; i < particles; ++i)
        out << p[i].x << ' ' << p[i].y << ' ' << p[i].z << '\n';
    HandleClose(cloth);
}

namespace {

using GrClothModel = GrTextureFixture;

// A cloth is a part of a render model by its own handle: the step takes its pose from the model,
// and the bounds the model culls by follow the swinging cloth, not the place it was made at.
TEST_F(GrClothModel, AClothPartIsCulledWhereItSwungTo) {
    Cloth cloth(4, 4);  // the first row pinned, the rest hanging in the plane z = 0
    HandleRec * material = GrBuildSolidMaterial(0xFF808080);
    HandleRec * geometry[] = {cloth.handle};
    HandleRec * materials[] = {material};
    HGrModel model = GrModelCreate(1, geometry, materials, nullptr, nullptr);
    GrModelSetUserId(model, 41);
    GrMatrix4x3 placed;
    GrMatrixSetIdentity(&placed);
    placed.m[0][3] = 100;
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoad(GR_TRANSFORM_WORLD, placed);
    GrModelSetTransform(model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    // A strong wind along +z for a second of steps.
    for (int step = 0; step < 30; ++step)
        GrClothAnimate(cloth.handle, 4, STEP, model, 0, {0, 0, 3000}, 1);
    EXPECT_EQ(GrClothGetUserId(cloth.handle), 41u);
    const Vec3 & swung = cloth.At(15);
    ASSERT_GT(swung.z, 1.0f) << "the free corner swung out of the plane";
    EXPECT_NEAR(cloth.At(0).x, 100, 1e-4f) << "pinned at the model's placement";
    const float (*spheres)[4] = nullptr;
    ASSERT_GE(GrModelObjectGetGroupSpheres(model, &spheres), 1u);
    // Every particle lies inside the sphere of the cloth's group.
    for (uint32_t i = 0; i < cloth.count; ++i) {
        const Vec3 & p = cloth.At(i);
        const float dx = p.x - spheres[0][0], dy = p.y - spheres[0][1], dz = p.z - spheres[0][2];
        EXPECT_LE(std::sqrt(dx * dx + dy * dy + dz * dz), spheres[0][3] + 1e-3f) << "particle " << i;
    }
    HandleClose(model);
    HandleClose(material);
}

// The slot list may be shorter than the groups' members: the missing slots are 0, nothing is
// read past the list's end.
TEST(GrCloth, ASlotListShorterThanTheGroupsIsNotReadPastItsEnd) {
    const float records[] = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    const uint16_t triangle[] = {0, 1, 2};
    const uint32_t groups[] = {0, 2};
    const uint32_t sizes[] = {1, 1, 1};
    auto * slot = static_cast<uint32_t *>(OsGuardedAlloc(4));
    *slot = 3;
    HGrCloth cloth = GrClothCreate(1, 3, records, 3, triangle, 2, groups, 3, sizes, 1, slot, 0);
    const CIGrCloth * object = GrClothFromHandle(cloth);
    EXPECT_EQ(object->Slots(), (std::vector<uint32_t>{3, 0, 0}));
    EXPECT_EQ(object->GroupCount(), 3u);
    HandleClose(cloth);
    OsGuardedFree(slot);
}

} // namespace
