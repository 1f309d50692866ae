// Stands in for the map's terrain grid queries until the map answers them: no terrain cells, so
// the eye push leaves the eye where it is.
#include "Ui/Game/Camera/GmCamTerrain.h"

bool GmCamTerrainCells(CellRect * cells) {
    *cells = {};
    return false;
}

void GmCamTerrainHeights(const CellRect &, std::vector<float> * heights) {
    heights->clear();
}
