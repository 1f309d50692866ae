// The device's state caches: every render, sampler and texture-stage state a block sets is kept
// with a mask of the states away from their defaults, so a block costs one call per state that
// actually changes. Also the shader states by material object id and the constant kinds.
#include "Engine/Dx9/Dx9Shader.h"
#include "Engine/Dx9/Dx9ShaderCache.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrId.h"

#include <d3d9.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <string>

namespace IDx9State {

using namespace IDx9;

// Filters device state changes through cached values and manages the shader states that request
// them. A set mask bit means the device holds the cached value; a clear bit means it holds the
// default, or an unknown value if there is none, and the cache entry is stale.
// Dx9ShaderResetStates establishes this agreement, and the block functions keep it through
// ApplyMask. Dx9ShaderGetPass creates a material's state on first use and applies a pass;
// Dx9ShaderSetVertexShader then binds the matching vertex shader and loads its constants.
constexpr size_t STATE_GROWTH = 64;

// One 32-state mask of a block against its cache: states the block leaves out go back to their
// defaults, listed states are set when they differ from what the device holds.
template <class Set, class Default>
void ApplyMask(uint32_t mask, const uint32_t *& values, uint32_t * current, uint32_t cache[], uint32_t base, Set set,
               Default fallback) {
    // States set now but not listed in the new mask. With current 0110 and mask 0011 this is bit 2
    // alone; bits 0 and 1 are handled below. Each round clears the lowest set bit.
    for (uint32_t bits = *current & ~mask; bits; bits &= bits - 1) {
        const uint32_t state = base + uint32_t(std::countr_zero(bits));
        const int64_t value = fallback(state);
        // A state without a default cannot be undone, so a block that leaves it out after another
        // has set it is a fatal error.
        if (value == DX_NO_DEFAULT) {
            LogPrintA(LOG_LEVEL_ERROR, "index %u", state);
            FATAL("State without a default");
        }
        set(state, uint32_t(value));
    }
    for (uint32_t bits = mask; bits; bits &= bits - 1) {
        const uint32_t bit = uint32_t(std::countr_zero(bits));
        // Taken even when no call follows, to stay in step with the mask bits. `values` is a
        // reference, so the caller's pointer ends just past this mask's values.
        const uint32_t value = *values++;
        // With the current bit clear the cache entry is stale, so it is not trusted even if it
        // happens to match.
        if (!(*current >> bit & 1) || cache[bit] != value) {
            set(base + bit, value);
            cache[bit] = value;
        }
    }
    *current = mask;
}

// Shared by sampler and texture-stage blocks, which both have one mask word followed by its values
// and one row of 32 cached values per stage.
template <class Set, class Default>
void ApplyStageKind(uint32_t stage, uint32_t words, const uint32_t block[], uint32_t masks[],
                    uint32_t (*caches)[32], Set set, Default fallback) {
    ASSERT(stage < DX_MAX_STAGES);
    ASSERTMSG(words == Dx9ShaderBlockWords(block, 1), "Stage block of the wrong size");
    const uint32_t * values = block + 1;
    ApplyMask(block[0], values, &masks[stage], caches[stage], 0, set, fallback);
}

// The well-known constant names, sorted for the search; their kinds follow.
struct ConstantName {
    // Not owned: it points to a literal or into the static storage of SortedNames.
    const char * name;
    uint32_t     kind;
};

std::vector<ConstantName> SortedNames() {
    // Kinds 0-6 and 47-53 are single names; the numbered ones generated below fill 7-46.
    std::vector<ConstantName> names = {{"grProjection", 0}, {"grView", 1}, {"grViewProj", 2}, {"grWorld", 3},
                                       {"grWorldView", 4}, {"grWorldViewProj", 5}, {"grLightAmbient", 6},
                                       {"grCameraPosition", 47}, {"grModelColor", 48}, {"grTime", 49},
                                       {"grHazeColor", 50}, {"grHazeHeight", 51}, {"grHazeParams", 52},
                                       {"grBones", 53}};
    static const char * const numbered[] = {"grLightDirDiffuse", "grLightDirDir", "grLightPtDiffuse", "grLightPtPos",
                                            "grTexTrans"};
    // Static, so that the name pointers remain valid after the function returns.
    static std::string storage[40];
    for (uint32_t group = 0; group < 5; ++group) {
        for (uint32_t i = 0; i < 8; ++i) {
            // Five groups of eight: group 2, number 3 gives grLightPtDiffuse3 with kind 7 + 16 + 3
            // = 26, and the last is grTexTrans7 with kind 46.
            storage[group * 8 + i] = std::string(numbered[group]) + char('0' + i);
            names.push_back({storage[group * 8 + i].c_str(), 7 + group * 8 + i});
        }
    }
    // Must be the same strcmp order that Dx9ShaderConstantKind searches by.
    std::sort(names.begin(), names.end(),
              [](const ConstantName & a, const ConstantName & b) { return std::strcmp(a.name, b.name) < 0; });
    return names;
}

} // namespace IDx9State

