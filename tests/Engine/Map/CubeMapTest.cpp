// Cube-map samples: the CubeMap body's edge cases, the nearest and the first sample, the grey
// default made once, and 2,000 damaged CubeMap and Water bodies at a guard page, each loaded or
// refused cleanly.
#include "Engine/Map/Water/CubeMap.h"
#include "Engine/Map/Water/MapWater.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/Support/GrRecorder.h"
#include "Engine/Image/ImgFmt.h"
#include "Os/OsMemGuard.h"

#include "Support/TestContext.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Builds CubeMap bodies in memory, loads them and reads texels back from the textures to see which
// sample a lookup chose. Cube makes a DDS image whose faces share one colour, Body wraps such
// images into a section, and FaceTexel turns a texture back into that colour, so the colour
// identifies the sample. The fixture holds an interactive context during a test, under which
// loading makes the textures at once; one test nests another context to see them made later. The
// last test feeds damaged bodies to the cube-map and water loaders.
constexpr uint32_t SIDE = 4;
// Searched for as part of a log line, so it has to match the loader's message word for word.
constexpr char FAILED[] = "Failed to load cubeMap sample cube texture data.";

// The argument's type decides how many bytes are added, which is why callers cast:
// uint16_t(samples.size()) adds two. Fields follow each other without padding.
template <class T>
void Put(Bytes * out, T value) {
    const auto * p = reinterpret_cast<const uint8_t *>(&value);
    out->insert(out->end(), p, p + sizeof value);
}

// An uncompressed cube map of one level: DDS header as tools/ddscube.py writes it, every face one
// colour (bytes blue, green, red, alpha).
Bytes Cube(uint32_t argb) {
    Bytes b = {'D', 'D', 'S', ' '};
    // The fields after the magic: header size, flags, height, width, bytes per row (4 * 4 = 16),
    // depth and level count.
    for (uint32_t v : {124u, 0x1u | 0x2u | 0x4u | 0x8u | 0x1000u | 0x20000u, SIDE, SIDE, SIDE * 4, 0u, 1u})
        Put(&b, v);
    // The header's eleven reserved words, left at zero.
    b.resize(b.size() + 44);
    // The pixel format with its four channel masks, then the capability words that declare a cube
    // map with all six faces. Magic and header come to 4 + 28 + 44 + 52 = 128 bytes.
    for (uint32_t v : {32u, 0x41u, 0u, 32u, 0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u, 0x8u | 0x1000u | 0x400000u,
                       0x200u | 0xFC00u, 0u, 0u, 0u})
        Put(&b, v);
    for (uint32_t i = 0; i < 6 * SIDE * SIDE; ++i)
        Put(&b, argb);
    return b;
}

struct Sample {
    float    x, y, z;
    uint32_t flags;
    Bytes    data;
};

// Lays out the signature, the version, tag 0 with a 16-bit sample count, the samples, and end tag
// 255. A sample is a 20-byte head that starts with its data size, followed by the data. The
// version can be overridden to build bodies that must be refused.
Bytes Body(const std::vector<Sample> & samples, uint32_t version = CUBE_MAP_VERSION) {
    Bytes b;
    Put(&b, CUBE_MAP_SIGNATURE);
    Put(&b, version);
    b.push_back(0);
    Put(&b, uint16_t(samples.size()));
    for (const Sample & s : samples) {
        Put(&b, uint32_t(s.data.size()));
        Put(&b, s.x), Put(&b, s.y), Put(&b, s.z);
        Put(&b, s.flags);
        b.insert(b.end(), s.data.begin(), s.data.end());
    }
    b.push_back(255);
    return b;
}

// One texel is enough because Cube fills a face with a single colour. The buffer starts at zero,
// so a blit that writes nothing cannot pass for an opaque colour.
uint32_t FaceTexel(HandleRec * cube, uint32_t face) {
    uint32_t texels[SIDE * SIDE] = {};
    DdiTextureCubeBlt(GrTextureGetId(GrTextureRefFromHandle(cube)), face, texels, IMG_ARGB_8888, SIDE * 4, 0);
    return texels[0];
}

class CubeMapTest : public testing::Test {
protected:
    CTestPropContext m_context{PROP_CONTEXT_INTERACTIVE};
};

