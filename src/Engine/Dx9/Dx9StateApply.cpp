// Puts state blocks on the device: each listed state is set, and each state an earlier block set
// that this one leaves out goes back to its default. Every listed state costs a call; a caching
// applier can replace this one behind the same calls.
#include "Engine/Dx9/Dx9Shader.h"
#include "Base/rtl/EdError.h"

#include <d3d9.h>

#include <bit>

namespace IDx9Apply {

using namespace IDx9;

// One 32-state mask and its values: `set` writes a state, `fallback` names its default.
template <class Set, class Default>
void ApplyMask(uint32_t mask, const uint32_t *& values, uint32_t * previous, uint32_t base, Set set,
               Default fallback) {
    for (uint32_t bits = *previous & ~mask; bits; bits &= bits - 1) {
        const uint32_t state = base + uint32_t(std::countr_zero(bits));
        const int64_t value = fallback(state);
        ASSERTMSG(value != DX_NO_DEFAULT, "State without a default");
        set(state, uint32_t(value));
    }
    for (uint32_t bits = mask; bits; bits &= bits - 1)
        set(base + uint32_t(std::countr_zero(bits)), *values++);
    *previous = mask;
}

// A sampler or texture-stage block: one mask word and its values.
template <class Set, class Default>
void ApplyStageKind(uint32_t stage, uint32_t words, const uint32_t block[], uint32_t masks[], Set set,
                    Default fallback) {
    ASSERT(stage < DX_MAX_STAGES);
    ASSERTMSG(words == Dx9ShaderBlockWords(block, 1), "Stage block of the wrong size");
    const uint32_t * values = block + 1;
    ApplyMask(block[0], values, &masks[stage], 0, set, fallback);
}

} // namespace IDx9Apply

uint32_t Dx9ShaderBlockWords(const uint32_t block[], uint32_t masks) {
    uint32_t words = masks;
    for (uint32_t i = 0; i < masks; ++i)
        words += uint32_t(std::popcount(block[i]));
    return words;
}

void Dx9ShaderApplyRenderBlock(IDx9::DxDevice * device, uint32_t words, const uint32_t block[]) {
    ASSERTMSG(words == Dx9ShaderBlockWords(block, 2), "Render-state block of the wrong size");
    const uint32_t * values = block + 2;
    auto set = [device](uint32_t state, uint32_t value) {
        DX9_CHECK(device->device->SetRenderState(D3DRENDERSTATETYPE(state), value));
    };
    IDx9Apply::ApplyMask(block[0], values, &device->renderMask[0], 0, set, Dx9ShaderRenderDefault);
    IDx9Apply::ApplyMask(block[1], values, &device->renderMask[1], 32, set, Dx9ShaderRenderDefault);
}

void Dx9ShaderApplySamplerBlock(IDx9::DxDevice * device, uint32_t stage, uint32_t words, const uint32_t block[]) {
    IDx9Apply::ApplyStageKind(stage, words, block, device->samplerMask, [device, stage](uint32_t state, uint32_t value) {
        DX9_CHECK(device->device->SetSamplerState(stage, D3DSAMPLERSTATETYPE(state), value));
    }, Dx9ShaderSamplerDefault);
}

void Dx9ShaderApplyStageBlock(IDx9::DxDevice * device, uint32_t stage, uint32_t words, const uint32_t block[]) {
    IDx9Apply::ApplyStageKind(stage, words, block, device->stageMask, [device, stage](uint32_t state, uint32_t value) {
        DX9_CHECK(device->device->SetTextureStageState(stage, D3DTEXTURESTAGESTATETYPE(state), value));
    }, [stage](uint32_t state) { return Dx9ShaderStageDefault(stage, state); });
}
