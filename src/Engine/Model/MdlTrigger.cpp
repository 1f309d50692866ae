#include "Engine/Model/MdlTrigger.h"

#include "Base/rtl/Log.h"
#include "Engine/Model/MdlAnimBones.h"
#include "Engine/Model/MdlDecompAnim.h"
#include "Engine/Model/MdlLink.h"
#include "Engine/Model/MdlNames.h"

#include <algorithm>

namespace IMdlTrigger {

// Effect models spawning effect models at their build: a file that names itself (or a longer
// circle) stops here instead of recursing until the stack ends.
constexpr uint32_t MAX_SPAWN_DEPTH = 8;
uint32_t g_spawnDepth = 0;

// Kind 0: the named model at the origin, linked where it declares (the link keeps it alive).
void Fire(ModelInstance * m, const ModelFile * source, uint32_t i, uint32_t linkFlags) {
    if (i >= source->triggerEntries.size())
        return;
    const auto [kind, value] = source->triggerEntries[i];
    if (kind != MODEL_TRIGGER_SPAWN || value >= source->spawnNames.size())
        return;
    if (g_spawnDepth >= MAX_SPAWN_DEPTH) {
        LogPrintA(LOG_LEVEL_ERROR, "Model %ls: spawned models nest too deep", MdlShowName(m->file->name.c_str()).c_str());
        return;
    }
    const wchar_t * name = source->spawnNames[value].c_str();
    MdlNamedFile named;
    if (!MdlResolveName(m->file->name.c_str(), name, &named))
        return;
    ++g_spawnDepth;
    HModel spawned = ModelCreateSimple(named.id ? name : named.path.c_str(), {});
    --g_spawnDepth;
    if (const uint32_t key = ModelGetLinkLocation(spawned))
        ModelLink(m, key, ModelFromHandle(spawned), linkFlags);
    HandleClose(spawned);
}

}  // namespace IMdlTrigger

std::pair<uint32_t, uint32_t> ModelFindTriggers(const ModelFile * f, int32_t a, int32_t b) {
    const auto before = [](uint32_t time, int32_t t) { return int32_t(time) < t; };
    const auto & times = f->triggerTimes;
    const auto first = std::lower_bound(times.begin(), times.end(), a, before);
    auto end = std::lower_bound(first, times.end(), std::max(a, b), before);
    // Build-time triggers sort last; no sequence time reaches them.
    while (end != first && *(end - 1) == MODEL_TRIGGER_AT_BUILD)
        --end;
    return {uint32_t(first - times.begin()), uint32_t(end - times.begin())};
}

void ModelFireTriggers(ModelInstance * m, const ModelSequenceState & state, int32_t a, int32_t b) {
    const ModelFile * source = ModelSequenceSource(m, state.sequence);
    if (!source || a >= b)
        return;
    const auto [first, end] = ModelFindTriggers(source, a, b);
    for (uint32_t i = first; i < end && i < source->triggerEntries.size(); ++i)
        IMdlTrigger::Fire(m, source, i, MODEL_LINK_UNTIL_EFFECTS_END);
}

void ModelFireBuildTrigger(ModelInstance * m) {
    const ModelFile * f = m->file;
    if (f->triggerTimes.empty() || f->triggerTimes.back() != MODEL_TRIGGER_AT_BUILD)
        return;
    IMdlTrigger::Fire(m, f, uint32_t(f->triggerTimes.size() - 1), 0);
}
