/*
 * Fills the global lookup tables that the decoding stages index, and picks the stages' variants
 * for the processor. Mp3TablesBuild runs the builders one after another; they write to
 * g_mp3Tables, so it has to finish before a stage reads from there. Constant Huffman code lists
 * become an 8-bit first-level table plus a tree for longer codes, while windows, gains and
 * transform factors are computed from their formulas. The processor flags are read just before
 * Mp3SelectKernels, which depends on them.
 */
#include "Engine/Sound/Mp3/Mp3Tables.h"
#include "Base/rtl/EdError.h"

#include <cmath>
#include <cstring>
#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

Mp3Tables g_mp3Tables;
uint32_t g_mp3CpuFlags;

namespace IMp3Tables {

constexpr double PI = 3.14159265358979323846;

// Describes one code list. Several tables can point to the same codes and differ only in linbits,
// the number of extra bits for large values.
struct CodeTable {
    const Mp3HuffCode * codes;
    uint32_t size;      // values per coordinate (x and y), 0 for table 0; the quadruple tables 4
    uint32_t linbits;
};

// Tables 4 and 14 are not used by encoders and decode as 3 and 13; 16-23 and 24-31 share codes.
const CodeTable CODE_TABLES[MP3_HUFF_TABLES] = {
    {nullptr, 0, 0},           {MP3_HUFF_CODES_1, 2, 0},   {MP3_HUFF_CODES_2, 3, 0},
    {MP3_HUFF_CODES_3, 3, 0},  {MP3_HUFF_CODES_3, 3, 0},   {MP3_HUFF_CODES_5, 4, 0},
    {MP3_HUFF_CODES_6, 4, 0},  {MP3_HUFF_CODES_7, 6, 0},   {MP3_HUFF_CODES_8, 6, 0},
    {MP3_HUFF_CODES_9, 6, 0},  {MP3_HUFF_CODES_10, 8, 0},  {MP3_HUFF_CODES_11, 8, 0},
    {MP3_HUFF_CODES_12, 8, 0}, {MP3_HUFF_CODES_13, 16, 0}, {MP3_HUFF_CODES_13, 16, 0},
    {MP3_HUFF_CODES_15, 16, 0},
    {MP3_HUFF_CODES_16, 16, 1},  {MP3_HUFF_CODES_16, 16, 2},  {MP3_HUFF_CODES_16, 16, 3},
    {MP3_HUFF_CODES_16, 16, 4},  {MP3_HUFF_CODES_16, 16, 6},  {MP3_HUFF_CODES_16, 16, 8},
    {MP3_HUFF_CODES_16, 16, 10}, {MP3_HUFF_CODES_16, 16, 13},
    {MP3_HUFF_CODES_24, 16, 4},  {MP3_HUFF_CODES_24, 16, 5},  {MP3_HUFF_CODES_24, 16, 6},
    {MP3_HUFF_CODES_24, 16, 7},  {MP3_HUFF_CODES_24, 16, 8},  {MP3_HUFF_CODES_24, 16, 9},
    {MP3_HUFF_CODES_24, 16, 11}, {MP3_HUFF_CODES_24, 16, 13},
    {MP3_HUFF_CODES_A, 4, 0},    {MP3_HUFF_CODES_B, 4, 0},
};

// Long edges 0..576 (23) and short edges 0..192 (14) per sampling frequency.
const Mp3BandTable BANDS[7] = {
    {{0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 52, 62, 74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576},
     {0, 4, 8, 12, 16, 22, 30, 40, 52, 66, 84, 106, 136, 192}},
    {{0, 4, 8, 12, 16, 20, 24, 30, 36, 42, 50, 60, 72, 88, 106, 128, 156, 190, 230, 276, 330, 384, 576},
     {0, 4, 8, 12, 16, 22, 28, 38, 50, 64, 80, 100, 126, 192}},
    {{0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 54, 66, 82, 102, 126, 156, 194, 240, 296, 364, 448, 550, 576},
     {0, 4, 8, 12, 16, 22, 30, 42, 58, 78, 104, 138, 180, 192}},
    {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
     {0, 4, 8, 12, 18, 24, 32, 42, 56, 74, 100, 132, 174, 192}},
    {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 114, 136, 162, 194, 232, 278, 332, 394, 464, 540, 576},
     {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 136, 180, 192}},
    {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
     {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192}},
    // MPEG-2.5 at 8 kHz as encoders write it.
    {{0, 12, 24, 36, 48, 60, 72, 88, 108, 132, 160, 192, 232, 280, 336, 400, 476, 566, 568, 570, 572, 574, 576},
     {0, 8, 16, 24, 36, 52, 72, 96, 124, 160, 162, 164, 166, 192}},
};

