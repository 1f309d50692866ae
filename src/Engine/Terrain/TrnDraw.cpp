/*
 * Collects the models of the terrain chunks to draw and holds the switch for the debug display.
 * TrnDraw walks the cells of the update window, drops those whose visibility bit is clear, and
 * appends the model and border of each chunk present. It adds to the caller's list without
 * clearing it, and an empty window adds nothing.
 */
#include "Engine/Map/Map.h"
#include "Engine/Terrain/TrnUpdate.h"
#include "Engine/Terrain/Mesh/TrnMesh.h"

#include "Base/rtl/EdError.h"

using ITerrain::CTerrain;
using ITerrain::Chunk;

void TrnDraw(CTerrain * terrain, uint32_t grid, std::vector<HandleRec *> * out) {
    ASSERT(terrain && !terrain->reserved && out);
    const TrnUpdateState & u = terrain->update;
    const CellRect & w = u.window;
    if (CellRectIsEmpty(w))
        return;
    out->reserve(out->size() + 2 * size_t(w.x1 - w.x0) * size_t(w.y1 - w.y0));
    // Level 4 has one word a row, a block a bit, the window's centre at (12, 12).
    const uint32_t * end = nullptr;
    const uint32_t * rows = MapVisGetLevelCells(grid, 4, &end);
    const int64_t rowCount = end - rows;
    for (int32_t y = w.y0; y < w.y1; ++y) {
        // Window coordinates are widened to 64 bits before the subtraction, so it cannot overflow.
        const int64_t r = int64_t(y) - u.centre.y + TRN_WINDOW_SIDE;
        for (int32_t x = w.x0; x < w.x1; ++x) {
            const int64_t k = int64_t(x) - u.centre.x + TRN_WINDOW_SIDE;
            // The range tests must come first: they guard both the index into `rows` and the
            // shift.
            if (r < 0 || r >= rowCount || k < 0 || k >= 32 || !(rows[r] >> k & 1))
                continue;
            Chunk * chunk = TrnPresentChunk(terrain, x, y);
            if (!chunk)
                continue;
            // Done before chunk->border is read below, so the list receives the border as the
            // update left it.
            TrnMeshBorderUpdate(terrain, chunk);
            for (HandleRec * model : {chunk->model, chunk->border}) {
                if (model)
                    out->push_back(model);
            }
        }
    }
}

void TrnSetDebugDisplay(CTerrain * terrain, bool on) {
    ASSERT(terrain);
    terrain->update.debugDisplay = on;
}
