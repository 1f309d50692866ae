// Texture containers on the block-codec benchmarks' images: container size against the raw
// blocks and against zlib level 9 of the same blocks, and decoding speed. Informative: no peer
// reads this format.
#include "BenchUtil.h"
#include "Engine/Image/ImgDxt.h"
#include "Engine/Image/ImgQtex.h"
#include "ImgBenchImages.h"

#include <cstring>
#include <string>
#include <vector>
#ifdef OV_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

// Turns each benchmark image into DXT blocks, packs them into a container once per format, and
// measures the result. The container's size is set against the raw block bytes and, where zlib is
// built in, against zlib's output for the same bytes; repeated decoding then gives a rate. The
// pixel format and block kind paired here must agree, since one sets the block's size and the
// other drives the encoder.
struct Kind {
    const char *    name;
    ImgFormat       format;
    ImgDxtBlockKind block;
};

// Level 0 of the image as blocks of the format.
std::vector<uint8_t> Encode(const BenchImage & image, const Kind & kind) {
    const uint32_t bytesPerBlock = kind.format == IMG_DXT1 ? 8 : 16;
    std::vector<uint8_t> blocks(size_t(image.Blocks()) * bytesPerBlock);
    // Blocks are stored row by row, with n counting on across rows. The divisions by 4 leave out a
    // partial block at the right or bottom edge.
    for (uint32_t by = 0, n = 0; by < image.height / 4; ++by) {
        for (uint32_t bx = 0; bx < image.width / 4; ++bx, ++n) {
            uint8_t rgba[64];
            uint32_t pixels[16], words[4], count;
            image.Block(bx, by, rgba);
            BenchImgToArgb(rgba, pixels);
            ImgDxtEncodeBlock(words, &count, pixels, kind.block, IMG_DXT_STRAIGHT);
            // count is in 32-bit words: the 8 bytes of a DXT1 block are 2 words, the 16 bytes of
            // the other formats are 4.
            std::memcpy(&blocks[size_t(n) * bytesPerBlock], words, 4 * count);
        }
    }
    return blocks;
}

size_t Zlib9(const std::vector<uint8_t> & data) {
#ifdef OV_HAVE_ZLIB
    // length goes in as the buffer's capacity and comes back as the compressed size, so the buffer
    // starts at zlib's worst-case bound.
    uLongf length = compressBound(uLong(data.size()));
    std::vector<uint8_t> out(length);
    compress2(out.data(), &length, data.data(), uLong(data.size()), 9);
    return length;
#else
    (void)data;
    // Zero stands for no result, and main then prints no zlib comparison.
    return 0;
#endif
}

} // namespace

int main() {
    const Kind kinds[] = {{"dxt1", IMG_DXT1, IMG_DXT_ONE_BIT},
                          {"dxt3", IMG_DXT3, IMG_DXT_EXPLICIT},
                          {"dxt5", IMG_DXT5, IMG_DXT_INTERPOLATED}};
    for (const BenchImage & image : BenchImgLoad()) {
        for (const Kind & kind : kinds) {
            std::vector<uint8_t> blocks = Encode(image, kind);
            const ImgSize size{image.width, image.height};
            ImgBuffer levels[] = {blocks.data()};
            TArray<uint8_t> container;
            ImgQtexWrite(levels, kind.format, size, 1, &container);
            const std::string name = "img_qtex_" + image.name + "_" + kind.name;
            const double ours = double(container.Count());
            BenchPrint((name + "_size_vs_raw").c_str(), ours, double(blocks.size()), "bytes", blocks.size() / ours);
            if (const size_t z = Zlib9(blocks))
                BenchPrint((name + "_size_vs_zlib9").c_str(), ours, double(z), "bytes", double(z) / ours);

            ImgBuffer * decoded = ImgMemAlloc(kind.format, size, 1, nullptr);
            constexpr int ROUNDS = 20;
            const double seconds = BenchMedianSeconds(5, [&] {
                for (int r = 0; r < ROUNDS; ++r)
                    ImgQtexDecode(container.Data(), container.Count(), kind.format, size, 1, decoded, nullptr);
            });
            ImgMemFree(decoded);
            // The rate counts raw block bytes, not the container's. A 1024 x 1024 DXT1 image has
            // 65536 blocks of 8 bytes, 524288 in all; 20 rounds in 0.01 s give about 1049 MB/s.
            BenchReportEnv((name + "_decode").c_str(), double(blocks.size()) * ROUNDS / seconds / 1e6, nullptr, "MB/s");
        }
    }
    return 0;
}
