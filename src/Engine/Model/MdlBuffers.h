// Spare byte buffers for geometry data: an emptied geometry gives its data back and the combiner
// writes its result into one, so that a composite rebuilt again and again writes into memory
// already touched rather than fresh pages (whose first touch costs more than the writing).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// An empty buffer with room for at least `bytes`, a spare one when one is large enough.
std::vector<uint8_t> ModelTakeBuffer(size_t bytes);
// Keeps a large buffer as a spare (the two given last); others are left to the caller to free.
void                 ModelGiveBuffer(std::vector<uint8_t> && buffer);
// Frees the spares.
void                 ModelFreeBuffers();
