// The shell's thin forwarders to the camera, the skill texts, the icon texture cache and the
// preferences' value lists.
#include "Ui/Shell/Services/UiServices.h"
#include "Base/rtl/EdError.h"
#include "Ui/Game/UiGame.h"
#include "Ui/Npc/UiNpc.h"
#include "Ui/Skill/UiSkill.h"

namespace IUiServiceForwards {
constexpr uint32_t ICONS_KEPT = 100;
} // namespace IUiServiceForwards

void UiCamComputeStartView(const Vec3 & point, Vec3 * eye, float yaw, Vec3 * target) {
    GmCamComputeStartView(point, eye, yaw, target);
}

// Returns the argument itself, not a value read back from the camera.
float UiCamSetFovDeg(float degrees) {
    GmCamSetFovDeg(degrees);
    return degrees;
}

void UiCamSetRotateSpeed(float factor) {
    GmCamSetRotateSpeed(factor);
}

const uint16_t * UiSkillText(uint32_t skill, uint32_t mode) {
    return GmSkGetDescription(skill, mode);
}

GmCtlTextureCache * UiIconCacheAcquire() {
    return GmCtlTextureCacheAcquire();
}

void UiIconCacheTrim() {
    // Looked up rather than acquired, so there is no release to pair with it here.
    GmCtlTextureCache * cache = GmCtlTextureCacheGet();
    ASSERT(cache);
    GmCtlTextureCacheTrim(cache, IUiServiceForwards::ICONS_KEPT);
}

// Type 0 has a provider of its own and every other value goes to the second, with no range check
// here. Since the outputs are cleared first, a provider that writes nothing leaves an empty list.
void UiQueryTable(uint32_t type, const uint32_t ** pairs, uint32_t * count) {
    *pairs = nullptr;
    *count = 0;
    if (type == 0)
        UiQueryTableType0(0, pairs, count);
    else
        UiQueryTableType16to18(type, pairs, count);
}
