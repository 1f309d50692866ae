// Quality of the block encoder: PSNR of our DXT1 and DXT5 blocks against libsquish's range fit
// (the target) and cluster fit (informative), every block decoded by libsquish.
#include "../BenchUtil.h"
#include "../ImgBenchImages.h"
#include "Engine/Image/ImgDxt.h"

#include <squish.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Our blocks for the whole image, in squish's block order.
std::vector<uint8_t> EncodeOurs(const BenchImage & image, bool dxt5) {
    // Bytes for each 4 x 4 block: DXT5 puts 8 bytes of alpha before the 8 bytes of colour that
    // DXT1 has alone.
    size_t blockBytes = dxt5 ? 16 : 8;
    std::vector<uint8_t> blocks(image.Blocks() * blockBytes);
    // n runs through the blocks row by row. The divisions drop partial blocks while squish rounds
    // up (a width of 250 gives 62 here and 63 there), so the orders match only for sides that are
    // multiples of 4.
    for (uint32_t by = 0, n = 0; by < image.height / 4; ++by) {
        for (uint32_t bx = 0; bx < image.width / 4; ++bx, ++n) {
            uint8_t rgba[64];
            uint32_t pixels[16], words[4], count;
            image.Block(bx, by, rgba);
            BenchImgToArgb(rgba, pixels);
            ImgDxtEncodeBlock(words, &count, pixels, dxt5 ? IMG_DXT_INTERPOLATED : IMG_DXT_ONE_BIT,
                              IMG_DXT_STRAIGHT);
            // The word array has room for a DXT5 block; for DXT1 only its first two words are
            // copied.
            std::memcpy(&blocks[n * blockBytes], words, blockBytes);
        }
    }
    return blocks;
}

// The flags carry both the block format and the colour fit; the storage size follows from the
// format alone.
std::vector<uint8_t> EncodeSquish(const BenchImage & image, int flags) {
    std::vector<uint8_t> blocks(squish::GetStorageRequirements(int(image.width), int(image.height), flags));
    squish::CompressImage(image.rgba.data(), int(image.width), int(image.height), blocks.data(), flags);
    return blocks;
}

// Both values are in decibels, higher is better, and they are capped at 99.
struct Psnr {
    double rgb, alpha;
};

// DXT1 colour counts only where the source is opaque (transparent pixels have no colour).
Psnr Measure(const BenchImage & image, const std::vector<uint8_t> & blocks, int format) {
    std::vector<uint8_t> out(image.rgba.size());
    squish::DecompressImage(out.data(), int(image.width), int(image.height), blocks.data(), format);
    double rgb = 0, alpha = 0;
    size_t counted = 0;
    for (size_t i = 0; i < out.size(); i += 4) {
        const uint8_t * a = &image.rgba[i];
        const uint8_t * b = &out[i];
        // The bytes are promoted to int before the subtraction, so negative differences are kept.
        // Alpha is summed before the test below, so transparent pixels still count towards it.
        alpha += double(a[3] - b[3]) * (a[3] - b[3]);
        if (format == squish::kDxt1 && a[3] < 128)
            continue;
        for (int c = 0; c < 3; ++c)
            rgb += double(a[c] - b[c]) * (a[c] - b[c]);
        ++counted;
    }
    // PSNR against a peak of 255: a mean squared error of 4 gives 10 * log10(65025 / 4), about
    // 42.1 dB.
    auto db = [](double squaredError, double samples) {
        // A fully transparent DXT1 image counts no colour samples; dividing by at least 1 then
        // gives an error of 0 rather than 0 / 0.
        double mse = squaredError / std::max(samples, 1.0);
        return mse > 0 ? std::min(99.0, 10 * std::log10(255.0 * 255.0 / mse)) : 99.0;
    };
    // Colour has three samples for each counted pixel, alpha has one for every pixel.
    return {db(rgb, 3.0 * counted), db(alpha, double(out.size() / 4))};
}

