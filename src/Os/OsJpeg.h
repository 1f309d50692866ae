// JPEG encoding through the system's image codecs.
#pragma once
#include "Base/rtl/Array.h"

#include <cstdint>

// Appends a JPEG file of 32-bit pixels (blue, green, red, unused; rows of width x 4 bytes) at
// `quality` (0-100) to `out`. False when the system has no encoder or encoding failed; `out`
// then keeps its earlier bytes.
bool OsJpegEncode(const uint8_t * pixels, uint32_t width, uint32_t height, uint32_t quality, TArray<uint8_t> * out);
