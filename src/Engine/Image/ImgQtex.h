// The texture containers QTEX and QTTX: block-compressed images whose levels are packed by a
// small block-level coder (transparent, uniform-alpha and solid-colour blocks as runs in a bit
// stream, the rest as raw words); QTTX also leaves out the mirrored gutters of terrain textures.
#pragma once
#include "Base/rtl/Array.h"
#include "Engine/Image/ImgMem.h"

#include <cstdint>

enum : uint32_t {
    QTEX_LEVEL_TRANSPARENT = 0x01,
    QTEX_LEVEL_ALPHA4      = 0x02,
    QTEX_LEVEL_ALPHA8      = 0x04,
    QTEX_LEVEL_SOLID       = 0x08,
    QTEX_LEVEL_GUTTER      = 0x10,
};

#pragma pack(push, 1)
struct ImgQtexHeader {
    char     magic[4];
    char     fourCC[4];
    uint16_t width;
    uint16_t height;
};
struct ImgQtexLevelChunk {
    uint32_t chunkSize;  // including these 8 bytes
    uint32_t flags;
};
#pragma pack(pop)
static_assert(sizeof(ImgQtexHeader) == 12);
static_assert(sizeof(ImgQtexLevelChunk) == 8);

// 1 when the bytes are a container the decoder can read whole; the outputs are then valid.
uint32_t ImgQtexReadHeader(const uint8_t * data, size_t byteCount, ImgFormat * format, ImgSize * size,
                           uint32_t * levelCount);
// Fills levels 0 .. levelCount - 1 of `image` from a container ImgQtexReadHeader accepted.
void     ImgQtexDecode(const uint8_t * data, size_t byteCount, ImgFormat format, ImgSize size, uint32_t levelCount,
                       ImgBuffer * image, const uint32_t * palette);
// 0 for a format that is not block-compressed, a side of 65,536 or more, or no level.
uint32_t ImgQtexWrite(const ImgBuffer * image, ImgFormat format, ImgSize size, uint32_t levelCount,
                      TArray<uint8_t> * bytes);
uint32_t ImgQttxWrite(const ImgBuffer * image, ImgFormat format, ImgSize size, uint32_t levelCount,
                      TArray<uint8_t> * bytes);

// State of a bloat spread over several calls; the caller holds the pointer between calls.
struct ImgQtexBloatState {
    ImgBuffer * image;       // decoded, with room for the full chain
    ImgFormat   format;
    ImgSize     size;
    uint32_t    decoded;     // levels the container held
    uint32_t    levels;      // the full chain
    uint32_t    nextLevel;   // to generate
    uint32_t    nextBack;    // to convert back into the decoded format
    ImgBuffer * working;     // the levels in "ARGB 8888"
};

// Completes an unbloated container (level 0 only) with every mip level into `bytes`. With a
// state pointer the work is one step per call: 1 while work remains (the pointer stays set),
// then the final result with the pointer cleared.
uint32_t ImgQtexBloat(const uint8_t * data, size_t byteCount, TArray<uint8_t> * bytes, ImgQtexBloatState ** state);
