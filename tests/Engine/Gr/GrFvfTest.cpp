/*
 * Checks vertex format codes, the conversions between formats, and the transforms of texture
 * coordinates and depth keys. A code's bits decide which elements a vertex holds, and so its size
 * and the offsets used here. The registry test compares each fast converter with the generic
 * element walk on random vertices, while the other tests use small inputs with results worked out
 * by hand. Fixed seeds make the random data repeat from run to run.
 */
#include "Engine/Gr/GrFvf.h"
#include "Support/TestAssert.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace {

// Random vertices of a format: floats in -1..1, matrix indices 0-3 with junk above the low byte.
std::vector<uint8_t> RandomVertices(GrFvfCode code, uint32_t count, std::mt19937 & rng) {
    std::vector<uint8_t> bytes(size_t(GrFvfGetVertexSize(code)) * count);
    std::uniform_real_distribution<float> value(-1, 1);
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        float f = value(rng);
        std::memcpy(&bytes[i], &f, 4);
    }
    if (code & GR_FVF_MATRIX_INDEX) {
        for (uint32_t v = 0; v < count; ++v) {
            // The low byte stays within Palette's four matrices. The random upper bits catch a
            // converter that uses the whole word as the index. The word sits at offset 12, right
            // after the position.
            uint32_t index = (rng() % 4) | (rng() & 0xFFFFFF00u);
            std::memcpy(&bytes[size_t(v) * GrFvfGetVertexSize(code) + 12], &index, 4);
        }
    }
    return bytes;
}

// The matrices differ by index, so picking the wrong one shows in the result. The fourth column is
// the translation: matrix 2 moves x by 20.
std::vector<GrMatrix4x3> Palette() {
    std::vector<GrMatrix4x3> palette(4);
    for (uint32_t i = 0; i < 4; ++i) {
        palette[i] = {{{1, 0.5f * i, 0, 10.0f * i}, {0, 1, 0.25f, -3}, {0.1f * i, 0, 2, 1}}, GR_MATRIX_ROTATION};
    }
    return palette;
}

// Copies the bytes out, since a byte buffer can't be read as floats directly. The caller must keep
// offset + 12 within the buffer.
Vec3 FloatsAt(const std::vector<uint8_t> & bytes, size_t offset) {
    Vec3 v;
    std::memcpy(&v, &bytes[offset], sizeof(v));
    return v;
}

uint32_t WordAt(const std::vector<uint8_t> & bytes, size_t offset) {
    uint32_t w;
    std::memcpy(&w, &bytes[offset], 4);
    return w;
}

} // namespace

TEST(GrFvf, SizesAndCodes) {
    EXPECT_EQ(GrFvfGetVertexSize(0x101), 20u);
    // 12 bytes of position, 4 of index, 12 of normal and two texture sets of 8 make 44.
    EXPECT_EQ(GrFvfGetVertexSize(0x307), 44u);
    EXPECT_EQ(GrFvfGetVertexSize(0xFF7F), 132u);
    // Bit 0x80 and the bits above the low 16 add no size.
    EXPECT_EQ(GrFvfGetVertexSize(0xFFFF0080), 0u);
    EXPECT_EQ(GrFvfGetTexSetCount(0x705), 3u);
    GrFvfCode code;
    uint32_t size;
    GrFvfBuildCode(true, 2, 2, &code, &size);
    EXPECT_EQ(code, 0x307u);
    EXPECT_EQ(size, 44u);
    GrFvfBuildCode(false, 1, 1, &code, &size);
    EXPECT_EQ(code, 0x101u);
}

