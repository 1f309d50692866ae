// The image file readers in the order the program tries them, for the tests, the fuzz target
// and the image tool: every header check over some bytes and a decode of what one accepts.
#pragma once
#include "Engine/Image/ImgBmp.h"
#include "Engine/Image/ImgCalc.h"
#include "Engine/Image/ImgDds.h"
#include "Engine/Image/ImgMem.h"
#include "Engine/Image/ImgPcx.h"
#include "Engine/Image/ImgPsd.h"
#include "Engine/Image/ImgTga.h"

namespace ImgFileTest {

inline bool DdsReadHeader(const uint8_t * data, size_t bytes, ImgFormat * format, ImgSize * size, uint32_t * levels) {
    ImgDdsKind kind;
    return ImgDdsReadHeader(data, bytes, format, size, levels, &kind);
}

struct Reader {
    const char *      name;
    ImgFileReadHeader check;
    ImgFileDecode     decode;
};

inline constexpr Reader kReaders[] = {
    {"dds", DdsReadHeader, ImgDdsDecode},    {"bmp", ImgBmpReadHeader, ImgBmpDecode},
    {"dcx", ImgDcxReadHeader, ImgDcxDecode}, {"pcx", ImgPcxReadHeader, ImgPcxDecode},
    {"psd", ImgPsdReadHeader, ImgPsdDecode}, {"tga", ImgTgaReadHeader, ImgTgaDecode},
};

// Runs every header check; each one that accepts decodes into a fresh buffer (with a palette
// when palettised), and a DDS cube map also into six faces. Images above `maxPixels` are only
// checked. Returns how many checks accepted.
inline uint32_t RunReaders(const uint8_t * data, size_t bytes, uint64_t maxPixels) {
    uint32_t accepted = 0;
    for (const Reader & reader : kReaders) {
        ImgFormat format;
        ImgSize size;
        uint32_t levels;
        if (!reader.check(data, bytes, &format, &size, &levels))
            continue;
        ++accepted;
        if (uint64_t(size.width) * size.height > maxPixels)
            continue;
        uint32_t * palette = nullptr;
        bool palettised = ImgFmtGetFlags(format) & IMG_FMT_PALETTE;
        ImgBuffer * image = ImgMemAlloc(format, size, levels, palettised ? &palette : nullptr);
        reader.decode(data, bytes, format, size, levels, image, palette);
        ImgMemFree(image);
    }
    ImgFormat format;
    ImgSize size;
    uint32_t levels;
    ImgDdsKind kind;
    if (ImgDdsReadHeader(data, bytes, &format, &size, &levels, &kind) && kind == IMG_DDS_CUBE &&
        uint64_t(size.width) * size.height <= maxPixels) {
        ImgBuffer ** faces = ImgMemAllocLevelTable(format, size, levels);
        ImgDdsDecodeCube(data, bytes, format, size, levels, faces);
        ImgMemFree(faces);
    }
    return accepted;
}

} // namespace ImgFileTest
