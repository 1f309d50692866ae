// The bevelled frame that every card shares: four corner groups about (±K, ±K) of the origin,
// each moved by a transform slot of its own onto its corner of the card, so that one mesh fits
// cards of any size (the triangles between the groups stretch along the edges).
#pragma once
#include <cstdint>
#include <vector>

// The frame's corners lie this far from the origin on both axes.
constexpr float UI_CARD_FRAME_K = 0.18036f;
// Vertex format: position, a 32-bit corner index, normal, one texture set.
constexpr uint32_t UI_CARD_FRAME_FORMAT = 0x107;
constexpr uint32_t UI_CARD_FRAME_CORNERS = 4;

// Corner groups: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right (y grows upwards).
struct UiCardFrameVertex {
    float    position[3];
    uint32_t corner;
    float    normal[3];
    float    uv[2];
};
static_assert(sizeof(UiCardFrameVertex) == 36);

struct UiCardFrameMesh {
    std::vector<UiCardFrameVertex> vertices;  // by corner group
    std::vector<uint16_t>          indices;   // triangles facing -z clockwise
};

// Filled as the program starts.
extern const UiCardFrameMesh UiCardFrameVertices;
