// The per-pixel rules of the converters between "ARGB 8888" and the uncompressed formats,
// shared with the block and blend converters.
#pragma once
#include "Engine/Image/ImgFmt.h"

using ImgBltPixelRule = uint32_t (*)(uint32_t);

// A pixel of `format` widened to "ARGB 8888"; null for "ARGB 8888" itself, "P 8" and the block formats.
ImgBltPixelRule ImgBltRuleToArgb(ImgFormat format);
// An "ARGB 8888" pixel narrowed to `format`; null for "ARGB 8888", "R 32F", "P 8" and the block formats.
ImgBltPixelRule ImgBltRuleFromArgb(ImgFormat format);