TEST(GrFvf, RegistryHoldsExactlyTheFastTriples) {
    // Each entry is destination, source and whether to transform.
    std::set<std::tuple<GrFvfCode, GrFvfCode, bool>> expected;
    const GrFvfCode sets[] = {0, 0x100, 0x300, 0x700, 0xF00};
    for (GrFvfCode t : sets) {
        expected.insert({t | 0x01, t | 0x05, false});
        expected.insert({t | 0x05, t | 0x01, false});
        expected.insert({t | 0x05, t | 0x07, true});
        if (t) {
            expected.insert({t | 0x05, t | 0x05, true});
            expected.insert({0x005, t | 0x05, false});
            expected.insert({0x005, t | 0x07, true});
            expected.insert({t | 0x41, t | 0x35, false});
        }
        if (t > 0x100) {
            expected.insert({t | 0x41, t | 0x37, true});
            expected.insert({t | 0x43, t | 0x37, false});
        }
    }
    expected.insert({0x101, 0x103, true});
    for (bool transform : {false, true}) {
        expected.insert({0x705, 0x105, transform});
        expected.insert({0x705, 0x305, transform});
        expected.insert({0x105, 0x305, transform});
    }
    // Checks the list above first: 3 for every t makes 15, 4 more for each nonzero t 16, 2 more
    // for each t above 0x100 6, then 1 and 6.
    ASSERT_EQ(expected.size(), 44u);
    std::set<std::tuple<GrFvfCode, GrFvfCode, bool>> registered;
    for (const GrFvfTriple & t : GrFvfFastTriples())
        registered.insert({t.dst, t.src, t.transform});
    EXPECT_EQ(registered, expected);

    // Each fast converter writes what the element walk writes, byte for byte.
    std::mt19937 rng(7201);
    const std::vector<GrMatrix4x3> palette = Palette();
    constexpr uint32_t COUNT = 1000;
    for (const auto & [dst, src, transform] : expected) {
        std::vector<uint8_t> in = RandomVertices(src, COUNT, rng);
        // Both outputs start with the same filler, so a byte written by only one converter shows
        // up unless it happens to equal 0xCD.
        std::vector<uint8_t> fast(size_t(GrFvfGetVertexSize(dst)) * COUNT, 0xCD), generic = fast;
        ConvertFvf(fast.data(), 0, dst, in.data(), src, COUNT, palette.data(), transform);
        GrFvfConvertGeneric(generic.data(), dst, in.data(), src, COUNT, palette.data(), transform);
        EXPECT_TRUE(fast == generic) << std::hex << dst << " <- " << src << " " << transform;
    }
}

TEST(GrFvf, ConversionCases) {
    const std::vector<GrMatrix4x3> palette = Palette();
    std::mt19937 rng(7202);

    // Nothing to convert: nothing written, the end check passes.
    uint8_t untouched[32];
    std::memset(untouched, 0xAB, sizeof(untouched));
    ConvertFvf(untouched, 0, 0x105, nullptr, 0x107, 0, palette.data(), false);
    EXPECT_EQ(untouched[0], 0xAB);

    // Equal codes: a copy without the flag; with it positions and normals move, sets are copied.
    std::vector<uint8_t> in = RandomVertices(0x105, 3, rng), out(in.size());
    ConvertFvf(out.data(), 0, 0x105, in.data(), 0x105, 3, palette.data(), false);
    EXPECT_TRUE(out == in);
    ConvertFvf(out.data(), 0, 0x105, in.data(), 0x105, 3, palette.data(), true);
    Vec3 p = FloatsAt(in, 0);
    // Without indices the first matrix applies, and its third row is 0, 0, 2, 1. The texture set
    // follows position and normal, at offset 24.
    EXPECT_FLOAT_EQ(FloatsAt(out, 0).z, p.z * 2 + 1);
    EXPECT_EQ(std::memcmp(&out[24], &in[24], 8), 0);

    // Indices into a format without them: always transformed, by each vertex's low index byte.
    std::vector<uint8_t> skinned = RandomVertices(0x107, 4, rng), moved(4 * 32);
    GrFvfConvertVertices(moved.data(), 0x105, skinned.data(), 0x107, 4, palette.data());
    for (uint32_t v = 0; v < 4; ++v) {
        uint32_t index = WordAt(skinned, v * 36 + 12) & 0xFF;
        Vec3 q = FloatsAt(skinned, v * 36);
        // This is the first row of the chosen matrix: index 2 gives x + y + 20.
        EXPECT_FLOAT_EQ(FloatsAt(moved, v * 32).x, q.x + 0.5f * index * q.y + 10.0f * index) << v;
    }
    EXPECT_ASSERTS(ConvertFvf(moved.data(), 0, 0x107, skinned.data(), 0x107, 1, palette.data(), true));

    // Set 1 appears as zeros; dropped the other way.
    std::vector<uint8_t> two(40, 0xFF);
    ConvertFvf(two.data(), 0, 0x305, in.data(), 0x105, 1, nullptr, false);
    EXPECT_EQ(WordAt(two, 32) | WordAt(two, 36), 0u);
    EXPECT_EQ(std::memcmp(&two[24], &in[24], 8), 0);

    // Packing: (0, 0, 1) and (1, 0, 0); a source without binormals packs three zero words.
    const float frame[] = {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, -1, 0, 0.5f, 0.5f};
    std::vector<uint8_t> packed(32);
    ConvertFvf(packed.data(), 0, 0x141, frame, 0x135, 1, nullptr, false);
    // Components map -1 to 0x00, 0 to 0x80 and 1 to 0xFF, with x in the third byte, y in the
    // second and z in the lowest. The third vector, (0, -1, 0), therefore packs to 0x00800080.
    EXPECT_EQ(WordAt(packed, 12), 0x008080FFu);
    EXPECT_EQ(WordAt(packed, 16), 0x00FF8080u);
    EXPECT_EQ(WordAt(packed, 20), 0x00800080u);
    EXPECT_EQ(GrFvfPackDirection({-1, 0, 1}), 0x000080FFu);
    const float noBinormal[] = {0, 0, 0, 0, 0, 1, 1, 0, 0, 0.5f, 0.5f};
    std::memset(packed.data(), 0xFF, packed.size());
    // The normal and the other direction are present, yet all three words become zero, not just
    // the missing one.
    ConvertFvf(packed.data(), 0, 0x141, noBinormal, 0x115, 1, nullptr, false);
    EXPECT_EQ(WordAt(packed, 12) | WordAt(packed, 16) | WordAt(packed, 20), 0u);

    // A packed frame on both sides is not rotated.
    const uint32_t words[] = {0, 0, 0, 0x12345678, 0x00ABCDEF, 0x00102030};
    std::vector<uint8_t> kept(24);
    ConvertFvf(kept.data(), 0, 0x41, words, 0x41, 1, palette.data(), true);
    EXPECT_EQ(std::memcmp(&kept[12], &words[3], 12), 0);
}

