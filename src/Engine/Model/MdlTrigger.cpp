#include "Engine/Model/MdlTrigger.h"

#include "Base/rtl/Log.h"
#include "Engine/Model/MdlAnimBones.h"
#include "Engine/Model/MdlDecompAnim.h"

#include <algorithm>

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
    for (uint32_t i = first; i < end && i < source->triggerEntries.size(); ++i) {
        const auto [kind, value] = source->triggerEntries[i];
        // Spawned models are placed once linking to a parent's locations exists; until then the
        // fire is only reported.
        if (kind == MODEL_TRIGGER_SPAWN && value < source->spawnNames.size())
            LogPrintA(LOG_LEVEL_INFO, "Model %ls: trigger at %d spawns %ls", MdlShowName(m->file->name.c_str()).c_str(),
                      int32_t(source->triggerTimes[i]), source->spawnNames[value].c_str());
    }
}
