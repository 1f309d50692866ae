// The shared tables of the Layer III reconstruction, built once by Mp3Init and read-only after.
#pragma once
#include <cstdint>

// One code of a Huffman code table: its bits (right-aligned) and their count.
struct Mp3HuffCode {
    uint16_t code;
    uint8_t length;
};

// The standard's code tables, indexed by x * size + y (the quadruple tables by v w x y).
extern const Mp3HuffCode MP3_HUFF_CODES_1[4];
extern const Mp3HuffCode MP3_HUFF_CODES_2[9];
extern const Mp3HuffCode MP3_HUFF_CODES_3[9];
extern const Mp3HuffCode MP3_HUFF_CODES_5[16];
extern const Mp3HuffCode MP3_HUFF_CODES_6[16];
extern const Mp3HuffCode MP3_HUFF_CODES_7[36];
extern const Mp3HuffCode MP3_HUFF_CODES_8[36];
extern const Mp3HuffCode MP3_HUFF_CODES_9[36];
extern const Mp3HuffCode MP3_HUFF_CODES_10[64];
extern const Mp3HuffCode MP3_HUFF_CODES_11[64];
extern const Mp3HuffCode MP3_HUFF_CODES_12[64];
extern const Mp3HuffCode MP3_HUFF_CODES_13[256];
extern const Mp3HuffCode MP3_HUFF_CODES_15[256];
extern const Mp3HuffCode MP3_HUFF_CODES_16[256];
extern const Mp3HuffCode MP3_HUFF_CODES_24[256];
extern const Mp3HuffCode MP3_HUFF_CODES_A[16];
extern const Mp3HuffCode MP3_HUFF_CODES_B[16];
// D(i) x 65536.
extern const int32_t MP3_SYNTHESIS_WINDOW[512];

constexpr uint32_t MP3_HUFF_TABLES = 34;       // 0-31, then the quadruple tables A and B
constexpr uint32_t MP3_HUFF_QUAD_A = 32;
constexpr uint32_t MP3_HUFF_MAX_NODES = 512;
// First-level entry: value in bits 0-7 and length in bits 8-11, or MP3_HUFF_TREE and the node
// reached after 8 bits in bits 0-9.
constexpr uint16_t MP3_HUFF_TREE = 0x8000;
// Tree child: a node number, or MP3_HUFF_LEAF and the value in bits 0-7.
constexpr uint16_t MP3_HUFF_LEAF = 0x8000;

struct Mp3HuffDecoder {
    uint16_t first[256];
    uint16_t (*tree)[2];        // [node][bit]
    uint32_t linbits;
    bool empty;                 // table 0: no codes, every pair is zero
};

struct Mp3BandTable {
    uint16_t longEdges[23];
    uint16_t shortEdges[14];
};

struct Mp3Tables {
    Mp3HuffDecoder huff[MP3_HUFF_TABLES];
    uint16_t nodes[MP3_HUFF_TABLES][MP3_HUFF_MAX_NODES][2];
    float power[8208];          // i^(4/3)
    float gainHalf[256];        // 2^(-i/2)
    float gainTwo[256];         // 2^(-2i)
    float globalGain[256];      // 2^((i - 210) / 4)
    float window[4][36];        // by block type; slot 2 unused
    float shortWindow[12];
    // The long transform's 18 sums S[j] = sum in[k] cos(pi / 72 (2i + 19)(2k + 1)) (i = j for j < 9,
    // j + 9 after) through the 18-point DCT-IV y they are rows of (S[j] = y[9 + j], S[9 + j] =
    // -y[8 - j]): with v[k] = in[k] + in[k - 1], y[n] = Z[n] / (2 cos((2n + 1) pi / 72)) for Z the
    // DCT-III of v, whose even and odd lines give E and O with Z[n] = E[n] + O[n] and Z[17 - n] =
    // E[n] - O[n] (n < 9). Columns run j = 0..8 for n = 8 - j, padded with zeros to 12.
    alignas(16) float imdctEven[9][12];  // cos(pi m (2n + 1) / 18), [m][j]
    alignas(16) float imdctOdd[9][12];   // cos(pi (2m + 1)(2n + 1) / 36), [m][j]
    alignas(16) float imdctScale[2][12]; // 1 / (2 cos((2n + 1) pi / 72)) for n = 9 + j; the same, negated, for n = 8 - j
    // imdctEven and imdctOdd ([0], [1]), imdctScale and the windows with each value four times, for
    // four subbands at once.
    alignas(16) float imdctLanes[2][9][9][4];
    alignas(16) float imdctScaleLanes[2][9][4];
    alignas(16) float windowLanes[4][36][4];
    float imdctShort[6][12];    // cos(pi / 24 (2i + 7)(2k + 1)), [k][i]
    float aliasCs[8];
    float aliasCa[8];
    // 1 / (2 cos((2k + 1) pi / 2n)) for n = 32, 16, 8, 4, 2 from offsets 0, 16, 24, 28, 30
    alignas(16) float dctFactors[32];
    alignas(16) float synthesisWindow[512];   // D(i) x 32768
    float intensityMpeg1[7][2]; // left and right factors for is_pos 0..6
    float intensityMpeg2[2][32];// io^n for the two scale-factor selections
    Mp3BandTable bands[9];      // MPEG-1 44.1, 48, 32; MPEG-2 22.05, 24, 16; MPEG-2.5 11.025, 12, 8 kHz
};

