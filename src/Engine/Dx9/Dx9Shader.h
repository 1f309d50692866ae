// Inside the Direct3D 9 back end: shader states (the prepared form of a material object on a
// device), the state blocks they hand to the appliers and the appliers' defaults.
#pragma once
#include "Engine/Dx9/Dx9Int.h"

#include <cstdint>
#include <vector>

namespace IDx9 {

constexpr uint32_t DX_MAX_PASSES = 8;
constexpr int64_t DX_NO_DEFAULT = -1;
// Constant kinds below this are the well-known constants; from it on, keyed constants.
constexpr uint32_t DX_FIRST_KEYED_CONSTANT = 54;

// What a pass tells the draw code besides the states it sets.
struct DxPassOutputs {
    const std::vector<uint32_t> * pixelConstants;  // bindings of pixel-shader constants (null for fixed-function)
    uint32_t        stageCount;
    const int32_t * textures;        // per stage, -1 none
    uint32_t        coordCount;
    const int32_t * coordSources;
    const int32_t * transforms;      // per stage, -1 none
    uint32_t        passFlags;
};

struct DxShaderState {
    DxShaderState(DxDevice * device, uint32_t program);
    virtual ~DxShaderState();
    virtual uint32_t ApplyPass(uint32_t pass, DxPassOutputs * out) = 0;
    virtual uint32_t GetPassCount() const { return passCount; }
    virtual void     GetVertexInfo(uint32_t pass, int32_t * vertexShader, uint32_t * vertexFlags, uint32_t * coordCount,
                                   const int32_t ** coordSources) const = 0;
    virtual uint32_t IsValid() const = 0;

    DxDevice * device;
    uint32_t   passCount = 0;
    uint32_t   program;
    std::list<DxShaderState *>::iterator link;
};

// Fixed-function stages: per pass a block of words (blend mode, pass flags, vertex-colour use,
// per record the coordinate source, texture and transform words, the stage and sampler blocks,
// the render-state block).
struct DxStageProgram final : DxShaderState {
    DxStageProgram(DxDevice * device, uint32_t program) : DxShaderState(device, program) {}
    ~DxStageProgram() override;
    uint32_t ApplyPass(uint32_t pass, DxPassOutputs * out) override;
    void     GetVertexInfo(uint32_t pass, int32_t * vertexShader, uint32_t * vertexFlags, uint32_t * coordCount,
                           const int32_t ** coordSources) const override;
    uint32_t IsValid() const override { return passCount > 0; }

    uint32_t records[DX_MAX_PASSES] = {};
    uint32_t offsets[DX_MAX_PASSES] = {};
    std::vector<uint32_t> blocks;
};

// One built pass of a stored-shader state.
struct DxBinaryPass {
    uint32_t cull;
    uint32_t pixel;
    int32_t  vertex;
    uint32_t vertexFlags;
    uint32_t options;
    std::vector<uint32_t> render;
    std::vector<int32_t> textures;
    std::vector<int32_t> coords;
    std::vector<int32_t> transforms;
    std::vector<std::vector<uint32_t>> samplers;
};

struct DxBinaryProgram final : DxShaderState {
    DxBinaryProgram(DxDevice * device, uint32_t program) : DxShaderState(device, program) {}
    ~DxBinaryProgram() override;
    uint32_t ApplyPass(uint32_t pass, DxPassOutputs * out) override;
    void     GetVertexInfo(uint32_t pass, int32_t * vertexShader, uint32_t * vertexFlags, uint32_t * coordCount,
                           const int32_t ** coordSources) const override;
    uint32_t IsValid() const override { return technique >= 0; }

    int32_t technique = -1;
    std::vector<DxBinaryPass> passes;
};


// Pass flags the draw code reads.
enum : uint32_t {
    DX_PASS_NO_COLOUR = 0x4,   // colour writes off
    DX_PASS_ALPHA_ONLY = 0x8,  // only alpha written
    DX_PASS_LATER = 0x10,
    DX_PASS_TRANSFORM_3 = 0x400,
    DX_PASS_TRANSFORMS = 0x800,
};

} // namespace IDx9

// The device defaults every block is relative to; DX_NO_DEFAULT for a state no block may hold.
int64_t Dx9ShaderRenderDefault(uint32_t state);
int64_t Dx9ShaderSamplerDefault(uint32_t state);
int64_t Dx9ShaderStageDefault(uint32_t stage, uint32_t state);

// The cached appliers: put a block's states on the device where they differ from what it holds
// and return the states it no longer lists to their defaults.
void Dx9ShaderSetRenderState(IDx9::DxDevice * device, uint32_t state, uint32_t value);
void Dx9ShaderApplyRenderBlock(IDx9::DxDevice * device, uint32_t words, const uint32_t block[]);
void Dx9ShaderApplySamplerBlock(IDx9::DxDevice * device, uint32_t stage, uint32_t words, const uint32_t block[]);
void Dx9ShaderApplyStageBlock(IDx9::DxDevice * device, uint32_t stage, uint32_t words, const uint32_t block[]);
// Words of a block that starts at `block` with `masks` mask words.
uint32_t Dx9ShaderBlockWords(const uint32_t block[], uint32_t masks);

// Fixed-function stage programs.
IDx9::DxStageProgram * Dx9ShaderStageCreate(IDx9::DxDevice * device, uint32_t program);
// The blocks of one pass from its records (n records, the last the final one); false when a
// stage or the block cannot be built.
bool Dx9ShaderStageBuildPass(IDx9::DxDevice * device, uint32_t pass, const GrStageRecord records[], uint32_t count,
                             uint32_t programFlags, std::vector<uint32_t> * block);
// Every cached state back to its default (after a reset), and the plain drawing state.
void Dx9ShaderResetStates(IDx9::DxDevice * device);
void Dx9ShaderPlainState(IDx9::DxDevice * device);
// The shader state of a material object, made at first use: stored shaders when the object
// brings usable ones, else the fixed-function stages.
IDx9::DxShaderState * Dx9ShaderGetState(IDx9::DxDevice * device, uint32_t program);
// Stored-shader state of a program; null when it has none or none usable.
IDx9::DxShaderState * Dx9ShaderStoredCreate(IDx9::DxDevice * device, uint32_t program);
// Applies pass `pass` of a program; null when it has no such pass.
IDx9::DxShaderState * Dx9ShaderGetPass(IDx9::DxDevice * device, uint32_t program, uint32_t pass,
                                       IDx9::DxPassOutputs * out, bool * last);
void Dx9ShaderReleaseAll(IDx9::DxDevice * device);
// A constant an item brings under its key (items keep them sorted by key).
struct DxKeyedConstant {
    uint32_t key;
    float    value[4];
};
// Item flags the vertex-shader binding reads.
constexpr uint32_t DX_ITEM_NO_FOG = 0x100;
constexpr uint32_t DX_ITEM_HALVE = 0x800;
// Binds the vertex shader of a program's pass for an item: generated or stored, the vertex
// format, and the keyed constants of its bindings; `registers` (54 entries) gets the register
// word of each well-known constant the shader reads, -1 for the others.
void Dx9ShaderSetVertexShader(IDx9::DxDevice * device, uint32_t program, uint32_t itemFlags, uint32_t pass,
                              uint32_t vertexCode, uint32_t directional, uint32_t points,
                              const DxKeyedConstant keyed[], uint32_t keyedCount, int32_t registers[]);
// Kind of a constant by name: the well-known ones, else DX_FIRST_KEYED_CONSTANT.
uint32_t Dx9ShaderConstantKind(const char name[]);