TEST(GrFvf, TextureTransformsAndDepthKeys) {
    float vertices[2][5] = {{0, 0, 0, 0.5f, 0.25f}, {1, 2, 3, 1, 1}};
    GrMatrix4x3 m = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, 0};
    float before[2][5];
    std::memcpy(before, vertices, sizeof(before));
    GrFvfTransformTexCoords(vertices, 0, 0x101, 0, 2, m);
    EXPECT_EQ(std::memcmp(before, vertices, sizeof(before)), 0);
    m.m[0][3] = 1;
    // Starts at vertex 1 and covers one vertex, so vertex 0 keeps 0.5. The translation applies
    // although the flags are 0.
    GrFvfTransformTexCoords(vertices, 1, 0x101, 0, 1, m);
    EXPECT_EQ(vertices[0][3], 0.5f);
    EXPECT_EQ(vertices[1][3], 2.0f);
    m = {{{2, 0, 0, 0}, {0, 3, 0, 1}, {0, 0, 1, 0}}, GR_MATRIX_SCALE};
    GrFvfTransformTexCoords(vertices, 0, 0x101, 0, 1, m);
    // u is 0.5 * 2 = 1 and v is 0.25 * 3 + 1 = 1.75. The next matrix swaps these two results.
    EXPECT_EQ(vertices[0][3], 1.0f);
    EXPECT_EQ(vertices[0][4], 1.75f);
    m = {{{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}}, GR_MATRIX_ROTATION};
    GrFvfTransformTexCoords(vertices, 0, 0x101, 0, 1, m);
    EXPECT_EQ(vertices[0][3], 1.75f);
    EXPECT_EQ(vertices[0][4], 1.0f);
    EXPECT_ASSERTS(GrFvfTransformTexCoords(vertices, 0, 0x101, 1, 1, m));

    const float planes[2][4] = {{0, 0, 1, 0}, {1, 0, 0, -1}};
    struct {
        float    p[3];
        uint32_t index;
    } indexed[2] = {{{1, 2, 3}, 0}, {{5, 2, 3}, 1}};
    float keys[2];
    // Each vertex's index picks a plane, and the key is the position's dot product with it plus
    // the fourth number: 3 for the first, 5 - 1 = 4 for the second.
    GrFvfTransformVertices(keys, indexed, 0x3, 2, planes);
    EXPECT_EQ(keys[0], 3.0f);
    EXPECT_EQ(keys[1], 4.0f);
}
