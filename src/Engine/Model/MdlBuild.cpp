#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Model/MdlInstance.h"

namespace IMdlBuild {

constexpr uint32_t PLACEHOLDER_COLOR = 0xffffffff;
constexpr float    PLACEHOLDER_RADIUS = 36.0f;
constexpr uint32_t PLACEHOLDER_SIDES = 4;

// A white upright cylinder where a model without content stands.
void BuildPlaceholder(ModelInstance * instance) {
    instance->flags &= ~MODEL_FLAG_BUILT;
    const float centre[2] = {0, 0};
    const float zRange[2] = {-72.0f, 0};
    HGrMaterial material = GrBuildSolidMaterial(PLACEHOLDER_COLOR);
    instance->renderModel = GrBuildCylinderModel(centre, zRange, PLACEHOLDER_RADIUS, PLACEHOLDER_SIDES, material);
    HandleClose(material);
}

}  // namespace IMdlBuild

void ModelBuildRender(ModelInstance * instance) {
    ASSERT(!instance->renderModel);
    // Geosets, effects, materials and lights are built by the render build; until then every
    // instance stands as the placeholder.
    IMdlBuild::BuildPlaceholder(instance);
}
