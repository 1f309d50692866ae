// The materials of the mip-tint set: the geometry's own stages and compiled materials over the
// tinted copies of its textures, without effects or build flags.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Model/MdlDebug.h"
#include "Engine/Model/MdlMatBuild.h"
#include "Engine/Model/MdlRecords.h"

#include <algorithm>

namespace IMdlDebugMat {

constexpr uint32_t TINT_STAGE_FLAGS = 0x10000;
// The low seven bits of a reference are the texture index, 0 to 127; the higher bits are dropped
// before the lookup.
constexpr uint32_t NAME_INDEX = 0x7f;

// The tinted list is filled apart from the names, so the index has to lie inside both; otherwise
// the default for missing textures stands in.
HGrTexture Tinted(const ModelGeometry * g, uint32_t reference) {
    const uint32_t index = reference & NAME_INDEX;
    if (index < g->textureNames.size() && index < g->debug.tintedTextures.size())
        return g->debug.tintedTextures[index];
    return ModelDefaultTexture(MDL_TEX_MISSING);
}

// A compiled material that is missing or refused is a content fault: logged once, drawn plain.
HGrMaterial Checked(const ModelGeometry * g, HGrMaterial material) {
    if (material)
        return material;
    LogErrorOnceW(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"Model '%ls': a mip-tint material could not be built",
                  g->name.c_str());
    return ModelFallbackMaterial();
}

}  // namespace IMdlDebugMat

// Copies the stages `first` to `first + stageCount - 1` out of the geometry's parallel stage
// arrays, so `first` must leave that many entries in each of them.
HGrMaterial ModelMipTintStageMaterial(const ModelMaterialSet * set, const ModelTexture & entry, uint32_t first) {
    using namespace IMdlDebugMat;
    const ModelGeometry * g = set->geometry;
    ASSERT(entry.stageCount < MDL_EFFECT_MAX_STAGES);
    ModelStages st;
    st.count = entry.stageCount;
    for (uint32_t i = 0; i < entry.stageCount; ++i) {
        const uint32_t s = first + i;
        st.textures[i] = Tinted(g, g->stageNames[s]);
        st.ops[i] = g->stageOps[s];
        st.flags[i] = ModelStageFlags(g->stageFlags[s]) | TINT_STAGE_FLAGS;
        st.sources[i] = g->stageSources[s];
        st.transforms[i] = g->stageValues[s][1];
    }
    return Checked(g, ModelCreateStageMaterial(st, entry.flags, entry.sortOrder));
}

HGrMaterial ModelMipTintCompiledMaterial(const ModelMaterialSet * set, const ModelMaterial & m, uint32_t firstRef,
                                         uint32_t firstVector) {
    using namespace IMdlDebugMat;
    const ModelGeometry * g = set->geometry;
    std::wstring name;
    // A name that does not resolve ends here with the plain material and without the log line of
    // Checked.
    if (!ModelResolveTexturePath(g->name.c_str(), g->materialNames[m.nameIndex].c_str(), &name))
        return ModelFallbackMaterial();
    HandleRec * textures[MDL_EFFECT_MAX_STAGES] = {};
    // The handle array has a fixed size, so references beyond the stage limit are left out.
    const uint32_t textureCount = std::min(m.stageRefCount, MDL_EFFECT_MAX_STAGES);
    for (uint32_t i = 0; i < textureCount; ++i)
        textures[i] = Tinted(g, g->stageRefs[firstRef + i].reference);
    std::vector<uint32_t> constants;
    // Stops at the end of the vector table, so fewer constants than `vectorCount` may be passed: 4
    // wanted from index 6 of 8 entries gives 2. The call below therefore takes the count from the
    // list.
    for (uint32_t i = 0; i < m.vectorCount && firstVector + i < g->vectors.size(); ++i)
        constants.push_back(g->vectors[firstVector + i].second);
    return Checked(g, ModelLoadCompiledMaterial(name.c_str(), textureCount, textures, uint32_t(constants.size()),
                                                constants.data(), m.flags));
}