// With OV_BENCH_DUMP=N, the N blocks where our colour error most exceeds the reference's.
void DumpWorst(const BenchImage & image, const std::vector<uint8_t> & ours, const std::vector<uint8_t> & ref,
               int format) {
    const char * dump = std::getenv("OV_BENCH_DUMP");
    if (!dump)
        return;
    // The colour part is the last 8 bytes of a block: offset 0 in DXT1, offset 8 in DXT5.
    size_t blockBytes = format == squish::kDxt1 ? 8 : 16, colourAt = blockBytes - 8;
    struct Worst {
        double excess;
        uint32_t n;
    };
    std::vector<Worst> worst;
    uint32_t across = image.width / 4;
    for (uint32_t n = 0; n < image.Blocks(); ++n) {
        uint8_t source[64], a[64], b[64];
        // Turns the running number back into a block position: with 64 blocks across, block 130 is
        // column 2, row 2.
        image.Block(n % across, n / across, source);
        squish::Decompress(a, &ours[n * blockBytes], format);
        squish::Decompress(b, &ref[n * blockBytes], format);
        double excess = 0;
        for (int i = 0; i < 64; ++i) {
            // Every fourth byte is alpha and is left out. The sum is our squared error minus the
            // reference's, so it is positive where ours is worse. Unlike in Measure, transparent
            // DXT1 pixels are included.
            if (i % 4 != 3)
                excess += double(a[i] - source[i]) * (a[i] - source[i]) - double(b[i] - source[i]) * (b[i] - source[i]);
        }
        worst.push_back({excess, n});
    }
    std::sort(worst.begin(), worst.end(), [](const Worst & x, const Worst & y) { return x.excess > y.excess; });
    // Text that isn't a number parses as 0 and prints no blocks; a number above the block count is
    // cut to it.
    for (size_t k = 0; k < std::min<size_t>(worst.size(), std::strtoul(dump, nullptr, 10)); ++k) {
        uint32_t n = worst[k].n;
        uint8_t source[64];
        image.Block(n % across, n / across, source);
        auto words = [&](const std::vector<uint8_t> & blocks) {
            uint32_t w[2];
            std::memcpy(w, &blocks[n * blockBytes + colourAt], 8);
            // The first word holds the two 5:6:5 endpoint colours, the first in the low half:
            // 001ff800 prints as "f800 001f". The second word holds the sixteen 2-bit indices.
            std::printf(" %04x %04x %08x", w[0] & 0xFFFF, w[0] >> 16, w[1]);
        };
        std::printf("# %s block %u excess %.0f: ours", image.name.c_str(), n, worst[k].excess);
        words(ours);
        std::printf(", ref");
        words(ref);
        std::printf("\n#   rgb:");
        for (int i = 0; i < 16; ++i)
            std::printf(" %02x%02x%02x", source[4 * i], source[4 * i + 1], source[4 * i + 2]);
        std::printf("\n");
    }
}

void PrintDb(const std::string & name, double ours, double ref) {
    // The last value is ours over the reference, so above 1 means our PSNR is higher.
    BenchPrint(name.c_str(), ours, ref, "dB", ours / ref);
}

} // namespace

int main() {
    for (const BenchImage & image : BenchImgLoad()) {
        for (int format : {squish::kDxt1, squish::kDxt5}) {
            bool dxt5 = format == squish::kDxt5;
            std::string prefix = std::string(dxt5 ? "psnr_dxt5_" : "psnr_dxt1_") + image.name;
            std::vector<uint8_t> ourBlocks = EncodeOurs(image, dxt5);
            // Kept in a variable because the dump and the measurement both need these blocks; the
            // cluster fit blocks are needed only once.
            std::vector<uint8_t> rangeBlocks = EncodeSquish(image, format | squish::kColourRangeFit);
            DumpWorst(image, ourBlocks, rangeBlocks, format);
            Psnr ours = Measure(image, ourBlocks, format);
            Psnr range = Measure(image, rangeBlocks, format);
            Psnr cluster = Measure(image, EncodeSquish(image, format | squish::kColourClusterFit), format);
            PrintDb(prefix + "_rgb_vs_squish_range", ours.rgb, range.rgb);
            PrintDb(prefix + "_rgb_vs_squish_cluster", ours.rgb, cluster.rgb);
            // The range fit result serves as the alpha reference because squish's fit flags choose
            // how colour is encoded, not alpha.
            if (dxt5)
                PrintDb(prefix + "_alpha_vs_squish", ours.alpha, range.alpha);
        }
    }
    return 0;
}
