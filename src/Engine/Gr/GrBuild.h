// Built geometry: boxes, fans, cylinders and rectangles as geosets or one-part models, and
// textures and materials of one solid colour.
#pragma once
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"

#include <cstdint>

// Every built geoset: position, normal and one texture pair, 32 bytes per vertex.
constexpr GrFvfCode GR_BUILD_FORMAT = 0x105;

// 26 vertices and 16 triangles; the texture wraps around the sides.
HGrGeoset      GrBuildBox(const Vec3 & low, const Vec3 & high);
// Mapping 1: texture space around (0.5, 0.5); otherwise (cos, sin) of the rim angle.
HGrModel       GrBuildFan(const Vec3 & centre, uint32_t segments, float radius, uint32_t mapping,
                          HGrMaterial material);
HGrGeoset      GrBuildCylinderGeoset(const float centre[2], const float zRange[2], float radius, uint32_t segments);
HGrModel       GrBuildCylinderModel(const float centre[2], const float zRange[2], float radius, uint32_t segments,
                                    HGrMaterial material);
// Rectangle x0, y0, x1, y1; kind 1 gives texture space (v downwards), others the -1..1 frame.
HGrGeoset      GrBuildRectGeoset(const float rect[4], uint32_t kind, float z);
HGrModel       GrBuildRectModel(const float rect[4], uint32_t kind, float z, HGrMaterial material);

// Colours are ARGB words.
HGrTexture     GrBuildSolidTexture(const uint32_t & argb);
HGrTexture     GrBuildSolidTextureEx(const uint32_t & argb, uint32_t textureFlags);
HGrTextureCube GrBuildSolidCubeTexture(const uint32_t & argb, uint32_t textureFlags);
HGrMaterial    GrBuildSolidMaterial(const uint32_t & argb);
HGrMaterial    GrBuildSolidMaterialEx(const uint32_t & argb, uint32_t materialFlags, uint32_t textureFlags);