extern Mp3Tables g_mp3Tables;
// Processor feature flags read by Mp3Init.
constexpr uint32_t MP3_CPU_MMX = 1;
constexpr uint32_t MP3_CPU_SSE = 2;
constexpr uint32_t MP3_CPU_3DNOW = 4;
constexpr uint32_t MP3_CPU_SSE2 = 8;
extern uint32_t g_mp3CpuFlags;

using Mp3ImdctSumsFunc = void (*)(const float in[18], float sum[18]);

// The stages with processor variants. Every variant computes the portable one's sums in the same
// order, so their samples are identical.
struct Mp3Kernels {
    // The 32-point transform X[m] = sum x[k] cos(m (2k + 1) pi / 64), in place.
    void (*dct32)(float x[32]);
    // The 18 sums of the long transform (the outputs 0..8 and 18..26 before the mirror).
    Mp3ImdctSumsFunc imdctSums;
    // 32 windowed sums of the synthesis vector at `offset`, rounded and saturated, to out[j].
    void (*window)(const float v[1024], uint32_t offset, int16_t out[32]);
    // Four subbands sb..sb + 3 (sb a multiple of 4) of long blocks with the window of block type 0,
    // 1 or 3, their 72 lines from `lines`: each long transform's first half added to the overlap into samples[i][sb + b]
    // (odd samples of odd subbands negated), its second half the new overlap[i][sb + b].
    void (*imdctLong4)(const float * lines, uint32_t blockType, float (*overlap)[32], float samples[18][32],
                       uint32_t sb);
    // The alias-reduction butterflies across the subband boundaries 1..boundaries, in place.
    void (*alias)(float * lines, uint32_t boundaries);
};
extern Mp3Kernels g_mp3Kernels;

// The variants for these processor flags (Mp3Init passes the processor's; tests force others).
void Mp3SelectKernels(uint32_t cpuFlags);
void Mp3Dct32Portable(float x[32]);
void Mp3ImdctSumsPortable(const float in[18], float sum[18]);
void Mp3WindowPortable(const float v[1024], uint32_t offset, int16_t out[32]);
void Mp3ImdctLong4Portable(const float * lines, uint32_t blockType, float (*overlap)[32], float samples[18][32],
                           uint32_t sb);
void Mp3AliasPortable(float * lines, uint32_t boundaries);
#if defined(__i386__) || defined(__x86_64__)
#define MP3_HAS_SSE2 1
void Mp3Dct32Sse2(float x[32]);
void Mp3ImdctSumsSse2(const float in[18], float sum[18]);
void Mp3WindowSse2(const float v[1024], uint32_t offset, int16_t out[32]);
void Mp3ImdctLong4Sse2(const float * lines, uint32_t blockType, float (*overlap)[32], float samples[18][32],
                       uint32_t sb);
void Mp3AliasSse2(float * lines, uint32_t boundaries);
#endif

void Mp3TablesBuild();