TEST_F(CubeMapTest, BodiesLoadOrAreRefused) {
    const Bytes red = Cube(0xFFFF0000), blue = Cube(0xFF0000FF);
    const struct {
        const char * what;
        Bytes        body;
        bool         loads;
        size_t       samples;
    } cases[] = {
        {"no samples", Body({}), true, 0},
        {"two samples", Body({{0, 0, 0, 1, red}, {100, 0, 0, 0, blue}}), true, 2},
        {"version 1", Body({{0, 0, 0, 1, red}}, 1), false, 0},
        {"version 3", Body({}, 3), false, 0},
        {"data past the end", [&] { Bytes b = Body({{0, 0, 0, 1, red}}); b.resize(b.size() - 10); return b; }(), false, 0},
        {"no end tag", [&] { Bytes b = Body({}); b.pop_back(); return b; }(), false, 0},
        {"a wrong tag", [&] { Bytes b = Body({}); b[8] = 1; return b; }(), false, 0},
        {"a wrong signature", [&] { Bytes b = Body({}); b[0] ^= 1; return b; }(), false, 0},
        {"empty", {}, false, 0},
    };
    for (const auto & c : cases) {
        // The empty case passes a null pointer with size 0, which must be refused like the other
        // bad bodies.
        CubeMapSet * set = CubeMapLoad(c.body.size(), c.body.empty() ? nullptr : c.body.data(), L"");
        EXPECT_EQ(set != nullptr, c.loads) << c.what;
        if (!set)
            continue;
        EXPECT_EQ(set->samples.size(), c.samples) << c.what;
        CubeMapDestroy(set);
    }
}

// A sample that does not decode is white and logged; the next one still loads.
TEST_F(CubeMapTest, AnUndecodableSampleIsWhiteAndTheNextLoads) {
    CTestLogLines log;
    Bytes broken = Cube(0xFF00FF00);
    // Spoils the DDS magic, so the data is not recognised as an image at all.
    broken[1] = 'X';
    Bytes square = Cube(0xFF00FF00);
    // Offset 16 is the width, after the magic, header size, flags and height. The height stays 4,
    // so the faces are no longer square.
    std::memcpy(&square[16], "\x03\x00\x00\x00", 4);  // a side of 3: no cube texture can be made of it
    const Bytes body = Body({{0, 0, 0, 1, broken}, {10, 0, 0, 0, square}, {20, 0, 0, 0, Cube(0xFF112233)}});
    CubeMapSet * set = CubeMapLoad(body.size(), body.data(), L"");
    ASSERT_TRUE(set);
    ASSERT_EQ(set->samples.size(), 3u);
    EXPECT_EQ(FaceTexel(set->samples[0].texture, 3), 0xFFFFFFFFu);
    EXPECT_EQ(FaceTexel(set->samples[2].texture, 5), 0xFF112233u);
    size_t failures = 0;
    for (const std::string & line : log.Lines())
        failures += line.find(FAILED) != std::string::npos;
    // One line for the spoilt magic and one for the bad side; the third sample adds none.
    EXPECT_EQ(failures, 2u);
    CubeMapDestroy(set);
}

