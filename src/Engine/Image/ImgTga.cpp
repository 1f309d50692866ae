/*
 * Reads and writes TGA files held in memory. Parse checks the header, colour map range and footer
 * and fills a Layout; ImgTgaReadHeader answers from it, and ImgTgaDecode follows it to build the
 * palette and to expand or copy the pixels. Images in memory start with the top row, so bottom-up
 * files are flipped on reading and ImgTgaWrite flips on writing. The writer tries run-length
 * coding first and stores plain rows when that saves nothing.
 */
#include "Engine/Image/ImgTga.h"
#include "Engine/Image/ImgCalc.h"
#include "Engine/Image/ImgPal.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <cstring>

namespace IImgTga {

constexpr size_t   kHeader = 18;
constexpr size_t   kFooter = 26;
constexpr char     kSignature[18] = "TRUEVISION-XFILE.";  // with its zero byte
// A bit of the image type byte; the two after it are bits of the descriptor byte.
constexpr uint32_t kCoded = 8;
constexpr uint32_t kRightToLeft = 0x10;
constexpr uint32_t kTopDown = 0x20;

// What Parse learns from a file. The offsets count bytes from the start of the data and are 64
// bits wide, so adding sizes to them does not wrap.
struct Layout {
    ImgFormat format;
    ImgSize   size;
    bool      hasMap;
    uint32_t  mapFirst, mapLength, mapEntryBits;
    uint64_t  mapAt;
    uint64_t  pixelsAt, pixelsEnd;
    bool      coded;
    uint32_t  descriptor;
};

// Maps image type, pixel depth and alpha bits to a pixel format; a combination without one fails.
bool FormatOf(uint32_t type, uint32_t depth, uint32_t alphaBits, bool hasMap, ImgFormat * format) {
    if (alphaBits > 8 || alphaBits > depth)
        return false;
    // One alpha bit is let through at these depths, but only depth 16 turns it into a format with
    // alpha.
    if ((depth == 15 || depth == 16 || depth == 24) && alphaBits > 1)
        return false;
    switch (type) {
    case 1:
        if (!hasMap || depth != 8)
            return false;
        *format = IMG_P_8;
        return true;
    case 2:
    case 3:
        // Eight bits per pixel that are all alpha make an alpha image, otherwise a grey one.
        if (depth == 8) {
            *format = alphaBits == 8 ? IMG_A_8 : IMG_L_8;
            return true;
        }
        if (type == 3)
            return false;
        switch (depth) {
        case 15: *format = IMG_RGB_555; return true;
        case 16: *format = alphaBits ? IMG_ARGB_1555 : IMG_RGB_555; return true;
        case 24: *format = IMG_RGB_888; return true;
        case 32: *format = IMG_ARGB_8888; return true;
        }
        return false;
    }
    return false;
}

// Every check of the header; the decoder takes the same layout.
bool Parse(const uint8_t * d, size_t bytes, Layout * l) {
    if (bytes < kHeader)
        return false;
    // The mask drops the run-length bit, so type 10 is handled as 2 and remembered in `coded`.
    uint32_t type = d[2] & 7, depth = d[16];
    l->hasMap = d[1] & 1;
    l->coded = d[2] & kCoded;
    l->descriptor = d[17];
    if (!FormatOf(type, depth, d[17] & 15, l->hasMap, &l->format))
        return false;
    l->mapFirst = ImgFileLe16(d + 3);
    l->mapLength = ImgFileLe16(d + 5);
    l->mapEntryBits = d[7];
    uint64_t mapBytes = 0;
    if (l->hasMap) {
        uint32_t e = l->mapEntryBits;
        // The map must fit the 256 palette entries, which BuildPalette relies on when it writes
        // from mapFirst on. First 16 with length 240 just fits. A map is checked even if the
        // pixels are true colour, because its size decides where they start.
        if (!l->mapLength || l->mapFirst + l->mapLength > 256 || (e != 15 && e != 16 && e != 24 && e != 32))
            return false;
        mapBytes = uint64_t(l->mapLength) * ((e + 7) / 8);
    }
    l->size = {ImgFileLe16(d + 12), ImgFileLe16(d + 14)};
    if (!ImgCalcSizeIsAcceptable(l->size))
        return false;
    // Byte 0 is the length of a field between the header and the map, which is skipped.
    l->mapAt = kHeader + d[0];
    l->pixelsAt = l->mapAt + mapBytes;
    // The least the file must hold. Coded pixels have no size known in advance, so for them only
    // the start is checked and DecodeRuns copes with an early end.
    uint64_t required = l->pixelsAt;
    if (!l->coded)
        required += uint64_t(l->size.width) * l->size.height * ((depth + 7) / 8);
    if (bytes < required)
        return false;
    l->pixelsEnd = bytes;
    // A footer is recognised by the signature in the last 18 bytes; without it the pixel data may
    // reach the end of the file.
    if (bytes > kFooter && std::memcmp(d + bytes - sizeof kSignature, kSignature, sizeof kSignature) == 0) {
        if (bytes < required + kFooter)
            return false;
        l->pixelsEnd = bytes - kFooter;
        // The footer opens with two file offsets, 0 meaning none. One that points into the
        // required part or past the end rejects the file; otherwise pixel data stops at the
        // nearest. So pixelsEnd never falls below `required`.
        for (size_t at = bytes - kFooter; at < bytes - kFooter + 8; at += 4) {
            uint64_t offset = ImgFileLe32(d + at);
            if (offset > bytes || (offset && offset < required))
                return false;
            if (offset)
                l->pixelsEnd = std::min(l->pixelsEnd, offset);
        }
    }
    return true;
}

uint32_t Widen5(uint32_t v) {
    // Repeats the top three bits at the bottom so that the full range is reached: 31 gives 248 + 7
    // = 255, and 16 gives 128 + 4 = 132.
    return v * 8 + v / 4;
}

void BuildPalette(const uint8_t * d, const Layout & l, uint32_t palette[256]) {
    ImgFileClearPalette(palette);
    if (!l.hasMap)
        return;
    uint32_t entryBytes = (l.mapEntryBits + 7) / 8;
    const uint8_t * at = d + l.mapAt;
    for (uint32_t i = 0; i < l.mapLength; ++i, at += entryBytes) {
        uint32_t c;
        if (entryBytes == 2) {
            uint32_t v = ImgFileLe16(at);
            // A 15-bit entry has no alpha and is opaque; in a 16-bit entry the top bit decides.
            uint32_t alpha = l.mapEntryBits == 15 || (v & 0x8000) ? 0xFF000000 : 0;
            c = alpha | Widen5(v >> 10 & 31) << 16 | Widen5(v >> 5 & 31) << 8 | Widen5(v & 31);
        } else if (entryBytes == 3) {
            c = 0xFF000000 | uint32_t(at[2]) << 16 | uint32_t(at[1]) << 8 | at[0];
        } else {
            c = ImgFileLe32(at);
        }
        palette[l.mapFirst + i] = c;
    }
}

// Packets run across rows, which are written where they belong (bottom-up unless `topDown`);
// data that ends early leaves the rest 0.
void DecodeRuns(const uint8_t * src, const uint8_t * end, uint8_t * image, ImgSize size, size_t ps, bool topDown) {
    size_t rowBytes = size.width * ps;
    uint32_t rowsLeft = size.height;
    uint8_t * row = topDown ? image : image + (size.height - 1) * rowBytes;
    uint8_t * out = row;
    // The next row once this one is full; none after the last.
    auto advance = [&] {
        // Does nothing while the row has room. On the last row it leaves `row` and `out` alone, so
        // no pointer leaves the image.
        if (size_t(out - row) < rowBytes || --rowsLeft == 0)
            return;
        row = topDown ? row + rowBytes : row - rowBytes;
        out = row;
    };
    bool ended = false;
    while (rowsLeft && src < end && !ended) {
        uint32_t h = *src++;
        // The low seven bits hold the count less one: 0x85 repeats the next pixel 6 times, 0x05 is
        // followed by 6 separate pixels.
        size_t n = (h & 0x7F) + 1;
        if (h & 0x80) {
            if (size_t(end - src) < ps)
                break;
            while (n && rowsLeft) {
                // A packet longer than the rest of the row is filled in pieces; src stays on the
                // repeated pixel until all are done.
                size_t k = std::min(n, (rowBytes - size_t(out - row)) / ps);
                ImgFileFillPixels(out, src, k, ps);
                out += k * ps;
                n -= k;
                advance();
            }
            src += ps;
            continue;
        }
        while (n && rowsLeft) {
            size_t available = size_t(end - src) / ps;
            size_t k = std::min({n, (rowBytes - size_t(out - row)) / ps, available});
            std::memcpy(out, src, k * ps);
            out += k * ps;
            src += k * ps;
            n -= k;
            advance();
            // The data ran out inside a packet. What was copied stays, and a trailing fraction of
            // a pixel is not used.
            if (k == available && n) {
                ended = true;
                break;
            }
        }
    }
    if (!rowsLeft)
        return;
    // Clears the rest of the open row first, then the rows not yet begun.
    std::memset(out, 0, rowBytes - size_t(out - row));
    while (--rowsLeft) {
        row = topDown ? row + rowBytes : row - rowBytes;
        std::memset(row, 0, rowBytes);
    }
}

// Run-length codes the pixels in file order into [out, outEnd); the coded size, or the space
// when it does not fit. Every packet ends with its row, as readers expect.
size_t EncodeRuns(const uint8_t * pixels, ImgSize size, size_t ps, uint8_t * out, uint8_t * outEnd) {
    size_t rowBytes = size.width * ps;
    uint8_t * at = out;
    for (uint32_t y = 0; y < size.height; ++y) {
        const uint8_t * row = pixels + (size.height - 1 - y) * rowBytes;
        // Starting each row without an open literal keeps packets from crossing rows.
        uint8_t * literal = nullptr;  // header of the open literal packet
        for (uint32_t x = 0; x < size.width;) {
            const uint8_t * p = row + x * ps;
            uint32_t equal = 0;
            // At most 127 repeats follow the first pixel, as the header has seven bits for them.
            // With one byte per pixel, A B C C C becomes 01 A B 82 C.
            while (equal < 127 && x + 1 + equal < size.width && std::memcmp(p + (1 + equal) * ps, p, ps) == 0)
                ++equal;
            if (equal) {
                if (size_t(outEnd - at) < 1 + ps)
                    return size_t(outEnd - out);
                *at++ = uint8_t(0x80 | equal);
                std::memcpy(at, p, ps);
                at += ps;
                literal = nullptr;
                x += equal + 1;
                continue;
            }
            // A literal header of 127 already stands for 128 pixels, so the next pixel needs a new
            // packet.
            if (!literal || *literal == 127) {
                if (at == outEnd)
                    return size_t(outEnd - out);
                literal = at++;
                *literal = 0;
            } else {
                ++*literal;
            }
            if (size_t(outEnd - at) < ps)
                return size_t(outEnd - out);
            std::memcpy(at, p, ps);
            at += ps;
            ++x;
        }
    }
    return size_t(at - out);
}

} // namespace IImgTga

