// Decoding image files against stb_image (stbi_load_from_memory) on the same bytes: a 1024 x 1024
// TGA uncoded and run-length coded, a 24-bit BMP and a run-length coded RGB PSD. MB/s of decoded
// pixels; ours includes the header check and the image buffer's allocation, as stb's does.
#include "BenchUtil.h"
#include "Engine/Image/ImgBmp.h"
#include "Engine/Image/ImgPsd.h"
#include "Engine/Image/ImgTga.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#define STBI_ONLY_PSD
#include <stb_image.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kSide = 1024;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Pixels of `ps` bytes: noise (nothing to code in runs), or flat spans of 4 to 67 pixels with
// some noise between them, like interface art.
Bytes Pixels(size_t ps, bool runs) {
    std::mt19937 rng(41);
    Bytes p(size_t(kSide) * kSide * ps);
    for (size_t i = 0; i < p.size();) {
        if (runs && rng() % 4) {
            uint32_t colour = rng(), n = 4 + rng() % 64;
            for (uint32_t k = 0; k < n && i < p.size(); ++k)
                for (size_t c = 0; c < ps && i < p.size(); ++c)
                    p[i++] = uint8_t(colour >> (8 * c));
        } else {
            p[i++] = uint8_t(rng());
        }
    }
    return p;
}

Bytes Write(ImgFileWrite write, ImgFormat format, const Bytes & pixels) {
    ImgBuffer * image = ImgMemAlloc(format, {kSide, kSide}, 1, nullptr);
    std::memcpy(image[0], pixels.data(), pixels.size());
    ImgFileBytes out;
    write(image, nullptr, format, {kSide, kSide}, 1, &out);
    ImgMemFree(image);
    return Bytes(out.begin(), out.end());
}

// A PackBits PSD of three planes: each row of each plane as literal and run packets.
Bytes PackBitsPsd(const Bytes & rgb) {
    Bytes f = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3};
    f.resize(40);
    ImgFilePutBe32(f.data() + 14, kSide);
    ImgFilePutBe32(f.data() + 18, kSide);
    ImgFilePutBe16(f.data() + 22, 8);
    ImgFilePutBe16(f.data() + 24, 3);
    ImgFilePutBe16(f.data() + 38, 1);
    Bytes counts(3 * kSide * 2), rows;
    for (uint32_t plane = 0; plane < 3; ++plane) {
        for (uint32_t y = 0; y < kSide; ++y) {
            size_t start = rows.size();
            auto at = [&](uint32_t x) { return rgb[(size_t(y) * kSide + x) * 3 + 2 - plane]; };
            for (uint32_t x = 0; x < kSide;) {
                uint32_t run = 1;
                while (run < 128 && x + run < kSide && at(x + run) == at(x))
                    ++run;
                if (run >= 3) {
                    rows.push_back(uint8_t(257 - run));
                    rows.push_back(at(x));
                    x += run;
                    continue;
                }
                uint32_t n = 0;
                while (n < 128 && x + n < kSide && !(x + n + 2 < kSide && at(x + n) == at(x + n + 1) &&
                                                     at(x + n) == at(x + n + 2)))
                    ++n;
                n = std::max(n, 1u);
                rows.push_back(uint8_t(n - 1));
                for (uint32_t k = 0; k < n; ++k)
                    rows.push_back(at(x + k));
                x += n;
            }
            ImgFilePutBe16(counts.data() + 2 * (plane * kSide + y), uint32_t(rows.size() - start));
        }
    }
    f.insert(f.end(), counts.begin(), counts.end());
    f.insert(f.end(), rows.begin(), rows.end());
    return f;
}

void Compare(const char name[], const Bytes & file, ImgFileReadHeader check, ImgFileDecode decode) {
    ImgFormat format;
    ImgSize size;
    uint32_t levels;
    if (!check(file.data(), file.size(), &format, &size, &levels)) {
        std::printf("%s: refused\n", name);
        return;
    }
    double megabytes = double(size.width) * size.height * ImgFmtBitsPerPixel(format) / 8 / 1e6;
    auto ours = [&] {
        ImgFormat f;
        ImgSize s;
        uint32_t l;
        check(file.data(), file.size(), &f, &s, &l);
        ImgBuffer * image = ImgMemAlloc(f, s, l, nullptr);
        decode(file.data(), file.size(), f, s, l, image, nullptr);
        ImgMemFree(image);
    };
    auto ref = [&] {
        int w, h, n;
        stbi_uc * pixels = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &n, 0);
        stbi_image_free(pixels);
    };
    std::vector<double> a, b;
    for (int round = 0; round < 9; ++round) {
        a.push_back(BenchMedianSeconds(1, ours));
        b.push_back(BenchMedianSeconds(1, ref));
    }
    double oursRate = megabytes / Median(a), refRate = megabytes / Median(b);
    BenchPrint(name, oursRate, refRate, "MB/s", oursRate / refRate);
}

} // namespace

int main() {
    Bytes noisy = Pixels(3, false), flat = Pixels(3, true), flatArgb = Pixels(4, true);
    Bytes tgaRaw = Write(ImgTgaWrite, IMG_RGB_888, noisy);
    Bytes tgaRle = Write(ImgTgaWrite, IMG_ARGB_8888, flatArgb);
    // Our writer starts the pixels at offset 56; this stb_image takes only 54 (a header without a
    // gap): the same file with the two gap bytes left out.
    Bytes bmp = Write(ImgBmpWrite, IMG_RGB_888, noisy);
    bmp.erase(bmp.begin() + 54, bmp.begin() + 56);
    ImgFilePutLe32(bmp.data() + 2, uint32_t(bmp.size()));
    ImgFilePutLe32(bmp.data() + 10, 54);
    Bytes psd = PackBitsPsd(flat);
    if (!(tgaRle[2] & 8) || tgaRaw[2] & 8)
        std::printf("unexpected TGA coding\n");
    Compare("img_decode_tga_raw_vs_stb", tgaRaw, ImgTgaReadHeader, ImgTgaDecode);
    Compare("img_decode_tga_rle_vs_stb", tgaRle, ImgTgaReadHeader, ImgTgaDecode);
    Compare("img_decode_bmp24_vs_stb", bmp, ImgBmpReadHeader, ImgBmpDecode);
    Compare("img_decode_psd_rle_vs_stb", psd, ImgPsdReadHeader, ImgPsdDecode);
    return 0;
}
