// The terrain's texture set, as far as the section import fills it: the lighting and shine values
// and the texture-name list. The light setters requeue the window's chunks for relighting.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ITerrain { struct CTerrain; }

struct TrnTexSet {
    uint32_t variant = 0;           // alternate materials
    uint32_t quality = 2;           // texture quality mode, 0-4
    float    ambient = 0.55f;
    float    diffuse = 0.7f;
    uint32_t shadowColour = 0;      // RGB 565 in both halves
    float    lightElevation = 0.6981317f;
    float    lightDir[3] = {0.7660444f, 0.0f, 0.6427876f};
    float    normalScale = 1.0f;
    float    shinyHeight = 0.0f;
    float    shinyScale = 0.0f;
    float    shinyStrength = 0.0f;
    std::wstring shinyName;         // the shiny texture's name; empty: none
    std::vector<std::wstring> names;  // the texture list, in order
};

void TrnTexSetAmbient(ITerrain::CTerrain * terrain, float value);
void TrnTexSetDiffuse(ITerrain::CTerrain * terrain, float value);
void TrnTexSetShadowColour565(ITerrain::CTerrain * terrain, uint16_t colour);
void TrnTexSetShadowColour(ITerrain::CTerrain * terrain, uint8_t r, uint8_t g, uint8_t b);
void TrnTexSetLightAngle(ITerrain::CTerrain * terrain, float radians);
void TrnTexSetVariant(ITerrain::CTerrain * terrain, uint32_t on);
void TrnTexSetShine(TrnTexSet * set, const wchar_t * name, float strength, float scale, float normalScale,
                    float height);
void TrnTexLoadList(TrnTexSet * set, uint32_t count, const wchar_t * const * names);
// (r, g, b) scaled so that its brightest channel is at most limit x 255.
void TrnColourLimitBrightness(uint8_t rgb[3], float limit);