// A block's length is not stored but follows from its masks: one word for each mask and one for
// each set bit. Two masks with three bits set make 5 words.
uint32_t Dx9ShaderBlockWords(const uint32_t block[], uint32_t masks) {
    uint32_t words = masks;
    for (uint32_t i = 0; i < masks; ++i)
        words += uint32_t(std::popcount(block[i]));
    return words;
}

// Sets a single render state outside any block while keeping the mask and cache true. A later
// block that does not list the state returns it to its default.
void Dx9ShaderSetRenderState(IDx9::DxDevice * device, uint32_t state, uint32_t value) {
    ASSERT(state < 64);
    uint32_t & mask = device->renderMask[state >> 5];
    const uint32_t bit = 1u << (state & 31);
    const int64_t fallback = Dx9ShaderRenderDefault(state);
    // Without a default and with its bit clear, the device's value is unknown, so the comparison
    // is skipped and the call is made.
    if (fallback != IDx9::DX_NO_DEFAULT || (mask & bit)) {
        const uint32_t current = (mask & bit) ? device->renderCache[state] : uint32_t(fallback);
        if (current == value)
            return;
    }
    DX9_CHECK(device->device->SetRenderState(D3DRENDERSTATETYPE(state), value));
    // Back at the default the bit is cleared, so the next block does not reset the state a second
    // time.
    if (fallback != IDx9::DX_NO_DEFAULT && value == uint32_t(fallback)) {
        mask &= ~bit;
    } else {
        mask |= bit;
        device->renderCache[state] = value;
    }
}

void Dx9ShaderApplyRenderBlock(IDx9::DxDevice * device, uint32_t words, const uint32_t block[]) {
    ASSERTMSG(words == Dx9ShaderBlockWords(block, 2), "Render-state block of the wrong size");
    const uint32_t * values = block + 2;
    auto set = [device](uint32_t state, uint32_t value) {
        DX9_CHECK(device->device->SetRenderState(D3DRENDERSTATETYPE(state), value));
    };
    // This call moves `values` past the first mask's entries, so the two calls must stay in this
    // order.
    IDx9State::ApplyMask(block[0], values, &device->renderMask[0], device->renderCache, 0, set,
                         Dx9ShaderRenderDefault);
    IDx9State::ApplyMask(block[1], values, &device->renderMask[1], device->renderCache + 32, 32, set,
                         Dx9ShaderRenderDefault);
}

void Dx9ShaderApplySamplerBlock(IDx9::DxDevice * device, uint32_t stage, uint32_t words, const uint32_t block[]) {
    IDx9State::ApplyStageKind(stage, words, block, device->samplerMask, device->samplerCache,
                              [device, stage](uint32_t state, uint32_t value) {
                                  DX9_CHECK(device->device->SetSamplerState(stage, D3DSAMPLERSTATETYPE(state), value));
                              },
                              Dx9ShaderSamplerDefault);
}

void Dx9ShaderApplyStageBlock(IDx9::DxDevice * device, uint32_t stage, uint32_t words, const uint32_t block[]) {
    IDx9State::ApplyStageKind(stage, words, block, device->stageMask, device->stageCache,
                              [device, stage](uint32_t state, uint32_t value) {
                                  DX9_CHECK(device->device->SetTextureStageState(
                                      stage, D3DTEXTURESTAGESTATETYPE(state), value));
                              },
                              [stage](uint32_t state) { return Dx9ShaderStageDefault(stage, state); });
}

