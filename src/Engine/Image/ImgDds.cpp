/*
 * Reads DDS files as plain images, cubes or volumes and writes plain ones. Parse validates the
 * header, finds the format by its four-character code or channel masks, and works out how many
 * levels the data really holds. The header query reports that result, and both decoders parse
 * again before copying, so they need a format, size and level count that agree with the file.
 * Levels lie tightly packed from the largest down, and in a cube each face brings its whole chain.
 */
#include "Engine/Image/ImgDds.h"
#include "Engine/Image/ImgCalc.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <cstring>

namespace IImgDds {

constexpr size_t   kFileHeader = 128;
constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kFlagCaps = 0x1, kFlagHeight = 0x2, kFlagWidth = 0x4, kFlagPitch = 0x8;
constexpr uint32_t kFlagPixelFormat = 0x1000, kFlagMipCount = 0x20000, kFlagLinearSize = 0x80000;
constexpr uint32_t kPfAlphaPixels = 0x1, kPfAlphaOnly = 0x2, kPfFourCc = 0x4, kPfRgb = 0x40;
constexpr uint32_t kPfLuminance = 0x20000, kPfBumpDuDv = 0x80000;
constexpr uint32_t kCapsComplex = 0x8, kCapsTexture = 0x1000, kCapsMipMap = 0x400000;
constexpr uint32_t kCaps2Cube = 0x200, kCaps2AllFaces = 0xFC00, kCaps2Volume = 0x200000;

struct FourCc {
    char      code[5];
    ImgFormat format;
};
constexpr FourCc kFourCcs[] = {
    {"DXT1", IMG_DXT1}, {"DXT2", IMG_DXT2}, {"DXT3", IMG_DXT3}, {"DXT4", IMG_DXT4},
    {"DXT5", IMG_DXT5}, {"DXTA", IMG_DXTA}, {"DXTL", IMG_DXTL}, {"DXTN", IMG_DXTN},
};

// Filled by Parse and valid only when that returns true. In a cube, faceBytes can cover more
// levels than levels counts.
struct Layout {
    ImgFormat  format;
    ImgSize    size;
    uint32_t   levels;
    ImgDdsKind kind;
    uint64_t   dataAt;
    uint64_t   faceBytes;  // a cube face with all the levels the file holds
};

// Masks alone do not tell "XRGB 8888" from "RGB 888"; the bit count must be the format's too.
ImgFormat FindByMasks(const ImgChannelMasks & masks, bool luminance, uint32_t bitCount) {
    // Luminance and colour formats are searched separately, because a luminance mask sits in the
    // red field and could be taken for a colour format's.
    uint32_t wanted = luminance ? IMG_FMT_LUM_MASKS : IMG_FMT_RGB_MASKS;
    for (ImgFormat f = 0; f < IMG_FORMAT_COUNT; ++f) {
        if (!(ImgFmtGetFlags(f) & wanted) || ImgFmtBitsPerPixel(f) != bitCount)
            continue;
        ImgChannelMasks m = ImgFmtGetMasks(f);
        if (m.blue == masks.blue && m.green == masks.green && m.red == masks.red && m.alpha == masks.alpha)
            return f;
    }
    return IMG_FORMAT_COUNT;
}

bool FormatOf(const uint8_t * d, ImgFormat * format) {
    uint32_t flags = ImgFileLe32(d + 80);
    uint32_t bitCount = ImgFileLe32(d + 88);
    if (flags & kPfFourCc) {
        for (const FourCc & entry : kFourCcs) {
            if (std::memcmp(d + 84, entry.code, 4) == 0) {
                *format = entry.format;
                return true;
            }
        }
        return false;
    }
    uint32_t red = ImgFileLe32(d + 92), green = ImgFileLe32(d + 96), blue = ImgFileLe32(d + 100);
    uint32_t alpha = ImgFileLe32(d + 104);
    if (flags & kPfBumpDuDv) {
        *format = IMG_VU_88;
        // This format is recognised only with the low byte as red and the high byte as green;
        // other bump layouts are refused.
        return bitCount == 16 && red == 0xFF && green == 0xFF00;
    }
    ImgChannelMasks m;
    if (flags & (kPfAlphaOnly | kPfLuminance))
        m = {0, 0, flags & kPfAlphaOnly ? 0 : red, 0};
    else
        m = {blue, green, red, 0};
    // Without one of these flags the alpha field is ignored, so stray bits there do not spoil the
    // match.
    if (flags & (kPfAlphaPixels | kPfAlphaOnly))
        m.alpha = alpha;
    *format = FindByMasks(m, flags & kPfLuminance, bitCount);
    return *format != IMG_FORMAT_COUNT;
}

// Levels 0 .. n - 1 of every face fit in `available` bytes; n is at most `most`. `faceBytes`
// receives the bytes of those n levels.
uint32_t FittingLevels(ImgFormat format, ImgSize size, uint32_t most, uint32_t faces, uint64_t available,
                       uint64_t * faceBytes) {
    // With 4 bits per pixel in 4 x 4 blocks, an 8 x 8 image has levels of 32, 8 and 8 bytes. One
    // face and 45 available bytes give n = 2 and 40 face bytes, as the third level would need 48.
    uint64_t face = 0;
    uint32_t n = 0;
    for (; n < most; ++n) {
        uint64_t next = face + ImgCalcLevelSize(format, size, n);
        if (next * faces > available)
            break;
        face = next;
    }
    *faceBytes = face;
    return n;
}

bool Parse(const uint8_t * d, size_t bytes, Layout * l) {
    if (bytes < kFileHeader || std::memcmp(d, "DDS ", 4) != 0)
        return false;
    uint32_t headerSize = ImgFileLe32(d + 4);
    // Besides the usual 124 bytes or more, 120 is accepted. The pixel data starts 4 bytes after
    // that size, behind the leading tag, so at 128 or 124.
    if (headerSize < kHeaderSize && headerSize != 120)
        return false;
    uint32_t flags = ImgFileLe32(d + 8);
    uint32_t needed = kFlagHeight | kFlagWidth | kFlagPixelFormat;
    if ((flags & needed) != needed)
        return false;
    // A file without the flag has one level, whatever the count field says; a flagged count of 0
    // is refused.
    uint32_t announced = flags & kFlagMipCount ? ImgFileLe32(d + 28) : 1;
    if (!announced || ImgFileLe32(d + 76) != 32)
        return false;
    // The code flag and the code field must agree: both set or both empty.
    if (!(ImgFileLe32(d + 80) & kPfFourCc) != !ImgFileLe32(d + 84))
        return false;
    uint32_t caps2 = ImgFileLe32(d + 112);
    if (caps2 & kCaps2Cube) {
        if ((caps2 & kCaps2AllFaces) != kCaps2AllFaces)
            return false;
        l->kind = IMG_DDS_CUBE;
    } else {
        l->kind = caps2 & kCaps2Volume ? IMG_DDS_VOLUME : IMG_DDS_PLAIN;
    }
    if (!FormatOf(d, &l->format))
        return false;
    l->size = {ImgFileLe32(d + 16), ImgFileLe32(d + 12)};
    if (!ImgCalcSizeIsAcceptable(l->size))
        return false;
    l->dataAt = uint64_t(headerSize) + 4;
    if (l->dataAt > bytes)
        return false;
    uint32_t most = std::min(announced, ImgCalcMaxLevels(l->size));
    // A cut-off file still opens with the levels that are complete, as long as level 0 is among
    // them. For a cube that would shift the later faces, so it is refused below.
    if (l->kind != IMG_DDS_CUBE) {
        l->levels = FittingLevels(l->format, l->size, most, 1, bytes - l->dataAt, &l->faceBytes);
        return l->levels > 0;
    }
    // A cube's faces follow one another with all the levels the file announces, beyond the full
    // chain too: every one must be there, or the faces after a short one would be misplaced.
    if (FittingLevels(l->format, l->size, announced, 6, bytes - l->dataAt, &l->faceBytes) < announced)
        return false;
    // Only the real chain is offered, while faceBytes keeps the announced length as the step
    // between faces.
    l->levels = most;
    return true;
}

// Copies levels 0 .. levels - 1 of the face that starts at `at`.
void CopyLevels(const uint8_t * at, ImgFormat format, ImgSize size, uint32_t levels, ImgBuffer * image) {
    // The buffers receive rows exactly as packed in the file, without any extra pitch.
    for (uint32_t n = 0; n < levels; ++n) {
        size_t count = size_t(ImgCalcLevelSize(format, size, n));
        std::memcpy(image[n], at, count);
        at += count;
    }
}

// A caller may ask for fewer levels than the file holds, but format and size must match the
// header.
void CheckDecode(const uint8_t * data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levels, Layout * l) {
    ASSERT(Parse(data, bytes, l) && ImgFileSameImage(l->format, l->size, format, size) && levels >= 1 &&
           levels <= l->levels);
}

// Expects 128 zeroed bytes, since fields that do not apply are simply not written. The size in
// field 20 fits in 32 bits because ImgDdsWrite has limited the whole file first.
void PutHeader(uint8_t * h, ImgFormat format, ImgSize size, uint32_t levels) {
    uint32_t fmtFlags = ImgFmtGetFlags(format);
    bool block = fmtFlags & IMG_FMT_COMPRESSED;
    uint32_t flags = kFlagCaps | kFlagHeight | kFlagWidth | kFlagPixelFormat;
    uint32_t caps = kCapsTexture;
    std::memcpy(h, "DDS ", 4);
    ImgFilePutLe32(h + 4, kHeaderSize);
    ImgFilePutLe32(h + 12, size.height);
    ImgFilePutLe32(h + 16, size.width);
    // The same field holds the bytes of level 0 for block formats and the bytes of one row for the
    // others.
    if (block) {
        flags |= kFlagLinearSize;
        ImgFilePutLe32(h + 20, uint32_t(ImgCalcLevelSize(format, size, 0)));
    } else {
        flags |= kFlagPitch;
        ImgFilePutLe32(h + 20, uint32_t(uint64_t(size.width) * ImgFmtBitsPerPixel(format) / 8));
    }
    // A single level leaves the count at 0 and unflagged, which Parse reads back as one.
    if (levels > 1) {
        ImgFilePutLe32(h + 28, levels);
        flags |= kFlagMipCount;
        caps |= kCapsMipMap | kCapsComplex;
    }
    ImgFilePutLe32(h + 8, flags);
    ImgFilePutLe32(h + 76, 32);
    ImgFilePutLe32(h + 108, caps);
    uint32_t pf = 0;
    if (block) {
        pf = kPfFourCc;
        for (const FourCc & entry : kFourCcs) {
            if (entry.format == format)
                std::memcpy(h + 84, entry.code, 4);
        }
    } else {
        if (format == IMG_VU_88) {
            // Alpha alone gets its own flag; formats with colour or intensity combine their flags
            // with the alpha one.
            pf = kPfBumpDuDv;
        } else if ((fmtFlags & IMG_FMT_ALPHA) && !(fmtFlags & (IMG_FMT_COLOR | IMG_FMT_INTENSITY))) {
            pf = kPfAlphaOnly;
        } else {
            pf |= fmtFlags & IMG_FMT_COLOR ? kPfRgb : 0;
            pf |= fmtFlags & IMG_FMT_ALPHA ? kPfAlphaPixels : 0;
            pf |= fmtFlags & IMG_FMT_INTENSITY ? kPfLuminance : 0;
        }
        ImgChannelMasks m = ImgFmtGetMasks(format);
        ImgFilePutLe32(h + 88, ImgFmtBitsPerPixel(format));
        ImgFilePutLe32(h + 92, m.red);
        ImgFilePutLe32(h + 96, m.green);
        ImgFilePutLe32(h + 100, m.blue);
        ImgFilePutLe32(h + 104, m.alpha);
    }
    ImgFilePutLe32(h + 80, pf);
}

} // namespace IImgDds

