// The compass of the play HUD (`CompassProc`, GmHud.h): the mapping between world points and the
// compass square that all its parts share, its layout and ring, and the commands it answers.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Frame/Frame.h"

#include <cstdint>
#include <vector>

// The ring: radius in compass units (1 = the square's side) and the world distance it shows.
constexpr float COMPASS_RING = 0.40625f;
constexpr float COMPASS_RING_SQUARED = COMPASS_RING * COMPASS_RING;
constexpr float COMPASS_RANGE = 4500.0f;
constexpr uint32_t COMPASS_SLOTS = 8;
constexpr uint32_t COMPASS_NO_SLOT = 8;

// Commands (FrSendMessage; the data and result words as listed).
enum : uint32_t {
    COMPASS_CMD_DROP_AT_SCREEN = 70,  // drop record (screen point first) -> 1 when a slot was armed
    COMPASS_CMD_SEND_TO_POINT = 71,   // world point {x, y}
    COMPASS_CMD_IS_ARMED = 72,        // -> 1 when a slot is armed
    COMPASS_CMD_SHOW_PATH = 73,       // {count, points}
    COMPASS_CMD_SLOT_KEY = 74,        // slot 0-7, 8 cancels
    COMPASS_CMD_CLEAR_FLAGS = 75,
    COMPASS_CMD_ARMED_SLOT = 76,      // -> the armed slot, 8 for none
    COMPASS_CMD_SLOT_PLACED = 77,     // slot -> 1 when its flag is placed
};

// Where the compass draws: its square's rectangle in the frame's client units, the centre and
// the orientation (a unit vector, (0, 1) keeps north up).
struct CompassView {
    FrRect rect;
    Vec2   centre;
    Vec2   orientation;
};

// The compass rectangle of a frame of that client size: the square at its top.
FrRect CompassLayoutRect(float width, float height);
// The size a frame takes of a proposed one: its height 1.1 times its width.
Vec2   CompassMeasure(float width, float height);
// A world point in the frame, and a frame point in the world around `origin`.
Vec2   CompassWorldToFrame(const CompassView & view, Vec2 world);
Vec2   CompassFrameToWorld(const CompassView & view, Vec2 origin, Vec2 point);
// The heading of the camera's view vector (x and y, normalised); the previous one while the
// camera looks almost straight down.
Vec2   CompassHeading(Vec3 view, Vec2 previous);
// Inside the ring (strictly).
bool   CompassInRing(const FrRect & rect, Vec2 point);

// The parts' shared pieces. A vertex of their dynamic sets (position, colour, one texture pair).
struct CompassVertex {
    float    x, y, z;
    uint32_t colour;
    float    u, v;
};
static_assert(sizeof(CompassVertex) == 24);
constexpr uint32_t COMPASS_VERTEX_FORMAT = 0x109;
// Quads per dynamic set: their indices are 16 bits.
constexpr uint32_t COMPASS_MAX_QUADS = 0x10000 / 4;
// (world - centre) in compass units, and that offset turned by the orientation.
Vec2   CompassOffset(Vec2 world, Vec2 centre);
Vec2   CompassTurn(Vec2 offset, Vec2 orientation);
// The indices of `quads` quads of four vertices: (k, k + 1, k + 2), (k + 2, k + 1, k + 3).
void   CompassQuadIndices(uint32_t quads, std::vector<uint16_t> * out);
// The world map's region of the current map for the instance kind (left, top, right, bottom in
// world-map pixels), null without a mission record.
const uint32_t * CompassWorldRegion();
