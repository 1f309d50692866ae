// Reading containers: the header check that accepts only what the decoder can read whole, and
// the level decoder, which stays inside each chunk whatever its body holds.
#include "Base/compress/CmpIo.h"
#include "Base/rtl/EdError.h"
#include "Engine/Image/ImgCalc.h"
#include "Engine/Image/ImgPixelIo.h"
#include "Engine/Image/ImgQtexInternal.h"

#include <cstring>

namespace IImgQtex {
namespace {

// The pass bit stream of one chunk body, counting the bits it hands out.
class CPassReader {
public:
    // Only whole 32-bit words are offered; the raw words are counted the same way.
    CPassReader(const uint8_t * body, size_t bytes) : m_bits(body, bytes / 4 * 4) {}

    uint32_t Read(unsigned count) {
        // Counted here because the raw words start at the first whole word after these bits.
        m_consumed += count;
        return m_bits.Read(count);
    }
    uint32_t RunLength() {
        m_bits.Refill();
        const uint32_t top = m_bits.Peek(6);
        // The leading bits select the code: 1 is a run of 1, 01 a run of 18, and 00 starts a 6-bit
        // code holding 17 - length, so 001111 is 2 and 000000 is 17.
        if (top >= 32)
            return Read(1), 1;
        if (top >= 16)
            return Read(2), MAX_RUN;
        return Read(6), 17 - top;
    }
    // A first bit of 0 leaves the blocks open. In a two-valued pass 1 means replace; in a
    // three-valued one 10 means zero and 11 the pass's value.
    uint32_t Symbol(bool threeValued) {
        if (!Read(1))
            return SYMBOL_OPEN;
        if (!threeValued)
            return SYMBOL_REPLACE;
        return Read(1) ? SYMBOL_VALUE : SYMBOL_ZERO;
    }
    // Words of the stream: where the raw words begin.
    size_t Words() const { return (m_consumed + 31) / 32; }

private:
    CCmpBitReader m_bits;
    size_t m_consumed = 0;
};

// Runs one pass: `apply(block, symbol)` for the open blocks, in runs of equal symbols.
template <class Apply>
void RunPass(CPassReader & reader, std::vector<uint8_t> & done, bool threeValued, Apply apply) {
    const uint32_t blocks = uint32_t(done.size());
    uint32_t b = 0;
    // Skipping done blocks first, here and after each run, means no run is read once nothing is
    // open. The writer emits none in that case, so one read too many would take bits of the next
    // pass.
    while (b < blocks && done[b])
        ++b;
    while (b < blocks) {
        const uint32_t length = reader.RunLength();
        const uint32_t symbol = reader.Symbol(threeValued);
        // A run counts open blocks only. A run of 3 from block 4 with block 5 done covers 4, 6 and
        // 7. Lengths are at least 1 and b is open here, so each round advances whatever the bits
        // hold.
        for (uint32_t n = 0; n < length && b < blocks; ++b) {
            if (done[b])
                continue;
            if (symbol != SYMBOL_OPEN)
                apply(b, symbol);
            ++n;
        }
        while (b < blocks && done[b])
            ++b;
    }
}

// The passes share one bit stream without markers between them, so their order and header widths
// must be those of WriteLevel.
void DecodeLevel(const uint8_t * chunk, ImgFormat format, ImgSize levelSize, uint32_t * blocks) {
    const CLayout layout = LayoutOf(format);
    const uint32_t count = BlockCount(levelSize);
    const uint32_t chunkSize = ImgLoad32(chunk);
    const uint32_t flags = ImgLoad32(chunk + 4);
    const uint8_t * body = chunk + sizeof(ImgQtexLevelChunk);
    // Does not underflow: ImgQtexDecode has asserted that the chunk is larger than its head.
    const size_t bodyBytes = chunkSize - sizeof(ImgQtexLevelChunk);
    std::vector<uint8_t> alphaDone(count), colourDone(count);
    // The flag alone is not enough, since the gutter functions index a full 64 x 64 grid of
    // blocks.
    const bool gutter = (flags & QTEX_LEVEL_GUTTER) && UsesGutter(format, levelSize);
    if (gutter)
        MarkGutters(alphaDone, colourDone);
    auto block = [&](uint32_t b) { return blocks + size_t(b) * layout.words; };

    // Without flags the body has no bit stream and is raw words from its first byte.
    CPassReader reader(body, flags ? bodyBytes : 0);
    if ((flags & QTEX_LEVEL_TRANSPARENT) && UsesTransparent(format)) {
        RunPass(reader, colourDone, false, [&](uint32_t b, uint32_t) {
            block(b)[layout.ColourWord()] = TRANSPARENT_ENDPOINTS;
            block(b)[layout.ColourWord() + 1] = TRANSPARENT_INDICES;
            alphaDone[b] = colourDone[b] = 1;
        });
    }
    if ((flags & QTEX_LEVEL_ALPHA4) && UsesAlpha4(format)) {
        const uint32_t value = reader.Read(4);
        RunPass(reader, alphaDone, true, [&](uint32_t b, uint32_t symbol) {
            // Spreads the 4-bit value over all eight nibbles of both words: 0xA gives 0xAAAAAAAA.
            block(b)[0] = block(b)[1] = symbol == SYMBOL_VALUE ? value * 0x11111111u : 0;
            alphaDone[b] = 1;
        });
    }
    if ((flags & QTEX_LEVEL_ALPHA8) && UsesAlpha8(format)) {
        const uint32_t value = reader.Read(8);
        RunPass(reader, alphaDone, true, [&](uint32_t b, uint32_t symbol) {
            // Both 8-bit endpoints get the value, 0x80 giving 0x8080, and all index bits are 0, so
            // each pixel takes the first endpoint.
            block(b)[0] = symbol == SYMBOL_VALUE ? value * 0x101u : 0;
            block(b)[1] = 0;
            alphaDone[b] = 1;
        });
    }
    if ((flags & QTEX_LEVEL_SOLID) && layout.colour) {
        uint32_t solid[2];
        // The stream holds only a 24-bit colour; the two block words are derived from it with the
        // same SolidBlock that the writer tested the colour with.
        SolidBlock(solid, reader.Read(24), format);
        RunPass(reader, colourDone, false, [&](uint32_t b, uint32_t) {
            block(b)[layout.ColourWord()] = solid[0];
            block(b)[layout.ColourWord() + 1] = solid[1];
            colourDone[b] = 1;
        });
    }

    // Raw words past the chunk read as 0.
    const size_t rawWords = bodyBytes / 4;
    size_t next = flags ? reader.Words() : 0;
    auto raw = [&]() { return next < rawWords ? ImgLoad32(body + 4 * next++) : (++next, 0u); };
    if (layout.alpha)
        for (uint32_t b = 0; b < count; ++b)
            if (!alphaDone[b]) {
                block(b)[0] = raw();
                block(b)[1] = raw();
            }
    // All endpoint words come before all index words, hence two loops instead of one.
    if (layout.colour) {
        for (uint32_t b = 0; b < count; ++b)
            if (!colourDone[b])
                block(b)[layout.ColourWord()] = raw();
        for (uint32_t b = 0; b < count; ++b)
            if (!colourDone[b])
                block(b)[layout.ColourWord() + 1] = raw();
    }
    // Must come last, because the mirror sources have to be complete, raw words included.
    if (gutter)
        RebuildGutters(blocks, layout);
}

} // namespace
} // namespace IImgQtex

