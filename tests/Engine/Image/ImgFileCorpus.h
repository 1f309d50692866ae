// Small image files of every readable kind, made by this program's writers and by hand, as the
// starting points of mutation tests and fuzzing: writer outputs, a PackBits PSD, a DDS cube map,
// and the damaged files the readers must refuse or stay inside.
#pragma once
#include "Engine/Image/ImgBmp.h"
#include "Engine/Image/ImgCalc.h"
#include "Engine/Image/ImgDds.h"
#include "Engine/Image/ImgPcx.h"
#include "Engine/Image/ImgPsd.h"
#include "Engine/Image/ImgTga.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace ImgFileTest {

// Builds a list of named byte vectors for tests that feed them to the image readers. WriteOne
// fills a fresh image with a seeded pattern and returns what one writer makes of it. BuildCorpus
// collects such outputs, then patches header fields or splices in bytes at known offsets to get
// the damaged ones. The refused flag carries the expected result along with the bytes: the corpus
// test wants no reader to accept a refused file and exactly one to accept any other.
struct CorpusFile {
    std::string          name;
    std::vector<uint8_t> bytes;
    bool                 refused = false;  // no reader may accept it
};

inline std::vector<uint8_t> WriteOne(ImgFileWrite write, ImgFormat format, ImgSize size, uint32_t levels,
                                     uint32_t seed) {
    uint32_t * palette = nullptr;
    bool palettised = ImgFmtGetFlags(format) & IMG_FMT_PALETTE;
    ImgBuffer * image = ImgMemAlloc(format, size, levels, palettised ? &palette : nullptr);
    for (uint32_t n = 0; n < levels; ++n) {
        size_t bytes = size_t(ImgCalcLevelSize(format, size, n));
        // With seed 3, bytes 7, 8 and 9 become 1, 0 and 3; seed 0 makes the whole level zero, one
        // long run for the RLE writers.
        for (size_t i = 0; i < bytes; ++i)
            image[n][i] = uint8_t(((i / 7) * seed) >> (i % 3));  // runs and changes
    }
    if (palette) {
        for (uint32_t i = 0; i < 256; ++i)
            palette[i] = 0xFF000000 | i * seed;
    }
    ImgFileBytes out;
    write(image, palette, format, size, levels, &out);
    ImgMemFree(image);
    return std::vector<uint8_t>(out.begin(), out.end());
}

