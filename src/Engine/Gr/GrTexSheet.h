// Texture sheets: one texture shared by many small images, each in a rectangle of its own
// packed by a tree. A rectangle goes back to the sheet when its texture reference goes.
#pragma once
#include "Engine/Gr/GrTexture.h"

#include <cstdint>

using HGrTextureSheet = HandleRec *;
class CIGrTextureSheet;

// "ARGB 8888" render-target sheet.
HGrTextureSheet GrTextureSheetCreate(ImgSize size);
// A texture on the whole sheet for a packed rectangle (written to `rect`), or null when it does
// not fit; closing the texture gives the rectangle back.
HGrTexture      GrTextureSheetAlloc(HGrTextureSheet sheet, ImgSize size, ImgRect * rect);
bool            GrTextureSheetHasRoom(HGrTextureSheet sheet, ImgSize size);
HGrTexture      GrTextureSheetGetTexture(HGrTextureSheet sheet);
bool            GrTextureSheetIsFull(HGrTextureSheet sheet);

// Sheets without handles (the font page cache): made with one reference, destroyed at once.
CIGrTextureSheet * GrTextureSheetNew(ImgSize size, ImgFormat format, uint32_t flags);
void               GrTextureSheetDelete(CIGrTextureSheet * sheet);
// Packs a rectangle of `size`, converts that much of the image's top-left corner into it (the
// levels both have) and returns the record for the rectangle with one reference; null when it
// does not fit. Releasing the record gives the rectangle back.
CIGrTextureRef *   GrTextureSheetPlace(CIGrTextureSheet * sheet, ImgSize size, const uint8_t * const image[],
                                       ImgFormat imageFormat, ImgSize imageSize, uint32_t imageLevels, ImgRect * rect);

#ifdef OV_DEV
// Test seams: nodes in the sheet's packing tree, and its free area in texels.
uint32_t GrTextureSheetTestNodeCount(HGrTextureSheet sheet);
uint32_t GrTextureSheetTestFreeArea(HGrTextureSheet sheet);
#endif
