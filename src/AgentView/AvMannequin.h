// Mannequins of the agent view: character figures that stand for players in a window's scene.
#pragma once
#include <cstdint>

// Mannequin n with two values and three five-word groups; its set-up from three words and a point.
void AvMannequinSet(uint32_t n, uint32_t a, uint32_t b, const uint32_t g1[5], const uint32_t g2[5],
                    const uint32_t g3[5]);
void AvMannequinClear(uint32_t n);
void AvMannequinInit(uint32_t n, const uint32_t words[3], const float point[2]);
