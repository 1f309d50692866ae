/*
 * Keeps performance graphs as id objects and hands their samples to the back end. Creation copies
 * title, names, colours, range and labels into the graph; each later sample set is copied over the
 * last one and announced by a command in the default device's main buffer. The description is read
 * separately, by id, as pointers into the graph, so they hold only while the graph lives and its
 * vectors stay unchanged.
 */
#include "Engine/Gr/GrPerfInt.h"
#include "Engine/Gr/GrDevInt.h"

GrPerfGraph::GrPerfGraph(const wchar_t title[], uint32_t series, const wchar_t * const names[],
                         const uint32_t colours[], const float range[2], uint32_t labelCount,
                         const wchar_t * const labels[])
    : GrIdObject(GR_KIND_PERF_GRAPH),
      title(title),
      names(names, names + series),
      colours(colours, colours + series),
      range{range[0], range[1]},
      labels(labels, labels + labelCount),
      samples(series) {
    // The pointers must come from the member strings, hence the this->, since the parameter of the
    // same name hides the member. Adding to names or labels later would leave these pointers
    // dangling.
    for (const std::wstring & name : this->names)
        nameTexts.push_back(name.c_str());
    for (const std::wstring & label : this->labels)
        labelTexts.push_back(label.c_str());
}

void IGrPerf::AddSample(GrPerfGraph * graph, const float values[]) {
    std::copy(values, values + graph->samples.size(), graph->samples.begin());
    GrDevice * device = IGrDev::Default();
    ASSERT(device);
    auto * command = IGrDev::Append<DdiCmdPerfGraphData>(device, DDI_BUFFER_MAIN, DDI_CMD_PERF_GRAPH_DATA);
    command->graphId = graph->Id();
    // The command points at the graph's copy, so the caller's array need not outlive the call.
    command->samples = graph->samples.data();
}

HGrPerfGraph GrPerfGraphCreate(const wchar_t title[], uint32_t series, const wchar_t * const names[],
                               const uint32_t colours[], const float range[2], uint32_t labelCount,
                               const wchar_t * const labels[]) {
    ASSERT(title && series && names && colours && range);
    ASSERT(labelCount <= GR_PERF_GRAPH_LABELS && (labels || !labelCount));
    auto * graph = new GrPerfGraph(title, series, names, colours, range, labelCount, labels);
    return HandleCreate(graph, "HGrPerfGraph", HandleKey("grpg"), nullptr, nullptr);
}

void GrPerfGraphAddSample(HGrPerfGraph graph, const float values[]) {
    IGrPerf::AddSample(static_cast<GrPerfGraph *>(GrObjectFromHandle(GR_KIND_PERF_GRAPH, graph)), values);
}

uint32_t DdiPerfGraphGetData(uint32_t graph, const wchar_t ** title, uint32_t * series,
                             const wchar_t * const ** names, const uint32_t ** colours, const float ** range,
                             uint32_t * labelCount, const wchar_t * const ** labels, uint32_t * state) {
    auto * found = static_cast<GrPerfGraph *>(GrObjectFindId(GR_KIND_PERF_GRAPH, graph));
    // An unknown id clears just the two counts and leaves the other outputs as they were, so test
    // the counts first. A return of 0 can also be a real state.
    if (!found) {
        *series = 0;
        *labelCount = 0;
        return 0;
    }
    *title = found->title.c_str();
    *series = uint32_t(found->names.size());
    *names = found->nameTexts.data();
    *colours = found->colours.data();
    *range = found->range;
    *labelCount = uint32_t(found->labels.size());
    *labels = found->labelTexts.data();
    *state = found->state;
    return found->state;
}

void DdiPerfGraphSetState(uint32_t graph, uint32_t state) {
    static_cast<GrPerfGraph *>(GrObjectFromId(GR_KIND_PERF_GRAPH, graph))->state = state;
}
