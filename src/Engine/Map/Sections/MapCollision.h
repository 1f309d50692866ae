// The "Collision" section: wall polylines that the conversion hands to the path build. A client
// at run time keeps an empty object.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

enum : uint32_t {
    COLL_POINT_PORTAL_A = 0x1,  // a portal segment starts at the point
    COLL_POINT_PORTAL_B = 0x2,
};

struct CollPoint {
    float    x;
    float    y;
    uint32_t flags;
};

struct CollPolyline {
    uint32_t index;
    uint32_t count;
    uint32_t first;  // its first point in the point array
    uint32_t one;
};

struct MapCollision {
    std::vector<CollPolyline> polylines;
    std::vector<CollPoint>    points;
};

// What the path build takes of a point.
struct CollPathVertex {
    float    x;
    float    y;
    uint32_t zero[2];
    uint32_t flags;
    uint16_t id;
    uint16_t pad;
};
static_assert(sizeof(CollPathVertex) == 24);

enum : uint32_t {
    COLL_VERTEX_LAST = 0x2,       // the last point of its polyline
    COLL_VERTEX_PORTAL_A = 0x0C,
    COLL_VERTEX_PORTAL_B = 0x14,
};
constexpr uint16_t COLL_FIRST_PORTAL_ID = 0x8000;

MapCollision * CollCreate();
// The parse of a body; null when it is damaged.
MapCollision * CollLoad(size_t size, const uint8_t * body);
void           CollDestroy(MapCollision * collision);
// One vertex per point; the edge points hold the portal segments as {start, end} pairs. A
// flagged last point of a polyline has no partner and is left out (logged).
void           CollExportForPath(const MapCollision * collision, std::vector<CollPathVertex> * vertices,
                                 std::vector<CollPoint> * edgePoints);
