// The overlay's commands, its pages and keys, the samples of the graphs and the drawing of a page.
#include "Engine/Dx9/Dx9Hud.h"
#include "Engine/Dx9/Dx9Shader.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrId.h"

#include <d3d9.h>

namespace IDx9Hud {

using namespace IDx9;

// Both formats hold positions already in screen space, so vertices skip transformation and
// lighting.
constexpr DWORD LINE_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
constexpr DWORD TEXT_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
// One toggle for each bit of the 32-bit mask; the same value also stands for a key without a
// toggle.
constexpr uint32_t TOGGLE_BITS = 32;

// Null covers an id past the end as well as an empty slot, so callers need one test for both.
DxHudGraph * Graph(DxPerfOverlay * overlay, uint32_t id) {
    return id < overlay->graphs.size() ? overlay->graphs[id].get() : nullptr;
}

// Made at a graph's first sample from what the core reports; null for a graph without series.
std::unique_ptr<DxHudGraph> CreateGraph(DxDevice * device, uint32_t id) {
    const wchar_t * title = nullptr;
    uint32_t series = 0, toggleCount = 0, mask = 0;
    const wchar_t * const * names = nullptr;
    const wchar_t * const * toggleNames = nullptr;
    const uint32_t * colours = nullptr;
    const float * range = nullptr;
    device->callbacks->perfGraphGetData(id, &title, &series, &names, &colours, &range, &toggleCount, &toggleNames,
                                        &mask);
    // Without series the graph is not made, and the other outputs are not read.
    if (!series)
        return nullptr;
    auto graph = std::make_unique<DxHudGraph>();
    graph->minimum = range[0];
    graph->maximum = range[1];
    graph->colours.assign(colours, colours + series);
    // There is one strip for each series, but the strips start empty. AddSample drops values until
    // they have been given slots.
    graph->samples.resize(series);
    graph->toggleMask = mask;
    graph->toggleCount = toggleCount;
    graph->title.Create(device, {title ? title : L"", L"Legend", L"Toggles"});
    graph->legend.Create(device, std::vector<std::wstring>(names, names + series));
    if (toggleCount)
        graph->toggleNames.Create(device, std::vector<std::wstring>(toggleNames, toggleNames + toggleCount));
    return graph;
}

// Writes one value per series at the current position of a ring. Only y changes; the x of each
// slot stays as it was laid out.
void AddSample(DxHudGraph * graph, const float values[]) {
    const uint32_t slots = graph->samples.empty() ? 0 : uint32_t(graph->samples[0].size());
    if (!slots)
        return;
    const float span = graph->maximum - graph->minimum;
    for (size_t s = 0; s < graph->samples.size(); ++s) {
        // Values are scaled to 0 to 1 and turned over, as y grows downwards. In a range of 0 to
        // 100, with top 10 and bottom 110, the value 25 gives 0.25 and y = 85. An empty range
        // counts as 0 rather than dividing by zero.
        float d = span != 0 ? (values[s] - graph->minimum) / span : 0;
        if (!(d >= 0))  // also NaN
            d = 0;
        if (d > 1)
            d = 1;
        graph->samples[s][graph->write].y = graph->top + (graph->bottom - graph->top) * (1 - d);
    }
    // The position is shared by all series, so it moves once, after the loop, and starts over at
    // the last slot.
    if (++graph->write >= slots)
        graph->write = 0;
}

void DrawLines(DxDevice * device, D3DPRIMITIVETYPE type, const std::vector<DxHudLineVertex> & lines) {
    // A list uses two vertices for each line, a strip one more than its lines: 10 vertices make 5
    // or 9. The size test keeps an empty strip from wrapping below zero.
    const UINT count = type == D3DPT_LINELIST ? UINT(lines.size() / 2) : UINT(lines.size() ? lines.size() - 1 : 0);
    if (count)
        device->device->DrawPrimitiveUP(type, count, lines.data(), sizeof(DxHudLineVertex));
}

// Lines take their colour from the vertices alone; no texture is bound while they draw.
void LineStage(DxDevice * device) {
    // The first word has one bit for each stage state being set; the four values follow in
    // ascending order of those states.
    const uint32_t stage[] = {1u << D3DTSS_COLOROP | 1u << D3DTSS_COLORARG1 | 1u << D3DTSS_ALPHAOP |
                                  1u << D3DTSS_ALPHAARG1,
                              D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_DIFFUSE};
    Dx9ShaderApplyStageBlock(device, 0, 5, stage);
}

} // namespace IDx9Hud

DdiResult Dx9HudEnable(IDx9::DxDevice * device, const DdiCmdWord * command) {
    ASSERTMSG(device, "Performance overlay switched without a device");
    if (device->lost)
        return DDI_LOST;
    // Switching off only clears the flag. The graphs, their samples and toggles survive until
    // Dx9HudDestroy, so switching on again resumes with them.
    if (command->value) {
        if (!device->perf) {
            device->perf = new IDx9::DxPerfOverlay{};
            device->perf->device = device;
        }
        device->perf->enabled = 1;
    } else if (device->perf) {
        device->perf->enabled = 0;
    }
    return DDI_OK;
}

// Takes samples even while the overlay is switched off, as long as it exists. Id 0 is ignored
// because it stands for no graph.
DdiResult Dx9HudGraphData(IDx9::DxDevice * device, const DdiCmdPerfGraphData * command) {
    using namespace IDx9Hud;
    if (!device || !device->perf || !command->graphId)
        return DDI_OK;
    DxPerfOverlay * overlay = device->perf;
    DxHudGraph * graph = Graph(overlay, command->graphId);
    if (!graph) {
        std::unique_ptr<DxHudGraph> made = CreateGraph(device, command->graphId);
        if (!made)
            return DDI_OK;
        if (overlay->graphs.size() <= command->graphId)
            overlay->graphs.resize(size_t(command->graphId) + 1);
        // The plain pointer is taken before the move, which changes the owner but not the graph's
        // address.
        graph = made.get();
        overlay->graphs[command->graphId] = std::move(made);
        // Reported once, when the graph is made; later samples find it in its slot.
        device->callbacks->idSetResident(device->slot, GR_KIND_PERF_GRAPH, command->graphId);
    }
    AddSample(graph, command->samples);
    return DDI_OK;
}

