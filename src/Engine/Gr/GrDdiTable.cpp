// The callback table that every create-device record carries.
#include "Engine/Gr/GrDevInt.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrMatConst.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Gr/GrTexture.h"

namespace IGrDdi {

// The trace sink: development traces go nowhere.
void NoOp(const char[], ...) {}

// Filled by position, so entries must follow the slot order of DdiCallbacks. Swapping two of the
// same signature, such as DdiGeometryGetIndexCount and DdiGeometryGetVertexCount, would still
// compile and give a back end the wrong numbers. A slot added at the end of the struct without an
// entry here would be a null pointer.
constexpr DdiCallbacks TABLE = {
    DdiMaterialGetTextures,
    NoOp,
    DdiDeviceGetShaderConstants,
    DdiDeviceGetOption,
    DdiDeviceGetDisplayMode,
    DdiDeviceGetWindowHandle,
    DdiDeviceGetTitle,
    DdiDeviceSetOption,
    DdiDeviceSetDisplayMode,
    DdiDeviceNotifyReset,
    DdiGeometryGetVertexFormat, DdiGeometryGetIndexCount, DdiGeometryGetVertexCount, DdiGeometryOutputVertices,
    GrFvfTransformVertices,
    GrFvfConvertVertices, DdiGeosetGetIndices, DdiGeosetGetData,
    GrIdSetResident,
    DdiModelGetInfo,
    GrPerfAddCounter,
    DdiPerfGraphGetData,
    DdiPerfGraphSetState,
    DdiMaterialGetPass,
    GrMatConstRegister,
    GrMatConstGetName,
    DdiMaterialGetChunk, DdiPixelProgramGetData, DdiVertexProgramGetData, DdiMaterialIsCompiled,
    DdiTextureUnload,
    DdiTextureBltAll,
    DdiTextureBlt,
    DdiTextureCubeBlt,
    DdiTextureGetData,
    DdiTextureGetFormat,
    DdiTextureGetKind,
    DdiTextureExists,
    DdiViewGetMatrices,
    DdiModelGetDepthPlanes,
    DdiModelGetPartTransform,
    DdiModelGetBoneMatrices,
    DdiModelGetStageTextureMatrices,
    DdiModelGetStageBumpMatrices,
};

} // namespace IGrDdi

// Each call returns the same constant table, which lasts as long as the process, so a device may
// keep the pointer and nobody frees it.
const DdiCallbacks * IGrDdi::Callbacks() {
    return &TABLE;
}