// The first-level table and the tree of one code table.
void BuildHuffman(uint32_t index) {
    const CodeTable & source = CODE_TABLES[index];
    Mp3HuffDecoder & decoder = g_mp3Tables.huff[index];
    uint16_t (*nodes)[2] = g_mp3Tables.nodes[index];
    decoder.tree = nodes;
    decoder.linbits = source.linbits;
    decoder.empty = !source.codes;
    if (decoder.empty)
        return;
    // A quadruple table has one code for each of the 16 combinations of four bits; a pair table
    // has size * size codes, row by row in x.
    const uint32_t count = index >= MP3_HUFF_QUAD_A ? 16 : source.size * source.size;
    // Node 0 is the root and is not the child of any node, so a zero child can mean "not there
    // yet" and new nodes count from 1.
    uint32_t used = 1;
    std::memset(nodes, 0, sizeof(g_mp3Tables.nodes[index]));
    for (uint32_t i = 0; i < count; ++i) {
        const Mp3HuffCode & c = source.codes[i];
        // Pairs carry x in the low and y in the high four bits; quadruples v w x y as coded.
        const uint16_t value = index >= MP3_HUFF_QUAD_A ? uint16_t(i)
                                                        : uint16_t((i % source.size) << 4 | i / source.size);
        if (c.length <= 8) {
            // A short code owns each first-level entry that begins with its bits. Code 101 of
            // length 3 has shift 5 and fills entries 160 to 191, so a single 8-bit lookup yields
            // both value and length.
            const uint32_t shift = 8 - c.length;
            for (uint32_t fill = 0; fill < 1u << shift; ++fill)
                decoder.first[c.code << shift | fill] = uint16_t(c.length << 8 | value);
            continue;
        }
        // Walk the code's bits through the tree; the node after 8 bits is the first-level entry.
        uint32_t node = 0;
        // The walk starts at the root even though the first 8 bits are looked up directly; that
        // way codes with a common prefix arrive at the same node.
        for (uint32_t bit = 0; bit < c.length; ++bit) {
            // Codes that share their first 8 bits store the same entry again, which does no harm.
            // A code of 10 bits leaves its last two to the tree.
            if (bit == 8)
                decoder.first[c.code >> (c.length - 8)] = uint16_t(MP3_HUFF_TREE | node);
            const uint32_t b = c.code >> (c.length - 1 - bit) & 1;
            if (bit + 1 == c.length) {
                nodes[node][b] = uint16_t(MP3_HUFF_LEAF | value);
                break;
            }
            if (!nodes[node][b]) {
                ASSERT(used < MP3_HUFF_MAX_NODES);
                nodes[node][b] = uint16_t(used++);
            }
            node = nodes[node][b];
        }
    }
}

