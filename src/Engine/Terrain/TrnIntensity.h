// How much of the sun's light each terrain vertex receives, one byte per vertex.
#pragma once
#include "Base/rtl/Array.h"
#include "Base/rtl/RtlMath.h"

#include <cstdint>

namespace ITerrain { struct CTerrain; }

// One vertex: its height and those of its west, east, north and south neighbours.
uint8_t TrnIntensityOf(float hC, float hW, float hE, float hN, float hS, const Vec3 & sun);
// Intensities of the w x h vertices whose heights are given in tile order; appended to `out` in
// tile order.
void TrnIntensityTerrain(uint32_t w, uint32_t h, const Vec3 & sun, const float * tileHeights, TArray<uint8_t> * out);
// Recomputes the vertices [x0, x1) x [y0, y1) of the intensity grid with the texture set's sun.
void TrnRelight(ITerrain::CTerrain * terrain, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
