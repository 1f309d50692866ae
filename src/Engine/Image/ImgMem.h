// Image buffers: one heap block with the level pointer table (null-ended), an optional
// 256-colour palette and every mip level, smallest level first, so that top levels can be
// added or dropped by resizing the block in place.
#pragma once
#include "Engine/Image/ImgFmt.h"

#include <cstddef>

// A buffer is the address of its level table: buffer[n] is level n's first byte.
using ImgBuffer = uint8_t *;

// Table entries of a buffer with L levels: max(L + 5, 12).
constexpr size_t IMG_MEM_MIN_ENTRIES  = 12;
constexpr size_t IMG_MEM_SPARE_ENTRIES = 5;
constexpr size_t IMG_PALETTE_BYTES    = 256 * sizeof(uint32_t);
// Six face pointers start a cube buffer.
constexpr size_t IMG_MEM_FACES        = 6;

// `levels` 0 means the full chain; more than the size allows is cut to it.
ImgBuffer *  ImgMemAlloc(ImgFormat format, ImgSize size, uint32_t levels, uint32_t ** palette);
ImgBuffer ** ImgMemAllocLevelTable(ImgFormat format, ImgSize size, uint32_t levels);
void         ImgMemFree(void * buffer);
ImgBuffer *  ImgMemResizeLevels(ImgBuffer * buffer, uint32_t bitsPerPixel, ImgSize block, ImgSize size,
                                uint32_t levels);
ImgBuffer *  ImgMemRemoveLevel(ImgBuffer * buffer, ImgFormat format, ImgSize size, uint32_t levels);
// 1 when the block is a well-formed buffer of that format, size and level count.
uint32_t     ImgMemValidate(ImgBuffer * buffer, ImgFormat format, ImgSize size, uint32_t levels,
                            uint32_t hasPalette);
uint32_t     ImgMemValidateFaces(ImgBuffer ** faces, ImgFormat format, ImgSize size, uint32_t levels);
// Levels in a buffer: the index of its table's first null entry.
uint32_t     ImgMemLevelCount(const ImgBuffer * buffer);
