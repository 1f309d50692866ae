/*
 * Reads and writes single-level BMP images held in memory. Parse checks the headers against the
 * byte count and fills a Layout, which both the header query and the decoder rely on; the decoder
 * parses again and requires the same format and size. File rows run from the bottom up, so reading
 * and writing both flip them. Write lays out headers, masks or palette and pixels, and can try
 * RLE8 in the same output space before falling back to plain rows.
 */
#include "Engine/Image/ImgBmp.h"
#include "Engine/Image/ImgCalc.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <cstring>

namespace IImgBmp {

constexpr uint32_t kFileHeader = 14;
constexpr uint32_t kInfoHeader = 40;
constexpr uint32_t kMasksEnd = 66;  // 12 mask bytes after a 40-byte information header
constexpr uint32_t kPaletteBytes = 1024;
constexpr uint32_t kRle8 = 1, kBitFields = 3;

struct Layout {
    ImgFormat format;
    ImgSize   size;
    uint32_t  bits;
    uint32_t  compression;
    uint64_t  headerEnd;  // where the palette starts
    uint64_t  pixelsAt;
    uint64_t  stride;
};

// Rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes and a stride of 16.
uint64_t Stride(uint32_t width, uint32_t bits) {
    return (uint64_t(width) * bits / 8 + 3) & ~uint64_t(3);
}

bool Parse(const uint8_t * d, size_t bytes, Layout * l) {
    if (bytes < 30 || d[0] != 'B' || d[1] != 'M')
        return false;
    // At least 16 header bytes are needed so that the bit count, which ends at byte 30, lies
    // inside the header. The 64-bit type keeps the sum with a huge size from wrapping.
    uint64_t headerSize = ImgFileLe32(d + 14);
    if (headerSize <= 15 || kFileHeader + headerSize > bytes)
        return false;
    if (ImgFileLe32(d + 2) != bytes || ImgFileLe32(d + 6) != 0)
        return false;
    l->pixelsAt = ImgFileLe32(d + 10);
    if (l->pixelsAt < kFileHeader + headerSize || l->pixelsAt > bytes || ImgFileLe16(d + 26) != 1)
        return false;
    l->bits = ImgFileLe16(d + 28);
    if (l->bits != 8 && l->bits != 16 && l->bits != 24 && l->bits != 32)
        return false;
    // A negative height (top-down rows) reads as a huge one and is refused with it.
    l->size = {ImgFileLe32(d + 18), ImgFileLe32(d + 22)};
    if (!ImgCalcSizeIsAcceptable(l->size))
        return false;
    l->compression = 0;
    uint64_t imageBytes = 0, coloursUsed = 0;
    // Shorter headers lack these fields and count as uncompressed. From 40 bytes on, the earlier
    // check guarantees 54 bytes, which covers these reads.
    if (headerSize >= kInfoHeader) {
        l->compression = ImgFileLe32(d + 30);
        imageBytes = ImgFileLe32(d + 34);
        coloursUsed = ImgFileLe32(d + 46);
        if (l->compression != 0 && l->compression != kBitFields && !(l->compression == kRle8 && l->bits == 8))
            return false;
    }
    l->headerEnd = kFileHeader + headerSize;
    if (l->compression == kBitFields) {
        if (bytes < kMasksEnd)
            return false;
        // The file stores red, green, blue from byte 54, the struct starts with blue. A header of
        // 56 bytes or more reaches byte 70, so the alpha mask at 66 can be read.
        ImgChannelMasks m = {ImgFileLe32(d + 62), ImgFileLe32(d + 58), ImgFileLe32(d + 54), 0};
        if (headerSize >= 56)
            m.alpha = ImgFileLe32(d + 66);
        // After a 40-byte header the masks follow it and push the end from 54 to 66; a longer
        // header already contains them.
        l->headerEnd = std::max<uint64_t>(l->headerEnd, kMasksEnd);
        if (l->pixelsAt < l->headerEnd)
            return false;
        if (l->bits == 8 && coloursUsed && !m.blue && !m.green && !m.red && !m.alpha) {
            l->format = IMG_P_8;
        } else {
            // The found format may be narrower than the file's pixels, never wider, because the
            // decoder copies only the leading bytes of each pixel.
            l->format = ImgFmtFindByMasks(m, 0);
            if (l->format == IMG_FORMAT_COUNT || ImgFmtBitsPerPixel(l->format) > l->bits)
                return false;
        }
    } else {
        l->format = l->bits == 8 ? IMG_P_8 : l->bits == 16 ? IMG_RGB_555 : IMG_RGB_888;
    }
    // The palette must fit between headers and pixels. pixelsAt is known to be no less than
    // headerEnd here, so the difference cannot wrap.
    if (l->format == IMG_P_8 &&
        (headerSize < kInfoHeader || l->pixelsAt - l->headerEnd < coloursUsed * 4))
        return false;
    if (bytes < imageBytes + l->pixelsAt)
        return false;
    l->stride = Stride(l->size.width, l->bits);
    // Coded rows have no fixed length to check; DecodeRle8 stops at the end of the data instead.
    if (l->compression == kRle8)
        return true;
    // A size field that is given must cover the rows; and the rows must all be there, whatever it says.
    const uint64_t rows = l->stride * l->size.height;
    return (imageBytes == 0 || imageBytes >= rows) && bytes - l->pixelsAt >= rows;
}

// The entry count comes from the gap before the pixels, not from the header's colour count: 64
// bytes give 16 entries. The fourth byte of an entry is replaced by full alpha, and entries past
// the gap stay as ImgFileClearPalette left them.
void ReadPalette(const uint8_t * d, const Layout & l, uint32_t palette[256]) {
    ImgFileClearPalette(palette);
    uint64_t span = l.pixelsAt - l.headerEnd;
    uint64_t count = span > 1027 ? 256 : std::min<uint64_t>(span / 4, 256);
    for (uint32_t i = 0; i < count; ++i)
        palette[i] = 0xFF000000 | (ImgFileLe32(d + l.headerEnd + 4 * i) & 0xFFFFFF);
}

// RLE8 into an image already cleared to 0. File row y is image row height - 1 - y; the column
// stays at the width once a row is full, dropping pixels until the next end of line.
void DecodeRle8(const uint8_t * p, const uint8_t * end, uint8_t * image, ImgSize size) {
    uint32_t w = size.width, h = size.height, x = 0, y = 0;
    auto row = [&](uint32_t fileRow) { return image + size_t(h - 1 - fileRow) * w; };
    // Each code takes two bytes. The test on y also protects row(), whose index would wrap for a
    // file row at or past the height.
    while (y < h && end - p >= 2) {
        uint32_t count = p[0], value = p[1];
        p += 2;
        if (count) {
            uint32_t n = std::min(count, w - x);
            std::memset(row(y) + x, int(value), n);
            x += n;
            continue;
        }
        // End of line fills the rest of the row with 0xFF, and end of bitmap does so for the
        // remaining rows too. Pixels passed over by a move, or not reached before the data ends,
        // keep 0.
        if (value == 0) {
            std::memset(row(y) + x, 0xFF, w - x);
            ++y;
            x = 0;
        } else if (value == 1) {
            std::memset(row(y) + x, 0xFF, w - x);
            while (++y < h)
                std::memset(row(y), 0xFF, w);
        } else if (value == 2) {
            if (end - p < 2)
                break;
            x = std::min(w, x + p[0]);
            y += p[1];
            p += 2;
        } else {
            // The copy is limited by the row and by the data left, but the input advances by the
            // full literal, padded to an even length: 3 bytes take 4.
            size_t n = std::min<size_t>({value, w - x, size_t(end - p)});
            std::memcpy(row(y) + x, p, n);
            x += uint32_t(n);
            size_t skip = value + (value & 1);
            if (size_t(end - p) < skip)
                break;
            p += skip;
        }
    }
}

// RLE8-codes the rows, last image row first, into [out, outEnd); the coded size, or the space
// when it does not fit.
size_t EncodeRle8(const uint8_t * image, ImgSize size, uint8_t * out, uint8_t * outEnd) {
    // Eight pixels 5 5 5 5 5 7 8 9 become the run 5,5, then the literal 0,3,7,8,9 with a 0 as
    // padding, then the end code. Once something does not fit, full stops the work and the whole
    // space is returned, so the caller sees no gain.
    uint8_t * at = out;
    bool full = false;
    auto put = [&](uint8_t a, uint8_t b) {
        if (outEnd - at < 2) {
            full = true;
            return;
        }
        at[0] = a;
        at[1] = b;
        at += 2;
    };
    auto flush = [&](const uint8_t * literal, uint32_t count) {
        // After a zero byte the counts 0, 1 and 2 are control codes, so one or two literal pixels
        // are written as runs of one instead.
        if (count >= 3) {
            size_t need = 2 + count + (count & 1);
            if (size_t(outEnd - at) < need) {
                full = true;
                return;
            }
            at[0] = 0;
            at[1] = uint8_t(count);
            std::memcpy(at + 2, literal, count);
            if (count & 1)
                at[2 + count] = 0;
            at += need;
        } else {
            for (uint32_t i = 0; i < count; ++i)
                put(1, literal[i]);
        }
    };
    uint32_t w = size.width;
    for (uint32_t y = size.height; y-- > 0 && !full;) {
        const uint8_t * row = image + size_t(y) * w;
        uint32_t start = 0, pending = 0;
        for (uint32_t x = 0; x < w;) {
            uint32_t run = 1;
            while (run < 254 && x + run < w && row[x + run] == row[x])
                ++run;
            // Shorter runs join the pending literal, since breaking it up would cost extra code
            // bytes. The literal has to go out before the run to keep the pixel order.
            if (run >= 4) {
                flush(row + start, pending);
                pending = 0;
                put(uint8_t(run), row[x]);
                x += run;
                start = x;
                continue;
            }
            if (!pending)
                start = x;
            ++x;
            // A count must fit in one byte, and the even limit of 254 needs no padding.
            if (++pending == 254) {
                flush(row + start, pending);
                pending = 0;
            }
        }
        flush(row + start, pending);
        // Image row 0 is written last, so it gets the end of bitmap code.
        put(0, y ? 0 : 1);
    }
    return full ? size_t(outEnd - out) : size_t(at - out);
}

bool Write(const ImgBuffer * image, const uint32_t * palette, ImgFormat format, ImgSize size, uint32_t levels,
           ImgFileBytes * out, bool allowRle) {
    switch (format) {
    case IMG_XRGB_8888: case IMG_RGB_888: case IMG_RGB_565: case IMG_RGB_555: case IMG_P_8:
        break;
    default:
        return false;
    }
    // Sides are kept within the positive range of a signed 32-bit number, as a negative height
    // means top-down rows.
    if (levels != 1 || !size.width || !size.height || size.width > 0x7FFFFFFF || size.height > 0x7FFFFFFF)
        return false;
    bool masks = format == IMG_XRGB_8888 || format == IMG_RGB_565;
    bool palettised = format == IMG_P_8;
    ASSERT(!palettised || palette);
    uint32_t bits = ImgFmtBitsPerPixel(format);
    size_t headersEnd = kFileHeader + kInfoHeader + (masks ? 12 : 0) + (palettised ? kPaletteBytes : 0);
    size_t pixelsAt = (headersEnd + 3) & ~size_t(3);
    size_t stride = size_t(Stride(size.width, bits));
    size_t rowBytes = size_t(size.width) * bits / 8;
    uint64_t fileBytes = pixelsAt + uint64_t(stride) * size.height;
    if (fileBytes > 0xFFFFFFFF)
        return false;
    size_t start = out->Count();
    uint8_t * f = ImgFileAppendZero(out, size_t(fileBytes));
    uint32_t compression = masks ? kBitFields : 0;
    if (allowRle && palettised) {
        // The coder works directly in the file's space, starting right after the palette without
        // alignment. It is kept only if the file gets smaller; a coder that ran out of space
        // returns exactly that space and fails the test.
        size_t coded = EncodeRle8(image[0], size, f + headersEnd, f + fileBytes);
        if (headersEnd + coded < fileBytes) {
            compression = kRle8;
            pixelsAt = headersEnd;
            fileBytes = headersEnd + coded;
        }
    }
    if (compression != kRle8) {
        // A rejected RLE8 attempt may have left bytes here, so the gap and the row padding are
        // cleared explicitly.
        std::memset(f + headersEnd, 0, pixelsAt - headersEnd);
        for (uint32_t y = 0; y < size.height; ++y) {
            uint8_t * dst = f + pixelsAt + size_t(y) * stride;
            std::memcpy(dst, image[0] + size_t(size.height - 1 - y) * rowBytes, rowBytes);
            std::memset(dst + rowBytes, 0, stride - rowBytes);
        }
    }
    f[0] = 'B';
    f[1] = 'M';
    ImgFilePutLe32(f + 2, uint32_t(fileBytes));
    ImgFilePutLe32(f + 10, uint32_t(pixelsAt));
    ImgFilePutLe32(f + 14, kInfoHeader);
    ImgFilePutLe32(f + 18, size.width);
    ImgFilePutLe32(f + 22, size.height);
    ImgFilePutLe16(f + 26, 1);
    ImgFilePutLe16(f + 28, bits);
    ImgFilePutLe32(f + 30, compression);
    ImgFilePutLe32(f + 34, uint32_t(fileBytes - pixelsAt));
    uint8_t * after = f + kFileHeader + kInfoHeader;
    if (masks) {
        ImgChannelMasks m = ImgFmtGetMasks(format);
        ImgFilePutLe32(after, m.red);
        ImgFilePutLe32(after + 4, m.green);
        ImgFilePutLe32(after + 8, m.blue);
    }
    if (palettised) {
        ImgFilePutLe32(f + 46, 256);
        ImgFilePutLe32(f + 50, 256);
        for (uint32_t i = 0; i < 256; ++i)
            ImgFilePutLe32(after + 4 * i, palette[i] & 0xFFFFFF);
    }
    // Cuts off the room that RLE8 saved; anything in the output before start stays.
    out->Truncate(start + size_t(fileBytes));
    return true;
}

} // namespace IImgBmp

