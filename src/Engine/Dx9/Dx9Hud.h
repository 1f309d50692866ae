// The performance overlay: one graph of the core's at a time drawn over the finished frame,
// its texts rendered once by GDI into alpha textures.
#pragma once
#include "Engine/Dx9/Dx9Int.h"

#include <memory>
#include <string>
#include <vector>

struct IDirect3DTexture9;

namespace IDx9 {

// Lines and strips: screen position and colour (20 bytes).
struct DxHudLineVertex {
    float    x, y, z, rhw;
    uint32_t colour;
};
static_assert(sizeof(DxHudLineVertex) == 20);

// Text quads: the same with one texture coordinate pair (28 bytes).
struct DxHudTextVertex {
    float    x, y, z, rhw;
    uint32_t colour;
    float    u, v;
};
static_assert(sizeof(DxHudTextVertex) == 28);

constexpr uint32_t DX_HUD_LINE_HEIGHT = 16;
constexpr uint32_t DX_HUD_TEXT_WIDTH = 128;

// Lines of text in one texture, and the quads that show them.
class CDxHudText {
public:
    CDxHudText() = default;
    ~CDxHudText();
    CDxHudText(const CDxHudText &) = delete;
    CDxHudText & operator=(const CDxHudText &) = delete;

    // Renders the lines; on failure the text stays without texture and draws nothing.
    void Create(DxDevice * device, const std::vector<std::wstring> & lines);
    void ClearQuads() { m_quads.clear(); }
    // Line `line` with its top left corner at (x, y).
    void AddQuad(uint32_t line, float x, float y, uint32_t colour);
    void Draw(DxDevice * device) const;
    bool Made() const { return m_texture != nullptr; }

private:
    IDirect3DTexture9 *          m_texture = nullptr;
    uint32_t                     m_height = 0;
    std::vector<DxHudTextVertex> m_quads;
};

struct DxHudGraph {
    uint32_t    width = 0, height = 0;  // back buffer at the last layout
    bool        relayout = true;
    float       left = 0, bottom = 0, right = 0, top = 0;
    CDxHudText  title;   // the graph's title, "Legend", "Toggles"
    CDxHudText  labels;  // made at the first layout
    CDxHudText  legend;
    CDxHudText  toggleNames;
    std::vector<DxHudLineVertex> lines;  // line list: grid, outlines, toggle boxes and marks
    float       minimum = 0, maximum = 0;
    std::vector<uint32_t> colours;
    uint32_t    toggleMask = 0;
    uint32_t    toggleCount = 0;
    std::vector<std::vector<DxHudLineVertex>> samples;  // a line strip per series
    uint32_t    write = 0;
};

} // namespace IDx9

struct IDx9::DxPerfOverlay {
    std::vector<std::unique_ptr<DxHudGraph>> graphs;  // by graph id; slot 0 unused
    uint32_t   shown = 0;
    uint32_t   enabled = 1;
    DxDevice * device = nullptr;
};

// Commands 14 and 30.
DdiResult Dx9HudEnable(IDx9::DxDevice * device, const DdiCmdWord * command);
DdiResult Dx9HudGraphData(IDx9::DxDevice * device, const DdiCmdPerfGraphData * command);
void      Dx9HudDraw(IDx9::DxPerfOverlay * overlay, IDx9::DxDevice * device);
// Before a present or a read back: the overlay over the frame in the plain state.
void      Dx9HudDrawOver(IDx9::DxDevice * device);
void      Dx9HudPage(IDx9::DxPerfOverlay * overlay, bool backward);
void      Dx9HudKey(IDx9::DxPerfOverlay * overlay, uint32_t character);
void      Dx9HudDestroy(IDx9::DxDevice * device);
// Places the graph's parts for the current back buffer.
void      Dx9HudLayout(IDx9::DxDevice * device, IDx9::DxHudGraph * graph);
// The value label of line i (1-10) of a range.
std::wstring Dx9HudValueLabel(float minimum, float maximum, uint32_t i);

#ifdef OV_DEV
// The graph id shown (0 none).
uint32_t Dx9HudTestShown(const IDx9::DxDevice * device);
#endif
