// Damaged Environment bodies, each ending at a no-access page: pool, name and tag indices, polygon
// records, counts against the bytes that follow, water modes past the table and random bytes. An
// environment (then bound, blended around random cameras and faded) or a clean failure, never an
// assertion or a read past the body; the interned names balance afterwards.
#include "Engine/Map/EnvTestBody.h"
#include "Engine/Map/MapTestDamage.h"
#include "Os/OsMemGuard.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

namespace {

using namespace EnvTest;

// The fixed seed repeats the same run of cases. One generator serves them all, so an extra draw
// anywhere changes every case after it.
constexpr uint32_t SEED = 0x656e7630;
constexpr int      CASES = 3000;

Body Seed() {
    Body body;
    // The nonzero upper half makes Build() write whole 16-byte sky entries; the "sky size" damage
    // goes back to 15.
    body.version = 0x00010010;
    // Pools 2, 6 and 7 get a second entry, so index 1 is valid there and past the end in the other
    // pools.
    body.pools[2].push_back(Fog(9, 8, 7, 2000, 6000, -10, -20));
    body.pools[6].push_back(Water(3, 6, -5.0f, {1, 1, 1, 1, 1, 1, 1, 1, 1}, {}, {}, 2, 0));
    body.pools[7].push_back(Wind(10, 200, 255, 9));
    body.regions = {{{0, 0, 1, 0, 0, 0, 1, 1}, 1000, 1000, 100, 900},
                    {{0, 0, 1, 0, 0, 0, 0, 0}, 1500, 1000, 0, 700},
                    {{0, 0, 0, 0, 0, 0, 1, 0}, 0, 0, 50, 0}};
    body.tags = {{1, 0, 0}, {2, 1, 1}, {3, 0xFFFF, 0}};
    body.polygonChunk = true;
    body.polygons = {{2, {{2000, 2000}, {3000, 2000}, {2500, 3000}}}, {2, {{2400, 2600}}}};
    return body;
}

// One damage of the seed's fields.
struct Damage {
    const char * what;
    // A plain function pointer: the lambdas in the table can't capture, and reach everything
    // through the two arguments.
    void (*apply)(Body *, std::mt19937 *);
};

uint16_t Any16(std::mt19937 * rng) {
    return uint16_t((*rng)());
}

// The random ranges run a little past the valid ones, so that both good and bad values come up: a
// name index byte is 0 to 4 for three names. That damage starts at offset 53 because a water
// entry's two name indices take its last four bytes, 53 to 56.
const Damage DAMAGES[] = {
    {"pool index", [](Body * b, std::mt19937 * r) { b->regions[(*r)() % 3].indices[(*r)() % 8] = uint16_t((*r)() % 4); }},
    {"base index", [](Body * b, std::mt19937 * r) { b->base[(*r)() % 8] = uint16_t((*r)() % 3); }},
    {"name index", [](Body * b, std::mt19937 * r) { b->pools[6][1][53 + (*r)() % 4] = uint8_t((*r)() % 5); }},
    {"tag target", [](Body * b, std::mt19937 * r) { b->tags[(*r)() % 3].target = uint16_t((*r)() % 5); }},
    {"tag id", [](Body * b, std::mt19937 * r) { b->tags[(*r)() % 3].id = uint16_t((*r)() % 3); }},
    {"polygon region", [](Body * b, std::mt19937 * r) { b->polygons[(*r)() % 2].region = uint16_t((*r)() % 5); }},
    {"polygon points", [](Body * b, std::mt19937 * r) {
         Polygon & p = b->polygons[(*r)() % 2];
         p.points.resize((*r)() % 5);
         // Any 32 bits read as signed and scaled, so coordinates reach about 2.1 million either
         // way, far off the map.
         for (Vec2 & v : p.points)
             v = {float(int32_t((*r)())) * 1e-3f, float(int32_t((*r)())) * 1e-3f};
     }},
    {"water mode", [](Body * b, std::mt19937 * r) { b->pools[6][(*r)() % 2][0] = uint8_t((*r)() % 8); }},
    {"radii", [](Body * b, std::mt19937 * r) {
         Region & g = b->regions[(*r)() % 3];
         // Two times in three the outer radius equals the inner one, which leaves no band to fade
         // over; otherwise it is random and may be the smaller.
         g.inner = (*r)(), g.outer = (*r)() % 3 ? g.inner : (*r)();
         g.x = int32_t((*r)()), g.y = int32_t((*r)());
     }},
    {"no polygons", [](Body * b, std::mt19937 *) { b->polygonChunk = false; }},
    {"no end", [](Body * b, std::mt19937 *) { b->end = false; }},
    {"sky size", [](Body * b, std::mt19937 *) { b->version = 0x10; }},
    {"sun", [](Body * b, std::mt19937 * r) { b->sun = uint8_t((*r)()); }},
    {"wind", [](Body * b, std::mt19937 * r) { b->pools[7][1] = Wind(uint8_t((*r)()), uint8_t((*r)()), uint8_t((*r)()), 255); }},
    {"tag name", [](Body * b, std::mt19937 * r) { b->tags.push_back({Any16(r), Any16(r), uint8_t((*r)())}); }},
};

TEST(EnvMutation, DamagedBodiesLoadOrFailCleanly) {
    std::printf("seed 0x%08x, %d cases\n", SEED, CASES);
    std::mt19937 rng(SEED);
    const size_t names = EnvNameCount();
    CTestLogLines log;  // the fades' lines
    int loaded = 0;
    for (int i = 0; i < CASES; ++i) {
        Body body = Seed();
        DAMAGES[rng() % std::size(DAMAGES)].apply(&body, &rng);
        Bytes bytes = body.Build();
        // Half the cases also get damage to the built bytes, which can break counts and chunk
        // numbers that Build() always writes consistently.
        if (rng() % 2)
            MapTestDamageBytes(&bytes, &rng);
        uint8_t * placed = static_cast<uint8_t *>(OsGuardedAlloc(bytes.size()));
        // An empty vector may give a null data(), which memcpy must not receive even for zero
        // bytes.
        if (!bytes.empty())
            std::memcpy(placed, bytes.data(), bytes.size());
        EnvObject * env = EnvImport(bytes.size(), placed, NAMES);
        // Freed before the environment is used, so the frames below must not depend on the body's
        // memory.
        OsGuardedFree(placed);
        if (!env)
            continue;
        ++loaded;
        EnvInit(env, {-4096, -4096, 4096, 4096}, nullptr, nullptr);
        for (int frame = 0; frame < 4; ++frame) {
            // The cast comes before the subtraction, which would wrap if unsigned. Each coordinate
            // lies in -4096 to 4095, within the map rectangle.
            const Vec3 camera = {float(int32_t(rng() % 8192) - 4096), float(int32_t(rng() % 8192) - 4096), 0};
            EnvUpdate(env, nullptr, 0.02f, camera, {0, 0, -1});
            // Ids 0 to 3 cover the seed's tags 1 to 3 and one it lacks.
            EnvFade(env, rng() % 4, rng() % 4, 1.0f);
        }
        EnvDestroy(env);
    }
    std::printf("%d of %d loaded\n", loaded, CASES);
    // More than 300 must load and at least one must fail; otherwise the damage would be testing
    // only one of the two outcomes.
    EXPECT_GT(loaded, CASES / 10);
    EXPECT_LT(loaded, CASES);
    EXPECT_EQ(EnvNameCount(), names);
}

} // namespace
