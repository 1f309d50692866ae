// Stands in for the composite textures and the player composite until they are built: records
// each call.
#include "AgentView/AvItem.h"
#include "AgentView/Composite.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <string>

namespace ICps {

uint32_t s_activeAppearance;

} // namespace ICps

void CpsTextureCachesEmpty() {
#ifdef OV_DEV
    AvDevCall("CpsTextureCachesEmpty()");
#endif
}

void CpsApplyTexture(HandleRec * texture, uint32_t layer, const uint32_t * emblem, uint32_t colorIndex) {
#ifdef OV_DEV
    AvDevCall("CpsApplyTexture(" + std::string(texture ? "texture" : "null") + ", " + std::to_string(layer) + ", " +
              std::to_string(emblem ? emblem[0] : 0) + ", " + std::to_string(colorIndex) + ")");
#else
    (void)texture, (void)layer, (void)emblem, (void)colorIndex;
#endif
}

uint32_t CpsPlayerGetComponents(HCompositePlayer composite, uint32_t words[CPS_COMPONENT_WORDS]) {
    ASSERT(words);
    std::fill(words, words + CPS_COMPONENT_WORDS, 0u);
    if (composite || !ICps::s_activeAppearance)
        return 0;
    words[0] = ICps::s_activeAppearance;
    return 1;
}

#ifdef OV_DEV
void CpsDevSetActiveAppearance(uint32_t appearance) {
    ICps::s_activeAppearance = appearance;
}
#endif
