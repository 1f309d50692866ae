// A 1024 x 768 screenshot written as the program writes it (GrImageSaveFile of an "XRGB 8888"
// image to a ".jpg" name) against cjpeg at the same quality on the same pixels on the host.
// bench/run passes the pixels as a PPM file in OV_BENCH_SHOT and cjpeg's shots per second in
// OV_REF_SHOT_JPEG. Informative: both encoders do the same work, the system's behind ours.
#include "BenchUtil.h"
#include "Engine/Gr/GrImage.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kWidth = 1024, kHeight = 768;

// The PPM's pixels as "XRGB 8888"; empty when the file is not a 1024 x 768 8-bit PPM.
std::vector<uint32_t> ReadPpm(const char path[]) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    uint32_t width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    in.get();
    if (!in || magic != "P6" || width != kWidth || height != kHeight || maximum != 255)
        return {};
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    if (!in.read(reinterpret_cast<char *>(rgb.data()), std::streamsize(rgb.size())))
        return {};
    std::vector<uint32_t> pixels(size_t(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    return pixels;
}

} // namespace

int main() {
    const char * shot = std::getenv("OV_BENCH_SHOT");
    const char * folder = std::getenv("OV_BENCH_MEMORY_DIR");
    std::vector<uint32_t> pixels = shot ? ReadPpm(shot) : std::vector<uint32_t>{};
    if (pixels.empty() || !folder) {
        std::printf("# UiScreenshotJpeg: no shot in OV_BENCH_SHOT or no OV_BENCH_MEMORY_DIR\n");
        return 0;
    }
    std::wstring path;
    for (const char * c = folder; *c; ++c)
        path.push_back(wchar_t(*c));
    path += L"\\ov001.jpg";
    const ImgBuffer image[2] = {reinterpret_cast<uint8_t *>(pixels.data()), nullptr};
    bool written = true;
    const double seconds = BenchMedianSeconds(7, [&] {
        written = GrImageSaveFile(path.c_str(), image, nullptr, IMG_XRGB_8888, {kWidth, kHeight}, 1) && written;
    });
    if (!written) {
        std::printf("# UiScreenshotJpeg: the JPEG could not be written\n");
        return 0;
    }
    BenchReportEnv("UiScreenshotJpeg", 1 / seconds, "OV_REF_SHOT_JPEG", "shots/s");
    return 0;
}
