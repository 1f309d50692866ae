// Footprints on the ground and the trail grid: each footstep lays a textured quad conformed to
// the terrain into the vertex ring of its 3072-unit world cell; the cells around the camera are
// drawn. The trail grid records the own character's route in 1152-unit cells for the world map.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Map/MapNav.h"
#include "Engine/Model/Model.h"

#include <cstdint>

// The drawing path by the device's capabilities, the texture and material, the scratch lists
// and the trail grid of the current map; all of it let go again.
void AvFootprintInitialize();
void AvFootprintShutdown();
// A footstep: `ground` the agent's ground point, `foot` where the foot is, `facing` the view's
// 2-D facing, `size` the model's scale, `kind` 0-3 (0 and 1 the two feet of one style, 2 and 3
// of the other).
void AvFootprintLay(const MapPosition & ground, const Vec3 & foot, const Vec2 & facing, float size, uint32_t kind);
// The models of the cells around the camera, without references of their own.
void AvFootprintDraw(ModelRenderList * list);
// Records the position in the trail grid unless a recorded point near it is closer than a cell.
void AvFootprintMarkTrail(const Vec3 & position);

#ifdef OV_DEV
// Test seams: the number of cells, and the vertex set of cell (cx, cy) (null without one).
uint32_t   AvFootprintDevCellCount();
HandleRec * AvFootprintDevCellVertices(int32_t cx, int32_t cy);
bool       AvFootprintDevLit();
#endif
