// Texture files for the tests: images of seeded blocks or one colour, written by the image
// library's writers, and files on disk opened as the texture list opens them.
#pragma once
#include "Base/rtl/File.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Terrain/Texture/TrnTexture.h"

#include <cstring>
#include <random>
#include <string>

// A `side` image of `format` whose level-0 blocks come from the seed, as a file of `extension`.
inline std::string TrnTestSeededFile(ImgFormat format, uint32_t side, uint32_t seed, const wchar_t * extension) {
    ImgBuffer * image = GrImageAlloc(format, {side, side}, 1, nullptr);
    std::mt19937 rng(seed);
    const size_t bytes = size_t(side) * side * (format == IMG_DXT1 ? 4 : 8) / 8;
    for (size_t i = 0; i < bytes; ++i)
        image[0][i] = uint8_t(rng());
    TArray<uint8_t> out;
    const bool ok = GrImageEncode(&out, extension, image, nullptr, format, {side, side}, 1);
    GrImageFree(image);
    return ok ? std::string(out.begin(), out.end()) : std::string();
}

// A 256 x 256 DXT3 file of one opaque colour (0xRRGGBB).
inline std::string TrnTestColourFile(uint32_t rgb, const wchar_t * extension) {
    const ImgSize size{TRN_TEX_SIDE, TRN_TEX_SIDE};
    ImgBuffer * argb = GrImageAlloc(IMG_ARGB_8888, size, 1, nullptr);
    for (uint32_t i = 0; i < size.width * size.height; ++i) {
        const uint32_t pixel = 0xFF000000u | rgb;
        std::memcpy(argb[0] + 4 * i, &pixel, 4);
    }
    ImgBuffer * dxt = GrImageAlloc(IMG_DXT3, size, 1, nullptr);
    GrImageBlt(dxt, nullptr, IMG_DXT3, argb, nullptr, IMG_ARGB_8888, size, 1, 0);
    TArray<uint8_t> out;
    GrImageEncode(&out, extension, dxt, nullptr, IMG_DXT3, size, 1);
    GrImageFree(dxt);
    GrImageFree(argb);
    return std::string(out.begin(), out.end());
}

inline std::string TrnTestBloat(const std::string & file) {
    TArray<uint8_t> out;
    if (!TrnBloatTexture(uint32_t(file.size()), file.data(), &out))
        return {};
    return std::string(out.begin(), out.end());
}

// The file opened for reading and, when `write`, for reading and writing; null when missing.
inline HFile TrnTestOpen(const std::wstring & path, bool write) {
    uint32_t error = 0;
    return FileOpen(path.c_str(), write ? FILE_OPEN_READ | FILE_OPEN_WRITE : FILE_OPEN_READ, &error);
}

// The bytes behind an open handle (null: none) as the program reads them; the handle is closed.
inline std::string TrnTestReadAndClose(HFile file) {
    uint32_t size = 0;
    const uint8_t * data = file ? FileRead(file, &size) : nullptr;
    std::string bytes = data ? std::string(reinterpret_cast<const char *>(data), size) : std::string();
    if (data)
        FileFreeData(file, data);
    if (file)
        HandleClose(file);
    return bytes;
}

// The file's bytes as the program reads them (its writes may still be on their way to the disk).
inline std::string TrnTestRead(const std::wstring & path) {
    return TrnTestReadAndClose(TrnTestOpen(path, false));
}
