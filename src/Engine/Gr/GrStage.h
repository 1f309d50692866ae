// Texture stages split into passes that fit a device's stage count.
#pragma once
#include <cstdint>

// One texture stage or pass end of a material, as the back end receives it.
struct GrStageRecord {
    int32_t argSources;
    int32_t colourOp;
    int32_t alphaOp;      // 24 marks a pass end
    int32_t stageFlags;
    int32_t texture;      // stage number while passes are split; -1 none
    int32_t coordSet;
    int32_t transform;
    int32_t pixelProgram;
    int32_t vertexProgram;
};
static_assert(sizeof(GrStageRecord) == 36);

constexpr int32_t GR_OP_NONE = 24;       // no operation; as alpha operation, the pass end
constexpr int32_t GR_ALPHA_NOP = 16;

// Stage flags the splitting acts on.
enum : uint32_t {
    GR_STAGE_FB_MODULATE = 0x1,
    GR_STAGE_FB_KIND13 = 0x2,
    GR_STAGE_FB_KIND14 = 0x4,
    GR_STAGE_FB_KIND7 = 0x100000,
    GR_STAGE_SECONDARY = 0x200000,
    GR_STAGE_NEW_PASS = 0x400000,
    GR_STAGE_CARRIED = 0x480000,  // carried on to the later records of a pass
};

// Packs `count` stages (operations 0-15 and stage flags) into passes and writes the records of
// pass `pass` into `records` (colour and alpha operation, stage flags, stage number in `texture`).
// capacities[0..pass] give the most records each pass may take (at least 2); earlier passes must
// hold what they produced. On return capacities[pass] is the number written. `last` tells whether
// the pass is the last; past the last pass nothing is written and the answer is 0.
uint32_t GrStage(uint32_t count, const uint32_t ops[], const uint32_t flags[], uint32_t pass, uint32_t capacities[],
                 GrStageRecord records[], bool * last);
