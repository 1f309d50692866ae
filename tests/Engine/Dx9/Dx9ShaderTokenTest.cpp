// The run-time token writer on every instruction form the vertex-shader generator can produce,
// written here by hand through the writer and compared by tools/shasm_check.py with Wine's
// D3DAssemble of the same text.
#include "Engine/Dx9/Dx9ShaderToken.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace IDx9Tok;

// Component numbers, as R() takes them, are not masks: W is component 3, while its write mask is
// the single bit 8. Wider masks are sums of those bits, such as MASK_ZW = 4 + 8 = 12.
constexpr uint32_t X = 0, Y = 1, Z = 2, W = 3;
constexpr uint32_t MASK_X = 1, MASK_Y = 2, MASK_Z = 4, MASK_W = 8, MASK_XY = 3, MASK_XYZ = 7, MASK_ZW = 12;

// A destination with no mask given writes all four components, as "r0" does in assembler text.
uint32_t D(uint32_t type, uint32_t number, uint32_t mask = 0xF) {
    return Dest(type, number, mask);
}
// A plain source, with no modifier and no relative addressing. The default swizzle reads the
// components in their own order.
uint32_t S(uint32_t type, uint32_t number, uint32_t swizzle = SWIZZLE_XYZW) {
    return Source(type, number, swizzle, 0, false);
}
uint32_t Neg(uint32_t type, uint32_t number, uint32_t swizzle = SWIZZLE_XYZW) {
    return Source(type, number, swizzle, MOD_NEG, false);
}
// The last argument turns on addressing through a0.x, so Relative(53) stands for c[a0.x + 53].
// Only the constant registers are read this way here.
uint32_t Relative(uint32_t number, uint32_t swizzle = SWIZZLE_XYZW) {
    return Source(CONST, number, swizzle, 0, true);
}
// A source written with one component, such as c0.x, reads that component into all four places, so
// the forms pass R(X) as the swizzle.
uint32_t R(uint32_t component) {
    return Replicate(component);
}
std::vector<uint32_t> Def(uint32_t number, std::initializer_list<float> values) {
    std::vector<uint32_t> tokens = {DEF, Dest(CONST, number, 0xF)};
    // The tokens carry the bits of each float, not its value converted to an integer: 1.0f goes in
    // as 0x3F800000. With four values the instruction is six tokens long.
    for (float value : values)
        tokens.push_back(std::bit_cast<uint32_t>(value));
    return tokens;
}
std::vector<uint32_t> Dcl(uint32_t usage, uint32_t index, uint32_t input) {
    // A declaration is three tokens: the opcode, the usage with its index, and the input register
    // with a full mask.
    return {DCL, DclUsage(usage, index), Dest(INPUT, input, 0xF)};
}