void Dx9HudPage(IDx9::DxPerfOverlay * overlay, bool backward) {
    // Slot 0 is never used: the walk runs over ids 1 .. span and wraps.
    if (overlay->graphs.size() < 2)
        return;
    const size_t span = overlay->graphs.size() - 1;
    // Zero-based position of the current page. With nothing shown it is chosen so that the first
    // step lands on id 1 going forward and on the highest id going backward.
    const size_t from = overlay->shown ? overlay->shown - 1 : (backward ? 0 : span - 1);
    for (size_t step = 1; step <= span; ++step) {
        // With ids 1 to 3, forward from 3 gives (2 + 1) % 3 + 1 = 1, and backward from 1 gives (0
        // + 3 - 1) % 3 + 1 = 3. The last step comes back to the current id, so a lone graph stays
        // shown.
        const size_t at = (backward ? from + span - step % span : from + step) % span + 1;
        if (overlay->graphs[at]) {
            overlay->shown = uint32_t(at);
            return;
        }
    }
}

// Flips one toggle of the shown graph: keys 0 to 9 are bits 0 to 9, and a to v are bits 10 to 31.
// Other characters do nothing.
void Dx9HudKey(IDx9::DxPerfOverlay * overlay, uint32_t character) {
    using namespace IDx9Hud;
    DxHudGraph * graph = Graph(overlay, overlay->shown);
    if (!graph)
        return;
    uint32_t bit = TOGGLE_BITS;
    if (character >= '0' && character <= '9')
        bit = character - '0';
    else if (character >= 'a' && character <= 'z')
        bit = character - 'a' + 10;
    // 'w' to 'z' would name bits beyond the mask.
    if (bit >= TOGGLE_BITS)
        return;
    graph->toggleMask ^= 1u << bit;
    // The layout is not redone here but at the next draw, while the core learns of the new mask at
    // once.
    graph->relayout = true;
    overlay->device->callbacks->perfGraphSetState(overlay->shown, graph->toggleMask);
}

void Dx9HudDraw(IDx9::DxPerfOverlay * overlay, IDx9::DxDevice * device) {
    using namespace IDx9Hud;
    if (!overlay->enabled)
        return;
    // The shown id may be 0 or name an empty slot; paging forward then picks a graph if there is
    // one.
    if (!Graph(overlay, overlay->shown))
        Dx9HudPage(overlay, false);
    DxHudGraph * graph = Graph(overlay, overlay->shown);
    if (!graph)
        return;
    // Positions are in back-buffer pixels, so a change of size calls for a new layout just as a
    // toggle does.
    if (graph->relayout || graph->width != device->backBufferWidth || graph->height != device->backBufferHeight)
        Dx9HudLayout(device, graph);
    IDirect3DDevice9 * d3d = device->device;
    if (FAILED(d3d->BeginScene()))
        return;
    // The stage set for lines ignores textures, so the plain state must be set again before the
    // text, which needs its texture.
    LineStage(device);
    d3d->SetFVF(LINE_FVF);
    DrawLines(device, D3DPT_LINELIST, graph->lines);
    for (const auto & strip : graph->samples)
        DrawLines(device, D3DPT_LINESTRIP, strip);
    Dx9ShaderPlainState(device);
    d3d->SetFVF(TEXT_FVF);
    graph->labels.Draw(device);
    graph->title.Draw(device);
    graph->legend.Draw(device);
    graph->toggleNames.Draw(device);
    d3d->EndScene();
}

// Draws over the finished frame, first removing textures and the vertex shader that the scene left
// bound. Does nothing without an overlay or while the device is lost.
void Dx9HudDrawOver(IDx9::DxDevice * device) {
    if (!device->perf || device->lost || !device->device)
        return;
    Dx9TexUnbindAll(device);
    if (device->vertexShader) {
        device->device->SetVertexShader(nullptr);
        // The remembered shader is cleared along with the real one, so that the record still
        // matches the device.
        device->vertexShader = nullptr;
    }
    Dx9ShaderPlainState(device);
    Dx9HudDraw(device->perf, device);
    // The overlay set its own vertex format.
    device->vertexCode = IDx9::DX_NO_ID;
}

void Dx9PerfReleaseGraph(IDx9::DxDevice * device, uint32_t id) {
    IDx9::DxPerfOverlay * overlay = device->perf;
    if (!IDx9Hud::Graph(overlay, id))
        return;
    // The slot stays in place, empty, so the other graphs keep their ids.
    overlay->graphs[id].reset();
    if (overlay->shown == id) {
        // Paging comes after the reset, so the walk passes over the emptied slot. If the id has
        // not changed, no graph is left and 0 marks that nothing is shown.
        Dx9HudPage(overlay, false);
        if (overlay->shown == id)
            overlay->shown = 0;
    }
}

void Dx9HudDestroy(IDx9::DxDevice * device) {
    delete device->perf;
    // With the pointer cleared, a later Dx9HudEnable makes a fresh overlay, and a second call here
    // does nothing.
    device->perf = nullptr;
}

#ifdef OV_DEV
uint32_t Dx9HudTestShown(const IDx9::DxDevice * device) {
    return device->perf ? device->perf->shown : 0;
}
#endif