TEST_F(CubeMapTest, TheNearestTheFirstAndTheGreyDefault) {
    const Bytes body = Body({{0, 0, 0, 1, Cube(0xFFFF0000)}, {100, 0, -50, 0, Cube(0xFF0000FF)},
                             {100, 0, -50, 0, Cube(0xFF00FF00)}});
    CubeMapSet * set = CubeMapLoad(body.size(), body.data(), L"");
    ASSERT_TRUE(set);
    // The point is 10 away from the first sample and over 100 from the other two.
    EXPECT_EQ(CubeMapFindNearest(set, {10, 0, 0}), &set->samples[0]);
    EXPECT_EQ(CubeMapFindNearest(set, {90, 0, -50}), &set->samples[1]);  // the first of equals
    EXPECT_EQ(CubeMapFindTexture(set, {99, 1, -40}), set->samples[1].texture);
    for (uint32_t which : {0u, 2u})
        EXPECT_EQ(CubeMapGetTexture(set, which), nullptr) << which;
    // The caller owns this handle and closes it, whereas the ones from CubeMapFindTexture are left
    // to the set.
    HandleRec * first = CubeMapGetTexture(set, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(FaceTexel(first, 0), 0xFFFF0000u);
    HandleClose(first);
    // Index 1 was answered by the sample whose flags are 1; with that cleared no sample qualifies
    // and the result is null.
    set->samples[0].flags = 0;
    EXPECT_EQ(CubeMapGetTexture(set, 1), nullptr);
    EXPECT_EQ(CubeMapGetTexture(nullptr, 1), nullptr);
    // The lookups so far all found a sample, so the grey texture must not have been made.
    EXPECT_FALSE(set->defaultTexture);
    CubeMapDestroy(set);

    const Bytes none = Body({});
    set = CubeMapLoad(none.size(), none.data(), L"");
    ASSERT_TRUE(set);
    EXPECT_EQ(CubeMapFindNearest(set, {}), nullptr);
    HandleRec * grey = CubeMapFindTexture(set, {1, 2, 3});
    ASSERT_TRUE(grey);
    // A far-off position gives the same handle, which shows that the default is kept in the set
    // and not made per request.
    EXPECT_EQ(CubeMapFindTexture(set, {5000, -3000, -200}), grey);
    EXPECT_EQ(FaceTexel(grey, 4), 0xFF808080u);
    EXPECT_EQ(CubeMapGetTexture(set, 1), nullptr);
    CubeMapDestroy(set);
}

// A map loaded off the interactive thread keeps the images; the first request makes the texture.
TEST_F(CubeMapTest, OffTheInteractiveThreadTheTexturesComeAtTheirFirstRequest) {
    const Bytes body = Body({{0, 0, 0, 1, Cube(0xFF445566)}});
    CubeMapSet * set = nullptr;
    {
        // The inner context ends with this block, so the request further down runs under the
        // fixture's interactive one.
        CTestPropContext loader(0);
        set = CubeMapLoad(body.size(), body.data(), L"");
    }
    ASSERT_TRUE(set);
    EXPECT_FALSE(set->samples[0].texture);
    HandleRec * cube = CubeMapFindTexture(set, {});
    ASSERT_TRUE(cube);
    EXPECT_EQ(FaceTexel(cube, 2), 0xFF445566u);
    // Once the texture exists, the stored image is no longer needed and is released.
    EXPECT_TRUE(set->samples[0].data.empty());
    CubeMapDestroy(set);
}

// Cuts, random bytes, small counts and inserted bytes over a valid CubeMap or Water body.
void Damage(Bytes * bytes, std::mt19937 * rng) {
    switch ((*rng)() % 4) {
    case 0:
        // The new size runs from 0 to the full length, so a cut may empty the body or leave it
        // whole.
        bytes->resize((*rng)() % (bytes->size() + 1));
        break;
    case 1:
        for (uint32_t i = 0, n = 1 + (*rng)() % 4; i < n && !bytes->empty(); ++i)
            (*bytes)[(*rng)() % bytes->size()] = uint8_t((*rng)());
        break;
    case 2:
        // Writes a small little-endian 16-bit number from 0 to 5, which can land on a count or a
        // tag. The size test leaves room for the second byte.
        if (bytes->size() > 2) {
            const size_t at = (*rng)() % (bytes->size() - 1);
            (*bytes)[at] = uint8_t((*rng)() % 6), (*bytes)[at + 1] = 0;
        }
        break;
    default:
        bytes->insert(bytes->begin() + (*rng)() % (bytes->size() + 1), (*rng)() % 8, uint8_t((*rng)()));
        break;
    }
}

TEST_F(CubeMapTest, DamagedCubeMapAndWaterBodiesLoadOrFailCleanly) {
    // The fixed seed makes the run repeatable, and it is printed along with the number of cases.
    constexpr uint32_t SEED = 0x63756265;
    constexpr int CASES = 2000;
    std::printf("seed 0x%08x, %d cases\n", SEED, CASES);
    std::mt19937 rng(SEED);
    CTestLogLines log;  // undecodable samples' and short frame lists' lines
    const Bytes cube = Body({{0, 0, 0, 1, Cube(0xFF102030)}, {50, 50, 0, 0, Cube(0xFF405060)}});
    const Bytes water = {1, 0, 0, 0, 1};
    int loaded = 0;
    for (int i = 0; i < CASES; ++i) {
        const bool isCube = i % 2 == 0;
        Bytes bytes = isCube ? cube : water;
        Damage(&bytes, &rng);
        // Allocated at exactly the body's size, so that a loader reading past the end hits the
        // guard page and faults.
        uint8_t * placed = static_cast<uint8_t *>(OsGuardedAlloc(bytes.size()));
        if (!bytes.empty())
            std::memcpy(placed, bytes.data(), bytes.size());
        if (isCube) {
            if (CubeMapSet * set = CubeMapLoad(bytes.size(), placed, L"")) {
                ++loaded;
                CubeMapFindTexture(set, {float(rng() % 100), 0, 0});
                // Indices 0 and 2 give null, and a damaged flag can do so for 1, hence the close
                // that accepts null.
                HandleCloseSafe(CubeMapGetTexture(set, rng() % 3));
                CubeMapDestroy(set);
            }
        } else {
            MapWater * w = MapWaterLoad(bytes.size(), placed, rng() % 2 ? L"a\0b\0" : nullptr);
            // Unlike a cube map, a water body must give an object however it is damaged, with or
            // without a name list.
            ASSERT_TRUE(w);
            MapWaterDestroy(w);
        }
        OsGuardedFree(placed);
    }
    std::printf("%d of %d cube-map bodies loaded\n", loaded, CASES / 2);
    // Both bounds are needed: if no body loaded, or all of them did, the damage would be
    // exercising only one path of the loader.
    EXPECT_GT(loaded, 0);
    EXPECT_LT(loaded, CASES / 2);
}

} // namespace