// The forms by their text in the check's table; the declarations the check puts before each.
const std::map<std::string, std::vector<uint32_t>> & Forms() {
    // Built on the first call and kept for the life of the program, so returning a reference is
    // sound. The text is the lookup key and has to match the check's line character for character,
    // spaces included. The tokens beside it are written out by hand, so changing one side of an
    // entry means changing the other.
    static const std::map<std::string, std::vector<uint32_t>> forms = {
        {"mov r0, v0", {MOV, D(TEMP, 0), S(INPUT, 0)}},
        {"mov oPos, v0", {MOV, D(RASTOUT, 0), S(INPUT, 0)}},
        {"mov oD0, v5", {MOV, D(ATTROUT, 0), S(INPUT, 5)}},
        {"mov oD1.xyz, r1", {MOV, D(ATTROUT, 1, MASK_XYZ), S(TEMP, 1)}},
        {"mov oT0.xy, v7", {MOV, D(TEXCRDOUT, 0, MASK_XY), S(INPUT, 7)}},
        {"mov oT7, r2", {MOV, D(TEXCRDOUT, 7), S(TEMP, 2)}},
        {"mov r0.w, c0.x", {MOV, D(TEMP, 0, MASK_W), S(CONST, 0, R(X))}},
        {"mov r11, r0", {MOV, D(TEMP, 11), S(TEMP, 0)}},
        {"mov a0.x, r0.x", {MOV, D(ADDR, 0, MASK_X), S(TEMP, 0, R(X))}},
        {"mov r0, -r1.w", {MOV, D(TEMP, 0), Neg(TEMP, 1, R(W))}},
        {"mov r0.yz, r1.z", {MOV, D(TEMP, 0, MASK_Y | MASK_Z), S(TEMP, 1, R(Z))}},
        {"add r0, v0, c1", {ADD, D(TEMP, 0), S(INPUT, 0), S(CONST, 1)}},
        {"add r0.xyz, c4, -r1", {ADD, D(TEMP, 0, MASK_XYZ), S(CONST, 4), Neg(TEMP, 1)}},
        {"add r0.zw, r1, -r2.xyzw", {ADD, D(TEMP, 0, MASK_ZW), S(TEMP, 1), Neg(TEMP, 2)}},
        {"mad r0, v0, c0.x, c0.y", {MAD, D(TEMP, 0), S(INPUT, 0), S(CONST, 0, R(X)), S(CONST, 0, R(Y))}},
        {"mad r0.xyz, v2, c1.x, -c1.y",
         {MAD, D(TEMP, 0, MASK_XYZ), S(INPUT, 2), S(CONST, 1, R(X)), Neg(CONST, 1, R(Y))}},
        {"mul r0.x, v1.z, c2.x", {MUL, D(TEMP, 0, MASK_X), S(INPUT, 1, R(Z)), S(CONST, 2, R(X))}},
        {"rcp r0.w, r0.w", {RCP, D(TEMP, 0, MASK_W), S(TEMP, 0, R(W))}},
        {"rsq r1.w, r1.w", {RSQ, D(TEMP, 1, MASK_W), S(TEMP, 1, R(W))}},
        {"dp3 r0.x, r1, r2", {DP3, D(TEMP, 0, MASK_X), S(TEMP, 1), S(TEMP, 2)}},
        {"dp3 r0.x, r1, -c15", {DP3, D(TEMP, 0, MASK_X), S(TEMP, 1), Neg(CONST, 15)}},
        {"dp4 r0.z, v0, c6", {DP4, D(TEMP, 0, MASK_Z), S(INPUT, 0), S(CONST, 6)}},
        {"min r0, r1, c0.y", {MIN, D(TEMP, 0), S(TEMP, 1), S(CONST, 0, R(Y))}},
        {"max r0.x, r0.x, c0.y", {MAX, D(TEMP, 0, MASK_X), S(TEMP, 0, R(X)), S(CONST, 0, R(Y))}},
        {"max oFog, r0.y, r0.w", {MAX, D(RASTOUT, 1), S(TEMP, 0, R(Y)), S(TEMP, 0, R(W))}},
        {"slt r0.x, r1.w, c30.w", {SLT, D(TEMP, 0, MASK_X), S(TEMP, 1, R(W)), S(CONST, 30, R(W))}},
        {"m4x4 oPos, v0, c0", {M4X4, D(RASTOUT, 0), S(INPUT, 0), S(CONST, 0)}},
        {"m4x3 r0.xyz, v0, c4", {M4X3, D(TEMP, 0, MASK_XYZ), S(INPUT, 0), S(CONST, 4)}},
        {"m3x3 r1.xyz, v2, c4", {M3X3, D(TEMP, 1, MASK_XYZ), S(INPUT, 2), S(CONST, 4)}},
        {"m4x3 r0.xyz, v0, c[a0.x + 53]", {M4X3, D(TEMP, 0, MASK_XYZ), S(INPUT, 0), Relative(53)}},
        {"m3x3 r0.xyz, v2, c[a0.x + 53]", {M3X3, D(TEMP, 0, MASK_XYZ), S(INPUT, 2), Relative(53)}},
        {"mul r0, r1.x, c[a0.x + 54]", {MUL, D(TEMP, 0), S(TEMP, 1, R(X)), Relative(54)}},
        {"def c10, 1.0, 0.0, 0.5, -1.0", Def(10, {1.0f, 0.0f, 0.5f, -1.0f})},
        {"def c95, 765.01, 2.0, 0.25, 3.5", Def(95, {765.01f, 2.0f, 0.25f, 3.5f})},
        {"dcl_tangent v3", Dcl(TANGENT, 0, 3)},
        {"dcl_binormal v4", Dcl(BINORMAL, 0, 4)},
        {"dcl_texcoord1 v8", Dcl(TEXCOORD, 1, 8)},
    };
    return forms;
}

// The check's vertex-shader head: "dcl_position v0", "dcl_normal v2", "dcl_texcoord0 v7",
// "dcl_color v5", "dcl_blendindices v1".
std::vector<uint32_t> Head() {
    // The version token must come first, and the declarations must come before the instructions
    // that read their registers. Five declarations of three tokens make 1 + 15 = 16 tokens. They
    // cover v0, v1, v2, v5 and v7, the inputs the instruction forms read; the declaration forms
    // use v3, v4 and v8, so no register is declared twice.
    std::vector<uint32_t> tokens = {VERSION_VS_1_1};
    for (const auto & dcl : {Dcl(POSITION, 0, 0), Dcl(NORMAL, 0, 2), Dcl(TEXCOORD, 0, 7), Dcl(COLOR, 0, 5),
                             Dcl(BLENDINDICES, 0, 1)})
        tokens.insert(tokens.end(), dcl.begin(), dcl.end());
    return tokens;
}

// Run by tools/shasm_check.py with its folder in OV_SHADER_TOKEN_DIR: each line of forms.txt is
// a form's text; each line of forms_out.txt the whole shader's tokens in hex, or "missing".
TEST(Dx9ShaderTokenForPython, DISABLED_Write) {
    const char * folder = std::getenv("OV_SHADER_TOKEN_DIR");
    // getenv gives null when the variable is unset, and building a string from null is undefined,
    // so the test has to stop here.
    ASSERT_TRUE(folder);
    std::ifstream in(std::string(folder) + "\\forms.txt");
    std::ofstream out(std::string(folder) + "\\forms_out.txt");
    std::string line;
    while (std::getline(in, line)) {
        const auto found = Forms().find(line);
        if (found == Forms().end()) {
            // An unknown form still produces a line, so line n of the output always answers line n
            // of the input.
            out << "missing\n";
            continue;
        }
        // Each form gets a complete shader of its own, made of head, form and end token, so that
        // it can be compared with a whole assembled program. For "mov r0, v0" that is 16 + 3 + 1 =
        // 20 tokens.
        std::vector<uint32_t> tokens = Head();
        tokens.insert(tokens.end(), found->second.begin(), found->second.end());
        tokens.push_back(END);
        // Tokens are parted by single spaces with none before the first, and are written in hex
        // without a prefix or leading zeros, so a reader has to split on the spaces and not on a
        // fixed width.
        for (size_t i = 0; i < tokens.size(); ++i)
            out << (i ? " " : "") << std::hex << tokens[i];
        out << "\n";
    }
}

} // namespace
