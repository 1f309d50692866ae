/*
 * Turns a built-in picture into plain texels and picks the logo for the user's language.
 * DnPictureExpand decompresses the stored data into 8-byte blocks, has DnDecodeBlock expand each
 * one and copies the 16 texels to their place. The output is filled in after decompression
 * succeeds, so a failure leaves it empty.
 */
#include "Net/Game/Download/DnPicture.h"
#include "Base/compress/CmpApi.h"
#include "Base/rtl/Log.h"
#include "Const/Const.h"
#include "Os/OsLocale.h"

namespace IDnPicture {

constexpr uint32_t BLOCK = 4;
constexpr uint32_t BLOCK_BYTES = 8;

// The top bits are repeated below, so the full range is reached: 31 becomes 248 | 7 = 255, and 0
// stays 0.
AlertColour Expand565(uint32_t c) {
    const uint32_t r = c >> 11, g = (c >> 5) & 63, b = c & 31;
    return {uint8_t(b << 3 | b >> 2), uint8_t(g << 2 | g >> 4), uint8_t(r << 3 | r >> 2), 255};
}

// Weighted mean, rounded down; the weights must not both be zero. 255 and 0 weighted 2 to 1 give
// 170.
AlertColour Mix(AlertColour a, AlertColour b, uint32_t wa, uint32_t wb) {
    const uint32_t sum = wa + wb;
    return {uint8_t((a.blue * wa + b.blue * wb) / sum), uint8_t((a.green * wa + b.green * wb) / sum),
            uint8_t((a.red * wa + b.red * wb) / sum), 255};
}

} // namespace IDnPicture

void DnDecodeBlock(const uint8_t block[8], AlertColour out[16]) {
    using namespace IDnPicture;
    const uint32_t c0 = block[0] | uint32_t(block[1]) << 8;
    const uint32_t c1 = block[2] | uint32_t(block[3]) << 8;
    const AlertColour a = Expand565(c0), b = Expand565(c1);
    AlertColour colours[4] = {a, b, Mix(a, b, 1, 1), {0, 0, 0, 0}};
    // The order of the two stored colours selects the palette; this one has four opaque entries at
    // even thirds.
    if (c0 > c1) {
        colours[2] = Mix(a, b, 2, 1);
        colours[3] = Mix(a, b, 1, 2);
    }
    const uint32_t bits = block[4] | uint32_t(block[5]) << 8 | uint32_t(block[6]) << 16 | uint32_t(block[7]) << 24;
    // Two bits per texel, lowest first: texel 5 takes bits 10 and 11.
    for (uint32_t i = 0; i < 16; ++i)
        out[i] = colours[bits >> (2 * i) & 3];
}

bool DnPictureExpand(DnPicture picture, DnPixels * out) {
    using namespace IDnPicture;
    *out = {};
    const DnPictureData & data = DN_PICTURE_DATA[picture];
    if (data.width % BLOCK || data.height % BLOCK) {
        LogPrintA(LOG_LEVEL_ERROR, "Built-in picture %u: %ux%u is not made of whole blocks", picture, data.width,
                  data.height);
        return false;
    }
    // Eight bytes per 16 texels is half a byte each, so 64 x 64 needs 2048 bytes.
    std::vector<uint8_t> blocks(size_t(data.width) * data.height / 2);
    if (!CmpDecompress(blocks.data(), uint32_t(blocks.size()), data.data, data.storedSize, nullptr, 0)) {
        LogPrintA(LOG_LEVEL_ERROR, "Built-in picture %u does not expand", picture);
        return false;
    }
    out->width = data.width;
    out->height = data.height;
    out->texels.resize(size_t(data.width) * data.height);
    const uint32_t perRow = data.width / BLOCK;
    for (size_t n = 0; n < blocks.size() / BLOCK_BYTES; ++n) {
        AlertColour texels[16];
        DnDecodeBlock(&blocks[n * BLOCK_BYTES], texels);
        // Blocks run left to right, then down: at width 16 there are four per row, so block 5
        // starts at x 4, y 4.
        const size_t x = n % perRow * BLOCK, y = n / perRow * BLOCK;
        for (uint32_t i = 0; i < 16; ++i)
            out->texels[(y + i / BLOCK) * data.width + x + i % BLOCK] = texels[i];
    }
    return true;
}

DnPicture DnLogoPicture() {
    const bool chinese = ConstEmbeddedColumn(OsGetAnsiLanguage(), OsGetUserLanguage()) ==
                         OS_LANGUAGE_CHINESE_SIMPLIFIED;
    return chinese ? DN_PICTURE_LOGO_CHINESE : DN_PICTURE_LOGO;
}