bool ImgTgaReadHeader(const uint8_t * data, size_t bytes, ImgFormat * format, ImgSize * size, uint32_t * levels) {
    IImgTga::Layout l;
    return IImgTga::Parse(data, bytes, &l) && ImgFileAnswer(l.format, l.size, 1, format, size, levels);
}

void ImgTgaDecode(const uint8_t * data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levels,
                  ImgBuffer * image, uint32_t * palette) {
    using namespace IImgTga;
    ASSERT(levels == 1);
    Layout l;
    ASSERT(Parse(data, bytes, &l) && ImgFileSameImage(l.format, l.size, format, size));
    if (palette)
        BuildPalette(data, l, palette);
    size_t ps = ImgFmtBitsPerPixel(format) / 8;
    size_t rowBytes = size.width * ps, total = rowBytes * size.height;
    uint8_t * dst = image[0];
    const uint8_t * src = data + l.pixelsAt;
    if (l.coded) {
        DecodeRuns(src, data + l.pixelsEnd, dst, size, ps, l.descriptor & kTopDown);
    } else {
        ASSERT(l.pixelsEnd - l.pixelsAt >= total);
        for (uint32_t y = 0; y < size.height; ++y) {
            // Row y of the file goes to the mirrored row unless the file is stored top-down.
            uint32_t row = l.descriptor & kTopDown ? y : size.height - 1 - y;
            std::memcpy(dst + row * rowBytes, src + y * rowBytes, rowBytes);
        }
    }
    // Left and right are swapped last, once both decoding paths have put the rows in place.
    if (l.descriptor & kRightToLeft)
        ImgFileMirrorRows(dst, size, ps);
}