inline std::vector<CorpusFile> BuildCorpus() {
    std::vector<CorpusFile> c;
    c.push_back({"tga-argb", WriteOne(ImgTgaWrite, IMG_ARGB_8888, {9, 5}, 1, 3)});
    c.push_back({"tga-rle", WriteOne(ImgTgaWrite, IMG_RGB_888, {12, 6}, 1, 0)});
    c.push_back({"tga-p8", WriteOne(ImgTgaWrite, IMG_P_8, {6, 3}, 1, 5)});
    c.push_back({"tga-1555", WriteOne(ImgTgaWrite, IMG_ARGB_1555, {5, 4}, 1, 9)});
    c.push_back({"bmp-888", WriteOne(ImgBmpWrite, IMG_RGB_888, {7, 3}, 1, 3)});
    c.push_back({"bmp-565", WriteOne(ImgBmpWrite, IMG_RGB_565, {5, 3}, 1, 11)});
    c.push_back({"bmp-rle8", WriteOne(ImgBmpWriteEx, IMG_P_8, {40, 6}, 1, 0)});
    c.push_back({"psd-argb", WriteOne(ImgPsdWrite, IMG_ARGB_8888, {6, 3}, 1, 3)});
    c.push_back({"psd-p8", WriteOne(ImgPsdWrite, IMG_P_8, {4, 2}, 1, 7)});
    c.push_back({"pcx-888", WriteOne(ImgPcxWrite, IMG_RGB_888, {9, 4}, 1, 0)});
    c.push_back({"pcx-p8", WriteOne(ImgPcxWrite, IMG_P_8, {9, 4}, 1, 13)});
    c.push_back({"dcx-p8", WriteOne(ImgDcxWrite, IMG_P_8, {8, 4}, 4, 3)});
    c.push_back({"dds-dxt1", WriteOne(ImgDdsWrite, IMG_DXT1, {16, 8}, 5, 3)});
    c.push_back({"dds-argb", WriteOne(ImgDdsWrite, IMG_ARGB_8888, {4, 4}, 3, 7)});
    // A cube map: the faces of a 4 x 4 "ARGB 8888" image with three levels.
    std::vector<uint8_t> cube = WriteOne(ImgDdsWrite, IMG_ARGB_8888, {4, 4}, 3, 5);
    // A copy, because insert must not take iterators into the vector it grows. The face is 64 + 16
    // + 4 = 84 bytes, after the 128-byte header.
    std::vector<uint8_t> face(cube.begin() + 128, cube.end());
    for (int f = 1; f < 6; ++f)
        cube.insert(cube.end(), face.begin(), face.end());
    // Offset 112 is the second caps word: the cube map bit 0x200 plus the six face bits 0xFC00.
    ImgFilePutLe32(cube.data() + 112, 0xFE00);
    c.push_back({"dds-cube", cube});
    // A PackBits grey PSD of 4 x 2.
    std::vector<uint8_t> psd = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 4, 0, 8, 0, 1,
                                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 4, 0xFD, 7, 1, 1, 2, 3};
    c.push_back({"psd-rle", psd});
    // Damaged files the readers must refuse or decode inside their bounds.
    std::vector<uint8_t> dds = WriteOne(ImgDdsWrite, IMG_DXT1, {16, 8}, 5, 3);
    ImgFilePutLe32(dds.data() + 4, 0xFFFFFFF0);
    c.push_back({"dds-header-huge", dds, true});
    dds = WriteOne(ImgDdsWrite, IMG_DXT1, {16, 8}, 5, 3);
    ImgFilePutLe32(dds.data() + 28, 0);
    c.push_back({"dds-mips-0", dds, true});
    // Not marked refused: one reader has to accept 1000 levels on a 16 x 8 image, whose chain
    // reaches 1 x 1 at the fifth.
    ImgFilePutLe32(dds.data() + 28, 1000);
    c.push_back({"dds-mips-1000", dds});
    std::vector<uint8_t> rle = WriteOne(ImgBmpWriteEx, IMG_P_8, {40, 6}, 1, 0);
    size_t end = rle.size() - 2;
    // Two delta escapes go in ahead of the last two bytes; the first moves 3 right and 250 down in
    // an image of 6 rows.
    rle.insert(rle.begin() + long(end), {0, 2, 3, 250, 0, 2, 255, 255});
    ImgFilePutLe32(rle.data() + 2, uint32_t(rle.size()));
    c.push_back({"bmp-rle8-delta-past-bottom", rle});
    std::vector<uint8_t> tga = WriteOne(ImgTgaWrite, IMG_RGB_888, {12, 6}, 1, 0);
    tga.resize(tga.size() - 26);
    // 0xFF repeats one pixel 128 times and 0x7F announces 128 raw pixels with two bytes left,
    // while the image has 72 pixels.
    tga.insert(tga.end(), {0xFF, 1, 2, 3, 0x7F, 4, 5});
    c.push_back({"tga-packets-past-end", tga});
    std::vector<uint8_t> wrap = WriteOne(ImgPsdWrite, IMG_L_8, {4, 2}, 1, 3);
    // In 32 bits, 34 + 0xFFFFFFFC wraps to 30, back to the length field itself.
    ImgFilePutBe32(wrap.data() + 30, 0xFFFFFFFC);
    c.push_back({"psd-section-wraps", wrap, true});
    // 1,024 DCX pages of 1 x 1.
    std::vector<uint8_t> page = WriteOne(ImgPcxWrite, IMG_L_8, {1, 1}, 1, 3);
    std::vector<uint8_t> dcx(4 + 4096);
    ImgFilePutLe32(dcx.data(), 0x3ADE68B1);
    for (uint32_t n = 0; n < 1024; ++n) {
        // The current size is where the page about to be appended starts, 4100 for the first, so
        // the entry is written before the insert.
        ImgFilePutLe32(dcx.data() + 4 + 4 * n, uint32_t(dcx.size()));
        dcx.insert(dcx.end(), page.begin(), page.end());
    }
    c.push_back({"dcx-1024-pages", dcx, true});
    return c;
}

} // namespace ImgFileTest
