// The terrain grid as the eye push reads it.
#pragma once
#include "Base/rtl/RtlMath.h"

#include <vector>

// The current map's terrain cells (0, 0, columns, rows); false without a terrain.
bool GmCamTerrainCells(CellRect * cells);
// The height samples of a vertex rectangle, row by row.
void GmCamTerrainHeights(const CellRect & vertices, std::vector<float> * heights);
