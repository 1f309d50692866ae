// Stands in for the player composite until it is built.
#include "AgentView/Composite.h"
#include "Base/rtl/EdError.h"

#include <algorithm>

namespace ICps {

uint32_t s_activeAppearance;

} // namespace ICps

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