// Windows 0, 1 and 3 are the normal, start and stop shapes. The plain tables must be complete
// before the lane copies at the end are made from them.
void BuildWindows() {
    Mp3Tables & t = g_mp3Tables;
    for (uint32_t i = 0; i < 36; ++i)
        t.window[0][i] = float(std::sin(PI / 36 * (i + 0.5)));
    for (uint32_t i = 0; i < 36; ++i) {
        double start = 0;
        double stop = 0;
        // The start window rises as a long sine, stays at 1 for samples 18 to 23, falls as a short
        // sine up to 29 and is zero from 30. The stop window below is its mirror image.
        if (i < 18)
            start = std::sin(PI / 36 * (i + 0.5));
        else if (i < 24)
            start = 1;
        else if (i < 30)
            start = std::sin(PI / 12 * (i - 18 + 0.5));
        if (i >= 18)
            stop = std::sin(PI / 36 * (i + 0.5));
        else if (i >= 12)
            stop = 1;
        else if (i >= 6)
            stop = std::sin(PI / 12 * (i - 6 + 0.5));
        t.window[1][i] = float(start);
        t.window[3][i] = float(stop);
        // Block type 2 uses shortWindow instead, so its entry here is left at zero.
        t.window[2][i] = 0;
    }
    for (uint32_t i = 0; i < 12; ++i)
        t.shortWindow[i] = float(std::sin(PI / 12 * (i + 0.5)));
    // Outputs n = 8 - j and 9 + j are built from the same even and odd sums: their difference
    // times imdctScale[0] gives one, their sum times imdctScale[1] the other. Counting n down lets
    // the kernels store both halves in ascending j.
    for (uint32_t j = 0; j < 9; ++j) {
        const uint32_t n = 8 - j;
        for (uint32_t m = 0; m < 9; ++m) {
            t.imdctEven[m][j] = float(std::cos(PI * m * (2 * n + 1) / 18));
            t.imdctOdd[m][j] = float(std::cos(PI * (2 * m + 1) * (2 * n + 1) / 36));
        }
        // The largest angle, at j = 8, is 35 * PI / 72, just below a right angle, so the divisor
        // does not reach zero.
        t.imdctScale[0][j] = float(0.5 / std::cos((2 * (9 + j) + 1) * PI / 72));
        t.imdctScale[1][j] = float(-0.5 / std::cos((2 * n + 1) * PI / 72));
    }
    // Each constant is repeated four times, because the four-subband variant applies the same
    // factor to one sample of four subbands at once.
    for (uint32_t lane = 0; lane < 4; ++lane) {
        for (uint32_t j = 0; j < 9; ++j) {
            for (uint32_t m = 0; m < 9; ++m) {
                t.imdctLanes[0][m][j][lane] = t.imdctEven[m][j];
                t.imdctLanes[1][m][j][lane] = t.imdctOdd[m][j];
            }
            t.imdctScaleLanes[0][j][lane] = t.imdctScale[0][j];
            t.imdctScaleLanes[1][j][lane] = t.imdctScale[1][j];
        }
        for (uint32_t type = 0; type < 4; ++type)
            for (uint32_t i = 0; i < 36; ++i)
                t.windowLanes[type][i][lane] = t.window[type][i];
    }
    // Six lines in, twelve samples out, for each of a short block's three windows.
    for (uint32_t k = 0; k < 6; ++k)
        for (uint32_t i = 0; i < 12; ++i)
            t.imdctShort[k][i] = float(std::cos(PI / 24 * (2 * i + 1 + 6) * (2 * k + 1)));
}

