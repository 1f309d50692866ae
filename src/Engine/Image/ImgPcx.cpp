/*
 * Reads and writes run-length coded PCX images, and DCX files that hold one PCX page per mip
 * level. Parse checks a header and works out the format, the size and where the coded data ends;
 * the header readers report its findings and Decode relies on the same result. DCX reading cuts
 * the file into pages by its offset table, while writing reserves the table, appends pages with
 * ImgPcxWrite and fills in the offsets as it goes. The decoders assert that the format, size and
 * level count they are given match the file.
 */
#include "Engine/Image/ImgPcx.h"
#include "Engine/Image/ImgCalc.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <cstring>

namespace IImgPcx {

constexpr size_t   kHeader = 128;
constexpr size_t   kTrailer = 769;
constexpr uint8_t  kTrailerMark = 12;
constexpr uint32_t kDcxMagic = 0x3ADE68B1;
constexpr uint32_t kDcxPages = 1024;

struct Layout {
    ImgFormat format;
    ImgSize   size;
    uint32_t  planes;
    // End of the run-length data, before the palette trailer if there is one.
    size_t    codedEnd;
};

bool Parse(const uint8_t * d, size_t bytes, Layout * l) {
    // The length is tested first, since the fields read below reach byte 69.
    if (bytes < kHeader || d[0] != 10 || d[1] <= 4 || d[2] != 1 || d[3] != 8 || d[64] != 0)
        return false;
    uint32_t xMin = ImgFileLe16(d + 4), yMin = ImgFileLe16(d + 6);
    uint32_t xMax = ImgFileLe16(d + 8), yMax = ImgFileLe16(d + 10);
    // Bounds are inclusive, 0 to 639 being 640 pixels; a reversed pair would wrap in the
    // subtraction.
    if (xMax < xMin || yMax < yMin)
        return false;
    l->size = {xMax - xMin + 1, yMax - yMin + 1};
    l->planes = d[65];
    uint32_t info = ImgFileLe16(d + 68);
    // Bytes per line must equal the width, as DecodeLine has no step for skipping padding.
    if ((l->planes != 1 && l->planes != 3) || ImgFileLe16(d + 66) != l->size.width || (info != 1 && info != 2))
        return false;
    if (!ImgCalcSizeIsAcceptable(l->size))
        return false;
    bool palettised = l->planes == 1 && info == 1;
    // Each scanline takes at least one coded byte, so 100 palettised rows need 100 + 128 + 769 =
    // 997 bytes. Testing this first also keeps bytes - kTrailer from wrapping.
    uint64_t least = uint64_t(l->planes) * l->size.height + (palettised ? kHeader + kTrailer : kHeader);
    if (bytes < least || (palettised && d[bytes - kTrailer] != kTrailerMark))
        return false;
    l->format = l->planes == 3 ? IMG_RGB_888 : palettised ? IMG_P_8 : IMG_L_8;
    l->codedEnd = palettised ? bytes - kTrailer : bytes;
    return true;
}

// One plane's scanline into every `step`-th byte; runs end at the scanline's end, and bytes past
// the coded data read as 0.
const uint8_t * DecodeLine(const uint8_t * src, const uint8_t * end, uint8_t * out, uint32_t width, size_t step) {
    auto next = [&]() -> uint32_t { return src < end ? *src++ : 0; };
    for (uint32_t x = 0; x < width;) {
        uint32_t c = next();
        if (c < 192) {
            out[x++ * step] = uint8_t(c);
            continue;
        }
        // The six low bits hold the run length, clipped to the line: 197 is a run of 5, cut to 3
        // with 3 pixels left. 192 is a run of 0 that consumes its value byte and writes nothing.
        uint32_t n = std::min(c & 63, width - x);
        uint8_t value = uint8_t(next());
        for (uint32_t i = 0; i < n; ++i)
            out[(x + i) * step] = value;
        x += n;
    }
    return src;
}

void Decode(const uint8_t * d, size_t bytes, ImgFormat format, ImgSize size, uint8_t * dst, uint32_t * palette) {
    Layout l;
    ASSERT(Parse(d, bytes, &l) && ImgFileSameImage(l.format, l.size, format, size));
    const uint8_t * src = d + kHeader;
    const uint8_t * end = d + l.codedEnd;
    size_t ps = l.planes;
    for (uint32_t y = 0; y < size.height; ++y) {
        uint8_t * row = dst + size_t(y) * size.width * ps;
        // src carries on from plane to plane and row to row. With three planes, plane 0 goes to
        // byte 2 of the pixel and plane 2 to byte 0, with ps as the stride between pixels.
        for (uint32_t p = 0; p < l.planes; ++p)
            src = DecodeLine(src, end, row + (ps == 3 ? 2 - p : 0), size.width, ps);
    }
    if (palette) {
        ImgFileClearPalette(palette);
        if (l.format == IMG_P_8) {
            const uint8_t * t = d + bytes - kTrailer;
            ASSERT(*t++ == kTrailerMark);
            for (uint32_t i = 0; i < 256; ++i, t += 3)
                palette[i] = 0xFF000000 | uint32_t(t[0]) << 16 | uint32_t(t[1]) << 8 | t[2];
        }
    }
}

// Codes one plane of a row (every `step`-th byte) onto the end of `out`.
void EncodeLine(const uint8_t * row, uint32_t width, size_t step, ImgFileBytes * out) {
    for (uint32_t x = 0; x < width;) {
        uint8_t value = row[x * step];
        uint32_t k = 1;
        while (k < 63 && x + k < width && row[(x + k) * step] == value)
            ++k;
        // A lone value of 192 or more needs a pair too, or it would read back as a run: 200
        // becomes 193, 200, while a lone 7 stays 7 and three of them become 195, 7.
        if (k > 1 || value >= 192) {
            uint8_t pair[2] = {uint8_t(192 + k), value};
            out->Append(pair, 2);
        } else {
            out->Push(value);
        }
        x += k;
    }
}

} // namespace IImgPcx

