// Image files: the shapes of a format's header check, decoder and writer, and the byte-order
// helpers the formats share. Header checks see untrusted bytes; they refuse with false.
#pragma once
#include "Engine/Image/ImgMem.h"
#include "Base/rtl/Array.h"

#include <cstddef>
#include <cstdint>

using ImgFileBytes = TArray<uint8_t>;

// True when the bytes are this format; the outputs are then the image the decoder fills.
using ImgFileReadHeader = bool (*)(const uint8_t * data, size_t bytes, ImgFormat * format, ImgSize * size,
                                   uint32_t * levels);
// Fills every level of a buffer allocated for the header check's format, size and level count;
// the palette (256 entries) only when asked for.
using ImgFileDecode = void (*)(const uint8_t * data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levels,
                               ImgBuffer * image, uint32_t * palette);
// Appends the whole file to `out`; false when the format cannot store the image.
using ImgFileWrite = bool (*)(const ImgBuffer * image, const uint32_t * palette, ImgFormat format, ImgSize size,
                              uint32_t levels, ImgFileBytes * out);

inline uint32_t ImgFileLe16(const uint8_t * p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
inline uint32_t ImgFileLe32(const uint8_t * p) {
    return ImgFileLe16(p) | ImgFileLe16(p + 2) << 16;
}
inline uint32_t ImgFileBe16(const uint8_t * p) {
    return uint32_t(p[0]) << 8 | uint32_t(p[1]);
}
inline uint32_t ImgFileBe32(const uint8_t * p) {
    return ImgFileBe16(p) << 16 | ImgFileBe16(p + 2);
}
inline void ImgFilePutLe16(uint8_t * p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void ImgFilePutLe32(uint8_t * p, uint32_t v) {
    ImgFilePutLe16(p, v);
    ImgFilePutLe16(p + 2, v >> 16);
}
inline void ImgFilePutBe16(uint8_t * p, uint32_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void ImgFilePutBe32(uint8_t * p, uint32_t v) {
    ImgFilePutBe16(p, v >> 16);
    ImgFilePutBe16(p + 2, v);
}

// A header check's outputs; true.
bool      ImgFileAnswer(ImgFormat found, ImgSize foundSize, uint32_t foundLevels, ImgFormat * format, ImgSize * size,
                        uint32_t * levels);
// A decoder's arguments describe the image its header check found.
bool      ImgFileSameImage(ImgFormat found, ImgSize foundSize, ImgFormat format, ImgSize size);
// Appends `count` zero bytes and returns the first.
uint8_t * ImgFileAppendZero(ImgFileBytes * out, size_t count);
// Palette entries not in a file are opaque black.
void      ImgFileClearPalette(uint32_t palette[256]);
// `count` copies of one pixel of `ps` bytes.
void      ImgFileFillPixels(uint8_t * out, const uint8_t * pixel, size_t count, size_t ps);
// Reverses the order of the rows, or of the pixels within each row.
void      ImgFileFlipRows(uint8_t * pixels, size_t rowBytes, uint32_t height);
void      ImgFileMirrorRows(uint8_t * pixels, ImgSize size, size_t ps);