void BuildGains() {
    Mp3Tables & t = g_mp3Tables;
    // The largest pair value is 15 plus 13 extra bits, 15 + 8191 = 8206, so 8208 entries are
    // enough.
    for (uint32_t i = 0; i < 8208; ++i)
        t.power[i] = float(std::pow(double(i), 4.0 / 3.0));
    for (uint32_t i = 0; i < 256; ++i) {
        // One step of gainHalf is a factor of 2^-0.5, and one of gainTwo, used for subblockGain,
        // is 1/4.
        t.gainHalf[i] = float(std::pow(2.0, -0.5 * i));
        t.gainTwo[i] = float(std::pow(2.0, -2.0 * i));
        // A coded gain of 210 means a factor of 1, and four steps double it: 214 gives 2, 206
        // gives 0.5.
        t.globalGain[i] = float(std::pow(2.0, (double(i) - 210) / 4));
    }
    const double c[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
    for (uint32_t i = 0; i < 8; ++i) {
        // Dividing by the root makes cs * cs + ca * ca = 1, so each alias butterfly is a rotation
        // and keeps the energy of its two lines.
        const double root = std::sqrt(1 + c[i] * c[i]);
        t.aliasCs[i] = float(1 / root);
        t.aliasCa[i] = float(c[i] / root);
    }
    // The two factors add up to 1. Position 0 puts everything in the right channel, and position
    // 3, with tan(45 degrees) = 1, gives each channel half.
    for (uint32_t pos = 0; pos < 7; ++pos) {
        const double ratio = std::tan(pos * PI / 12);
        t.intensityMpeg1[pos][0] = float(ratio / (1 + ratio));
        t.intensityMpeg1[pos][1] = float(1 / (1 + ratio));
    }
    // The ratio of position 6 is infinite: all in the left channel.
    t.intensityMpeg1[6][0] = 1;
    t.intensityMpeg1[6][1] = 0;
    // StereoBand halves the position before indexing, so even a 5-bit position of 31 reaches only
    // entry 16.
    for (uint32_t n = 0; n < 32; ++n) {
        t.intensityMpeg2[0][n] = float(std::pow(2.0, -0.25 * n));
        t.intensityMpeg2[1][n] = float(std::pow(2.0, -0.5 * n));
    }
}

void BuildSynthesis() {
    Mp3Tables & t = g_mp3Tables;
    // The factors for sizes 32, 16, 8, 4 and 2 follow one another at offsets 0, 16, 24, 28 and 30,
    // 31 in total. The transforms step through them with the same offsets, so the layout has to
    // match.
    for (uint32_t n = 32, offset = 0; n >= 2; offset += n / 2, n /= 2)
        for (uint32_t k = 0; k < n / 2; ++k)
            t.dctFactors[offset + k] = float(0.5 / std::cos((2 * k + 1) * PI / (2 * n)));
    // The scale is chosen so that the windowed sums are already in 16-bit units; the window stages
    // only limit and round them.
    for (uint32_t i = 0; i < 512; ++i)
        t.synthesisWindow[i] = float(MP3_SYNTHESIS_WINDOW[i] * (32768.0 / 65536.0));
}

// On other processors the flags stay 0, which leads to the portable kernels.
void ReadCpuFlags() {
    g_mp3CpuFlags = 0;
#if defined(__i386__) || defined(__x86_64__)
    unsigned a, b, c, d;
    // Leaf 1 reports MMX in bit 23 of EDX, SSE in bit 25 and SSE2 in bit 26. Without MMX the other
    // flags are not looked at.
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(d & 1u << 23))
        return;
    g_mp3CpuFlags |= MP3_CPU_MMX;
    if (d & 1u << 25)
        g_mp3CpuFlags |= MP3_CPU_SSE;
    if (d & 1u << 26)
        g_mp3CpuFlags |= MP3_CPU_SSE2;
    // Leaf 0x80000000 returns the highest extended leaf in EAX, so it is asked before 0x80000001,
    // whose EDX bit 31 reports 3DNow.
    if (__get_cpuid(0x80000000, &a, &b, &c, &d) && a > 0x80000000 && __get_cpuid(0x80000001, &a, &b, &c, &d) &&
        (d & 1u << 31))
        g_mp3CpuFlags |= MP3_CPU_3DNOW;
#endif
}

} // namespace IMp3Tables

using namespace IMp3Tables;

void Mp3TablesBuild() {
    for (uint32_t i = 0; i < MP3_HUFF_TABLES; ++i)
        BuildHuffman(i);
    BuildWindows();
    BuildGains();
    BuildSynthesis();
    // MPEG-2.5 at 11.025 and 12 kHz as encoders write it: the 16 kHz tables.
    const uint32_t sources[9] = {0, 1, 2, 3, 4, 5, 5, 5, 6};
    for (uint32_t i = 0; i < 9; ++i)
        g_mp3Tables.bands[i] = BANDS[sources[i]];
    ReadCpuFlags();
    Mp3SelectKernels(g_mp3CpuFlags);
}
