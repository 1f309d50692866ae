// The footprint cells: one vertex ring and render model per occupied 3072-unit world cell, kept
// in a table by cell and in a recency list whose last cell goes beyond 256.
#pragma once
#include "AgentView/Ground/AvFootprintPieces.h"
#include "Base/rtl/Handle.h"
#include "Engine/Model/Model.h"

#include <cstdint>
#include <vector>

constexpr float    AV_FOOTPRINT_CELL = 3072.0f;
constexpr uint32_t AV_FOOTPRINT_RING = 512;
constexpr uint32_t AV_FOOTPRINT_CELLS = 256;

struct CFootprintCell;

// What the lit path's vertices carry besides position and texture coordinates.
struct AvFootprintAxes {
    Vec3 normal;
    Vec3 side;
    Vec3 length;
};

// The vertex formats of the two paths.
struct AvFootprintLitVertex {
    float position[3];
    float normal[3];
    float side[3];
    float length[3];
    float u, v;
};
static_assert(sizeof(AvFootprintLitVertex) == 56);
struct AvFootprintPlainVertex {
    float position[3];
    float u, v;
};
static_assert(sizeof(AvFootprintPlainVertex) == 20);

// The cell, made with the material when missing (the least recently used one going beyond 256),
// moved to the front of the recency list.
CFootprintCell * AvFootprintTouchCell(int32_t cx, int32_t cy, HandleRec * material, bool lit);
uint32_t         AvFootprintCellVertexCount(const CFootprintCell * cell);
// Writes a footprint's vertices (numbered from the cell's vertex count) and indices into the
// cell's ring, its height range widened to footZ +- 7; lit vertices with `axes`. False when it
// needs as many vertices as the ring holds or more (nothing changes).
bool             AvFootprintWriteCell(CFootprintCell * cell, const std::vector<AvFootprintVertex> & vertices,
                                      const std::vector<uint16_t> & indices, const AvFootprintAxes * axes, float footZ);
// The existing cells among the 3 x 3 around (cx, cy) appended and moved to the front.
void             AvFootprintDrawCells(int32_t cx, int32_t cy, ModelRenderList * list);
void             AvFootprintDestroyCells();
uint32_t         AvFootprintCellCount();
HandleRec *      AvFootprintCellVertices(int32_t cx, int32_t cy);
