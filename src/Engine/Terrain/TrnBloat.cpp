// Stored "Terrain" section in, bloated section out.
#include "Engine/Terrain/TrnSection.h"

#include "Base/rtl/EdError.h"
#include "Engine/Services/MsChunk.h"
#include "Engine/Services/MsProgress.h"
#include "Engine/Terrain/TrnBitStore.h"
#include "Engine/Terrain/TrnCodecHeight.h"
#include "Engine/Terrain/TrnIntensity.h"
#include "Engine/Terrain/TrnMap.h"

#include <cmath>
#include <cstring>

namespace {

// What the early steps leave for the later ones: the header step fills the sizes and the
// elevation, the heights step fills `heightsAt`. Until then they are 0, so steps that use them
// depend on the step order.
struct BloatContext {
    uint32_t width = 0;
    uint32_t height = 0;
    size_t   heightsAt = 0;  // offset of the decoded heights in the output
    RectF    mapRect{};
    float    elevation = 0.0f;
};

using Cursor = const uint8_t **;
using BloatStep = bool (*)(Cursor, const uint8_t *, TArray<uint8_t> *, BloatContext *);

constexpr uint32_t STRIPPED = MAP_VARIANT_STRIPPED;
constexpr uint32_t BLOATED = MAP_VARIANT_BLOATED;

size_t Left(Cursor cursor, const uint8_t * end) { return size_t(end - *cursor); }

// Widened before the multiplication, so limits are tested against the full product.
uint64_t Samples(const BloatContext * ctx) { return uint64_t(ctx->width) * ctx->height; }

// Copies `size` bytes of the stored body into a sized sub-chunk.
bool CopyChunk(Cursor cursor, const uint8_t * end, TArray<uint8_t> * out, uint32_t tag, uint64_t size) {
    // Reading the tag moves the cursor, so the bytes left are counted after it. No size is read
    // from the stored body; the caller derives it from the map.
    if (!MsChunkReadTag(STRIPPED, cursor, end, tag, nullptr) || Left(cursor, end) < size)
        return false;
    MsChunkBeginWrite(BLOATED, tag, uint32_t(size), nullptr, out);
    out->Append(*cursor, size_t(size));
    *cursor += size;
    return true;
}

bool TrnBloatSignature(Cursor cursor, const uint8_t * end, TArray<uint8_t> * out, BloatContext *) {
    uint32_t words[2];
    if (Left(cursor, end) < sizeof(words))
        return false;
    std::memcpy(words, *cursor, sizeof(words));
    if (words[0] != TRN_SECTION_SIGNATURE || words[1] != TRN_SECTION_VERSION)
        return false;
    out->Append(*cursor, sizeof(words));
    *cursor += sizeof(words);
    return true;
}

bool TrnBloatHeader(Cursor cursor, const uint8_t * end, TArray<uint8_t> * out, BloatContext * ctx) {
    // Bytes 0-3 hold packed bit fields, byte 4 the elevation, bytes 5-6 the colour, bytes 7 and 8
    // two scaled factors.
    constexpr size_t PACKED = 9;
    if (!MsChunkReadTag(STRIPPED, cursor, end, TRN_TAG_HEADER, nullptr) || Left(cursor, end) < PACKED)
        return false;
    const uint8_t * p = *cursor;
    uint32_t bits;
    uint16_t colour;
    std::memcpy(&bits, p, 4);
    std::memcpy(&colour, p + 5, 2);
    *cursor += PACKED;
    // One value of bits 6-7 and one of bits 8-15 is accepted; neither field is passed on to the
    // bloated header.
    if ((bits >> 6 & 3) != 2 || (bits >> 8 & 0xFF) != 96)
        return false;
    // Each size is a byte holding chunks minus one: 3 means 4 chunks, or 128 cells at 32 cells a
    // chunk. A size of zero therefore cannot be stored, and 256 chunks a side is the most.
    ctx->width = ((bits >> 24) + 1) * TRN_CHUNK_CELLS;
    ctx->height = ((bits >> 16 & 0xFF) + 1) * TRN_CHUNK_CELLS;
    // In radians, as the intensity step feeds it to cos and sin. One unit of the byte is about
    // 0.0061842, so 127 gives about 0.785 and 254 about 1.571, a quarter turn.
    ctx->elevation = float(p[4]) * 282.74335f * 0.000021872265f;
    // The import's limit, before the heights take their bytes: a larger map cannot load anyway.
    if (Samples(ctx) > TRN_MAX_SAMPLES)
        return false;
    const RectF & r = ctx->mapRect;
    // The comparison is exact: the caller's rectangle must span precisely the size that the stored
    // header gives.
    if (r.maxX - r.minX != float(ctx->width) * TRN_CELL_SIZE || r.maxY - r.minY != float(ctx->height) * TRN_CELL_SIZE)
        return false;
    // 0.007843138 is 2/255, so the last two bytes map 0..255 onto 0.0..2.0.
    const TrnBloatedHeader header{ctx->width, ctx->height, float(bits & 0x3F) * TRN_CHUNK_SIZE, ctx->elevation, colour,
                                  float(p[7]) * 0.007843138f, float(p[8]) * 0.007843138f};
    MsChunkBeginWrite(BLOATED, TRN_TAG_HEADER, sizeof(header), nullptr, out);
    out->Append(reinterpret_cast<const uint8_t *>(&header), sizeof(header));
    return true;
}

bool TrnBloatHeights(Cursor cursor, const uint8_t * end, TArray<uint8_t> * out, BloatContext * ctx) {
    if (!MsChunkReadTag(STRIPPED, cursor, end, TRN_TAG_HEIGHTS, nullptr))
        return false;
    MsChunkBeginWrite(BLOATED, TRN_TAG_HEIGHTS, uint32_t(Samples(ctx) * sizeof(float)), nullptr, out);
    // Taken after the sub-chunk's header is written, so it marks the first height itself. It is an
    // offset because a pointer would go stale when the output grows.
    ctx->heightsAt = out->Count();
    return TrnHeightDecode(ctx->width, ctx->height, cursor, end, out);
}

bool TrnBloatTextureIndices(Cursor cursor, const uint8_t * end, TArray<uint8_t> * out, BloatContext * ctx) {
    // One byte for each sample, unchanged between the two forms.
    return CopyChunk(cursor, end, out, TRN_TAG_TEXTURE_INDICES, Samples(ctx));
}

// count (8 bits), value width b (3 bits, at least 1), count values of b bits, to the next byte.
bool BloatList(Cursor cursor, const uint8_t * end, TArray<uint8_t> * out, uint32_t tag) {
    if (!MsChunkReadTag(STRIPPED, cursor, end, tag, nullptr) || *cursor == end)
        return false;
    TrnBitStore bits;
    TrnBitStoreInit(&bits, *cursor, end);
    // One byte is known to be there, so the count is real data. If the range ends right after it,
    // the width reads as padding zeros and is refused below.
    const uint32_t count = TrnBitStoreRead(&bits, 8);
    // An empty list would leave the bloated body without the sub-chunk, which cannot load.
    if (!count)
        return false;
    const uint32_t width = TrnBitStoreRead(&bits, 3);
    // The cursor still stands at the count, as the bit reader keeps its own position. The list
    // takes 8 + 3 + width * count bits, rounded up to bytes: 5 values of 3 bits are 26 bits, and
    // (15 + 18) / 8 gives 4 bytes.
    if (!width || Left(cursor, end) < (width * count + 18) / 8)
        return false;
    // A count byte, then one byte for each value; widths stop at 7 bits, so a value always fits.
    MsChunkBeginWrite(BLOATED, tag, count + 1, nullptr, out);
    out->Push(uint8_t(count));
    for (uint32_t i = 0; i < count; ++i)
        out->Push(uint8_t(TrnBitStoreRead(&bits, width)));
    // The padding bits are skipped so that the cursor lands on the next sub-chunk's tag.
    TrnBitStoreAlign(&bits);
    *cursor += TrnBitStoreConsumed(&bits);
    return true;
}

bool TrnBloatTextureOrder(Cursor cursor, const uint8_t * end, TArray<uint8_t> * out, BloatContext *) {
    return BloatList(cursor, end, out, TRN_TAG_TEXTURE_ORDER);
}

bool TrnBloatGroundTypes(Cursor cursor, const uint8_t * end, TArray<uint8_t> * out, BloatContext *) {
    return BloatList(cursor, end, out, TRN_TAG_GROUND_TYPES);
}

bool TrnBloatBlendBits(Cursor cursor, const uint8_t * end, TArray<uint8_t> * out, BloatContext * ctx) {
    // Two bits a sample. The shine step uses the same tag, so only the position in the section
    // tells the two apart.
    return CopyChunk(cursor, end, out, TRN_TAG_BLEND_OR_SHINE, Samples(ctx) / 4);
}

// Reads nothing from the stored body: the sub-chunk is computed from the decoded heights and the
// header's elevation, so both of those steps must have run.
bool TrnBloatIntensity(Cursor, const uint8_t *, TArray<uint8_t> * out, BloatContext * ctx) {
    // A unit vector in the x-z plane: elevation 0 gives (1, 0, 0), a quarter turn points it along
    // z.
    const Vec3 sun{std::cos(ctx->elevation), 0.0f, std::sin(ctx->elevation)};
    MsChunkBeginWrite(BLOATED, TRN_TAG_INTENSITY, uint32_t(Samples(ctx)), nullptr, out);
    // The heights are copied first: appending may move the output.
    TArray<float> heights(size_t(Samples(ctx)), ARRAY_DEFAULT_GROWTH);
    std::memcpy(heights.Data(), out->Data() + ctx->heightsAt, heights.Count() * sizeof(float));
    TrnIntensityTerrain(ctx->width, ctx->height, sun, heights.Data(), out);
    return true;
}

// Each chunk has a 4-byte size, that many bytes, and a fixed block of TRN_SHADOW_BLOCK_BYTES. The
// loop only checks the sizes and finds the end; the whole run is then copied in one piece, size
// words included.
bool TrnBloatShadows(Cursor cursor, const uint8_t * end, TArray<uint8_t> * out, BloatContext * ctx) {
    if (!MsChunkReadTag(STRIPPED, cursor, end, TRN_TAG_SHADOWS, nullptr))
        return false;
    const uint8_t * start = *cursor;
    const size_t chunks = size_t(ctx->width / TRN_CHUNK_CELLS) * (ctx->height / TRN_CHUNK_CELLS);
    for (size_t c = 0; c < chunks; ++c) {
        uint32_t size;
        if (Left(cursor, end) < 4)
            return false;
        std::memcpy(&size, *cursor, 4);
        *cursor += 4;
        // Summed in 64 bits, since a size near the 32-bit limit could wrap to a small number and
        // pass.
        if (Left(cursor, end) < uint64_t(size) + TRN_SHADOW_BLOCK_BYTES)
            return false;
        *cursor += size_t(size) + TRN_SHADOW_BLOCK_BYTES;
    }
    size_t lengthAt = 0;
    MsChunkBeginWrite(BLOATED, TRN_TAG_SHADOWS, 0, &lengthAt, out);
    out->Append(start, size_t(*cursor - start));
    MsChunkEndWrite(BLOATED, lengthAt, out);
    return true;
}

bool TrnBloatShine(Cursor cursor, const uint8_t * end, TArray<uint8_t> * out, BloatContext *) {
    // The sub-chunk is optional: at the end of the body, or before a different tag, the step
    // succeeds and writes nothing.
    if (*cursor == end || **cursor != TRN_TAG_BLEND_OR_SHINE)
        return true;
    return CopyChunk(cursor, end, out, TRN_TAG_BLEND_OR_SHINE, TRN_SHINE_BYTES);
}

bool TrnBloatEnd(Cursor cursor, const uint8_t * end, TArray<uint8_t> * out, BloatContext *) {
    if (!MsChunkReadTag(STRIPPED, cursor, end, TRN_TAG_END, nullptr))
        return false;
    MsChunkBeginWrite(BLOATED, TRN_TAG_END, 0, nullptr, out);
    return true;
}

struct BloatStepEntry {
    BloatStep step;
    float     weight;
};

// The order is that of the sub-chunks in the body. The header must precede the steps that use the
// map size, and the heights must precede the intensity.
const BloatStepEntry TrnBloatSteps[TRN_SECTION_STEPS] = {
    {TrnBloatSignature, 0.04f},    {TrnBloatHeader, 0.1f},    {TrnBloatHeights, 0.1f},
    {TrnBloatTextureIndices, 0.1f}, {TrnBloatTextureOrder, 0.1f}, {TrnBloatGroundTypes, 0.1f},
    {TrnBloatBlendBits, 0.1f},     {TrnBloatIntensity, 0.1f}, {TrnBloatShadows, 0.1f},
    {TrnBloatShine, 0.04f},        {TrnBloatEnd, 0.04f},
};

} // namespace

// A refused body may leave the output partly written, as nothing here cuts it back; the caller
// should use `out` only on success.
bool TrnBloatSection(const RectF & mapRect, size_t size, const uint8_t * body, MsProgress * progress,
                     TArray<uint8_t> * out) {
    ASSERT(!size || body);
    ASSERT(out && progress);
    BloatContext ctx;
    ctx.mapRect = mapRect;
    const uint8_t * cursor = body;
    const uint8_t * end = body + size;
    if (!body)
        return false;
    return TrnRunSteps(
        progress, TRN_SECTION_STEPS, [](uint32_t i) { return TrnBloatSteps[i].weight; },
        [&](uint32_t i) { return TrnBloatSteps[i].step(&cursor, end, out, &ctx); });
}