bool ImgDdsReadHeader(const uint8_t * data, size_t bytes, ImgFormat * format, ImgSize * size, uint32_t * levels,
                      ImgDdsKind * kind) {
    IImgDds::Layout l;
    if (!IImgDds::Parse(data, bytes, &l))
        return false;
    *kind = l.kind;
    return ImgFileAnswer(l.format, l.size, l.levels, format, size, levels);
}

void ImgDdsDecode(const uint8_t * data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levels,
                  ImgBuffer * image, uint32_t * palette) {
    ASSERT(!palette);
    IImgDds::Layout l;
    IImgDds::CheckDecode(data, bytes, format, size, levels, &l);
    // For a cube this yields the first face, which starts where the data does.
    IImgDds::CopyLevels(data + l.dataAt, format, size, levels, image);
}

void ImgDdsDecodeCube(const uint8_t * data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levels,
                      ImgBuffer ** faces) {
    IImgDds::Layout l;
    IImgDds::CheckDecode(data, bytes, format, size, levels, &l);
    ASSERT(l.kind == IMG_DDS_CUBE);
    // The step is the file's full face, not the levels asked for, so decoding 1 level of a longer
    // chain still finds each face.
    for (size_t f = 0; f < IMG_MEM_FACES; ++f)
        IImgDds::CopyLevels(data + l.dataAt + f * l.faceBytes, format, size, levels, faces[f]);
}

bool ImgDdsWrite(const ImgBuffer * image, const uint32_t * palette, ImgFormat format, ImgSize size, uint32_t levels,
                 ImgFileBytes * out) {
    (void)palette;
    // Formats with a palette are refused because the header written here has no place for one.
    if (ImgFmtGetFlags(format) & IMG_FMT_PALETTE || !levels || !size.width || !size.height)
        return false;
    uint64_t total = IImgDds::kFileHeader;
    for (uint32_t n = 0; n < levels; ++n)
        total += ImgCalcLevelSize(format, size, n);
    // Checked before anything is appended, so a refused image leaves the output as it was.
    if (total > 0xFFFFFFFF)
        return false;
    uint8_t * h = ImgFileAppendZero(out, size_t(total));
    IImgDds::PutHeader(h, format, size, levels);
    uint8_t * at = h + IImgDds::kFileHeader;
    for (uint32_t n = 0; n < levels; ++n) {
        size_t count = size_t(ImgCalcLevelSize(format, size, n));
        std::memcpy(at, image[n], count);
        at += count;
    }
    return true;
}
