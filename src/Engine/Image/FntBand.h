// The band plan of one text line: the line's visible pixels cut into bands at most 256 wide,
// stacked into power-of-two textures, and the quads that show them.
#pragma once
#include "Engine/Image/ImgFmt.h"

#include <cstdint>
#include <memory>
#include <vector>

struct FntPoint {
    float x;
    float y;
};

struct FntPoint3 {
    float x;
    float y;
    float z;
};

// Output coordinates; y grows upward.
struct FntClip {
    float x0;
    float y0;
    float x1;
    float y1;
};

// A rectangle of text pixels; bands start one column left of the visible part, so x0 may be -1.
struct FntBandRect {
    int32_t x0;
    int32_t y0;
    int32_t x1;
    int32_t y1;
};

struct FntBand {
    uint32_t bandWidth = 4;
    uint32_t bandHeight = 4;
    std::unique_ptr<uint8_t[]> buffer;  // the level pointer table followed by the levels
    uint8_t ** levels = nullptr;
    uint32_t levelCount = 0;
    // Visible rectangle in text pixels: x to the right, y downward from the top of the line.
    uint32_t x0 = 0;
    uint32_t y0 = 0;
    uint32_t x1 = 0;
    uint32_t y1 = 0;
};

struct FntBandLayout {
    uint32_t bands;
    uint32_t textures;
    ImgSize  fullSize;   // of every texture but the last
    ImgSize  lastSize;
    uint32_t fullLevels;
    uint32_t lastLevels;
};

struct FntQuadVertex {
    float x;
    float y;
    float z;
    float u;
    float v;
};
static_assert(sizeof(FntQuadVertex) == 20);

// `size` is the line's height in output units, `pixels` the line's size in text pixels.
void          FntBandInit(FntBand * plan, float size, FntPoint position, const FntClip & clip, ImgSize pixels);
FntBandLayout FntBandPlan(const FntBand & plan);
// False when band `n` lies beyond the visible part; `lastColumn` is the band's last text column.
bool          FntBandGetRect(const FntBand & plan, uint32_t n, uint32_t * textureWidth, FntBandRect * rect,
                             int32_t * lastColumn);
// The texture of band `n` and the band's offset inside it.
uint32_t      FntBandCellPosition(const FntBand & plan, uint32_t n, ImgSize * offset);
// Level 0 of the intensity buffer with its first width x height bytes zeroed.
uint8_t *     FntBandClearPage(FntBand * plan, ImgSize size);

// One quad per band; `offsets[t]` is the first vertex of texture t, `offsets[textures]` the end.
void FntGeoBuildQuads(FntPoint3 position, const FntClip & clip, float size, ImgSize pixels, const FntBand & plan,
                      uint32_t bandCount, std::vector<FntQuadVertex> * vertices, std::vector<uint16_t> * indices,
                      std::vector<uint32_t> * offsets);
