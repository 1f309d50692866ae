/*
 * Reads the merged image of a PSD file and writes one back. Parse is the common gate: it checks
 * the bytes and fills a Layout with the format, the size and the offset of the pixel data, and
 * both the header reader and the decoder run it, so they judge a file by the same rules. The file
 * stores whole planes one after another while the image interleaves them, and PlaneByte gives the
 * place of a plane inside a pixel in both directions. The writer produces the uncompressed form
 * with empty resource and layer sections.
 */
#include "Engine/Image/ImgPsd.h"
#include "Engine/Image/ImgCalc.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <cstring>

namespace IImgPsd {

constexpr size_t   kHeader = 26;
constexpr uint32_t kTableBytes = 768;
constexpr uint32_t kGrey = 1, kIndexed = 2, kRgb = 3;

struct Layout {
    ImgFormat format;
    ImgSize   size;
    uint32_t  channels;
    // Can be smaller than `channels`: an RGB file of 5 channels decodes 4 planes, and the fifth is
    // never read, though its row lengths still take room in the table.
    uint32_t  planes;  // decoded: the format's bytes per pixel
    bool      coded;
    uint64_t  dataAt;  // after the compression word
};

bool FormatOf(uint32_t mode, uint32_t channels, ImgFormat * format) {
    // Grey ignores channels after the first; RGB takes the fourth as alpha and ignores later ones.
    if (mode == kGrey && channels >= 1)
        *format = IMG_L_8;
    else if (mode == kIndexed && channels == 1)
        *format = IMG_P_8;
    else if (mode == kRgb && channels == 3)
        *format = IMG_RGB_888;
    else if (mode == kRgb && channels >= 4)
        *format = IMG_ARGB_8888;
    else
        return false;
    return true;
}

// Skips a section of a 32-bit length at `at`; false when it or the next field leaves the data.
bool SkipSection(const uint8_t * d, size_t bytes, uint64_t * at, uint64_t following) {
    // `*at` is 64 bits wide, so a length near 4 GiB cannot wrap round and pass the check.
    // `following` is the size of the field the caller reads next, which then needs no check of its
    // own.
    if (*at + 4 > bytes)
        return false;
    *at += 4 + uint64_t(ImgFileBe32(d + *at));
    return *at + following <= bytes;
}

bool Parse(const uint8_t * d, size_t bytes, Layout * l) {
    // All 26 header bytes must be present before a field is read; version 1 and a depth of 8 bits
    // are the accepted ones.
    if (bytes <= 25 || std::memcmp(d, "8BPS", 4) != 0 || ImgFileBe16(d + 4) != 1 || ImgFileBe16(d + 22) != 8)
        return false;
    l->channels = ImgFileBe16(d + 12);
    uint32_t mode = ImgFileBe16(d + 24);
    if (!FormatOf(mode, l->channels, &l->format))
        return false;
    // The file holds the height at 14, before the width at 18.
    l->size = {ImgFileBe32(d + 18), ImgFileBe32(d + 14)};
    if (!ImgCalcSizeIsAcceptable(l->size))
        return false;
    uint64_t at = kHeader;
    // An indexed image is useless without its full palette, so its colour table must be exactly
    // 768 bytes.
    if (bytes < at + 4 || (mode == kIndexed && ImgFileBe32(d + at) != kTableBytes))
        return false;
    // Colour table, image resources, then layers and masks; the last call asks for 2 bytes because
    // the compression word follows.
    if (!SkipSection(d, bytes, &at, 4) || !SkipSection(d, bytes, &at, 4) || !SkipSection(d, bytes, &at, 2))
        return false;
    uint32_t compression = ImgFileBe16(d + at);
    if (compression > 1)
        return false;
    l->coded = compression == 1;
    l->dataAt = at + 2;
    l->planes = ImgFmtBitsPerPixel(l->format) / 8;
    uint64_t left = bytes - l->dataAt;
    uint64_t rows = uint64_t(l->planes) * l->size.height;
    if (!l->coded)
        return left >= rows * l->size.width;
    // The table has a 2-byte length for each row of each channel, decoded or not. With 5 channels
    // and 100 rows it takes 1000 bytes, while the loop below adds up only the first 400 lengths.
    uint64_t table = uint64_t(l->channels) * l->size.height * 2;
    if (left < table)
        return false;
    uint64_t coded = 0;
    for (uint64_t r = 0; r < rows; ++r)
        coded += ImgFileBe16(d + l->dataAt + 2 * r);
    // Cannot underflow, because `left` was found to be at least `table` above.
    return left - table >= coded;
}

// PackBits into every `step`-th byte of a row of `width`; packets end at the row end, and a row
// whose bytes end early leaves the rest 0.
void DecodeRow(const uint8_t * src, const uint8_t * end, uint8_t * out, uint32_t width, size_t step) {
    uint32_t x = 0;
    while (x < width && src < end) {
        uint32_t h = *src++;
        if (h < 128) {
            // A head below 128 announces h + 1 literal bytes, so 2 copies 3. The count is cut to
            // what the row can hold and to what the source still has.
            uint32_t n = std::min({h + 1, width - x, uint32_t(end - src)});
            if (step == 1) {
                std::memcpy(out + x, src, n);
            } else {
                for (uint32_t i = 0; i < n; ++i)
                    out[(x + i) * step] = src[i];
            }
            x += n;
            src += std::min<size_t>(h + 1, size_t(end - src));
        } else {
            if (src == end)
                break;
            // A larger head repeats the next byte 257 - h times, so 254 writes it 3 times.
            uint32_t n = std::min(257 - h, width - x);
            uint8_t value = *src++;
            if (step == 1) {
                std::memset(out + x, value, n);
            } else {
                for (uint32_t i = 0; i < n; ++i)
                    out[(x + i) * step] = value;
            }
            x += n;
        }
    }
    for (; x < width; ++x)
        out[x * step] = 0;
}

// Planes come as R, G, B, A, but a pixel is a little-endian ARGB word with blue first: planes 0,
// 1, 2 go to bytes 2, 1, 0 and alpha stays at 3.
size_t PlaneByte(uint32_t plane, uint32_t planes) {
    return planes == 1 ? 0 : plane < 3 ? 2 - plane : plane;
}

} // namespace IImgPsd

