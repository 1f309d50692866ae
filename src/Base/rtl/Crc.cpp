#include "Base/rtl/Crc.h"
#include "Base/rtl/Cpu.h"
#include "Base/rtl/EdError.h"

#include <array>
#include <bit>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define CRC_HAS_FOLD 1
#endif
#ifdef __x86_64__
// Only here: the 32-bit build has too few vector registers to keep the wide path off the stack.
#define CRC_HAS_WIDE 1
#endif

static_assert(std::endian::native == std::endian::little, "the eight-byte rounds read little-endian words");

namespace ICrc {

constexpr uint32_t POLYNOMIAL = 0xEDB88320;

// Long buffers run as LANES interleaved streams of LANE_BYTES each, so that the table
// lookups of one stream overlap the others' instead of waiting on a single chain.
constexpr size_t LANES      = 5;
constexpr size_t LANE_BYTES = 384;
static_assert(LANE_BYTES % 8 == 0);

using Table  = std::array<uint32_t, 256>;
using Tables = std::array<Table, 8>;

// T[0] is the standard byte table; T[k] advances a byte followed by k zero bytes,
// so eight lookups fold eight bytes per round.
constexpr Tables MakeSliceTables() {
    Tables t{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? (c >> 1) ^ POLYNOMIAL : c >> 1;
        t[0][n] = c;
    }
    for (uint32_t n = 0; n < 256; ++n)
        for (int k = 1; k < 8; ++k)
            t[k][n] = t[0][t[k - 1][n] & 0xff] ^ (t[k - 1][n] >> 8);
    return t;
}

constexpr Tables s_slice = MakeSliceTables();

// Advancing a CRC register over LANE_BYTES zero bytes is linear in the register:
// four byte tables built from the images of the 32 unit registers.
constexpr std::array<Table, 4> MakeShiftTables() {
    std::array<uint32_t, 32> unit{};
    for (int bit = 0; bit < 32; ++bit) {
        uint32_t c = uint32_t(1) << bit;
        for (size_t i = 0; i < LANE_BYTES; ++i)
            c = s_slice[0][c & 0xff] ^ (c >> 8);
        unit[bit] = c;
    }
    std::array<Table, 4> z{};
    for (int k = 0; k < 4; ++k)
        for (uint32_t n = 0; n < 256; ++n)
            for (int bit = 0; bit < 8; ++bit)
                if (n & (1u << bit))
                    z[k][n] ^= unit[8 * k + bit];
    return z;
}

constexpr std::array<Table, 4> s_shift = MakeShiftTables();

inline uint32_t Load32(const uint8_t * p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// The lookups of the second word do not depend on the running register; they go first
// so that the chain from one round to the next stays short.
inline uint32_t Round8(uint32_t c, const uint8_t * p) {
    const auto & t = s_slice;
    uint32_t lo = Load32(p) ^ c;
    uint32_t hi = Load32(p + 4);
    uint32_t later = (t[3][hi & 0xff] ^ t[2][(hi >> 8) & 0xff]) ^ (t[1][(hi >> 16) & 0xff] ^ t[0][hi >> 24]);
    return later ^ ((t[7][lo & 0xff] ^ t[6][(lo >> 8) & 0xff]) ^ (t[5][(lo >> 16) & 0xff] ^ t[4][lo >> 24]));
}

inline uint32_t ShiftLane(uint32_t c) {
    const auto & z = s_shift;
    return z[0][c & 0xff] ^ z[1][(c >> 8) & 0xff] ^ z[2][(c >> 16) & 0xff] ^ z[3][c >> 24];
}

// The register advanced over the bytes by table lookups.
uint32_t TableUpdate(uint32_t c, const uint8_t * p, size_t length) {
    // The register over A then B is the register over A advanced past |B| zero bytes,
    // XOR the register over B started from zero.
    for (; length >= LANES * LANE_BYTES; length -= LANES * LANE_BYTES, p += LANES * LANE_BYTES) {
        uint32_t lane[LANES] = {c};
        for (size_t at = 0; at < LANE_BYTES; at += 8)
            for (size_t i = 0; i < LANES; ++i)
                lane[i] = Round8(lane[i], p + i * LANE_BYTES + at);
        c = lane[0];
        for (size_t i = 1; i < LANES; ++i)
            c = ShiftLane(c) ^ lane[i];
    }
    for (; length >= 8; length -= 8, p += 8)
        c = Round8(c, p);
    for (; length; --length, ++p)
        c = s_slice[0][(c ^ *p) & 0xff] ^ (c >> 8);
    return c;
}

#ifdef CRC_HAS_FOLD

// Below this the table rounds are as fast as setting up the folding.
constexpr size_t FOLD_MIN_BYTES = 128;

// Carry-less multiplication folds 16-byte blocks forward: the low quadword (the block's
// higher coefficients) by x^(n+64) mod P, the high one by x^n mod P. The constants are stored
// reflected in the top half of each operand; tools/crc_fold_constants.py derives and checks them.
constexpr uint64_t FOLD_2048_LOW  = 0x7CC8E1E700000000;
constexpr uint64_t FOLD_2048_HIGH = 0x03F9F86300000000;
constexpr uint64_t FOLD_512_LOW  = 0x653D982200000000;
constexpr uint64_t FOLD_512_HIGH = 0xCAD38E8F00000000;
constexpr uint64_t FOLD_384_LOW  = 0x69CCFC0D00000000;
constexpr uint64_t FOLD_384_HIGH = 0x2A28386200000000;
constexpr uint64_t FOLD_256_LOW  = 0x9570D49500000000;
constexpr uint64_t FOLD_256_HIGH = 0x01B5FD1D00000000;
constexpr uint64_t FOLD_128_LOW  = 0x65673B4600000000;
constexpr uint64_t FOLD_128_HIGH = 0x9BA54C6F00000000;

bool CpuCanFold() {
    return CpuHasPclmul() && CpuHasSse41();
}

bool s_fold = CpuCanFold();

#define CRC_FOLD_TARGET __attribute__((target("pclmul,sse4.1")))
#ifdef __i386__
// The 32-bit Windows stack is only 4-byte aligned; vector spills need 16.
#define CRC_FOLD_ALIGN __attribute__((force_align_arg_pointer))
#else
#define CRC_FOLD_ALIGN
#endif

CRC_FOLD_TARGET inline __m128i Fold(__m128i block, __m128i constants) {
    return _mm_xor_si128(_mm_clmulepi64_si128(block, constants, 0x00), _mm_clmulepi64_si128(block, constants, 0x11));
}

CRC_FOLD_TARGET inline __m128i Load128(const uint8_t * p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

CRC_FOLD_TARGET inline __m128i Constants128(uint64_t high, uint64_t low) {
    return _mm_set_epi64x(int64_t(high), int64_t(low));
}

// The folded block is congruent modulo P to the bytes it stands for, so the register over it
// from zero equals the register over them; the table rounds take it and the tail from there.
CRC_FOLD_TARGET inline uint32_t FoldFinish(__m128i x, const uint8_t * p, size_t length) {
    const __m128i k128 = Constants128(FOLD_128_HIGH, FOLD_128_LOW);
    for (; length >= 16; p += 16, length -= 16)
        x = _mm_xor_si128(Fold(x, k128), Load128(p));
    alignas(16) uint8_t folded[16];
    _mm_store_si128(reinterpret_cast<__m128i *>(folded), x);
    return TableUpdate(TableUpdate(0, folded, sizeof(folded)), p, length);
}

CRC_FOLD_TARGET CRC_FOLD_ALIGN uint32_t FoldUpdate(uint32_t c, const uint8_t * p, size_t length) {
    ASSERT(length >= 64);
    const __m128i k512 = Constants128(FOLD_512_HIGH, FOLD_512_LOW);
    const __m128i k128 = Constants128(FOLD_128_HIGH, FOLD_128_LOW);
    __m128i x0 = _mm_xor_si128(Load128(p), _mm_cvtsi32_si128(int(c)));
    __m128i x1 = Load128(p + 16), x2 = Load128(p + 32), x3 = Load128(p + 48);
    for (p += 64, length -= 64; length >= 64; p += 64, length -= 64) {
        x0 = _mm_xor_si128(Fold(x0, k512), Load128(p));
        x1 = _mm_xor_si128(Fold(x1, k512), Load128(p + 16));
        x2 = _mm_xor_si128(Fold(x2, k512), Load128(p + 32));
        x3 = _mm_xor_si128(Fold(x3, k512), Load128(p + 48));
    }
    x1 = _mm_xor_si128(Fold(x0, k128), x1);
    x2 = _mm_xor_si128(Fold(x1, k128), x2);
    x3 = _mm_xor_si128(Fold(x2, k128), x3);
    return FoldFinish(x3, p, length);
}

#endif

#ifdef CRC_HAS_WIDE

// The four registers' worth the wide path starts from; there it already runs about twice as fast
// as the 128-bit path.
constexpr size_t WIDE_MIN_BYTES = 256;

bool CpuCanWide() {
    return CpuCanFold() && CpuHasAvx512Clmul();
}

bool s_wide = CpuCanWide();

#define CRC_WIDE_TARGET __attribute__((target("avx512f,vpclmulqdq,pclmul,sse4.1")))

// Each 128-bit block of the register folds on its own, with the data XORed in by one instruction.
CRC_WIDE_TARGET inline __m512i FoldWide(__m512i blocks, __m512i constants, __m512i data) {
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(blocks, constants, 0x00),
                                     _mm512_clmulepi64_epi128(blocks, constants, 0x11), data, 0x96);
}

CRC_WIDE_TARGET inline __m512i Load512(const uint8_t * p) {
    return _mm512_loadu_si512(p);
}

CRC_WIDE_TARGET inline __m512i ConstantsWide(uint64_t high, uint64_t low) {
    return _mm512_broadcast_i32x4(Constants128(high, low));
}

// As FoldUpdate on four 512-bit registers. The compiler does not realign the Windows stack for
// them, so nothing wider than 128 bits may be spilled: few values live, constants in registers
// (the crc_fold CTest checks the object).
CRC_WIDE_TARGET uint32_t WideUpdate(uint32_t c, const uint8_t * p, size_t length) {
    ASSERT(length >= WIDE_MIN_BYTES);
    const __m512i k2048 = ConstantsWide(FOLD_2048_HIGH, FOLD_2048_LOW);
    __m512i x0 = _mm512_xor_si512(Load512(p), _mm512_zextsi128_si512(_mm_cvtsi32_si128(int(c))));
    __m512i x1 = Load512(p + 64), x2 = Load512(p + 128), x3 = Load512(p + 192);
    for (p += 256, length -= 256; length >= 256; p += 256, length -= 256) {
        x0 = FoldWide(x0, k2048, Load512(p));
        x1 = FoldWide(x1, k2048, Load512(p + 64));
        x2 = FoldWide(x2, k2048, Load512(p + 128));
        x3 = FoldWide(x3, k2048, Load512(p + 192));
    }
    const __m512i k512 = ConstantsWide(FOLD_512_HIGH, FOLD_512_LOW);
    x1 = FoldWide(x0, k512, x1);
    x2 = FoldWide(x1, k512, x2);
    x3 = FoldWide(x2, k512, x3);
    for (; length >= 64; p += 64, length -= 64)
        x3 = FoldWide(x3, k512, Load512(p));
    // The first three blocks fold onto the last one, by 384, 256 and 128 bits.
    const __m512i k = _mm512_set_epi64(0, 0, int64_t(FOLD_128_HIGH), int64_t(FOLD_128_LOW), int64_t(FOLD_256_HIGH),
                                       int64_t(FOLD_256_LOW), int64_t(FOLD_384_HIGH), int64_t(FOLD_384_LOW));
    const __m512i moved = FoldWide(x3, k, _mm512_maskz_mov_epi64(0xC0, x3));
    const __m256i halves = _mm256_xor_si256(_mm512_castsi512_si256(moved), _mm512_extracti64x4_epi64(moved, 1));
    const __m128i folded = _mm_xor_si128(_mm256_castsi256_si128(halves), _mm256_extracti128_si256(halves, 1));
    // The compiler leaves the upper register halves dirty under a target attribute; dirty halves
    // slow down later SSE code on some processors.
    _mm256_zeroupper();
    return FoldFinish(folded, p, length);
}

#endif

} // namespace ICrc

uint32_t CrcUpdate(uint32_t previous, const void * buffer, size_t length) {
    ASSERT(buffer || !length);
    using namespace ICrc;
    const auto * p = static_cast<const uint8_t *>(buffer);
#ifdef CRC_HAS_WIDE
    if (length >= WIDE_MIN_BYTES && s_wide)
        return ~WideUpdate(~previous, p, length);
#endif
#ifdef CRC_HAS_FOLD
    if (length >= FOLD_MIN_BYTES && s_fold)
        return ~FoldUpdate(~previous, p, length);
#endif
    return ~TableUpdate(~previous, p, length);
}

#ifdef OV_DEV
bool CrcTestUsePath(CrcPath path) {
    bool fold = false, wide = false;
#ifdef CRC_HAS_FOLD
    fold = ICrc::CpuCanFold();
    ICrc::s_fold = fold && path >= CrcPath::Fold;
#endif
#ifdef CRC_HAS_WIDE
    wide = ICrc::CpuCanWide();
    ICrc::s_wide = wide && path >= CrcPath::Wide;
#endif
    return path == CrcPath::Tables || (path == CrcPath::Fold ? fold : wide);
}
#endif