bool ImgPcxReadHeader(const uint8_t * data, size_t bytes, ImgFormat * format, ImgSize * size, uint32_t * levels) {
    IImgPcx::Layout l;
    return IImgPcx::Parse(data, bytes, &l) && ImgFileAnswer(l.format, l.size, 1, format, size, levels);
}

void ImgPcxDecode(const uint8_t * data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levels,
                  ImgBuffer * image, uint32_t * palette) {
    ASSERT(levels == 1);
    IImgPcx::Decode(data, bytes, format, size, image[0], palette);
}

bool ImgPcxWrite(const ImgBuffer * image, const uint32_t * palette, ImgFormat format, ImgSize size, uint32_t levels,
                 ImgFileBytes * out) {
    using namespace IImgPcx;
    if ((format != IMG_RGB_888 && format != IMG_L_8 && format != IMG_P_8) || levels != 1)
        return false;
    // Width is stored in a 16-bit field. Both refusals come before the first append, so a false
    // return leaves out as it was.
    if (!size.width || !size.height || size.width > 0xFFFF || size.height > 0xFFFF)
        return false;
    ASSERT(format != IMG_P_8 || palette);
    uint32_t planes = ImgFmtBitsPerPixel(format) / 8;
    size_t start = out->Count();
    uint8_t * h = ImgFileAppendZero(out, kHeader);
    h[0] = 10;
    h[1] = 5;
    h[2] = 1;
    h[3] = 8;
    ImgFilePutLe16(h + 8, size.width - 1);
    ImgFilePutLe16(h + 10, size.height - 1);
    ImgFilePutLe16(h + 12, 72);
    ImgFilePutLe16(h + 14, 72);
    h[65] = uint8_t(planes);
    ImgFilePutLe16(h + 66, size.width);
    // This value is what lets Parse tell a one-plane L 8 image from P 8.
    ImgFilePutLe16(h + 68, format == IMG_L_8 ? 2 : 1);
    for (uint32_t y = 0; y < size.height; ++y) {
        const uint8_t * row = image[0] + size_t(y) * size.width * planes;
        for (uint32_t p = 0; p < planes; ++p)
            EncodeLine(row + (planes == 3 ? 2 - p : 0), size.width, planes, out);
    }
    if (planes == 1) {
        uint8_t * t = ImgFileAppendZero(out, kTrailer);
        *t++ = kTrailerMark;
        for (uint32_t i = 0; i < 256; ++i, t += 3) {
            // An L 8 image gets a grey ramp, 18 giving 0x121212; reading ignores it, as decoding
            // stops after the last row.
            uint32_t c = format == IMG_P_8 ? palette[i] : i * 0x010101;
            t[0] = uint8_t(c >> 16);
            t[1] = uint8_t(c >> 8);
            t[2] = uint8_t(c);
        }
        uint8_t * header = out->Data() + start;
        std::memcpy(header + 16, t - 16 * 3, 48);
    }
    return true;
}

