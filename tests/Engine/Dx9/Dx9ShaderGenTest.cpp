// Generated vertex shaders: the binding lists and tokens of the simplest descriptions here; every
// other form is checked by tools/shader_gen_check.py through the writer below (our validator,
// listings written from the algorithm, and Wine's assembler over the disassembly).
#include "Engine/Dx9/Dx9ShaderGen.h"
#include "Engine/Dx9/Dx9ShaderToken.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace IDx9;

struct Shader {
    bool ok;
    std::vector<uint32_t> tokens, bindings;
};

Shader Generate(uint32_t flags, uint32_t code, std::vector<uint32_t> words, uint32_t bones = 20) {
    Shader s;
    s.ok = Dx9ShaderGenerate(&s.tokens, &s.bindings, flags, code, uint32_t(words.size()), words.data(), bones);
    return s;
}

TEST(Dx9ShaderGen, NoLightsOneSetWordZeroIsTheSmallestShader) {
    const Shader s = Generate(0x80, 0x102, {0});
    ASSERT_TRUE(s.ok);
    const std::vector<uint32_t> expected = {
        0xFFFE0101,
        IDx9Tok::DCL, 0x80000000, 0x900F0000,             // dcl_position v0
        IDx9Tok::DCL, 0x80000005, 0x900F0007,             // dcl_texcoord0 v7
        IDx9Tok::M4X4, 0xC00F0000, 0x90E40000, 0xA0E40000,  // m4x4 oPos, v0, c0
        IDx9Tok::MOV, 0xE0030000, 0x90E40007,             // mov oT0.xy, v7
        0x0000FFFF,
    };
    EXPECT_EQ(s.tokens, expected);
    EXPECT_EQ(s.bindings, (std::vector<uint32_t>{5, 0 | 4 << 16}));
}

TEST(Dx9ShaderGen, SkinnedVerticesStartWithTheBonesAndUseViewProjection) {
    const Shader s = Generate(0x80, 0x106, {0}, 30);
    ASSERT_TRUE(s.ok);
    ASSERT_GE(s.bindings.size(), 4u);
    EXPECT_EQ(s.bindings[0], 53u);
    EXPECT_EQ(s.bindings[1], 53u | 90u << 16);
    EXPECT_EQ(s.bindings[2], 2u) << "grViewProj";
    for (size_t i = 0; i < s.bindings.size(); i += 2)
        EXPECT_NE(s.bindings[i], 5u) << "never grWorldViewProj";
}

TEST(Dx9ShaderGen, LiteralsOneAndZeroShareOneDefRegister) {
    // No normal: both colour outputs are 1.0; the missing set 1 gives 0.0.
    const Shader s = Generate(0x380, 0x102, {1});
    ASSERT_TRUE(s.ok);
    uint32_t defs = 0;
    for (size_t i = 1; i < s.tokens.size(); ++i) {
        if (s.tokens[i] == IDx9Tok::DEF) {
            ++defs;
            EXPECT_EQ(s.tokens[i + 1], 0xA00F0004u) << "after grWorldViewProj's four registers";
            float values[4];
            std::memcpy(values, &s.tokens[i + 2], sizeof values);
            EXPECT_EQ(values[0], 1.0f);
            EXPECT_EQ(values[1], 0.0f);
            EXPECT_EQ(values[2], 0.0f);
            EXPECT_EQ(values[3], 0.0f);
            break;
        }
    }
    EXPECT_EQ(defs, 1u);
}

TEST(Dx9ShaderGen, BuiltinsBeyondRegister53FailTheGenerationAndProgrammingErrorsAssert) {
    // Seven point lights and seven directional ones with both outputs and every transform.
    const std::vector<uint32_t> words(7, 0x2028 | 0x10000);
    EXPECT_FALSE(Generate(0x3BF, 0x312, words).ok);
    EXPECT_ASSERTS(Generate(0xC0, 0x102, {0}));
    EXPECT_ASSERTS(Generate(0x80, 0x112, {0x1D}));
    EXPECT_ASSERTS(Generate(0x80, 0x112, {0xE}));
}

TEST(Dx9ShaderGen, FntSumWeightsAddsTheWeightBytesToTheLeadingWord) {
    const uint8_t ramp[12] = {0x10, 0x01, 0, 0, 1, 2, 3, 4, 250, 251, 252, 255};
    EXPECT_EQ(FntSumWeights(ramp), 0x110u + 1 + 2 + 3 + 4 + 250 + 251 + 252 + 255);
}

// Run by tools/shader_gen_check.py with its folder in OV_SHADER_GEN_DIR: each line of gen.txt is
// "flags code bones count words..." in hex; each line of gen_out.txt is "ok" or "fail", the
// binding words and the tokens.
TEST(Dx9ShaderGenForPython, DISABLED_Write) {
    const char * folder = std::getenv("OV_SHADER_GEN_DIR");
    ASSERT_TRUE(folder);
    std::ifstream in(std::string(folder) + "\\gen.txt");
    std::ofstream out(std::string(folder) + "\\gen_out.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        uint32_t flags = 0, code = 0, bones = 0, count = 0;
        fields >> std::hex >> flags >> code >> bones >> count;
        std::vector<uint32_t> words(count);
        for (uint32_t & w : words)
            fields >> w;
        ASSERT_TRUE(fields) << line;
        const Shader s = Generate(flags, code, words, bones);
        out << (s.ok ? "ok" : "fail") << " " << std::hex << s.bindings.size();
        for (uint32_t w : s.bindings)
            out << " " << w;
        for (uint32_t t : s.tokens)
            out << " " << t;
        out << "\n";
    }
}

} // namespace
