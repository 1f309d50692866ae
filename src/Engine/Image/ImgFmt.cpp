/*
 * Describes the pixel formats and converts single pixel values between them. The queries index
 * tables by format number: the constant `kFormats` for flags and sizes, and `s_channels` for
 * channel widths, which `s_init` fills during static initialisation, so widths read before that
 * are zero. Channels are packed from bit 0 up in the order blue, green, red, alpha, and the shifts
 * for masks and for pixel conversion are summed from the widths. Conversion passes through 8 bits
 * a channel.
 */
#include "Engine/Image/ImgFmt.h"
#include "Engine/Image/ImgPrec.h"
#include "Base/rtl/EdError.h"

namespace IImgFmt {

struct FormatRow {
    const wchar_t * name;
    uint32_t        flags;
    uint32_t        bitsPerPixel;
    uint32_t        alphaBits;
};

// Rows stand in the order of the ImgFormat values, which index them. Flags add up IMG_FMT bits:
// 0xB2 is graded alpha, alpha, colour and RGB masks (0x80 + 0x20 + 0x10 + 0x02).
constexpr FormatRow kFormats[IMG_FORMAT_COUNT] = {
    {L"ARGB 8888", 0xB2, 32, 8},
    {L"XRGB 8888", 0x12, 32, 8},
    {L"ARGB 4444", 0xB2, 16, 4},
    {L"ARGB 1555", 0x72, 16, 1},
    {L"RGB 888", 0x12, 24, 0},
    {L"RGB 565", 0x12, 16, 0},
    {L"RGB 555", 0x12, 16, 0},
    {L"R 32F", 0x100, 32, 0},
    {L"AL 88", 0x1A4, 16, 8},
    {L"AL 44", 0x1A4, 8, 4},
    {L"AL 8", 0x1A4, 8, 8},
    {L"L 8", 0x104, 8, 0},
    {L"A 8", 0xA2, 8, 8},
    {L"P 8", 0x78, 8, 1},
    {L"VU 88", 0x400, 16, 0},
    {L"DXT1", 0x71, 4, 1},
    {L"DXT2", 0xB1, 8, 4},
    {L"DXT3", 0xB1, 8, 4},
    {L"DXT4", 0xB1, 8, 4},
    {L"DXT5", 0xB1, 8, 4},
    {L"DXTA", 0xA1, 4, 4},
    {L"DXTL", 0x11, 8, 0},
    {L"DXTN", 0x201, 8, 0},
};

// Filled by ImgFmtInitChannelTable before the program runs; read-only afterwards.
ImgChannelBits s_channels[IMG_FORMAT_COUNT];

void CheckFormat(ImgFormat format) {
    ASSERT(format < IMG_FORMAT_COUNT);
}

// Mask(6, 5) is 0x3F << 5 = 0x7E0, the green of "RGB 565".
uint32_t Mask(uint32_t width, uint32_t shift) {
    // Shift counts are taken modulo 32, so a 32-bit channel gives no mask.
    return ((1u << (width & 31)) - 1) << (shift & 31);
}

// Lets loops index the channels 0 to 3; it relies on the members lying in the order blue, green,
// red, alpha.
const uint8_t * Widths(const ImgChannelBits & bits) {
    return &bits.blue;
}

// The channel-width table's static initialiser.
void ImgFmtInitChannelTable() {
    // Columns are blue, green, red, alpha, with luminance in the red column. Row 15 is all zero
    // and also serves the formats after it.
    static constexpr uint8_t kWidths[16][4] = {
        {8, 8, 8, 8}, {8, 8, 8, 0}, {4, 4, 4, 4}, {5, 5, 5, 1}, {8, 8, 8, 0}, {5, 6, 5, 0},
        {5, 5, 5, 0}, {0, 0, 32, 0}, {0, 0, 8, 8}, {0, 0, 4, 4}, {0, 0, 8, 0}, {0, 0, 8, 0},
        {0, 0, 0, 8}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
    };
    for (ImgFormat f = 0; f < IMG_FORMAT_COUNT; ++f) {
        const uint8_t * w = f < 16 ? kWidths[f] : kWidths[15];
        ImgFmtChannelsInit(&s_channels[f], w[0], w[1], w[2], w[3]);
    }
}

struct CInit {
    CInit() { ImgFmtInitChannelTable(); }
} s_init;

} // namespace IImgFmt

uint32_t ImgFmtGetFlags(ImgFormat format) {
    IImgFmt::CheckFormat(format);
    return IImgFmt::kFormats[format].flags;
}

uint32_t ImgFmtBitsPerPixel(ImgFormat format) {
    IImgFmt::CheckFormat(format);
    return IImgFmt::kFormats[format].bitsPerPixel;
}

uint32_t ImgFmtAlphaBits(ImgFormat format) {
    IImgFmt::CheckFormat(format);
    return IImgFmt::kFormats[format].alphaBits;
}

ImgSize ImgFmtGetBlockSize(ImgFormat format) {
    return (ImgFmtGetFlags(format) & IMG_FMT_COMPRESSED) ? ImgSize{4, 4} : ImgSize{1, 1};
}

