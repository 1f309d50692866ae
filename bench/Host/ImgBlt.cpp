// Conversion speed, host-native: DXT1 and DXT5 levels of 1024 x 1024 decoded to "ARGB 8888" by
// the block converters against libsquish's DecompressImage of the same blocks on one thread
// (bench/run sets OMP_NUM_THREADS=1; the target), and
// "ARGB 8888" to and from RGB 565, ARGB 4444 and ARGB 1555 against pixman SRC composites of the
// same images (informative: the rounding differs).
#include "../BenchUtil.h"
#include "../ImgBenchImages.h"
#include "Engine/Image/ImgBlt.h"

#include <pixman.h>
#include <squish.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Side of the square level on both sides of each comparison. MakeLevel writes 256 and 4 as
// literals that depend on it (1024 / 256 = 4 tiles a row), so the three must change together.
constexpr uint32_t kSide = 1024;

// Each timed lambda stores one output value here. A volatile store must happen, so the conversion
// that produced the value can't be dropped as unused.
volatile uint32_t g_sink;

// The bench images tiled over 1024 x 1024, as RGBA bytes (libsquish's order) and ARGB words.
struct Level {
    std::vector<uint8_t>  rgba;
    std::vector<uint32_t> argb;
};

Level MakeLevel() {
    std::vector<BenchImage> images = BenchImgLoad();
    Level level{std::vector<uint8_t>(size_t(kSide) * kSide * 4), std::vector<uint32_t>(size_t(kSide) * kSide)};
    for (uint32_t y = 0; y < kSide; ++y) {
        for (uint32_t x = 0; x < kSide; ++x) {
            // Tiles are 256 pixels square, numbered by rows of four: pixel (300, 700) is in tile 2
            // * 4 + 1 = 9. The remainder reuses images when there are fewer than 16, and needs at
            // least one image.
            const BenchImage & image = images[(y / 256 * 4 + x / 256) % images.size()];
            // The inner remainders repeat an image smaller than its tile: x = 300 is tile column
            // 44, which is column 12 of a 32-wide image. A larger image shows only its top left
            // 256 x 256.
            const uint8_t * p = &image.rgba[4 * (size_t(y % 256 % image.height) * image.width + x % 256 % image.width)];
            size_t at = size_t(y) * kSide + x;
            std::copy(p, p + 4, &level.rgba[4 * at]);
            // Alpha goes to the top byte and blue to the lowest, so bytes 10 20 30 FF become the
            // word FF102030.
            level.argb[at] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
    }
    return level;
}

void Convert(void * dst, ImgFormat dstFormat, const void * src, ImgFormat srcFormat) {
    // ImgBltConvert takes an array of level pointers for each side, so the single image is wrapped
    // in an array of one.
    uint8_t * dstLevels[] = {static_cast<uint8_t *>(dst)};
    const uint8_t * srcLevels[] = {static_cast<const uint8_t *>(src)};
    ImgBltConvert(dstLevels, nullptr, dstFormat, nullptr, srcLevels, nullptr, srcFormat, nullptr, {kSide, kSide}, 1, 0,
                  nullptr);
}

// Megapixels per second of ours and of the reference, interleaved.
template <class Ours, class Ref>
void Compare(const std::string & name, Ours ours, Ref ref) {
    // The work of one call is 1024 * 1024 / 1e6 = 1.048576 megapixels, the same for both sides.
    BenchCompareRate(name, double(kSide) * kSide / 1e6, "Mpixel/s", ours, ref);
}

void Decoders(const Level & level) {
    std::vector<uint32_t> out(size_t(kSide) * kSide);
    std::vector<uint8_t> rgba(out.size() * 4);
    for (int flags : {squish::kDxt1, squish::kDxt5}) {
        std::vector<uint8_t> blocks(squish::GetStorageRequirements(kSide, kSide, flags));
        // Encoding stays outside the timed lambdas, and both decoders then read these same blocks.
        // Range fit here affects only the block contents, not what is measured.
        squish::CompressImage(level.rgba.data(), kSide, kSide, blocks.data(), flags | squish::kColourRangeFit);
        ImgFormat format = flags == squish::kDxt1 ? IMG_DXT1 : IMG_DXT5;
        Compare(flags == squish::kDxt1 ? "blt_dxt1_to_argb8888_vs_squish" : "blt_dxt5_to_argb8888_vs_squish",
                [&] {
                    Convert(out.data(), IMG_ARGB_8888, blocks.data(), format);
                    g_sink = out[12345];
                },
                [&] {
                    // The reference writes RGBA bytes to its own buffer, so neither side
                    // overwrites the other's output.
                    squish::DecompressImage(rgba.data(), kSide, kSide, blocks.data(), flags);
                    g_sink = rgba[12345];
                });
    }
}

void PixelConverters(const Level & level) {
    const struct {
        const char *         name;
        ImgFormat            format;
        pixman_format_code_t pixman;
    } formats[] = {
        {"rgb565", IMG_RGB_565, PIXMAN_r5g6b5},
        {"argb4444", IMG_ARGB_4444, PIXMAN_a4r4g4b4},
        {"argb1555", IMG_ARGB_1555, PIXMAN_a1r5g5b5},
    };
    // A copy, because pixman takes a non-const pointer to the pixels and the level is const.
    std::vector<uint32_t> argb = level.argb, argbOut(argb.size());
    std::vector<uint16_t> narrow(argb.size());
    // pixman uses the vector's storage directly and doesn't own it, so the vectors must neither be
    // resized nor destroyed while the images are in use. The last argument is the row stride in
    // bytes, 4096 here.
    pixman_image_t * wide = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, argb.data(), kSide * 4);
    pixman_image_t * wideOut = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, argbOut.data(), kSide * 4);
    for (const auto & f : formats) {
        // pixman takes 32-bit pointers for every format, hence the cast. The stride is still in
        // bytes: 1024 * 2 = 2048, a multiple of four as pixman requires.
        pixman_image_t * small =
            pixman_image_create_bits(f.pixman, kSide, kSide, reinterpret_cast<uint32_t *>(narrow.data()), kSide * 2);
        Compare(std::string("blt_argb8888_to_") + f.name + "_vs_pixman",
                [&] {
                    Convert(narrow.data(), f.format, argb.data(), IMG_ARGB_8888);
                    g_sink = narrow[777];
                },
                [&] {
                    pixman_image_composite32(PIXMAN_OP_SRC, wide, nullptr, small, 0, 0, 0, 0, 0, 0, kSide, kSide);
                    g_sink = narrow[777];
                });
        // The narrow pixels left by the comparison above are the input here, so the order of the
        // two matters. Both sides read the same buffer, whichever converter wrote it last.
        Compare(std::string("blt_") + f.name + "_to_argb8888_vs_pixman",
                [&] {
                    Convert(argbOut.data(), IMG_ARGB_8888, narrow.data(), f.format);
                    g_sink = argbOut[777];
                },
                [&] {
                    pixman_image_composite32(PIXMAN_OP_SRC, small, nullptr, wideOut, 0, 0, 0, 0, 0, 0, kSide, kSide);
                    g_sink = argbOut[777];
                });
        // Releases only the image object; the narrow buffer stays and is wrapped again in the next
        // format.
        pixman_image_unref(small);
    }
    pixman_image_unref(wide);
    pixman_image_unref(wideOut);
}

} // namespace

int main() {
    Level level = MakeLevel();
    Decoders(level);
    PixelConverters(level);
    return 0;
}