bool ImgPsdReadHeader(const uint8_t * data, size_t bytes, ImgFormat * format, ImgSize * size, uint32_t * levels) {
    IImgPsd::Layout l;
    return IImgPsd::Parse(data, bytes, &l) && ImgFileAnswer(l.format, l.size, 1, format, size, levels);
}

void ImgPsdDecode(const uint8_t * data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levels,
                  ImgBuffer * image, uint32_t * palette) {
    using namespace IImgPsd;
    ASSERT(levels == 1);
    Layout l;
    // The call to Parse is what fills `l`; everything below depends on it.
    ASSERT(Parse(data, bytes, &l) && ImgFileSameImage(l.format, l.size, format, size));
    if (palette) {
        ImgFileClearPalette(palette);
        // The table holds 256 reds, then 256 greens, then 256 blues, so entry i is gathered from
        // three places and made opaque. With another table length the palette stays as cleared.
        if (ImgFileBe32(data + kHeader) == kTableBytes) {
            const uint8_t * t = data + kHeader + 4;
            for (uint32_t i = 0; i < 256; ++i)
                palette[i] = 0xFF000000 | uint32_t(t[i]) << 16 | uint32_t(t[256 + i]) << 8 | t[512 + i];
        }
    }
    size_t ps = l.planes, w = size.width, h = size.height;
    uint8_t * dst = image[0];
    const uint8_t * src = data + l.dataAt;
    if (!l.coded) {
        for (uint32_t p = 0; p < l.planes; ++p, src += w * h) {
            uint8_t * out = dst + PlaneByte(p, l.planes);
            if (ps == 1) {
                std::memcpy(out, src, w * h);
                continue;
            }
            for (size_t i = 0; i < w * h; ++i)
                out[i * ps] = src[i];
        }
        return;
    }
    const uint8_t * counts = src;
    // Row data starts after the lengths of all channels, not just of the decoded ones.
    const uint8_t * rows = src + size_t(l.channels) * h * 2;
    const uint8_t * end = data + bytes;
    for (uint32_t p = 0; p < l.planes; ++p) {
        for (size_t y = 0; y < h; ++y, counts += 2) {
            size_t count = ImgFileBe16(counts);
            DecodeRow(rows, std::min(rows + count, end), dst + y * w * ps + PlaneByte(p, l.planes), uint32_t(w), ps);
            // Moves by the stored length, whatever DecodeRow consumed, so a malformed row does not
            // shift the rows after it.
            rows += count;
        }
    }
}

bool ImgPsdWrite(const ImgBuffer * image, const uint32_t * palette, ImgFormat format, ImgSize size, uint32_t levels,
                 ImgFileBytes * out) {
    using namespace IImgPsd;
    if (levels != 1 || !size.width || !size.height)
        return false;
    uint32_t mode;
    switch (format) {
    case IMG_ARGB_8888: case IMG_RGB_888: mode = kRgb; break;
    case IMG_L_8: mode = kGrey; break;
    case IMG_P_8: mode = kIndexed; break;
    default: return false;
    }
    ASSERT(format != IMG_P_8 || palette);
    uint32_t planes = ImgFmtBitsPerPixel(format) / 8;
    size_t pixels = size_t(size.width) * size.height;
    uint32_t tableBytes = format == IMG_P_8 ? kTableBytes : 0;
    // 40 is the 26-byte header, three 4-byte section lengths and the 2-byte compression word. The
    // bytes start as 0, so the empty sections and the raw compression code need no store.
    uint8_t * f = ImgFileAppendZero(out, 40 + tableBytes + pixels * planes);
    std::memcpy(f, "8BPS", 4);
    ImgFilePutBe16(f + 4, 1);
    ImgFilePutBe16(f + 12, planes);
    ImgFilePutBe32(f + 14, size.height);
    ImgFilePutBe32(f + 18, size.width);
    ImgFilePutBe16(f + 22, 8);
    ImgFilePutBe16(f + 24, mode);
    ImgFilePutBe32(f + 26, tableBytes);
    uint8_t * at = f + 30;
    if (tableBytes) {
        for (uint32_t i = 0; i < 256; ++i) {
            at[i] = uint8_t(palette[i] >> 16);
            at[256 + i] = uint8_t(palette[i] >> 8);
            at[512 + i] = uint8_t(palette[i]);
        }
        at += tableBytes;
    }
    at += 10;  // image resources, layers and masks: empty; raw data
    // The reverse of the decoder's raw branch: one plane at a time, picking every `planes`-th
    // byte.
    for (uint32_t p = 0; p < planes; ++p) {
        const uint8_t * src = image[0] + PlaneByte(p, planes);
        for (size_t i = 0; i < pixels; ++i)
            *at++ = src[i * planes];
    }
    return true;
}
