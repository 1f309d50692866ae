// Generated vs_1_1 vertex shaders from a description of what a pass needs.
#pragma once
#include <cstdint>
#include <vector>

namespace IDx9 {

constexpr uint32_t DX_MAX_COORD_WORDS = 7;

// Vertex-processing flags: bits 0-2 directional lights, 3-5 point lights, 6-7 fog (0 distance,
// 1 height haze, 2 none), then the colour outputs and the lighting variants.
enum : uint32_t {
    DX_VS_DIFFUSE = 0x100,
    DX_VS_SPECULAR = 0x200,
    DX_VS_EYE_COSINE = 0x400,
    DX_VS_WRAPPED = 0x800,
    DX_VS_HALVE = 0x1000,
    // The generator's own marks of what the vertex brings (never passed in).
    DX_VS_HAS_COLOUR = 0x10000000,
    DX_VS_HAS_NORMAL = 0x20000000,
};

// Vertex-code bits the generator reads.
enum : uint32_t {
    DX_VS_POSITION_FIELD = 0x400E,
    DX_VS_POSITION_BLEND = 0x6,
    DX_VS_NORMAL = 0x10,
    DX_VS_COLOUR = 0x40,
    DX_VS_TANGENT = 0x10000,
    DX_VS_BINORMAL = 0x20000,
    DX_VS_PACKED_FRAME = 0x40000,
};

// Texture-coordinate source words: a vertex set (0-7) or a generated vector (8-13) in a space
// (bits 4-7), with these options; all ones for no coordinates.
enum : uint32_t {
    DX_COORD_PROJECTED = 0x100,
    DX_COORD_THREE = 0x200,
    DX_COORD_REFLECT = 0x2000,
    DX_COORD_TRANSFORM_2 = 0x8000,
    DX_COORD_TRANSFORM_3 = 0x10000,
};

} // namespace IDx9

// Writes the shader into `tokens` (cleared first) and appends (constant id, first register |
// count << 16) for each built-in constant it reads; false when the built-ins do not fit below
// the bone palette, and the caller simplifies the description.
bool Dx9ShaderGenerate(std::vector<uint32_t> * tokens, std::vector<uint32_t> * bindings, uint32_t flags,
                       uint32_t code, uint32_t count, const uint32_t words[], uint32_t bones);

// A coordinate word the generator takes: none, a vertex set, or a vector it knows (projected
// depth only bare). Words from files are checked with it before they reach the generator.
bool Dx9ShaderGenTakesCoordWord(uint32_t word);

// A font colour ramp's weight sum: its leading word plus the eight weight bytes that follow.
uint32_t FntSumWeights(const uint8_t description[12]);
