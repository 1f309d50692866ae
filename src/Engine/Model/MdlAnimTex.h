// Texture animations into the texture-transform slots of the render model, and the keyed shader
// constants of material-constant records into the parts whose materials bind them.
#pragma once
#include "Engine/Model/MdlInstance.h"

// Head words of a texture-animation record after its key: the base offset, then its flags.
enum : uint32_t {
    MODEL_TEX_ANIM_ON_CLOCK = 0x8000000,  // loops on the model clock, whatever the sequences
};
// Flags of a material-constant record: which track kind it reads and on which time.
enum : uint32_t {
    MODEL_CONSTANT_SEQUENCE_TIME = 0x1,
    MODEL_CONSTANT_SCALAR        = 0x2,
    MODEL_CONSTANT_COLOR         = 0x4,
};

// Runs after the bone pass with the same secondary weight `w`; `clock` is the model clock (1e-5 s).
void ModelAnimateTextures(ModelInstance * instance, float w, int64_t clock);
void ModelAnimateMaterialParams(ModelInstance * instance, int64_t clock);
// The track table a material-constant record with `flags` reads.
const std::vector<uint32_t> & ModelConstantTracks(const ModelFile * file, uint32_t flags);
// The four floats of record `constant` at its time.
void ModelConstantValue(const ModelInstance * instance, const ModelConstant & constant, int64_t clock,
                        float out[4]);
