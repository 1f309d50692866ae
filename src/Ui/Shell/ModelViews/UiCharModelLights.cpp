// The preview light zone that character models outside the world are attached to: made by the
// first user, closed by the last.
#include "Ui/Shell/ModelViews/UiCharModel.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Model/MdlMatSet.h"

namespace IUiCharModelLights {
namespace {

// The two pad bytes fill the gaps that alignment would leave after the colours, which makes
// 3+1+4+12+3+1 = 24 bytes.
struct PreviewLight {
    uint8_t colour[3];
    uint8_t pad;
    float   intensity;
    Vec3    direction;
    uint8_t secondary[3];
    uint8_t pad2;
};
static_assert(sizeof(PreviewLight) == 24);

constexpr uint32_t LIGHTS = 2;
const PreviewLight PREVIEW_LIGHTS[LIGHTS] = {
    {{134, 164, 209}, 0, 0.347f, {0.219465f, -0.845841f, 0.484308f}, {112, 98, 98}, 0},
    {{255, 205, 125}, 0, 0.323232f, {0, -1, 0}, {0, 0, 0}, 0},
};
// Material modes other than 0 light more brightly.
constexpr float MATERIAL_MODE_SCALE = 0.5f;

// The zone and the lights exist exactly while users is above 0.
struct Setup {
    int32_t      users = 0;
    HGrLightZone zone = nullptr;
    HGrLight     lights[LIGHTS] = {};
    int32_t      materialMode = 0;
};
Setup s_setup;

} // namespace
} // namespace IUiCharModelLights

void UiCharModelSetupLights() {
    using namespace IUiCharModelLights;
    s_setup.materialMode = ModelGetMaterialMode();
    // The count before this call is tested, so only the first user goes on to create the zone.
    if (s_setup.users++)
        return;
    // The lights keep the scale of the first user's call until the last release. With a mode other
    // than 0 the first light's intensity is 0.347 * 0.5 = 0.1735.
    const float k = s_setup.materialMode ? MATERIAL_MODE_SCALE : 1.0f;
    s_setup.zone = GrLightZoneCreate(1);
    for (uint32_t i = 0; i < LIGHTS; ++i) {
        const PreviewLight & p = PREVIEW_LIGHTS[i];
        HGrLight light = GrLightCreateInZone(s_setup.zone, GR_LIGHT_DIRECTIONAL, p.colour, p.intensity * k);
        GrLightSetSecondaryColor(light, p.secondary, k);
        GrLightSetDirection(light, p.direction, false);
        s_setup.lights[i] = light;
    }
}

void UiCharModelAttach(uint32_t count, const HGrModel models[]) {
    using namespace IUiCharModelLights;
    // The zone exists only between a setup and its release, so a caller attaches models after its
    // own setup.
    ASSERT(s_setup.users > 0 && count && models);
    GrModelsSetLightZone(count, models, s_setup.zone);
}

void UiCharModelRelease() {
    using namespace IUiCharModelLights;
    ASSERT(s_setup.users > 0);
    // The new count is tested here: with two users the first release leaves 1 and returns, and the
    // second closes everything.
    if (--s_setup.users)
        return;
    for (HGrLight & light : s_setup.lights) {
        HandleCloseSafe(light);
        light = nullptr;
    }
    HandleCloseSafe(s_setup.zone);
    // Cleared so that UiCharModelGetLightZone gives null until the next setup.
    s_setup.zone = nullptr;
}

HandleRec * UiCharModelGetLightZone() {
    return IUiCharModelLights::s_setup.zone;
}
