/*
 * Plots five sound statistics in a performance graph, one sample for each frame event. Creating
 * makes the graph and registers the sampler; destroying undoes both. They share one handle, null
 * while no graph exists, which makes repeated calls harmless.
 */
#include "Ui/Shell/Development/UiSoundGraph.h"
#include "Base/rtl/Handle.h"
#include "Engine/Events/Evt.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Sound/Snd.h"

#include <cmath>
#include <iterator>

namespace IUiSoundGraph {

constexpr const wchar_t * SERIES[] = {L"Sounds", L"Streams", L"Scripts", L"Memory", L"Cache Misses"};
// Colour words whose bytes in memory are {0, 255, 0, 255}, {64, 255, 255, 255}, {255, 128, 128, 255},
// {0, 0, 255, 255} and {255, 0, 255, 255}.
constexpr uint32_t COLOURS[] = {0xFF00FF00, 0xFFFFFF40, 0xFF8080FF, 0xFFFF0000, 0xFFFF00FF};
constexpr float RANGE[] = {0.0f, 100.0f};
constexpr uint32_t MEMORY_STATISTIC = 3;
static_assert(std::size(SERIES) == std::size(COLOURS));

HGrPerfGraph s_graph;

void Sample(const EvtDispatch *, const void *) {
    float values[std::size(SERIES)];
    // The loop index is both the statistic's number and its place in SERIES and COLOURS, so their
    // order must match.
    for (uint32_t type = 0; type < std::size(values); ++type)
        values[type] = float(SndGetStatistic(type));
    // Dividing by 2^20 turns 52428800 bytes into 50, which fits the 0 to 100 range.
    values[MEMORY_STATISTIC] = std::ldexp(values[MEMORY_STATISTIC], -20);  // bytes to megabytes
    GrPerfGraphAddSample(s_graph, values);
}

} // namespace IUiSoundGraph

void UiSoundGraphCreate() {
    using namespace IUiSoundGraph;
    if (s_graph)
        return;
    s_graph = GrPerfGraphCreate(L"Sounds", uint32_t(std::size(SERIES)), SERIES, COLOURS, RANGE, 0, nullptr);
    EvtRegisterHandler(EVT_FRAME, Sample, 0);
}

void UiSoundGraphDestroy() {
    using namespace IUiSoundGraph;
    if (!s_graph)
        return;
    // Sampling stops before the handle closes, because Sample uses it unchecked.
    EvtUnregisterHandler(EVT_FRAME, Sample);
    HandleClose(s_graph);
    s_graph = nullptr;
}
