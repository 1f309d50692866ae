// The vector lanes the colour search works in, with the few operations it needs on them.
#pragma once
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

namespace IImgDxt {

#ifdef __i386__
// The 32-bit Windows stack is only 4-byte aligned; vector spills need 16.
#define IMG_DXT_ALIGN [[gnu::force_align_arg_pointer]]
#else
#define IMG_DXT_ALIGN
#endif

// Four 32-bit lanes; the compiler picks the instructions the calling function is built for.
typedef int32_t Lanes __attribute__((vector_size(16)));

// Unaligned: 32-bit stacks keep 4-byte alignment.
inline Lanes Load(const void * p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline Lanes Abs(Lanes v) {
    return v < 0 ? -v : v;
}

inline Lanes Min(Lanes a, Lanes b) {
    return a < b ? a : b;
}

inline Lanes Max(Lanes a, Lanes b) {
    return a > b ? a : b;
}

// Lanes of a, then of b, by constant numbers (GCC and the host build's clang name it differently).
template <int x, int y, int z, int w>
Lanes Shuffle(Lanes a, Lanes b) {
#ifdef __clang__
    return __builtin_shufflevector(a, b, x, y, z, w);
#else
    return __builtin_shuffle(a, b, Lanes{x, y, z, w});
#endif
}

template <int x, int y, int z, int w>
Lanes Shuffle(Lanes v) {
    return Shuffle<x, y, z, w>(v, v);
}

inline int32_t SumOf(Lanes v) {
    v += Shuffle<2, 3, 0, 1>(v);
    v += Shuffle<1, 0, 3, 2>(v);
    return v[0];
}

template <int lane>
Lanes Splat(Lanes v) {
    return Shuffle<lane, lane, lane, lane>(v);
}

// Two bits per pixel from one: pixel i's bit moves to bits 2i and 2i + 1.
inline uint32_t Spread(uint32_t bits) {
    bits = (bits | bits << 8) & 0x00FF00FF;
    bits = (bits | bits << 4) & 0x0F0F0F0F;
    bits = (bits | bits << 2) & 0x33333333;
    bits = (bits | bits << 1) & 0x55555555;
    return bits * 3;
}

// Eight 32-bit lanes, for the AVX2 variant only; moved through memory unaligned.
typedef int32_t Wide __attribute__((vector_size(32)));

} // namespace IImgDxt
