// Direct3D 9 shader tokens: the instruction, parameter and declaration words of vs_1_1 bytecode.
#pragma once
#include <cstdint>

namespace IDx9Tok {

// Packs vs_1_1 token words at compile time: Register encodes the register type and number, and
// Dest and Source add their own fields to that word.
constexpr uint32_t VERSION_VS_1_1 = 0xFFFE0101;
constexpr uint32_t END = 0x0000FFFF;

enum RegType : uint32_t { TEMP = 0, INPUT = 1, CONST = 2, ADDR = 3, RASTOUT = 4, ATTROUT = 5, TEXCRDOUT = 6 };

enum Op : uint32_t {
    MOV = 1, ADD = 2, MAD = 4, MUL = 5, RCP = 6, RSQ = 7, DP3 = 8, DP4 = 9, MIN = 10, MAX = 11, SLT = 12,
    M4X4 = 20, M4X3 = 21, M3X3 = 23, DCL = 31, DEF = 81,
};

enum Usage : uint32_t { POSITION = 0, BLENDINDICES = 2, NORMAL = 3, TEXCOORD = 5, TANGENT = 6, BINORMAL = 7, COLOR = 10 };

constexpr uint32_t SWIZZLE_XYZW = 0xE4;
constexpr uint32_t MOD_NEG = 1;

constexpr uint32_t Register(uint32_t type, uint32_t number) {
    // The five-bit type is split: its low three bits go to bits 28-30 and its upper two to bits
    // 11-12, just above the 11-bit number.
    return 0x80000000u | (type & 7) << 28 | (type & 0x18) << 8 | (number & 0x7FF);
}
constexpr uint32_t Dest(uint32_t type, uint32_t number, uint32_t mask) {
    return Register(type, number) | (mask & 0xF) << 16;
}
constexpr uint32_t Source(uint32_t type, uint32_t number, uint32_t swizzle, uint32_t modifier, bool relative) {
    return Register(type, number) | (swizzle & 0xFF) << 16 | (modifier & 0xF) << 24 | (relative ? 0x2000u : 0u);
}
constexpr uint32_t Replicate(uint32_t component) {
    // Repeats a two-bit component in all four swizzle slots, so component 2 gives 0xAA.
    return component * 0x55;
}
constexpr uint32_t DclUsage(uint32_t usage, uint32_t index) {
    return 0x80000000u | usage | index << 16;
}

} // namespace IDx9Tok
