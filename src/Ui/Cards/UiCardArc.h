// Where the card chooser's cards stand: the arc they run along, the spline through its points,
// each card's slot on it and how far the row may scroll.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Ui/Cards/UiCardSelect.h"

#include <cstdint>
#include <vector>

// The eye looks from this depth at the origin.
constexpr float UI_CARD_EYE_DEPTH = -1.3032253f;
constexpr float UI_CARD_FAR = 100.0f;

struct UiCardArc {
    std::vector<Vec3> points;  // visible count - 1 of them
    float             width = 0;
    float             fieldOfView = 0;  // horizontal, radians
};

// The arc for a frame of aspect width / height.
void  UiCardArcBuild(const UiCardSelectParam & param, float aspect, UiCardArc * arc);
// The Catmull-Rom spline through the points (the ends repeated) at t in 0..1, and its derivative
// along the segment parameter.
void  UiCardArcEvaluate(const std::vector<Vec3> & points, float t, Vec3 * position, Vec3 * tangent);
// Card `index` of `count` at scroll position `scroll`: 0..1 is on screen.
float UiCardSlot(int32_t index, uint32_t count, uint32_t visible, float scroll);
// How far the row may scroll either way; negative when it never scrolls.
float UiCardScrollLimit(uint32_t count, uint32_t visible);
// The eye's view on stack 1 and the projection of the frame's size on stack 0.
void  UiCardSetView(float width, float height, float fieldOfView);