// Brings the device and the caches into agreement. It is needed whenever the device may hold
// values the masks do not describe.
void Dx9ShaderResetStates(IDx9::DxDevice * device) {
    if (!device->shaderCache)
        device->shaderCache = Dx9ShaderCacheCreate(device->device, device->callbacks);
    // Clearing the masks is enough to void the cached values, which are not read while their bit
    // is clear.
    device->renderMask[0] = device->renderMask[1] = 0;
    std::fill(std::begin(device->samplerMask), std::end(device->samplerMask), 0u);
    std::fill(std::begin(device->stageMask), std::end(device->stageMask), 0u);
    for (uint32_t state = 0; state < 64; ++state) {
        const int64_t value = Dx9ShaderRenderDefault(state);
        // States without a default are left as they are; their first setting goes through because
        // their bits are clear.
        if (value != IDx9::DX_NO_DEFAULT)
            DX9_CHECK(device->device->SetRenderState(D3DRENDERSTATETYPE(state), uint32_t(value)));
    }
    // The fog colour's default is black; passes compare against what they last set.
    device->fogColourSet = 0;
    // Sends the stored constants so that the device matches the copies. Dx9ShaderSetVertexShader
    // skips registers whose copy already holds the wanted value and would otherwise leave old
    // contents in place.
    DX9_CHECK(device->device->SetPixelShaderConstantF(0, &device->pixelConstants[0][0], 8));
    DX9_CHECK(device->device->SetVertexShaderConstantF(0, &device->vertexConstants[0][0], 53));
    // One stage more than the caches hold, so a stage no block reaches is left at its default too.
    for (uint32_t stage = 0; stage <= IDx9::DX_MAX_STAGES; ++stage) {
        for (uint32_t state = 0; state < 32; ++state) {
            const int64_t sampler = Dx9ShaderSamplerDefault(state);
            if (sampler != IDx9::DX_NO_DEFAULT)
                DX9_CHECK(device->device->SetSamplerState(stage, D3DSAMPLERSTATETYPE(state), uint32_t(sampler)));
            const int64_t texture = Dx9ShaderStageDefault(stage, state);
            if (texture != IDx9::DX_NO_DEFAULT && state != D3DTSS_TEXCOORDINDEX)
                DX9_CHECK(device->device->SetTextureStageState(stage, D3DTEXTURESTAGESTATETYPE(state),
                                                               uint32_t(texture)));
        }
    }
}

// Prepares plain alpha-blended drawing of one texture multiplied by the vertex colour, without a
// pixel shader. The states of stage 0 and the render states not listed go to their defaults; other
// stages are not touched.
void Dx9ShaderPlainState(IDx9::DxDevice * device) {
    if (device->pixelShaderSet) {
        DX9_CHECK(device->device->SetPixelShader(nullptr));
        device->pixelShaderSet = 0;
        device->pixelShader = nullptr;
    }
    // The values must follow ascending state numbers: source blend 19, destination blend 20, blend
    // enable 27. The count passed with each block is its masks plus its values, here 2 + 3.
    const uint32_t render[] = {1u << D3DRS_SRCBLEND | 1u << D3DRS_DESTBLEND | 1u << D3DRS_ALPHABLENDENABLE, 0,
                               D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 1};
    Dx9ShaderApplyRenderBlock(device, 5, render);
    const uint32_t sampler[] = {1u << D3DSAMP_MAGFILTER | 1u << D3DSAMP_MINFILTER, D3DTEXF_POINT, D3DTEXF_POINT};
    Dx9ShaderApplySamplerBlock(device, 0, 3, sampler);
    const uint32_t stage[] = {1u << D3DTSS_COLOROP | 1u << D3DTSS_COLORARG1 | 1u << D3DTSS_COLORARG2 |
                                  1u << D3DTSS_ALPHAOP | 1u << D3DTSS_ALPHAARG1,
                              D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE};
    Dx9ShaderApplyStageBlock(device, 0, 6, stage);
}

