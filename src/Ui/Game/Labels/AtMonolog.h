// The speech bubble's text formatting and its picture: a grid of 6 x 4 vertices over the frame
// whose third and fourth columns hold the tail.
#pragma once
#include "Engine/Frame/Frame.h"

#include <array>
#include <cstdint>
#include <string>

// Link payloads and paragraph tags taken out, the chat filter of that level applied, and with
// `shorten` a line of 32 units or more cut to 28 and "...".
void AtMonologFormatText(std::wstring * text, uint32_t filterLevel, bool shorten);

constexpr uint32_t AT_BUBBLE_VERTICES = 24, AT_BUBBLE_INDICES = 90;
struct AtBubbleVertex {
    float x, y, z, u, v;
};
// The tail's left edge for the drawing rectangle, the anchor's distance from the frame's left
// and the width of the label's box.
float AtMonologTailX(const FrRect & rect, float anchorFromLeft, float boxWidth);
void  AtMonologGrid(const FrRect & rect, float tailX, AtBubbleVertex out[AT_BUBBLE_VERTICES]);
// Two triangles per cell, the cells row by row.
extern const std::array<uint16_t, AT_BUBBLE_INDICES> AT_BUBBLE_INDEX_LIST;

// The bubbles' material, released with the label system.
void AtMonologShutdown();