// The outputs are written once each page has passed, so on false they keep their old values.
bool ImgDcxReadHeader(const uint8_t * data, size_t bytes, ImgFormat * format, ImgSize * size, uint32_t * levels) {
    using namespace IImgPcx;
    if (bytes <= 11 || ImgFileLe32(data) != kDcxMagic)
        return false;
    uint32_t offsets[kDcxPages + 1];
    uint32_t pages = 0;
    for (; pages < kDcxPages; ++pages) {
        size_t at = 4 + 4 * size_t(pages);
        if (at + 4 > bytes)
            return false;
        uint32_t offset = ImgFileLe32(data + at);
        if (!offset)
            break;
        // Rising offsets make each page's length, the gap to the next, positive.
        if (pages && offset <= offsets[pages - 1])
            return false;
        offsets[pages] = offset;
    }
    if (!pages || offsets[0] < 4 + 4 * uint64_t(pages) || offsets[pages - 1] >= bytes)
        return false;
    offsets[pages] = uint32_t(bytes);
    Layout first{};
    for (uint32_t n = 0; n < pages; ++n) {
        Layout l;
        if (!Parse(data + offsets[n], offsets[n + 1] - offsets[n], &l))
            return false;
        if (n == 0) {
            first = l;
            if (pages > ImgCalcMaxLevels(l.size))
                return false;
            continue;
        }
        // Later pages must match the first one's format and the size of level n: after 64x32, page
        // 2 has to be 16x8.
        ImgSize half = ImgCalcLevelDims(first.size, n);
        if (l.format != first.format || l.size.width != half.width || l.size.height != half.height)
            return false;
    }
    *format = first.format;
    *size = first.size;
    *levels = pages;
    return true;
}

void ImgDcxDecode(const uint8_t * data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levels,
                  ImgBuffer * image, uint32_t * palette) {
    ImgFormat f;
    ImgSize s;
    uint32_t pages;
    ASSERT(ImgDcxReadHeader(data, bytes, &f, &s, &pages) && ImgFileSameImage(f, s, format, size) &&
           levels == pages);
    for (uint32_t n = 0; n < levels; ++n) {
        uint32_t at = ImgFileLe32(data + 4 + 4 * n);
        // The last page runs to the end of the file, as a full table of 1,024 pages has no entry
        // after it.
        size_t end = n + 1 < levels ? ImgFileLe32(data + 8 + 4 * n) : bytes;
        IImgPcx::Decode(data + at, end - at, format, ImgCalcLevelDims(size, n), image[n], palette);
    }
}

bool ImgDcxWrite(const ImgBuffer * image, const uint32_t * palette, ImgFormat format, ImgSize size, uint32_t levels,
                 ImgFileBytes * out) {
    using namespace IImgPcx;
    if (!levels || levels > kDcxPages)
        return false;
    size_t start = out->Count();
    // The magic, one offset per level and a closing 0: 3 levels take 4 + 4 * 4 = 20 bytes. At
    // 1,024 levels the closing 0 is dropped, as the reader stops there by count.
    size_t table = 4 + 4 * size_t(levels < kDcxPages ? levels + 1 : levels);
    ImgFilePutLe32(ImgFileAppendZero(out, table), kDcxMagic);
    for (uint32_t n = 0; n < levels; ++n) {
        size_t offset = out->Count() - start;
        if (offset > 0xFFFFFFFF || !ImgPcxWrite(image + n, palette, format, ImgCalcLevelDims(size, n), 1, out)) {
            // Earlier pages may already be in out, so it is cut back to where it began.
            out->Truncate(start);
            return false;
        }
        ImgFilePutLe32(out->Data() + start + 4 + 4 * n, uint32_t(offset));
    }
    return true;
}
