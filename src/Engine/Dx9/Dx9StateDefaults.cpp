// The device state every state block is written against: a block lists exactly the states that
// differ from these.
#include "Engine/Dx9/Dx9Shader.h"

#include <d3d9.h>

// Looks up the default of a render, sampler or texture-stage state with one switch per kind.
// ApplyMask calls these lookups for a state that the previous block set and the new one omits; a
// state without a case yields DX_NO_DEFAULT and trips its assertion. The 64-bit result lets that
// test run before the value is narrowed to 32 bits.
int64_t Dx9ShaderRenderDefault(uint32_t state) {
    switch (state) {
    case D3DRS_FILLMODE:
        return D3DFILL_SOLID;
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_ALPHAREF:
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_FOGCOLOR:
        return 0;
    case D3DRS_SRCBLEND:
        return D3DBLEND_ONE;
    case D3DRS_DESTBLEND:
        return D3DBLEND_ZERO;
    case D3DRS_CULLMODE:
        return D3DCULL_CCW;
    case D3DRS_ALPHAFUNC:
    case D3DRS_STENCILFUNC:
        return D3DCMP_ALWAYS;
    case D3DRS_STENCILPASS:
        return D3DSTENCILOP_KEEP;
    default:
        return IDx9::DX_NO_DEFAULT;
    }
}

int64_t Dx9ShaderSamplerDefault(uint32_t state) {
    switch (state) {
    case D3DSAMP_ADDRESSU:
    case D3DSAMP_ADDRESSV:
        return D3DTADDRESS_WRAP;
    case D3DSAMP_MAGFILTER:
    case D3DSAMP_MINFILTER:
        return D3DTEXF_POINT;
    // Zero is D3DTEXF_NONE for the mip filter and also the bit pattern of a 0.0f bias.
    case D3DSAMP_MIPFILTER:
    case D3DSAMP_MIPMAPLODBIAS:
        return 0;
    case D3DSAMP_MAXANISOTROPY:
        return 1;
    default:
        return IDx9::DX_NO_DEFAULT;
    }
}

int64_t Dx9ShaderStageDefault(uint32_t stage, uint32_t state) {
    switch (state) {
    case D3DTSS_COLOROP:
        // D3DTOP_DISABLE on stage 1 ends the cascade, leaving stage 0 alone active.
        return stage ? D3DTOP_DISABLE : D3DTOP_MODULATE;
    case D3DTSS_ALPHAOP:
        return stage ? D3DTOP_DISABLE : D3DTOP_SELECTARG1;
    case D3DTSS_COLORARG1:
    case D3DTSS_ALPHAARG1:
        return D3DTA_TEXTURE;
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG2:
        return D3DTA_CURRENT;
    case D3DTSS_BUMPENVMAT00:
    case D3DTSS_BUMPENVMAT01:
    case D3DTSS_BUMPENVMAT10:
    case D3DTSS_BUMPENVMAT11:
    case D3DTSS_TEXTURETRANSFORMFLAGS:
        return 0;
    case D3DTSS_TEXCOORDINDEX:
        return stage;
    default:
        return IDx9::DX_NO_DEFAULT;
    }
}