bool ImgBmpReadHeader(const uint8_t * data, size_t bytes, ImgFormat * format, ImgSize * size, uint32_t * levels) {
    IImgBmp::Layout l;
    return IImgBmp::Parse(data, bytes, &l) && ImgFileAnswer(l.format, l.size, 1, format, size, levels);
}

void ImgBmpDecode(const uint8_t * data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levels,
                  ImgBuffer * image, uint32_t * palette) {
    using namespace IImgBmp;
    ASSERT(levels == 1);
    Layout l;
    ASSERT(Parse(data, bytes, &l) && ImgFileSameImage(l.format, l.size, format, size));
    if (palette)
        ReadPalette(data, l, palette);
    size_t ps = ImgFmtBitsPerPixel(format) / 8;
    size_t rowBytes = size.width * ps;
    uint8_t * dst = image[0];
    const uint8_t * src = data + l.pixelsAt;
    if (l.compression == kRle8) {
        ASSERT(l.bits == 8 && ps == 1);
        // DecodeRle8 does not write skipped pixels and counts on finding 0 there.
        std::memset(dst, 0, rowBytes * size.height);
        DecodeRle8(src, data + bytes, dst, size);
        return;
    }
    size_t fileBytesPerPixel = l.bits / 8;
    for (uint32_t y = 0; y < size.height; ++y, src += l.stride) {
        uint8_t * row = dst + size_t(size.height - 1 - y) * rowBytes;
        if (fileBytesPerPixel == ps) {
            std::memcpy(row, src, rowBytes);
            continue;
        }
        // Takes the low bytes of each wider file pixel: a 32-bit pixel read as "RGB 888" loses its
        // fourth byte.
        for (uint32_t x = 0; x < size.width; ++x)
            std::memcpy(row + x * ps, src + x * fileBytesPerPixel, ps);
    }
}

bool ImgBmpWrite(const ImgBuffer * image, const uint32_t * palette, ImgFormat format, ImgSize size, uint32_t levels,
                 ImgFileBytes * out) {
    return IImgBmp::Write(image, palette, format, size, levels, out, false);
}

bool ImgBmpWriteEx(const ImgBuffer * image, const uint32_t * palette, ImgFormat format, ImgSize size,
                   uint32_t levels, ImgFileBytes * out) {
    return IImgBmp::Write(image, palette, format, size, levels, out, true);
}
