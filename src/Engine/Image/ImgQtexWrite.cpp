// Writing containers: each pass classifies the open blocks, prices its runs and is written only
// when it saves more bits than it costs; what no pass settles is stored as raw words.
#include "Base/compress/CmpIo.h"
#include "Base/rtl/EdError.h"
#include "Engine/Image/ImgBltBlock.h"
#include "Engine/Image/ImgCalc.h"
#include "Engine/Image/ImgDxt.h"
#include "Engine/Image/ImgQtexInternal.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace IImgQtex {
namespace {

// A replaced block leaves out two 32-bit raw words, either its alpha pair or its endpoints and
// indices.
constexpr uint32_t BITS_PER_BLOCK_SAVED = 64;
constexpr uint32_t MAX_SIDE = 65535;

// The symbol of every block for one pass; open blocks of the pass only.
struct CPassPlan {
    // Width of the value written before the runs; 0 for a pass that has none.
    uint32_t headerBits = 0;
    uint32_t header = 0;
    bool threeValued = false;
    std::vector<uint32_t> symbols;  // per block; unused where the pass's bit is set
};

// Runs over the open blocks: (symbol, length) pairs, at most 18 long.
std::vector<std::pair<uint32_t, uint32_t>> Runs(const CPassPlan & plan, const std::vector<uint8_t> & done) {
    // Done blocks are passed over without ending a run, just as RunPass reads them. Twenty equal
    // open blocks become runs of 18 and 2.
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    for (size_t b = 0; b < done.size(); ++b) {
        if (done[b])
            continue;
        if (!runs.empty() && runs.back().first == plan.symbols[b] && runs.back().second < MAX_RUN)
            ++runs.back().second;
        else
            runs.emplace_back(plan.symbols[b], 1);
    }
    return runs;
}

// Has to match the widths PutSymbol writes, or WritePass would weigh a wrong cost.
uint32_t SymbolBits(uint32_t symbol, bool threeValued) {
    return symbol == SYMBOL_OPEN || !threeValued ? 1 : 2;
}

void PutRunLength(CCmpBitWriter & writer, uint32_t length) {
    if (length == 1)
        writer.Put(1, 1);
    else if (length == MAX_RUN)
        writer.Put(1, 2);
    else
        writer.Put(17 - length, 6);
}

void PutSymbol(CCmpBitWriter & writer, uint32_t symbol, bool threeValued) {
    if (symbol == SYMBOL_OPEN)
        writer.Put(0, 1);
    else if (!threeValued)
        writer.Put(1, 1);
    else
        writer.Put(symbol == SYMBOL_VALUE ? 3 : 2, 2);
}

// Writes the pass when it pays; marks the replaced blocks done. True when written.
bool WritePass(CCmpBitWriter & writer, const CPassPlan & plan, std::vector<uint8_t> & done,
               std::vector<uint8_t> * alsoDone) {
    // Taken before any block is marked, since the runs depend on `done`.
    const auto runs = Runs(plan, done);
    uint64_t cost = plan.headerBits, saving = 0;
    for (auto [symbol, length] : runs) {
        cost += RunCodeBits(length) + SymbolBits(symbol, plan.threeValued);
        if (symbol != SYMBOL_OPEN)
            saving += uint64_t(BITS_PER_BLOCK_SAVED) * length;
    }
    // Nothing has reached the writer yet, so a refused pass leaves no trace and its flag stays
    // clear. A level of one solid block costs 24 + 1 + 1 = 26 bits against 64 saved and is
    // written.
    if (cost >= saving)
        return false;
    writer.Put(plan.header, plan.headerBits);
    for (auto [symbol, length] : runs) {
        PutRunLength(writer, length);
        PutSymbol(writer, symbol, plan.threeValued);
    }
    // Blocks with the open symbol stay unmarked, so a later pass or the raw words still take them.
    for (size_t b = 0; b < done.size(); ++b) {
        if (!done[b] && plan.symbols[b] != SYMBOL_OPEN) {
            done[b] = 1;
            if (alsoDone)
                (*alsoDone)[b] = 1;
        }
    }
    return true;
}

// The most frequent uniform value other than 0; ties go to the value that reached the count first.
uint32_t PassValue(const std::vector<int32_t> & uniform, const std::vector<uint8_t> & done, uint32_t values) {
    std::vector<uint32_t> counts(values);
    uint32_t best = 0, bestCount = 0;
    for (size_t b = 0; b < uniform.size(); ++b) {
        // Drops mixed blocks (-1) and also 0, which has a symbol of its own and needs no header
        // value.
        if (done[b] || uniform[b] <= 0)
            continue;
        if (++counts[size_t(uniform[b])] > bestCount) {
            bestCount = counts[size_t(uniform[b])];
            best = uint32_t(uniform[b]);
        }
    }
    return best;
}

// If no open block has a uniform value above 0, the header is 0 and no block gets SYMBOL_VALUE,
// because 0 is matched first.
CPassPlan AlphaPlan(const std::vector<int32_t> & uniform, const std::vector<uint8_t> & done, uint32_t bits) {
    CPassPlan plan;
    plan.headerBits = bits;
    plan.threeValued = true;
    plan.header = PassValue(uniform, done, 1u << bits);
    // New entries are 0, which is SYMBOL_OPEN; only uniform blocks are changed below.
    plan.symbols.resize(uniform.size());
    for (size_t b = 0; b < uniform.size(); ++b) {
        if (uniform[b] == 0)
            plan.symbols[b] = SYMBOL_ZERO;
        else if (uniform[b] > 0 && uint32_t(uniform[b]) == plan.header)
            plan.symbols[b] = SYMBOL_VALUE;
    }
    return plan;
}

// Uniform 4-bit alpha of a block, or -1.
int32_t Uniform4(const uint32_t * block) {
    // Takes the first pixel's alpha and checks that it fills both words.
    const uint32_t v = block[0] & 0xF;
    return block[0] == v * 0x11111111u && block[1] == block[0] ? int32_t(v) : -1;
}

// Uniform 8-bit alpha of a block (all indices equal), or -1.
int32_t Uniform8(const uint32_t * block) {
    // The upper 32 index bits when all sixteen 3-bit indices are equal, for index 0 to 7.
    static const uint32_t PATTERNS[8] = {0x00000000, 0x24924924, 0x49249249, 0x6DB6DB6D,
                                         0x92492492, 0xB6DB6DB6, 0xDB6DB6DB, 0xFFFFFFFF};
    // The patterns do not cover the lowest 16 index bits, which sit in word 0. Bits 24 to 39 must
    // repeat them, since 24 is a multiple of 3 and the indices fall at the same phase.
    if (std::find(std::begin(PATTERNS), std::end(PATTERNS), block[1]) == std::end(PATTERNS) ||
        (block[0] >> 16) != (block[1] >> 8 & 0xFFFF))
        return -1;
    uint32_t values[8];
    ImgDxtAlphaPalette(values, block[0] & 0xFF, block[0] >> 8 & 0xFF);
    // Bits 16 to 18 of word 0 are the first index, which here stands for all of them.
    return int32_t(values[block[0] >> 16 & 7]);
}

// The opaque colour (0xRRGGBB) of a solid block, or -1.
int64_t SolidColour(uint32_t endpoints, uint32_t indices) {
    // Sixteen equal 2-bit indices leave just four possible index words; other words are treated as
    // not solid.
    uint32_t k;
    switch (indices) {
    case 0x00000000: k = 0; break;
    case 0x55555555: k = 1; break;
    case 0xAAAAAAAA: k = 2; break;
    case 0xFFFFFFFF: k = 3; break;
    default: return -1;
    }
    uint8_t half[8];
    std::memcpy(half, &endpoints, 4);
    std::memcpy(half + 4, &indices, 4);
    uint32_t palette[4];
    ImgBltColorPalette(half, false, palette);
    // Entry 3 of a three-colour block is transparent.
    const bool four = (endpoints & 0xFFFF) > endpoints >> 16;
    return k == 3 && !four ? -1 : int64_t(palette[k]);
}

// A colour whose own solid block reproduces it, starting from `rgb`.
uint32_t StableSolidColour(uint32_t rgb, ImgFormat format) {
    constexpr int MAX_ROUNDS = 16;  // the rounding settles in one or two
    for (int round = 0; round < MAX_ROUNDS; ++round) {
        uint32_t block[2];
        SolidBlock(block, rgb, format);
        const int64_t again = SolidColour(block[0], block[1]);
        // Also stops if the block does not read back as solid, keeping the last colour.
        if (again < 0 || uint32_t(again) == rgb)
            break;
        rgb = uint32_t(again);
    }
    return rgb;
}

// `capacity` is the chunk head plus the raw size of the level, and that is enough. A pass is
// written only if it costs less than the whole 64-bit blocks it saves, so even rounded up to
// 32-bit words the stream takes no more room than it frees.
uint32_t WriteLevel(const uint32_t * blocks, ImgFormat format, ImgSize levelSize, bool gutters, uint8_t * chunk,
                    size_t capacity) {
    const CLayout layout = LayoutOf(format);
    const uint32_t count = BlockCount(levelSize);
    std::vector<uint8_t> alphaDone(count), colourDone(count);
    uint32_t flags = 0;
    if (gutters) {
        flags |= QTEX_LEVEL_GUTTER;
        MarkGutters(alphaDone, colourDone);
    }
    auto block = [&](size_t b) { return blocks + b * layout.words; };
    uint8_t * body = chunk + sizeof(ImgQtexLevelChunk);
    CCmpBitWriter writer(body, capacity - sizeof(ImgQtexLevelChunk));

    if (UsesTransparent(format)) {
        CPassPlan plan;
        plan.symbols.resize(count);
        for (uint32_t b = 0; b < count; ++b) {
            // Index 3 everywhere is transparent only in a three-colour block, where the first
            // endpoint is not above the second. The reader restores such a block with fixed
            // endpoints; the original ones are not kept, but no pixel used them.
            const uint32_t endpoints = block(b)[layout.ColourWord()];
            if (block(b)[layout.ColourWord() + 1] == TRANSPARENT_INDICES && (endpoints >> 16) >= (endpoints & 0xFFFF))
                plan.symbols[b] = SYMBOL_REPLACE;
        }
        if (WritePass(writer, plan, colourDone, &alphaDone))
            flags |= QTEX_LEVEL_TRANSPARENT;
    }
    if (UsesAlpha4(format) || UsesAlpha8(format)) {
        const bool four = UsesAlpha4(format);
        std::vector<int32_t> uniform(count);
        // Computed for gutter blocks too, but WritePass and PassValue skip whatever alphaDone
        // marks.
        for (uint32_t b = 0; b < count; ++b)
            uniform[b] = four ? Uniform4(block(b)) : Uniform8(block(b));
        if (WritePass(writer, AlphaPlan(uniform, alphaDone, four ? 4 : 8), alphaDone, nullptr))
            flags |= four ? QTEX_LEVEL_ALPHA4 : QTEX_LEVEL_ALPHA8;
    }
    if (layout.colour) {
        // Blocks already done keep -1 and so can never equal the chosen colour.
        std::vector<int64_t> solid(count, -1);
        std::map<uint32_t, uint32_t> counts;  // ordered: ties go to the smallest colour
        for (uint32_t b = 0; b < count; ++b) {
            if (colourDone[b])
                continue;
            solid[b] = SolidColour(block(b)[layout.ColourWord()], block(b)[layout.ColourWord() + 1]);
            if (solid[b] >= 0)
                ++counts[uint32_t(solid[b])];
        }
        uint32_t chosen = 0, best = 0;
        for (auto [colour, n] : counts)
            if (n > best) {
                best = n;
                chosen = colour;
            }
        // Zero when no open block is solid, and then there is no colour to offer.
        if (best) {
            CPassPlan plan;
            plan.headerBits = 24;
            // Blocks are matched by `chosen`, the colour they decode to, while the stream stores
            // its settled form.
            plan.header = StableSolidColour(chosen, format);
            plan.symbols.resize(count);
            for (uint32_t b = 0; b < count; ++b)
                if (solid[b] == int64_t(chosen))
                    plan.symbols[b] = SYMBOL_REPLACE;
            if (WritePass(writer, plan, colourDone, nullptr))
                flags |= QTEX_LEVEL_SOLID;
        }
    }
    // The reader looks for raw words at the first whole word after the stream, so the writer is
    // flushed before their offset is taken.
    writer.Flush();
    size_t bytes = sizeof(ImgQtexLevelChunk) + writer.BytesWritten();
    ASSERT(!writer.Overflowed());
    auto put = [&](uint32_t word) {
        ASSERT(bytes + 4 <= capacity);
        std::memcpy(chunk + bytes, &word, 4);
        bytes += 4;
    };
    // Same order as DecodeLevel reads: alpha pairs block by block, then all endpoint words, then
    // all index words.
    if (layout.alpha)
        for (uint32_t b = 0; b < count; ++b)
            if (!alphaDone[b]) {
                put(block(b)[0]);
                put(block(b)[1]);
            }
    if (layout.colour) {
        for (uint32_t b = 0; b < count; ++b)
            if (!colourDone[b])
                put(block(b)[layout.ColourWord()]);
        for (uint32_t b = 0; b < count; ++b)
            if (!colourDone[b])
                put(block(b)[layout.ColourWord() + 1]);
    }
    // The head goes in last because its size and flags are known only now; the body was started
    // behind its 8 bytes.
    const ImgQtexLevelChunk head{uint32_t(bytes), flags};
    std::memcpy(chunk, &head, sizeof(head));
    return uint32_t(bytes);
}

uint32_t Write(const ImgBuffer * image, ImgFormat format, ImgSize size, uint32_t levelCount, TArray<uint8_t> * bytes,
               bool qttx) {
    // The header stores sides in 16 bits, hence the limit of 65,535. The compressed check comes
    // before the format is used as an index into FOURCCS.
    if (format >= IMG_FORMAT_COUNT || !(ImgFmtGetFlags(format) & IMG_FMT_COMPRESSED) || size.width > MAX_SIDE ||
        size.height > MAX_SIDE || !levelCount)
        return 0;
    const uint32_t bits = ImgFmtBitsPerPixel(format);
    const ImgSize blockSize = ImgFmtGetBlockSize(format);
    // Room for each level stored raw with its chunk head. Reserving it up front lets `out` stay
    // fixed while the levels are written.
    uint64_t worst = sizeof(ImgQtexHeader);
    for (uint32_t level = 0; level < levelCount; ++level)
        worst += ImgCalcLevelBytes(bits, blockSize, size, level) + sizeof(ImgQtexLevelChunk);
    bytes->Reserve(size_t(worst));
    uint8_t * out = bytes->Data();
    ImgQtexHeader header;
    std::memcpy(header.magic, qttx ? "QTTX" : "QTEX", 4);
    std::memcpy(header.fourCC, FOURCCS[format - IMG_DXT1], 4);
    header.width = uint16_t(size.width);
    header.height = uint16_t(size.height);
    std::memcpy(out, &header, sizeof(header));
    size_t offset = sizeof(header);
    for (uint32_t level = 0; level < levelCount; ++level) {
        const ImgSize levelSize = ImgCalcLevelDims(size, level);
        const size_t raw = size_t(ImgCalcLevelBytes(bits, blockSize, size, level)) + sizeof(ImgQtexLevelChunk);
        // Only the top level may leave out gutters, and only where its format and size allow it;
        // elsewhere a QTTX level is coded like a QTEX one.
        const bool gutters = qttx && level == 0 && UsesGutter(format, levelSize);
        // Levels are packed back to back: each starts where the previous one really ended, so
        // `offset` never passes the worst case reserved above.
        offset += WriteLevel(reinterpret_cast<const uint32_t *>(image[level]), format, levelSize, gutters,
                             out + offset, raw);
    }
    bytes->Reserve(offset);
    return 1;
}

} // namespace
} // namespace IImgQtex

uint32_t ImgQtexWrite(const ImgBuffer * image, ImgFormat format, ImgSize size, uint32_t levelCount,
                      TArray<uint8_t> * bytes) {
    return IImgQtex::Write(image, format, size, levelCount, bytes, false);
}

uint32_t ImgQttxWrite(const ImgBuffer * image, ImgFormat format, ImgSize size, uint32_t levelCount,
                      TArray<uint8_t> * bytes) {
    return IImgQtex::Write(image, format, size, levelCount, bytes, true);
}
