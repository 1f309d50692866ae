// The callback table that every create-device record carries.
#include "Engine/Gr/GrDevInt.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrMatConst.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Gr/GrTexture.h"

#include <cstdio>

namespace IGrDdi {

// The trace sink: development traces go nowhere.
void NoOp(const char[], ...) {}

// Entries of modules not built yet: a call names its slot.
template <unsigned Slot>
void Unbuilt() {
    char text[48];
    std::snprintf(text, sizeof(text), "callback slot %u is not built", Slot);
    FATAL(text);
}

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
    DdiGeometryGetVertexFormat, Unbuilt<11>, Unbuilt<12>, Unbuilt<13>, GrFvfTransformVertices,
    GrFvfConvertVertices, DdiGeosetGetIndices, DdiGeosetGetData,
    GrIdSetResident,
    Unbuilt<19>,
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
    Unbuilt<38>, Unbuilt<39>, Unbuilt<40>, Unbuilt<41>, Unbuilt<42>,
    Unbuilt<43>,
};

} // namespace IGrDdi

const DdiCallbacks * IGrDdi::Callbacks() {
    return &TABLE;
}