// Returns the state of a material object, building it on first use. A stored shader is tried first
// and the fixed-function form is the fallback.
IDx9::DxShaderState * Dx9ShaderGetState(IDx9::DxDevice * device, uint32_t program) {
    std::vector<IDx9::DxShaderState *> & states = device->shaderStates;
    // Grows in whole steps of 64, so id 70 gives (70 / 64 + 1) * 64 = 128 slots, the new ones
    // null.
    if (states.size() <= program)
        states.resize((size_t(program) / IDx9State::STATE_GROWTH + 1) * IDx9State::STATE_GROWTH, nullptr);
    if (states[program])
        return states[program];
    IDx9::DxShaderState * state = Dx9ShaderStoredCreate(device, program);
    if (!state) {
        state = Dx9ShaderStageCreate(device, program);
        ASSERT(state);
    }
    return state;
}

// Applies one pass and returns its state, or null when the material has no usable passes, the
// index is past the end, or applying fails. In the first two cases `last` is not written.
IDx9::DxShaderState * Dx9ShaderGetPass(IDx9::DxDevice * device, uint32_t program, uint32_t pass,
                                       IDx9::DxPassOutputs * out, bool * last) {
    IDx9::DxShaderState * state = Dx9ShaderGetState(device, program);
    const uint32_t count = state->GetPassCount();
    if (count == 0 || pass >= count)
        return nullptr;
    *last = pass == count - 1;
    return state->ApplyPass(pass, out) ? state : nullptr;
}

void Dx9ShaderReleaseAll(IDx9::DxDevice * device) {
    // Nothing stays bound that the cache is about to release.
    if (device->device && device->vertexShader)
        DX9_CHECK(device->device->SetVertexShader(nullptr));
    if (device->device && device->pixelShaderSet)
        DX9_CHECK(device->device->SetPixelShader(nullptr));
    device->vertexShader = nullptr;
    device->pixelShader = nullptr;
    device->pixelShaderSet = 0;
    // Deleting a state unlinks it in its base destructor, which is what shortens the list and ends
    // the loop.
    while (!device->shaderList.empty())
        delete device->shaderList.front();
    // Comes after the states are deleted and the shaders unbound, with the device's pointers to
    // them already cleared.
    Dx9ShaderCacheDestroy(device->shaderCache);
    device->shaderCache = nullptr;
}

// An id that was never given a state, or whose state is already gone, is ignored.
void Dx9ShaderRelease(IDx9::DxDevice * device, uint32_t id) {
    if (id >= device->shaderStates.size() || !device->shaderStates[id])
        return;
    delete device->shaderStates[id];
    ASSERTMSG(!device->shaderStates[id], "Released shader state is still registered");
}

// Builds the state ahead of drawing if it does not exist yet, and reports whether it is usable.
DdiResult Dx9ShaderPrepareMaterial(IDx9::DxDevice * device, const DdiCmdId * command) {
    return Dx9ShaderGetState(device, command->id)->IsValid() ? DDI_OK : DDI_FAILED;
}

uint32_t Dx9ShaderConstantKind(const char name[]) {
    // Built on the first call and kept for the rest of the run.
    static const std::vector<IDx9State::ConstantName> names = IDx9State::SortedNames();
    if (std::strncmp(name, "gr", 2) != 0)
        return IDx9::DX_FIRST_KEYED_CONSTANT;
    const auto it = std::lower_bound(names.begin(), names.end(), name, [](const auto & entry, const char * key) {
        return std::strcmp(entry.name, key) < 0;
    });
    // The search gives the first name not below the key, so equality still has to be checked:
    // "grTex" lands on grTexTrans0 and is no match. Unknown names get DX_FIRST_KEYED_CONSTANT.
    return it != names.end() && std::strcmp(it->name, name) == 0 ? it->kind : IDx9::DX_FIRST_KEYED_CONSTANT;
}