uint32_t ImgQtexReadHeader(const uint8_t * data, size_t byteCount, ImgFormat * format, ImgSize * size,
                           uint32_t * levelCount) {
    using namespace IImgQtex;
    constexpr size_t MIN_BYTES = sizeof(ImgQtexHeader) + sizeof(ImgQtexLevelChunk);
    if (!data || byteCount < MIN_BYTES)
        return 0;
    ImgQtexHeader header;
    std::memcpy(&header, data, sizeof(header));
    // Rejected only if it matches neither magic, as memcmp gives 0 on a match.
    if (std::memcmp(header.magic, "QTEX", 4) && std::memcmp(header.magic, "QTTX", 4))
        return 0;
    uint32_t f = 0;
    while (f < FOURCC_COUNT && std::memcmp(header.fourCC, FOURCCS[f], 4))
        ++f;
    if (f == FOURCC_COUNT)
        return 0;
    *format = IMG_DXT1 + f;
    *size = {header.width, header.height};
    uint64_t offset = sizeof(ImgQtexHeader);
    uint32_t n = 0;
    // Ends at the last byte or when both sides have shifted to 0, so 256 x 64 allows at most 9
    // levels. Bytes after a full chain are not examined.
    while (offset != byteCount && ((size->width >> n) || (size->height >> n))) {
        if (byteCount - offset < sizeof(ImgQtexLevelChunk))
            return 0;
        const uint32_t chunkSize = ImgLoad32(data + offset);
        const uint32_t flags = ImgLoad32(data + offset + 4);
        // A chunk needs a body beyond its 8-byte head and must end inside the data; flags of 32
        // and up are not among the five defined bits. `offset` is 64 bits wide, so the sum cannot
        // wrap.
        if (chunkSize <= sizeof(ImgQtexLevelChunk) || offset + chunkSize > byteCount || flags >= 32)
            return 0;
        ++n;
        offset += chunkSize;
    }
    *levelCount = n;
    return n && ImgCalcSizeIsAcceptable(*size) ? 1 : 0;
}

void ImgQtexDecode(const uint8_t * data, size_t byteCount, ImgFormat format, ImgSize size, uint32_t levelCount,
                   ImgBuffer * image, const uint32_t * palette) {
    using namespace IImgQtex;
    ASSERT(!palette);
    size_t offset = sizeof(ImgQtexHeader);
    for (uint32_t level = 0; level < levelCount; ++level) {
        ASSERT(byteCount - offset >= sizeof(ImgQtexLevelChunk));
        const uint32_t chunkSize = ImgLoad32(data + offset);
        // Repeats the reader's size check, so that DecodeLevel and the next offset stay inside the
        // data.
        ASSERT(chunkSize > sizeof(ImgQtexLevelChunk) && chunkSize <= byteCount - offset);
        DecodeLevel(data + offset, format, ImgCalcLevelDims(size, level), reinterpret_cast<uint32_t *>(image[level]));
        offset += chunkSize;
    }
}
