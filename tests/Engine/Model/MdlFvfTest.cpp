/*
 * Checks the helpers for model vertex formats: a format word is built from flags, translated to
 * the graphics layer's bit layout, and that layout then gives the byte offsets at which vertices
 * are written and compared. The tests work out the expected offsets themselves from the component
 * sizes, so an error shared by builder and writer still shows. Where untouched bytes matter, the
 * buffers start filled with 0xCD. The tests share no state.
 */
#include "Engine/Model/MdlFvf.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Bits 0-3 keep their place, bits 4-11 move up to 8-15 and bits 12-13 come down to 4-5. So 0x0035
// keeps the 5 and turns 0x30 into 0x300. Bits 16 and up are dropped.
TEST(MdlFvf, Translation) {
    EXPECT_EQ(ModelFvfToGrFvf(0x0035), 0x0305u);
    EXPECT_EQ(ModelFvfToGrFvf(0x3007), 0x0037u);
    EXPECT_EQ(ModelFvfToGrFvf(0x0ff0), 0xff00u);
    EXPECT_EQ(ModelFvfToGrFvf(0xffff0000 | 0x000f), 0x000fu);
}

TEST(MdlFvf, Build) {
    uint32_t size = 0;
    EXPECT_EQ(ModelFvfBuild(true, false, false, false, 1, 1, &size), 0x0015u);
    EXPECT_EQ(size, 12u + 12 + 8);
    // A 2 as the sixth argument adds the matrix index (0x2, 4 bytes) although the index flag is
    // false.
    EXPECT_EQ(ModelFvfBuild(true, false, false, false, 1, 2, &size), 0x0017u);
    EXPECT_EQ(size, 12u + 4 + 12 + 8);
    // Position and index give 0x3, eight texture sets 0xff0, tangent and binormal 0x3000; there is
    // no normal.
    EXPECT_EQ(ModelFvfBuild(false, true, true, true, 8, 1, &size), 0x3ff3u);
    EXPECT_EQ(size, 12u + 4 + 12 + 12 + 64);
}

// The texture coordinates sit behind position, index, normal and colour: 0x0F0F gives 32 + 32.
TEST(MdlFvf, Offsets) {
    EXPECT_EQ(ModelFvfOffset(0x0F0F, 0x1), 0u);
    EXPECT_EQ(ModelFvfOffset(0x0F0F, 0x2), 12u);
    EXPECT_EQ(ModelFvfOffset(0x0F0F, 0x4), 16u);
    EXPECT_EQ(ModelFvfOffset(0x0F0F, 0x8), 28u);
    EXPECT_EQ(ModelFvfOffset(0x0F0F, 0x100), 32u);
    EXPECT_EQ(ModelFvfOffset(0x0F0F, 0x800), 56u);
    // Tangent and binormal come before the texture sets: 12 + 4 + 12 = 28, then 40, then the sets
    // at 52 and 60.
    EXPECT_EQ(ModelFvfOffset(0x0337, 0x10), 28u);
    EXPECT_EQ(ModelFvfOffset(0x0337, 0x20), 40u);
    EXPECT_EQ(ModelFvfOffset(0x0337, 0x200), 60u);
}

float At(const std::vector<uint8_t> & buffer, size_t offset) {
    float value;
    std::memcpy(&value, buffer.data() + offset, 4);
    return value;
}

uint32_t WordAt(const std::vector<uint8_t> & buffer, size_t offset) {
    uint32_t value;
    std::memcpy(&value, buffer.data() + offset, 4);
    return value;
}

