#include "Ui/Pregame/Creation/CrSexTargets.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"
#include "Ui/Pregame/Creation/CrContext.h"
#include "Ui/Pregame/Creation/CrPanels.h"

#include <utility>

namespace ICrSexTargets {
namespace {

constexpr uint32_t TARGET_STAGE = 384;

struct CTargets {
    uint32_t    users = 0;
    uint32_t    flushes = 0;
    HandleRec * textures[CR_SEXES] = {};
    HandleRec * materials[CR_SEXES] = {};
};
CTargets s_targets;

void Close() {
    for (uint32_t sex = 0; sex < CR_SEXES; ++sex) {
        HandleCloseSafe(std::exchange(s_targets.materials[sex], nullptr));
        HandleCloseSafe(std::exchange(s_targets.textures[sex], nullptr));
    }
}

void Make() {
    s_targets.flushes = GrDeviceGetFlushCount(nullptr);
    const uint32_t op = 0, stage = TARGET_STAGE;
    for (uint32_t sex = 0; sex < CR_SEXES; ++sex) {
        HandleRec * texture = GrTextureCreateRenderTarget({CR_SEX_TARGET_WIDTH, CR_SEX_TARGET_HEIGHT}, false);
        if (!texture) {
            Close();
            return;
        }
        s_targets.textures[sex] = texture;
        s_targets.materials[sex] = GrMaterialCreate(1, &texture, &op, &stage, nullptr, nullptr, 0, 0);
    }
}

} // namespace

bool Acquire() {
    if (!(GrDeviceGetOption(nullptr, GR_OPT_CAPS) & GR_CAP_RENDER_TARGETS))
        return false;
    if (!s_targets.users++)
        Make();
    return true;
}

void Release() {
    ASSERT(s_targets.users);
    if (!--s_targets.users)
        Close();
}

void Refresh() {
    ASSERT(s_targets.users);
    if (GrDeviceGetFlushCount(nullptr) == s_targets.flushes)
        return;
    Close();
    Make();
}

HandleRec * Texture(uint32_t sex) {
    ASSERT(sex < CR_SEXES);
    return s_targets.textures[sex];
}

HandleRec * Material(uint32_t sex) {
    ASSERT(sex < CR_SEXES);
    return s_targets.materials[sex];
}

uint32_t Flushes() {
    return s_targets.flushes;
}

} // namespace ICrSexTargets

HandleRec * CrSexTargetTexture(uint32_t sex) {
    return ICrSexTargets::Texture(sex);
}