bool ImgTgaWrite(const ImgBuffer * image, const uint32_t * palette, ImgFormat format, ImgSize size, uint32_t levels,
                 ImgFileBytes * out) {
    using namespace IImgTga;
    switch (format) {
    case IMG_ARGB_8888: case IMG_ARGB_1555: case IMG_RGB_888: case IMG_RGB_555:
    case IMG_L_8: case IMG_A_8: case IMG_P_8:
        break;
    default:
        return false;
    }
    // The header has 16 bits for each side.
    if (levels != 1 || !size.width || !size.height || size.width > 0xFFFF || size.height > 0xFFFF)
        return false;
    uint32_t bits = ImgFmtBitsPerPixel(format);
    size_t ps = bits / 8;
    size_t raw = size_t(size.width) * size.height * ps;
    uint32_t entryBits = 0;
    if (format == IMG_P_8) {
        ASSERT(palette);
        entryBits = ImgPalHasAlpha(palette) ? 32 : 24;
    }
    size_t mapBytes = entryBits * 256 / 8;
    size_t start = out->Count();
    // Room for the uncoded size is taken at once and the surplus cut off at the end. h and the
    // pointers derived from it are used until then, so nothing else may be appended in between.
    uint8_t * h = ImgFileAppendZero(out, kHeader + mapBytes + raw + kFooter);
    h[16] = uint8_t(bits);
    ImgFilePutLe16(h + 12, size.width);
    ImgFilePutLe16(h + 14, size.height);
    if (entryBits) {
        h[1] = 1;
        h[2] = 1;
        ImgFilePutLe16(h + 5, 256);
        h[7] = uint8_t(entryBits);
        h[17] = 8;
        uint8_t * map = h + kHeader;
        for (uint32_t i = 0; i < 256; ++i, map += entryBits / 8) {
            // Goes through four bytes so that a 24-bit map takes just the low three, leaving out
            // alpha.
            uint8_t entry[4];
            ImgFilePutLe32(entry, palette[i]);
            std::memcpy(map, entry, entryBits / 8);
        }
    } else {
        // Grey and alpha images share type 3; the alpha bits in byte 17 let FormatOf tell them
        // apart.
        h[2] = bits == 8 ? 3 : 2;
        h[17] = uint8_t(ImgFmtAlphaBits(format));
    }
    uint8_t * pixels = h + kHeader + mapBytes;
    // The space offered exceeds raw by the footer, so the answer for "does not fit" can never pass
    // the test below.
    size_t coded = EncodeRuns(image[0], size, ps, pixels, pixels + raw + kFooter);
    size_t used = raw;
    if (coded < raw) {
        h[2] |= kCoded;
        used = coded;
    } else {
        size_t rowBytes = size.width * ps;
        for (uint32_t y = 0; y < size.height; ++y)
            std::memcpy(pixels + y * rowBytes, image[0] + (size.height - 1 - y) * rowBytes, rowBytes);
    }
    uint8_t * footer = pixels + used;
    // An abandoned coding attempt may have left bytes here, and offsets other than 0 would be
    // taken as real by Parse.
    std::memset(footer, 0, 8);
    std::memcpy(footer + 8, kSignature, sizeof kSignature);
    out->Truncate(start + kHeader + mapBytes + used + kFooter);
    return true;
}