// Binds the vertex shader for a pass whose state already exists. For each built-in constant the
// shader reads, `registers` receives the first register and the count << 16, for the caller to
// fill; the remaining constants are loaded here.
void Dx9ShaderSetVertexShader(IDx9::DxDevice * device, uint32_t program, uint32_t itemFlags, uint32_t pass,
                              uint32_t vertexCode, uint32_t directional, uint32_t points,
                              const DxKeyedConstant keyed[], uint32_t keyedCount, int32_t registers[]) {
    ASSERT(program < device->shaderStates.size() && device->shaderStates[program]);
    int32_t stored = -1;
    uint32_t flags = 0, count = 0;
    const int32_t * words = nullptr;
    device->shaderStates[program]->GetVertexInfo(pass, &stored, &flags, &count, &words);
    if (itemFlags & DX_ITEM_HALVE)
        flags += 8;
    // Fog type: 2 for none, 1 for height haze, 0 for distance.
    const uint32_t fog = (!device->fogOn || (itemFlags & DX_ITEM_NO_FOG)) ? 2 : device->fogRangeOn ? 1 : 0;
    // Packs the description: directional lights in bits 0-2, point lights in 3-5, fog in 6-7 and
    // the flags from bit 8. Flags 1, fog 2, one point light and two directional ones give 0x100 +
    // 0x80 + 0x8 + 0x2 = 0x18A.
    const uint32_t key = (((flags * 4 + fog) * 8 + (points & 7)) * 8) + (directional & 7);
    const std::vector<uint32_t> * bindings = nullptr;
    IDirect3DVertexShader9 * shader =
        Dx9ShaderCacheGetVertexShader(device->shaderCache, &bindings, stored, key, vertexCode, count,
                                      reinterpret_cast<const uint32_t *>(words), device->bonePalette);
    ASSERTMSG(shader, "No vertex shader for the pass");
    if (shader != device->vertexShader) {
        DX9_CHECK(device->device->SetVertexShader(shader));
        device->vertexShader = shader;
    }
    if (vertexCode != device->vertexCode) {
        Dx9FvfApply(device, vertexCode);
        device->vertexCode = vertexCode;
    }
    // -1 marks a built-in constant that this shader does not read. The caller's array needs
    // DX_FIRST_KEYED_CONSTANT entries.
    std::fill(registers, registers + IDx9::DX_FIRST_KEYED_CONSTANT, -1);
    uint32_t sharedCount = 0;
    const float * shared = nullptr;
    bool sharedRead = false;
    // The bindings are pairs of a kind and a register word.
    for (size_t i = 0; i + 1 < bindings->size(); i += 2) {
        const uint32_t kind = (*bindings)[i], word = (*bindings)[i + 1];
        if (kind < IDx9::DX_FIRST_KEYED_CONSTANT) {
            registers[kind] = int32_t(word);
            continue;
        }
        const uint32_t constantKey = kind - IDx9::DX_FIRST_KEYED_CONSTANT;
        const DxKeyedConstant * end = keyed + keyedCount;
        // `keyed` must be sorted by ascending key for this search. A value found here takes
        // precedence over the device's shared constants.
        const DxKeyedConstant * found = std::lower_bound(
            keyed, end, constantKey, [](const DxKeyedConstant & c, uint32_t k) { return c.key < k; });
        const float * value = nullptr;
        if (found != end && found->key == constantKey) {
            value = found->value;
        } else {
            // The shared constants are fetched at most once per call, and only when a key is not
            // among the keyed values.
            if (!sharedRead) {
                device->callbacks->deviceGetShaderConstants(device->slot, &sharedCount, &shared);
                sharedRead = true;
            }
            if (constantKey < sharedCount)
                value = shared + 4 * size_t(constantKey);
        }
        // Neither source has the constant, so its register keeps its present contents.
        if (!value)
            continue;
        const uint32_t reg = word & 0xFFFF;
        // The first 53 registers have a copy in memory, and equal values of four floats (16 bytes)
        // are not sent again. Registers from 53 up have no copy here and are sent each time.
        if (reg < 53) {
            if (std::memcmp(device->vertexConstants[reg], value, 16) == 0)
                continue;
            std::memcpy(device->vertexConstants[reg], value, 16);
        }
        DX9_CHECK(device->device->SetVertexShaderConstantF(reg, value, 1));
    }
}