const wchar_t * ImgFmtGetName(ImgFormat format) {
    IImgFmt::CheckFormat(format);
    return IImgFmt::kFormats[format].name;
}

ImgChannelBits ImgFmtGetChannelBits(ImgFormat format) {
    IImgFmt::CheckFormat(format);
    return IImgFmt::s_channels[format];
}

ImgChannelMasks ImgFmtGetMasks(ImgFormat format) {
    using IImgFmt::Mask;
    IImgFmt::CheckFormat(format);
    // One byte is both luminance and alpha here, so two masks overlap, which widths laid end to
    // end cannot express.
    if (format == IMG_AL_8)
        return {0, 0, 0xFF, 0xFF};
    if (format == IMG_VU_88)
        return {0, 0xFF00, 0x00FF, 0};
    const ImgChannelBits & w = IImgFmt::s_channels[format];
    return {Mask(w.blue, 0), Mask(w.green, w.blue), Mask(w.red, w.blue + w.green),
            Mask(w.alpha, w.blue + w.green + w.red)};
}

ImgFormat ImgFmtFindByMasks(const ImgChannelMasks & masks, uint32_t luminance) {
    uint32_t wanted = luminance ? IMG_FMT_LUM_MASKS : IMG_FMT_RGB_MASKS;
    // Table order decides between equal masks: "XRGB 8888" and "RGB 888" have the same four, so
    // the search answers "XRGB 8888".
    for (ImgFormat f = 0; f < IMG_FORMAT_COUNT; ++f) {
        if (!(IImgFmt::kFormats[f].flags & wanted))
            continue;
        ImgChannelMasks m = ImgFmtGetMasks(f);
        if (m.blue == masks.blue && m.green == masks.green && m.red == masks.red && m.alpha == masks.alpha)
            return f;
    }
    return IMG_FORMAT_COUNT;
}

uint32_t ImgFmtExpandChannel(uint32_t value, uint32_t width) {
    switch (width) {
    // An absent channel reads as full, which makes a pixel without alpha opaque.
    case 0: return 255;
    case 1: return value ? 255 : 0;
    case 4: return ImgPrecExpand4To8[value];
    case 5: return ImgPrecExpand5To8[value];
    case 6: return ImgPrecExpand6To8[value];
    case 8: return value;
    }
    FATAL("channel width");
}

uint32_t ImgFmtReduceChannel(uint32_t value, uint32_t width) {
    switch (width) {
    case 0: return 0;
    case 1: return value >> 7;
    case 4: return ImgPrecReduce8To4[value];
    case 5: return ImgPrecReduce8To5[value];
    case 6: return ImgPrecReduce8To6[value];
    case 8: return value;
    }
    FATAL("channel width");
}

uint32_t ImgFmtConvertPixel(ImgFormat target, ImgFormat source, uint32_t value) {
    constexpr uint32_t kMasked = IMG_FMT_RGB_MASKS | IMG_FMT_LUM_MASKS;
    uint32_t targetFlags = ImgFmtGetFlags(target);
    uint32_t sourceFlags = ImgFmtGetFlags(source);
    ASSERT((targetFlags & kMasked) && (sourceFlags & kMasked));

    const uint8_t * from = IImgFmt::Widths(IImgFmt::s_channels[source]);
    uint32_t c[4];
    // For "RGB 565" the shifts run 0, 5, 11, 16; alpha has width 0, so its mask is 0 and it
    // expands to 255.
    for (uint32_t i = 0, shift = 0; i < 4; shift += from[i], ++i)
        c[i] = ImgFmtExpandChannel(value >> shift & ((1u << from[i]) - 1), from[i]);
    enum { B, G, R, A };
    // The width table gives this format no alpha, so the loop left 255; the luminance byte is the
    // alpha too.
    if (source == IMG_AL_8)
        c[A] = c[R];
    bool sourceLum = sourceFlags & IMG_FMT_LUM_MASKS;
    bool targetLum = targetFlags & IMG_FMT_LUM_MASKS;
    // Colour to grey is a plain average here: pure red gives 255 / 3 = 85, where the weights of
    // ImgLumFromArgb give 56.
    if (sourceLum && !targetLum)
        c[G] = c[B] = c[R];
    else if (targetLum && !sourceLum)
        c[R] = c[G] = c[B] = (c[R] + c[G] + c[B]) / 3;

    const uint8_t * to = IImgFmt::Widths(IImgFmt::s_channels[target]);
    uint32_t out = 0;
    // Channels of width 0 reduce to 0 and add nothing to the pixel.
    for (uint32_t i = 0, shift = 0; i < 4; shift += to[i], ++i)
        out |= ImgFmtReduceChannel(c[i], to[i]) << shift;
    return out;
}

void ImgFmtChannelsInit(ImgChannelBits * record, uint8_t blue, uint8_t green, uint8_t red, uint8_t alpha) {
    *record = {blue, green, red, alpha};
}
