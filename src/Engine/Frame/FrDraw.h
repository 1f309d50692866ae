// Inside the framework: the render models the drawing calls put into content layers. Every
// model carries the user id "frme", layer 6 and geometry of x, y, z = 0, u, v per vertex.
// Rectangles are x0, y0, x1, y1 in UI units, already snapped by the caller.
#pragma once
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"

#include <cstdint>

namespace IFrame {

constexpr uint32_t DRAW_USER_ID = 0x66726D65;  // "frme"
constexpr uint32_t DRAW_LAYER = 6;
constexpr uint32_t DRAW_FORMAT = 257;

// u of the start to x0 and of the end to x1; v of the start to the upper edge y1.
HGrModel DrawQuad(const float rect[4], const float uvStart[2], const float uvEnd[2], HGrMaterial material);
// The source rectangle (origin, size in texels) of an image of `imageSize` texels.
HGrModel DrawImageQuad(const float rect[4], const wchar_t file[], const float imageSize[2], const float origin[2],
                       const float size[2], uint32_t blend, uint32_t flags);
// Bit x of the pattern lights texel column x; the pattern repeats every 32 units along each edge.
HGrModel DrawDashedOutline(const float rect[4], uint32_t argb, uint32_t pattern);
// Insets left, lower, right, upper; a rectangle smaller than its insets collapses the centre.
HGrModel DrawNinePart(const float rect[4], const float insets[4], const wchar_t file[], const float imageSize[2],
                      uint32_t blend, uint32_t flags);

// A material of the colour, blended by its alpha and by the model's colour (which carries alpha
// set on the model).
HGrMaterial DrawColourMaterial(uint32_t argb);
// A material over the kept texture of an image file (a new handle): the blend is the texture's
// operation, the flags are its stage flags.
HGrMaterial DrawImageMaterial(const wchar_t file[], uint32_t blend, uint32_t flags);
// Image files whose textures are kept.
uint32_t DrawCachedTextures();

} // namespace IFrame
