// A solid quad of one colour, the background the controls draw for the kinds they own.
#include "Engine/Controls/Ctl.h"
#include "Engine/Gr/GrBuild.h"
#include "Base/rtl/Handle.h"

namespace {
constexpr uint32_t SOLID_MATERIAL_FLAGS = 0x3E0;
}

void CtlDrawSolid(FrameId frame, const FrRect & rect, uint32_t argb, uint32_t layer, HandleRec ** model) {
    HGrMaterial material = GrBuildSolidMaterialEx(argb, SOLID_MATERIAL_FLAGS, 0);
    const float start[2] = {0, 0}, end[2] = {1, 1};
    FrDrawQuad(frame, rect, material, start, end, layer, model);
    HandleClose(material);
}
