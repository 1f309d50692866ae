// The two pictures a type-5 model carries for the user interface, as textures.
#pragma once
#include "Engine/Gr/GrTexture.h"

#include <cstddef>
#include <cstdint>

// The loose file's picture chunk head (little-endian words).
struct MdlUiImageHead {
    uint32_t version;  // 1
    uint32_t unused;
    uint32_t count;    // 1
    uint32_t offset;   // of the image from the chunk start: 16 .. chunk size
};
static_assert(sizeof(MdlUiImageHead) == 16);

// The image of a picture chunk (head checked); false for a short chunk or a bad head.
bool       ModelUiImageBytes(const uint8_t * chunk, size_t size, const uint8_t ** image, size_t * imageSize);

// Both outputs given are set to none first. An archive model's pictures are unpacked into
// streams 1 and 12 on first demand and loaded from there (first with `flagsA`, second with
// `flagsB`); 0 when it has none. A loose file fills only the first output, from its first picture.
uint32_t   ModelLoadUiTexture(const wchar_t * name, HGrTexture * first, uint32_t flagsA, HGrTexture * second,
                              uint32_t flagsB);
// A 4 x 4 opaque white DXT1 texture of 3 levels.
HGrTexture ModelUiPlaceholderTexture(uint32_t flags);
