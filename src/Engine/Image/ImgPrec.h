// Lookup tables for changing channel widths and for scaling 8-bit values by 4-bit alphas.
// Expansion replicates bits; reduction rounds so that 0 and the top value stay fixed.
#pragma once
#include <cstdint>

// The rules of the tables, for kernels the compiler vectorises (a table lookup per channel stops it).
constexpr uint32_t ImgPrecExpand(uint32_t v, uint32_t from, uint32_t to) {
    return (v << (to - from)) | (v >> (2 * from - to));
}
constexpr uint32_t ImgPrecReduce(uint32_t v, uint32_t from, uint32_t to) {
    return (v - (v >> to) + (1u << (from - to - 1))) >> (from - to);
}

extern const uint32_t ImgPrecExpand4To5[16];
extern const uint32_t ImgPrecExpand4To6[16];
extern const uint32_t ImgPrecExpand4To8[16];
extern const uint32_t ImgPrecReduce5To4[32];
extern const uint32_t ImgPrecExpand5To6[32];
extern const uint32_t ImgPrecExpand5To8[32];
extern const uint32_t ImgPrecReduce6To4[64];
extern const uint32_t ImgPrecReduce6To5[64];
extern const uint32_t ImgPrecExpand6To8[64];
extern const uint32_t ImgPrecReduce8To4[256];
extern const uint32_t ImgPrecReduce8To5[256];
extern const uint32_t ImgPrecReduce8To6[256];

// A 4-bit alpha n as n x 17 in the top byte of an ARGB word.
extern const uint32_t ImgAlphaExpand4[16];
// [a][v]: v scaled by the 4-bit alpha a; rows a and 15 - a add up to v exactly.
extern const uint32_t ImgAlphaScale4[16][256];

// Compare every entry with its rule; a damaged entry is a fatal assertion. Static objects
// run both before the program starts.
void ImgPrecCheckTables();
void ImgAlphaCheckTables();
