// Stands in for the agent view's composite system until it is built: records each call.
#include "AgentView/AvItem.h"
#include "AgentView/Cps.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

#include <algorithm>
#include <map>
#include <string>

namespace ICps {

#ifdef OV_DEV
std::map<uint32_t, std::vector<uint32_t>> s_composites;
#endif
uint32_t s_activeAppearance;

} // namespace ICps

void CpsLoadData() {
    LogPrintA(0, "CpsLoadData()");
}

void CpsShutdown() {
    LogPrintA(0, "CpsShutdown()");
}

void CpsPreloadComposite(std::vector<uint32_t> * files) {
#ifdef OV_DEV
    AvDevCall("CpsPreloadComposite()");
#endif
    (void)files;
}

void CpsPreloadComposites(uint32_t count, const uint32_t composites[], std::vector<uint32_t> * files) {
#ifdef OV_DEV
    std::string line = "CpsPreloadComposites(";
    for (uint32_t i = 0; i < count; ++i) {
        if (i)
            line += ' ';
        line += std::to_string(composites[i]);
        auto found = ICps::s_composites.find(composites[i]);
        if (found != ICps::s_composites.end())
            files->insert(files->end(), found->second.begin(), found->second.end());
    }
    line += ')';
    AvDevCall(line);
#else
    (void)count, (void)composites, (void)files;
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

uint32_t CpsPlayerGetComponents(HCompositePlayer * composite, uint32_t words[CPS_COMPONENT_WORDS]) {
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

void CpsDevSetComposite(uint32_t composite, const std::vector<uint32_t> & files) {
    ICps::s_composites[composite] = files;
}
#endif