// Each source value is unique (component, vertex, element), so a component written to the
// wrong place or from the wrong vertex shows.
TEST(MdlFvf, WriteVerticesPutsEachComponentAtItsOffset) {
    constexpr uint32_t COUNT = 5;
    auto fill = [](float base, size_t n) {
        std::vector<float> v(n);
        for (size_t i = 0; i < n; ++i)
            v[i] = base + float(i);
        return v;
    };
    const auto positions = fill(100, COUNT * 3), normals = fill(200, COUNT * 3);
    const auto tangents = fill(300, COUNT * 3), binormals = fill(400, COUNT * 3);
    const auto tex0 = fill(500, COUNT * 2), tex1 = fill(600, COUNT * 2);
    // The groups add up to 12 for 5 vertices, so the last one is cut short: it covers vertices 3
    // and 4.
    const uint32_t groupSizes[] = {2, 1, 9};
    for (uint32_t sets = 0; sets <= 2; ++sets) {
        // The three low bits switch tangent, binormal and index separately; with 0, 1 or 2 texture
        // sets that makes 24 formats.
        for (uint32_t extras = 0; extras < 8; ++extras) {
            const bool frame = extras & 1, binormal = extras & 2, index = extras & 4;
            uint32_t size = 0;
            const uint32_t model = ModelFvfBuild(true, frame, binormal, index, sets, 1, &size);
            const GrFvfCode format = ModelFvfToGrFvf(model);
            SCOPED_TRACE(format);
            // The sources are filled in whether or not the format asks for them, so the format
            // alone must decide what is written.
            ModelFvfSources sources{};
            sources.positions = positions.data();
            sources.normals = normals.data();
            sources.tangents = tangents.data();
            sources.binormals = binormals.data();
            sources.texCoords[0] = tex0.data();
            sources.texCoords[1] = tex1.data();
            sources.groupCount = 3;
            sources.groupSizes = groupSizes;
            std::vector<uint8_t> buffer(size * COUNT, 0xCD);
            ModelFvfWriteVertices(buffer.data(), format, size, COUNT, sources);
            // Sizes from the element table: position 12, index 4, normal 12, tangent 12,
            // binormal 12, then 8 per texture set.
            const uint32_t indexAt = 12, normalAt = 12 + (index ? 4 : 0);
            const uint32_t tangentAt = normalAt + 12, binormalAt = tangentAt + (frame ? 12 : 0);
            const uint32_t texAt = binormalAt + (binormal ? 12 : 0);
            ASSERT_EQ(size, texAt + 8 * sets);
            for (uint32_t v = 0; v < COUNT; ++v) {
                const size_t at = size_t(v) * size;
                for (uint32_t k = 0; k < 3; ++k) {
                    EXPECT_EQ(At(buffer, at + 4 * k), 100 + 3 * v + k);
                    EXPECT_EQ(At(buffer, at + normalAt + 4 * k), 200 + 3 * v + k);
                    if (frame) {
                        EXPECT_EQ(At(buffer, at + tangentAt + 4 * k), 300 + 3 * v + k);
                    }
                    if (binormal) {
                        EXPECT_EQ(At(buffer, at + binormalAt + 4 * k), 400 + 3 * v + k);
                    }
                }
                for (uint32_t s = 0; s < sets; ++s) {
                    EXPECT_EQ(At(buffer, at + texAt + 8 * s), 500 + 100 * s + 2 * v);
                    EXPECT_EQ(At(buffer, at + texAt + 8 * s + 4), 500 + 100 * s + 2 * v + 1);
                }
                if (index) {
                    EXPECT_EQ(WordAt(buffer, at + indexAt), v < 2 ? 0u : v < 3 ? 1u : 2u);
                }
            }
        }
    }
}

// Groups that add up to fewer vertices leave the rest alone; more never write past the count.
TEST(MdlFvf, MatrixIndexStopsAtTheCount) {
    const float positions[9] = {};
    const uint32_t fewer[] = {1, 1};
    ModelFvfSources sources{};
    sources.positions = positions;
    sources.groupCount = 2;
    sources.groupSizes = fewer;
    // Room for a fourth 16-byte vertex, whose index word at 60 must keep its fill.
    std::vector<uint8_t> buffer(16 * 3 + 16, 0xCD);
    ModelFvfWriteVertices(buffer.data(), 0x3, 16, 3, sources);
    EXPECT_EQ(WordAt(buffer, 12), 0u);
    EXPECT_EQ(WordAt(buffer, 28), 1u);
    EXPECT_EQ(WordAt(buffer, 44), 0xCDCDCDCDu);
    const uint32_t more[] = {2, 5};
    sources.groupSizes = more;
    ModelFvfWriteVertices(buffer.data(), 0x3, 16, 3, sources);
    EXPECT_EQ(WordAt(buffer, 44), 1u);
    EXPECT_EQ(WordAt(buffer, 60), 0xCDCDCDCDu);
}

TEST(MdlFvf, ComponentOutsideTheVertexAsserts) {
    std::vector<uint8_t> buffer(64);
    const float values[16] = {};
    ModelFvfSources sources{};
    sources.positions = values;
    sources.normals = values;
    // Format 0x5 puts a 12-byte normal at offset 12, so it ends at 24, past the vertex size of 16.
    EXPECT_ASSERTS(ModelFvfWriteVertices(buffer.data(), 0x5, 16, 1, sources));
}

TEST(MdlFvf, TexCoordsEqualWithinOneIn256) {
    struct Vertex { float position[3]; float normal[3]; float uv[4]; };
    Vertex a{{1, 2, 3}, {0, 0, 1}, {0.25f, 0.5f, 0.75f, 1.0f}};
    Vertex b = a;
    b.position[0] = 50;  // only texture coordinates count
    EXPECT_EQ(ModelFvfTexCoordsEqual(0x305, &a, &b, sizeof a), 1u);
    // 1/256 is 0.00390625, so a difference of 0.0039 passes and 0.004 fails, in either direction.
    // This is the last coordinate of the second set, so both sets have to be compared.
    b.uv[3] = 1.0039f;
    EXPECT_EQ(ModelFvfTexCoordsEqual(0x305, &a, &b, sizeof a), 1u);
    b.uv[3] = 1.004f;
    EXPECT_EQ(ModelFvfTexCoordsEqual(0x305, &a, &b, sizeof a), 0u);
    b = a;
    b.uv[0] = 0.25f - 0.004f;
    EXPECT_EQ(ModelFvfTexCoordsEqual(0x305, &a, &b, sizeof a), 0u);
    b.uv[0] = 0.25f - 0.0039f;
    EXPECT_EQ(ModelFvfTexCoordsEqual(0x305, &a, &b, sizeof a), 1u);
}

}  // namespace
