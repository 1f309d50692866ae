// Images shared by the block-codec benchmarks: a gradient and noise made here, and ImageMagick's
// plasma and logo (raw RGBA files listed in images.txt of the folder in OV_BENCH_IMAGES, written
// by tools/img_fixtures.py). Sides are multiples of 4.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

struct BenchImage {
    std::string          name;
    uint32_t             width, height;
    std::vector<uint8_t> rgba;

    // The 4x4 block at block column bx, row by, as RGBA bytes.
    void Block(uint32_t bx, uint32_t by, uint8_t out[64]) const {
        for (uint32_t row = 0; row < 4; ++row) {
            const uint8_t * from = rgba.data() + 4 * ((size_t(by) * 4 + row) * width + bx * 4);
            std::copy(from, from + 16, out + 16 * row);
        }
    }
    uint32_t Blocks() const { return width / 4 * (height / 4); }
};

inline std::vector<BenchImage> BenchImgLoad() {
    std::vector<BenchImage> images;
    BenchImage gradient{"gradient", 256, 256, {}};
    for (uint32_t y = 0; y < 256; ++y) {
        for (uint32_t x = 0; x < 256; ++x)
            gradient.rgba.insert(gradient.rgba.end(), {uint8_t(x), uint8_t(y), uint8_t(255 - (x + y) / 2), uint8_t(x ^ y)});
    }
    images.push_back(std::move(gradient));
    BenchImage noise{"noise", 256, 256, std::vector<uint8_t>(256 * 256 * 4)};
    std::mt19937 rng(36);
    for (uint8_t & b : noise.rgba)
        b = uint8_t(rng());
    images.push_back(std::move(noise));

    const char * folder = std::getenv("OV_BENCH_IMAGES");
    if (!folder)
        return images;
    std::FILE * list = std::fopen((std::string(folder) + "/images.txt").c_str(), "r");
    if (!list)
        return images;
    char name[64];
    unsigned width, height;
    while (std::fscanf(list, "%63s %u %u", name, &width, &height) == 3) {
        BenchImage image{name, width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
        std::FILE * f = std::fopen((std::string(folder) + "/" + name + ".rgba").c_str(), "rb");
        if (f && std::fread(image.rgba.data(), 1, image.rgba.size(), f) == image.rgba.size())
            images.push_back(std::move(image));
        if (f)
            std::fclose(f);
    }
    std::fclose(list);
    return images;
}

// RGBA bytes as the codec's ARGB words.
inline void BenchImgToArgb(const uint8_t rgba[64], uint32_t pixels[16]) {
    for (int i = 0; i < 16; ++i) {
        const uint8_t * p = rgba + 4 * i;
        pixels[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
}
