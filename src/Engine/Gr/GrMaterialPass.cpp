// The passes a back end asks of a material object.
#include "Engine/Gr/GrMaterialInt.h"

void IGrMat::CompleteSplitPass(GrStageRecord records[], uint32_t count, const int32_t textures[],
                               const int32_t coordSets[], const int32_t transforms[]) {
    for (uint32_t i = 0; i < count; ++i) {
        GrStageRecord & r = records[i];
        r.pixelProgram = -1;
        r.vertexProgram = -1;
        if (r.alphaOp == GR_OP_NONE) {
            r.argSources = 0;
            r.texture = -1;
            r.coordSet = 0x7FFFFFFF;
            r.transform = -1;
            continue;
        }
        uint32_t flags = uint32_t(r.stageFlags);
        int32_t stage = r.texture;
        int32_t sources = 0;
        if (stage >= 0) {
            sources = 0x1;
            if (i == 0) {
                if (flags & 0x20)
                    sources = 0x401;
                else if (flags & (0x8 | GR_STAGE_FB_KIND7))
                    sources = 0x101;
                else
                    r.colourOp = 0;
            }
            if (r.alphaOp != GR_ALPHA_NOP) {
                sources |= 0x2;
                if (i == 0) {
                    if (flags & 0x40)
                        sources |= 0x800;
                    else if (flags & 0x10)
                        sources |= 0x200;
                    else
                        r.alphaOp = 0;
                }
            }
            r.texture = textures[stage];
            r.coordSet = coordSets[stage];
            r.transform = transforms[stage];
        } else {
            if (flags & 0x20)
                sources = 0x10;
            else if (flags & 0x8)
                sources = 0x4;
            else
                r.colourOp = GR_ALPHA_NOP;
            if (r.alphaOp != GR_ALPHA_NOP) {
                if (flags & 0x40)
                    sources |= 0x20;
                else if (flags & 0x10)
                    sources |= 0x8;
                else
                    r.alphaOp = GR_ALPHA_NOP;
            }
            r.texture = -1;
            r.coordSet = 0x7FFFFFFF;
            r.transform = -1;
        }
        r.argSources = sources;
    }
}

uint32_t CGrMatObjPasses::GetPass(uint32_t pass, uint32_t capacities[], GrStageRecord records[], bool * last) {
    ASSERT(pass < passCounts.size());
    uint32_t first = 0;
    for (uint32_t p = 0; p < pass; ++p)
        first += passCounts[p];
    uint32_t count = passCounts[pass];
    if (capacities[pass] < count)
        return 0;
    std::copy(this->records.begin() + first, this->records.begin() + first + count, records);
    capacities[pass] = count;
    *last = pass + 1 == passCounts.size();
    return 1;
}

uint32_t CGrMatObjOps::GetPass(uint32_t pass, uint32_t capacities[], GrStageRecord records[], bool * last) {
    uint32_t count = GrStage(uint32_t(ops.size()), ops.data(), stageFlags.data(), pass, capacities, records, last);
    std::vector<int32_t> textures(ops.size());
    for (size_t i = 0; i < textures.size(); ++i)
        textures[i] = int32_t(i);
    IGrMat::CompleteSplitPass(records, count, textures.data(), coordSets.data(), transforms.data());
    return 1;
}

uint32_t CGrMatObjCompiled::GetPass(uint32_t pass, uint32_t capacities[], GrStageRecord records[], bool * last) {
    if (!network)
        return 0;
    const GrStageNetwork & n = *network;
    uint32_t count = GrStage(uint32_t(n.ops.size()), n.ops.data(), n.stageFlags.data(), pass, capacities, records, last);
    IGrMat::CompleteSplitPass(records, count, n.textures.data(), n.coordSets.data(), n.transforms.data());
    return 1;
}
