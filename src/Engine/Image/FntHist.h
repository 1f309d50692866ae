// Intensity histogram of a font's stored glyphs, from which the font derives its colour thresholds.
#pragma once
#include <cstdint>

struct FntHist {
    uint32_t count[256];
};

// Counts the glyphs stored back to back from begin to end; stops at a damaged glyph and then
// answers false.
bool    FntHistBuild(FntHist * hist, const uint8_t * begin, const uint8_t * end);
// The intensity in first..last with the highest count; ties keep the lower intensity.
uint8_t FntHistPeak(const FntHist & hist, uint32_t first, uint32_t last);
// The intensity in first..last at which `percent` of the pixels counted there is reached.
uint8_t FntHistPercentile(const FntHist & hist, uint32_t first, uint32_t last, uint32_t percent);
