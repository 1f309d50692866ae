// Block encoding speed, DXT1 and DXT5, against stb_dxt compiled into the same program (its
// default mode and its high-quality mode) on the same images.
#include "BenchUtil.h"
#include "ImgBenchImages.h"
#include "Engine/Image/ImgDxt.h"

#define STB_DXT_IMPLEMENTATION
#include <stb_dxt.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

volatile uint32_t g_sink;

struct Prepared {
    std::vector<uint32_t> argb;  // 16 words per block, in block order
    std::vector<uint8_t>  rgba;  // 64 bytes per block
    uint32_t              blocks;
};

Prepared Prepare(const BenchImage & image) {
    Prepared p{{}, {}, image.Blocks()};
    p.argb.resize(size_t(p.blocks) * 16);
    p.rgba.resize(size_t(p.blocks) * 64);
    for (uint32_t by = 0, n = 0; by < image.height / 4; ++by) {
        for (uint32_t bx = 0; bx < image.width / 4; ++bx, ++n) {
            image.Block(bx, by, &p.rgba[size_t(n) * 64]);
            BenchImgToArgb(&p.rgba[size_t(n) * 64], &p.argb[size_t(n) * 16]);
        }
    }
    return p;
}

void Ours(const Prepared & p, bool dxt5) {
    uint32_t sum = 0;
    for (uint32_t n = 0; n < p.blocks; ++n) {
        uint32_t pixels[16], words[4], count;
        std::copy(&p.argb[size_t(n) * 16], &p.argb[size_t(n) * 16] + 16, pixels);
        ImgDxtEncodeBlock(words, &count, pixels, dxt5 ? IMG_DXT_INTERPOLATED : IMG_DXT_ONE_BIT, IMG_DXT_STRAIGHT);
        sum += words[count - 1];
    }
    g_sink = sum;
}

void Stb(const Prepared & p, bool dxt5, int mode) {
    uint32_t sum = 0;
    for (uint32_t n = 0; n < p.blocks; ++n) {
        unsigned char out[16];
        stb_compress_dxt_block(out, &p.rgba[size_t(n) * 64], dxt5, mode);
        sum += out[dxt5 ? 12 : 4];
    }
    g_sink = sum;
}

} // namespace

int main() {
    for (const BenchImage & image : BenchImgLoad()) {
        Prepared p = Prepare(image);
        for (bool dxt5 : {false, true}) {
            // The three encoders take turns, so that a change in machine load touches all alike.
            const std::vector<BenchSide> sides = BenchInterleaved({[&] { Ours(p, dxt5); },
                                                                   [&] { Stb(p, dxt5, STB_DXT_NORMAL); },
                                                                   [&] { Stb(p, dxt5, STB_DXT_HIGHQUAL); }});
            std::string name = std::string(dxt5 ? "dxt5_" : "dxt1_") + image.name;
            BenchPrintRate(name + "_vs_stb", p.blocks, "blocks/s", sides[0], sides[1]);
            BenchPrintRate(name + "_vs_stb_highqual", p.blocks, "blocks/s", sides[0], sides[2]);
        }
    }
    return 0;
}
