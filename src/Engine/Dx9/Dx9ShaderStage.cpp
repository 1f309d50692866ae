// Fixed-function shader states: a material object's passes, asked of the core with as many stage
// records as the adapter can take and fewer on failure, turned once into state blocks that
// applying a pass only walks.
#include "Engine/Dx9/Dx9Shader.h"
#include "Base/rtl/EdError.h"
#include "Engine/Dx9/Dx9ShaderGen.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrStage.h"

#include <d3d9.h>

#include <algorithm>
#include <bit>
#include <map>

namespace IDx9Stage {

using namespace IDx9;

// Encodes each pass of a material object as a run of 32-bit words and replays it on the device.
// Dx9ShaderStageCreate fetches stage records through a callback and hands them to
// Dx9ShaderStageBuildPass, which appends a three-word header, the source, texture and transform
// arrays, then a stage and a sampler block per stage and one render-state block. ApplyPass and
// GetVertexInfo find these through PassLayout, so the writing and reading order must change
// together. Blocks omit states at their defaults and rely on the device's state cache to restore
// them. A pass's last record draws no texture stage: it carries the blend mode.
constexpr uint32_t MAX_RECORDS = 7;
// Highest valid index into both OPERATIONS and BLENDS; operation numbers and blend modes are
// checked against it before either table is read.
constexpr uint32_t MAX_OP = 23;
constexpr uint32_t OP_BUMP = 23;
// As an alpha operation this bypasses the OPERATIONS lookup in BuildStage, so the record's alpha
// argument flags are not read.
constexpr uint32_t ALPHA_KEEP = 16;
// Sampler states take a DWORD, so the float bias is passed as its bit pattern.
constexpr uint32_t BIAS_DOWN = 0xBF000000;  // -0.5f
constexpr uint32_t BIAS_UP = 0x3F000000;    // +0.5f

// Program flags read here.
enum : uint32_t {
    // When both cull bits are set the first one tested, counter-clockwise, wins.
    PROG_CULL_CCW = 0x4,
    PROG_CULL_CW = 0x8,
    PROG_STENCIL_INCREMENT = 0x800000,
    PROG_STENCIL_DECREMENT = 0x1000000,
    PROG_STENCIL_LESS = 0x2000000,
};

// Argument flags of a stage record.
enum : uint32_t {
    // These are the colour argument positions. The alpha arguments use the same layout one bit
    // higher, which BuildOperation reaches with a shift of 1: texture is 0x1 for colour and 0x2
    // for alpha.
    ARG_TEXTURE = 0x1,
    ARG_FACTOR = 0x4,
    ARG_DIFFUSE = 0x10,
    ARG_COMPLEMENT = 0x40,
    ARG2_FACTOR = 0x100,
    ARG2_DIFFUSE = 0x400,
    ARG2_COMPLEMENT = 0x1000,
};

// Texture flags of a stage record.
enum : uint32_t {
    // Two bits tested together; either one makes the pass ask for the vertex colour.
    TEX_VERTEX_COLOUR = 0x60,
    TEX_CLAMP_U = 0x80,
    TEX_CLAMP_V = 0x100,
    TEX_PROJECTED = 0x1000,
    TEX_ANISOTROPIC = 0x2000,
    TEX_BIAS_UP = 0x4000,
    TEX_BIAS_DOWN = 0x8000,
    TEX_MIP_POINT = 0x10000,
    TEX_MIP_LINEAR = 0x20000,
    TEX_ALPHA_192 = 0x40000,
    TEX_KEEP_LATER = 0x80000,
    TEX_WIREFRAME = 0x400000,
    TEX_TRANSFORM_3 = 0x800000,
    TEX_THREE_COORDS = 0x1000000,
};

struct Operation {
    D3DTEXTUREOP op;
    // Exchanges the two argument slots, for operations that do not treat them alike, such as
    // D3DTOP_MODULATEALPHA_ADDCOLOR, which multiplies the second argument by the first one's
    // alpha.
    bool swap;
    // Inverts the meaning of the record's complement flag for the primary argument, so a clear
    // flag gives the complement.
    bool complement;
};

// Indexed by a record's operation number. D3DTOP_DISABLE marks numbers this path cannot draw;
// BuildOperation refuses them, which fails the whole pass.
const Operation OPERATIONS[MAX_OP + 1] = {
    {D3DTOP_SELECTARG1, false, false},
    {D3DTOP_DISABLE, false, false},
    {D3DTOP_DISABLE, false, false},
    {D3DTOP_ADD, false, false},
    {D3DTOP_DISABLE, false, false},
    {D3DTOP_MODULATEALPHA_ADDCOLOR, false, false},
    {D3DTOP_ADDSMOOTH, false, false},
    {D3DTOP_BLENDTEXTUREALPHA, false, false},
    {D3DTOP_DISABLE, false, false},
    {D3DTOP_DISABLE, false, false},
    {D3DTOP_DISABLE, false, false},
    {D3DTOP_BLENDTEXTUREALPHAPM, false, false},
    {D3DTOP_DISABLE, false, false},
    {D3DTOP_MODULATE, false, false},
    {D3DTOP_MODULATE2X, false, false},
    {D3DTOP_MODULATE, false, true},
    {D3DTOP_SELECTARG2, false, false},
    {D3DTOP_DISABLE, false, false},
    {D3DTOP_DISABLE, false, false},
    {D3DTOP_MODULATEALPHA_ADDCOLOR, true, false},
    {D3DTOP_DISABLE, false, false},
    {D3DTOP_BLENDCURRENTALPHA, false, false},
    {D3DTOP_BLENDCURRENTALPHA, true, false},
    {D3DTOP_BUMPENVMAP, false, false},
};

// Framebuffer blending, alpha test and fog colour for one blend mode.
struct Blend {
    D3DBLEND source;
    D3DBLEND destination;
    uint32_t alphaTest;  // 0 none, 1 test, 2 inverted test
    bool deviceFog;      // the device's fog colour, else `fog`
    uint32_t fog;
};

// Indexed by the final record's colour operation. Where the source colour alone drives the blend,
// the fixed fog colour is the one that leaves the destination unchanged, so fogged surfaces fade
// out: black when adding (mode 3), white when multiplying (mode 13), and mid grey for mode 14,
// where 2 * 0x7F / 255 is about 1.
const Blend BLENDS[MAX_OP + 1] = {
    {D3DBLEND_ONE, D3DBLEND_ZERO, 0, true, 0},
    {D3DBLEND_ONE, D3DBLEND_ZERO, 1, true, 0},
    {D3DBLEND_ONE, D3DBLEND_ZERO, 2, true, 0},
    {D3DBLEND_ONE, D3DBLEND_ONE, 0, false, 0x00000000},
    {D3DBLEND_SRCALPHA, D3DBLEND_ONE, 1, false, 0x00000000},
    {D3DBLEND_ONE, D3DBLEND_SRCALPHA, 1, false, 0x00000000},
    {D3DBLEND_ONE, D3DBLEND_INVSRCCOLOR, 0, false, 0x00000000},
    {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 1, true, 0},
    {D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA, 2, true, 0},
    {D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR, 0, false, 0x00000000},
    {D3DBLEND_INVSRCCOLOR, D3DBLEND_SRCCOLOR, 0, false, 0xFFFFFFFF},
    {D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, 0, false, 0x00000000},
    {D3DBLEND_INVSRCALPHA, D3DBLEND_ONE, 1, false, 0x00000000},
    {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, 0, false, 0xFFFFFFFF},
    {D3DBLEND_DESTCOLOR, D3DBLEND_SRCCOLOR, 0, false, 0xFF7F7F7F},
    {D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, 0, false, 0x00000000},
    {D3DBLEND_ZERO, D3DBLEND_ONE, 0, true, 0},
    {D3DBLEND_ONE, D3DBLEND_ZERO, 1, true, 0},
    {D3DBLEND_ONE, D3DBLEND_ZERO, 1, true, 0},
    {D3DBLEND_SRCALPHA, D3DBLEND_ONE, 1, false, 0x00000000},
    {D3DBLEND_ONE, D3DBLEND_SRCALPHA, 1, false, 0x00000000},
    {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 1, true, 0},
    {D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA, 1, true, 0},
    {D3DBLEND_ZERO, D3DBLEND_ZERO, 0, true, 0},
};

// States of one block kind collected by number, written as masks and values without defaults.
class CBlock {
public:
    // Setting a state again replaces its earlier value.
    void Set(uint32_t state, uint32_t value) { m_states[state] = value; }
    // Appends `masks` mask words and then the values. State 22 goes to bit 22 of the first mask,
    // state 55 to bit 23 of the second, so state numbers must stay below 32 * masks. Leaving out
    // defaults loses nothing, because applying a block resets the states it does not list.
    template <class Default>
    void Emit(std::vector<uint32_t> * out, uint32_t masks, Default fallback) const {
        const size_t at = out->size();
        out->resize(at + masks, 0);
        for (const auto & [state, value] : m_states) {
            if (fallback(state) == int64_t(value))
                continue;
            (*out)[at + state / 32] |= 1u << (state % 32);
        }
        // The values need their own loop since they follow all the masks. Its test must match the
        // one above, or the bits counted by Dx9ShaderBlockWords would no longer equal the values
        // stored.
        for (const auto & [state, value] : m_states) {
            if (fallback(state) != int64_t(value))
                out->push_back(value);
        }
    }

private:
    std::map<uint32_t, uint32_t> m_states;  // ascending: the values follow the mask bits' order
};

// The coordinate source word of a record; false when the record cannot be mapped.
bool CoordSource(const GrStageRecord & record, int32_t * word) {
    const uint32_t flags = uint32_t(record.stageFlags);
    // A record without a texture still takes a slot in the arrays, as all ones, and counts as
    // mapped.
    if (record.texture == -1) {
        *word = -1;
        return true;
    }
    int32_t source = record.coordSet;
    if (source < -3)
        return false;
    // Remembered now because `source` is about to be replaced by a positive word.
    const bool negative = source < 0;
    // Negative sets select generated vectors: the low four bits are the vector and bits 4-7 the
    // space, so 0x2C is vector 12 in space 2, 0x2B is vector 11, and 0x2028 is vector 8 with
    // DX_COORD_REFLECT.
    if (source == -1)
        source = 0x2C;
    else if (source == -2)
        source = 0x2B;
    else if (source == -3)
        source = 0x2028;
    // Projection is accepted only for a generated vector with three coordinates; a plain vertex
    // set fails the record.
    if (flags & TEX_PROJECTED) {
        if (!(flags & TEX_THREE_COORDS) || !negative)
            return false;
        source += 0x100;
    }
    // A transform decides how many coordinates come out, two or three; without one a generated
    // vector is passed on as three. Set 1 with a two-coordinate transform becomes 0x8001, and set
    // -3 without a transform becomes 0x2028 + 0x200 = 0x2228.
    if (record.transform != -1)
        source += (flags & TEX_THREE_COORDS) ? 0x10000 : 0x8000;
    else if (negative)
        source += 0x200;
    *word = source;
    // Sources come from model files: one the generator has no vector for fails the stage here.
    return Dx9ShaderGenTakesCoordWord(uint32_t(source));
}

// Picks one source when several flags are set, in the order texture, diffuse, factor. With none
// set the argument is the previous stage's result.
uint32_t Argument(uint32_t flags, uint32_t texture, uint32_t diffuse, uint32_t factor) {
    if (flags & texture)
        return D3DTA_TEXTURE;
    if (flags & diffuse)
        return D3DTA_DIFFUSE;
    if (flags & factor)
        return D3DTA_TFACTOR;
    return D3DTA_CURRENT;
}

struct StageContext {
    const DxDevice * device;
    uint32_t filterOption;
    uint32_t mipFilter;
    // Written by each stage that has its own alpha operation, so the last such stage decides the
    // alpha-test reference used by BuildRenderStates.
    bool alpha192;
};

// The stage's operation and two arguments into three states; false when it cannot draw.
bool BuildOperation(uint32_t op, uint32_t flags, uint32_t shift, bool firstStage, D3DTEXTURESTAGESTATETYPE opState,
                    D3DTEXTURESTAGESTATETYPE arg1State, D3DTEXTURESTAGESTATETYPE arg2State, CBlock * stage) {
    if (op > MAX_OP || OPERATIONS[op].op == D3DTOP_DISABLE)
        return false;
    const Operation & entry = OPERATIONS[op];
    uint32_t primary = Argument(flags >> shift, ARG_TEXTURE, ARG_DIFFUSE, ARG_FACTOR);
    // The first colour stage has no earlier result to read. BuildStage passes false for alpha, so
    // this limit applies to colour alone.
    if (firstStage && primary == D3DTA_CURRENT)
        return false;
    // Flag and table entry combine as an exclusive or: operation 15 complements the primary
    // argument when the flag is clear and leaves it plain when it is set.
    if (bool((flags >> shift) & ARG_COMPLEMENT) != entry.complement)
        primary |= D3DTA_COMPLEMENT;
    // The second argument has no texture choice; diffuse wins over factor, and the previous result
    // is the fallback.
    uint32_t second = (flags >> shift) & ARG2_DIFFUSE ? D3DTA_DIFFUSE
                      : (flags >> shift) & ARG2_FACTOR ? D3DTA_TFACTOR
                                                       : D3DTA_CURRENT;
    if ((flags >> shift) & ARG2_COMPLEMENT)
        second |= D3DTA_COMPLEMENT;
    stage->Set(opState, entry.op);
    stage->Set(entry.swap ? arg2State : arg1State, primary);
    stage->Set(entry.swap ? arg1State : arg2State, second);
    return true;
}

// Appends one stage block and then one sampler block, each with a single mask word. Both are
// collected first and emitted at the end, so a refused record adds nothing to `out`.
bool BuildStage(StageContext * context, uint32_t index, const GrStageRecord & record, std::vector<uint32_t> * out) {
    const DxDevice * device = context->device;
    const uint32_t flags = uint32_t(record.stageFlags);
    const uint32_t args = uint32_t(record.argSources);
    const uint32_t colourOp = uint32_t(record.colourOp);
    const uint32_t alphaOp = uint32_t(record.alphaOp);
    const bool bump = colourOp == OP_BUMP || alphaOp == OP_BUMP;
    if (bump && (device->adapter.compat & DX_COMPAT_NO_BUMP))
        return false;
    CBlock stage, sampler;
    if (!BuildOperation(colourOp, args, 0, index == 0, D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2, &stage))
        return false;
    // Selecting the second argument without setting it leaves that argument at the stage's
    // default. The alpha192 choice of an earlier stage stays in force.
    if (alphaOp == ALPHA_KEEP) {
        stage.Set(D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    } else {
        if (!BuildOperation(alphaOp, args, 1, false, D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2, &stage))
            return false;
        context->alpha192 = flags & TEX_ALPHA_192;
    }
    sampler.Set(D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    const uint32_t caps = device->adapter.caps;
    // Anisotropy may be asked for by the record or by filter option 1, but needs at least the 4x
    // capability and is not used with bump mapping. The degree is the highest of 16, 8 and 4 that
    // the adapter reports.
    if (((flags & TEX_ANISOTROPIC) || context->filterOption == 1) && (caps & DX_CAP_ANISO_4) && !bump) {
        sampler.Set(D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
        sampler.Set(D3DSAMP_MAXANISOTROPY, caps & DX_CAP_ANISO_16 ? 16 : caps & DX_CAP_ANISO_8 ? 8 : 4);
    } else {
        sampler.Set(D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    }
    // Any one of three requests turns on blending between mip levels, but the record's
    // TEX_MIP_POINT overrides them all.
    const bool linearMip = (context->mipFilter || (flags & TEX_MIP_LINEAR) || context->filterOption == 1) &&
                           !(flags & TEX_MIP_POINT);
    sampler.Set(D3DSAMP_MIPFILTER, linearMip ? D3DTEXF_LINEAR : D3DTEXF_POINT);
    if (flags & TEX_BIAS_DOWN)
        sampler.Set(D3DSAMP_MIPMAPLODBIAS, BIAS_DOWN);
    else if (flags & TEX_BIAS_UP)
        sampler.Set(D3DSAMP_MIPMAPLODBIAS, BIAS_UP);
    if (record.texture != -1) {
        if (flags & TEX_PROJECTED)
            stage.Set(D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_PROJECTED);
        if (flags & TEX_CLAMP_U)
            sampler.Set(D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        if (flags & TEX_CLAMP_V)
            sampler.Set(D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    }
    // The stage index is captured because the defaults depend on it, so the same settings can give
    // blocks of different length on different stages.
    stage.Emit(out, 1, [index](uint32_t state) { return Dx9ShaderStageDefault(index, state); });
    sampler.Emit(out, 1, Dx9ShaderSamplerDefault);
    return true;
}

// Appends the pass's render-state block. `mode` must already be checked against MAX_OP, since it
// indexes BLENDS directly.
void BuildRenderStates(uint32_t mode, uint32_t programFlags, const GrStageRecord & final, bool alpha192,
                       std::vector<uint32_t> * out) {
    CBlock render;
    if (mode != 0) {
        const Blend & blend = BLENDS[mode];
        render.Set(D3DRS_ALPHABLENDENABLE, TRUE);
        render.Set(D3DRS_SRCBLEND, blend.source);
        render.Set(D3DRS_DESTBLEND, blend.destination);
        if (blend.alphaTest) {
            render.Set(D3DRS_ALPHATESTENABLE, TRUE);
            // The inverted modes 2 and 8 pass the alphas below the reference: mode 1 passes 128
            // and up, mode 2 passes up to 255 - 128 = 127. With alpha192 those become 192 and up,
            // and up to 63. Mode 5 uses 0, which every alpha passes, and the other tested modes
            // drop only alpha 0 unless alpha192 is set.
            const uint32_t reference = mode == 5 ? 0 : alpha192 ? 192 : (mode == 1 || mode == 2) ? 128 : 1;
            const bool inverted = mode == 2 || mode == 8;
            render.Set(D3DRS_ALPHAFUNC, inverted ? D3DCMP_LESSEQUAL : D3DCMP_GREATEREQUAL);
            render.Set(D3DRS_ALPHAREF, inverted ? 255 - reference : reference);
        }
    }
    render.Set(D3DRS_CULLMODE, programFlags & PROG_CULL_CCW ? D3DCULL_CCW
                               : programFlags & PROG_CULL_CW ? D3DCULL_CW
                                                             : D3DCULL_NONE);
    if (uint32_t(final.stageFlags) & TEX_WIREFRAME)
        render.Set(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    // One stencil choice is made, by the first flag that matches. The last flag changes the
    // comparison and leaves the pass operation at its default.
    if (programFlags & PROG_STENCIL_INCREMENT)
        render.Set(D3DRS_STENCILPASS, D3DSTENCILOP_INCRSAT);
    else if (programFlags & PROG_STENCIL_DECREMENT)
        render.Set(D3DRS_STENCILPASS, D3DSTENCILOP_DECRSAT);
    else if (programFlags & PROG_STENCIL_LESS)
        render.Set(D3DRS_STENCILFUNC, D3DCMP_LESS);
    else
        render.Set(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    // Two masks are needed because the stencil states lie above number 31.
    render.Emit(out, 2, Dx9ShaderRenderDefault);
}

// Where a pass's words lie in its block.
struct PassLayout {
    // Number of records in the pass, the final one included, so one more than its textured stages.
    uint32_t n;
    const uint32_t * words;
    const int32_t * sources() const { return reinterpret_cast<const int32_t *>(words + 3); }
    const int32_t * textures() const { return sources() + n; }
    const int32_t * transforms() const { return textures() + n; }
    // The three header words are mode, pass flags and vertex colour. With n = 3 the sources lie at
    // 3-5, textures at 6-8, transforms at 9-11, and the stage blocks begin at 12.
    const uint32_t * stages() const { return words + 3 + 3 * n; }
};

} // namespace IDx9Stage

using namespace IDx9;

// Appends one encoded pass to `block`. On failure part of the pass may already be appended, so the
// caller has to cut the block back to its earlier size.
bool Dx9ShaderStageBuildPass(IDx9::DxDevice * device, uint32_t pass, const GrStageRecord records[], uint32_t count,
                             uint32_t programFlags, std::vector<uint32_t> * block) {
    using namespace IDx9Stage;
    // A pass needs at least one stage record besides the final one.
    if (count < 2 || count > MAX_RECORDS)
        return false;
    const GrStageRecord & final = records[count - 1];
    const uint32_t mode = uint32_t(final.colourOp);
    // Programs' records name their shaders there: this form has none.
    if (mode > MAX_OP || final.pixelProgram != -1 || final.vertexProgram != -1)
        return false;
    uint32_t passFlags = 0;
    // The mask holds both stencil counting flags and 0x20; any of them makes this a pass without
    // colour, which takes precedence over alpha only.
    if (programFlags & 0x1800020)
        passFlags |= DX_PASS_NO_COLOUR;
    else if (programFlags & 0x40)
        passFlags |= DX_PASS_ALPHA_ONLY;
    if (pass > 0 && (programFlags & 0x44000000))
        passFlags |= DX_PASS_LATER;
    uint32_t vertexColour = 0;
    // An index rather than a pointer, because the vector may move as it grows. The two zeros
    // pushed after the mode are filled in at the end.
    const size_t start = block->size();
    block->push_back(mode);
    block->push_back(0);
    block->push_back(0);
    std::vector<int32_t> sources(count), textures(count), transforms(count);
    for (uint32_t i = 0; i < count; ++i) {
        const GrStageRecord & record = records[i];
        const uint32_t flags = uint32_t(record.stageFlags);
        if (!CoordSource(record, &sources[i]))
            return false;
        textures[i] = record.texture;
        // The transform number gains 0x100 when it yields three coordinates, while -1 stays as the
        // mark for none.
        transforms[i] = record.transform == -1 ? -1 : record.transform + ((flags & TEX_TRANSFORM_3) ? 0x100 : 0);
        // 0x30 is the diffuse flag of the primary argument for colour (0x10) and for alpha (0x20).
        if ((flags & TEX_VERTEX_COLOUR) || (uint32_t(record.argSources) & 0x30))
            vertexColour = 1;
        // One textured record with this flag is enough to cancel the later-pass mark for the whole
        // pass.
        if (record.texture != -1 && (flags & TEX_KEEP_LATER))
            passFlags &= ~uint32_t(DX_PASS_LATER);
        if (record.transform != -1) {
            passFlags |= DX_PASS_TRANSFORMS;
            if (flags & TEX_TRANSFORM_3)
                passFlags |= DX_PASS_TRANSFORM_3;
        }
    }
    for (const std::vector<int32_t> * words : {&sources, &textures, &transforms}) {
        for (int32_t word : *words)
            block->push_back(uint32_t(word));
    }
    StageContext context{device, IDx9::OptionOr(device, GR_OPT_FILTER, 0), device->mipFilter, false};
    // The final record is left out, having no texture stage of its own.
    for (uint32_t i = 0; i + 1 < count; ++i) {
        if (!BuildStage(&context, i, records[i], block))
            return false;
    }
    // Two empty masks form a stage and a sampler block for the stage after the last textured one.
    // Applying them returns that stage to its defaults, clearing what a longer pass left there.
    block->push_back(0);
    block->push_back(0);
    // Must follow the stage loop, which settles context.alpha192.
    BuildRenderStates(mode, programFlags, final, context.alpha192, block);
    (*block)[start + 1] = passFlags;
    (*block)[start + 2] = vertexColour;
    return true;
}

// Builds and registers the state of one material object. The slot in shaderStates must already
// exist, as Dx9ShaderGetState ensures. The state is returned even when a pass cannot be built; its
// pass count then stays 0.
IDx9::DxStageProgram * Dx9ShaderStageCreate(IDx9::DxDevice * device, uint32_t program) {
    auto * state = new DxStageProgram(device, program);
    ASSERT(program < device->shaderStates.size());
    device->shaderStates[program] = state;
    const uint32_t adapterStages = device->adapter.stages;
    for (uint32_t pass = 0; pass < DX_MAX_PASSES && state->passCount == 0; ++pass) {
        // One record more than the adapter has stages, since the final record uses none: 4 stages
        // allow 5 records, while 8 stages are held to the limit of 7.
        uint32_t stages = std::min<uint32_t>(IDx9Stage::MAX_RECORDS, adapterStages + 1);
        bool built = false;
        while (stages > 0 && !built) {
            state->offsets[pass] = uint32_t(state->blocks.size());
            // The passes before keep what they were built with: the split depends on them.
            uint32_t capacities[DX_MAX_PASSES] = {};
            for (uint32_t p = 0; p < pass; ++p)
                capacities[p] = state->records[p];
            capacities[pass] = stages;
            GrStageRecord records[IDx9Stage::MAX_RECORDS] = {};
            uint32_t flags = 0;
            bool last = false;
            if (!device->callbacks->materialGetPass(program, pass, capacities, records, &flags, &last))
                break;
            // The capacity is read back after the call and taken as the number of records filled
            // in.
            const uint32_t count = std::min(capacities[pass], IDx9Stage::MAX_RECORDS);
            built = count >= 1 && count - 1 <= adapterStages &&
                    Dx9ShaderStageBuildPass(device, pass, records, count, flags, &state->blocks);
            if (built) {
                state->records[pass] = count;
                // The pass count is set once the last pass is built, so a material whose later
                // pass fails is not drawn with only its first ones.
                if (last) {
                    state->passCount = pass + 1;
                    state->blocks.shrink_to_fit();
                }
            } else {
                // Removes the words of the failed attempt, so the next try with one record fewer
                // starts at the same offset.
                state->blocks.resize(state->offsets[pass]);
                --stages;
            }
        }
        if (!built)
            break;
    }
    device->callbacks->idSetResident(device->slot, GR_KIND_MATERIAL_OBJECT, program);
    return state;
}

// The list position is kept so that the destructor can unlink the state without searching.
IDx9::DxShaderState::DxShaderState(DxDevice * device_, uint32_t program_) : device(device_), program(program_) {
    link = device->shaderList.insert(device->shaderList.end(), this);
}

IDx9::DxShaderState::~DxShaderState() {
    device->shaderList.erase(link);
}

// Empties the registered slot, which Dx9ShaderRelease checks after deleting a state. The base
// destructor then takes it off the device's list.
IDx9::DxStageProgram::~DxStageProgram() {
    ASSERTMSG(program < device->shaderStates.size() && device->shaderStates[program] == this,
              "Shader state is not the one registered for its program");
    device->shaderStates[program] = nullptr;
}

// Sets the fog colour, stage, sampler and render states of one pass and removes any pixel shader.
// The arrays handed back in `out` point into `blocks`, so they are valid only as long as this
// state lives.
uint32_t IDx9::DxStageProgram::ApplyPass(uint32_t pass, DxPassOutputs * out) {
    ASSERT(pass < passCount);
    const IDx9Stage::PassLayout layout{records[pass], blocks.data() + offsets[pass]};
    const uint32_t n = layout.n;
    *out = {0, n - 1, layout.textures(), n - 1, layout.sources(), layout.transforms(), layout.words[1]};
    if (device->fogOn) {
        const IDx9Stage::Blend & blend = IDx9Stage::BLENDS[layout.words[0]];
        const uint32_t colour = blend.deviceFog ? device->fogArgb : blend.fog;
        // The fog colour is kept outside the render-state blocks, because it can depend on the
        // device's current fog, and has its own last-set value to avoid repeated calls.
        if (colour != device->fogColourSet) {
            DX9_CHECK(device->device->SetRenderState(D3DRS_FOGCOLOR, colour));
            device->fogColourSet = colour;
        }
    }
    const uint32_t * at = layout.stages();
    // Runs over n, not n - 1, to include the empty pair of blocks that resets the stage after the
    // last.
    for (uint32_t stage = 0; stage < n; ++stage) {
        const uint32_t stageWords = Dx9ShaderBlockWords(at, 1);
        Dx9ShaderApplyStageBlock(device, stage, stageWords, at);
        at += stageWords;
        const uint32_t samplerWords = Dx9ShaderBlockWords(at, 1);
        Dx9ShaderApplySamplerBlock(device, stage, samplerWords, at);
        at += samplerWords;
    }
    Dx9ShaderApplyRenderBlock(device, Dx9ShaderBlockWords(at, 2), at);
    if (device->pixelShaderSet) {
        DX9_CHECK(device->device->SetPixelShader(nullptr));
        device->pixelShaderSet = 0;
        device->pixelShader = nullptr;
    }
    return 1;
}

// Reports what vertex processing must supply for the pass. -1 means that no stored vertex shader
// is named, and the flags are the 0 or 1 of the vertex-colour word.
void IDx9::DxStageProgram::GetVertexInfo(uint32_t pass, int32_t * vertexShader, uint32_t * vertexFlags,
                                         uint32_t * coordCount, const int32_t ** coordSources) const {
    ASSERT(pass < passCount);
    const IDx9Stage::PassLayout layout{records[pass], blocks.data() + offsets[pass]};
    *vertexShader = -1;
    *vertexFlags = layout.words[2];
    *coordCount = layout.n - 1;
    *coordSources = layout.sources();
}

