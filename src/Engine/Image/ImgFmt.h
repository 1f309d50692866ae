// Pixel formats: the one table of the 23 layouts every image, level and converter names.
#pragma once
#include <cstdint>

// Width and height in pixels.
struct ImgSize {
    uint32_t width;
    uint32_t height;
};

using ImgFormat = uint32_t;

enum : ImgFormat {
    IMG_ARGB_8888,
    IMG_XRGB_8888,
    IMG_ARGB_4444,
    IMG_ARGB_1555,
    IMG_RGB_888,
    IMG_RGB_565,
    IMG_RGB_555,
    IMG_R_32F,
    IMG_AL_88,
    IMG_AL_44,
    IMG_AL_8,
    IMG_L_8,
    IMG_A_8,
    IMG_P_8,
    IMG_VU_88,
    IMG_DXT1,
    IMG_DXT2,
    IMG_DXT3,
    IMG_DXT4,
    IMG_DXT5,
    IMG_DXTA,
    IMG_DXTL,
    IMG_DXTN,
    IMG_FORMAT_COUNT,  // also the not-found answer of ImgFmtFindByMasks
};

enum : uint32_t {
    IMG_FMT_COMPRESSED    = 0x001,  // stored in 4x4 blocks
    IMG_FMT_RGB_MASKS     = 0x002,  // blue, green, red and alpha masks describe the pixel
    IMG_FMT_LUM_MASKS     = 0x004,  // a luminance mask (red slot) and an alpha mask
    IMG_FMT_PALETTE       = 0x008,  // 8-bit index into 256 colours
    IMG_FMT_COLOR         = 0x010,
    IMG_FMT_ALPHA         = 0x020,
    IMG_FMT_ALPHA_1BIT    = 0x040,
    IMG_FMT_ALPHA_GRADED  = 0x080,
    IMG_FMT_INTENSITY     = 0x100,  // one channel: luminance or red only
    IMG_FMT_NORMAL_MAP    = 0x200,
    IMG_FMT_SIGNED_UV     = 0x400,
};

// Channel widths in bits.
struct ImgChannelBits {
    uint8_t blue, green, red, alpha;
};

struct ImgChannelMasks {
    uint32_t blue, green, red, alpha;
};

uint32_t        ImgFmtGetFlags(ImgFormat format);
uint32_t        ImgFmtBitsPerPixel(ImgFormat format);
uint32_t        ImgFmtAlphaBits(ImgFormat format);
ImgSize         ImgFmtGetBlockSize(ImgFormat format);
const wchar_t * ImgFmtGetName(ImgFormat format);
ImgChannelBits  ImgFmtGetChannelBits(ImgFormat format);
ImgChannelMasks ImgFmtGetMasks(ImgFormat format);
// The first format whose mask flag (luminance or RGB) and four masks match; IMG_FORMAT_COUNT if none.
ImgFormat       ImgFmtFindByMasks(const ImgChannelMasks & masks, uint32_t luminance);
// One pixel value of `source` as a pixel of `target`; both must be described by masks.
uint32_t        ImgFmtConvertPixel(ImgFormat target, ImgFormat source, uint32_t value);
void            ImgFmtChannelsInit(ImgChannelBits * record, uint8_t blue, uint8_t green, uint8_t red,
                                   uint8_t alpha);

// An n-bit channel value (n = 0, 1, 4, 5, 6 or 8; 0 means absent) widened to 8 bits, and back.
uint32_t        ImgFmtExpandChannel(uint32_t value, uint32_t width);
uint32_t        ImgFmtReduceChannel(uint32_t value, uint32_t width);
