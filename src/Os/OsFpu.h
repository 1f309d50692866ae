// The x87 precision-control field, kept across calls into code that changes it (the game
// window's message pump, the graphics device). Both builds have the x87 unit; on x86_64 the
// program's own float arithmetic runs on SSE and does not depend on the field.
#pragma once
#include <cstdint>

constexpr uint32_t OS_FPU_PRECISION_MASK   = 0x300;
constexpr uint32_t OS_FPU_PRECISION_SINGLE = 0x000;
constexpr uint32_t OS_FPU_PRECISION_DOUBLE = 0x200;
constexpr uint32_t OS_FPU_PRECISION_FULL   = 0x300;

// The control word's precision bits.
uint32_t OsFpuGetPrecision();
// Replaces only the precision bits (when they differ); returns the previous ones.
uint32_t OsFpuSetPrecision(uint32_t bits);
