/*
 * Parses wall polylines from a section body and turns them into vertices and portal segments for
 * the path build. CollLoad checks the header, then fills two flat arrays in which each polyline
 * refers to its run of points by first index and count. CollExportForPath walks those runs in
 * order and appends to the caller's vectors. The caller owns the object from CollCreate or
 * CollLoad and ends it with CollDestroy, which also clears up after a parse that fails halfway.
 */
#include "Engine/Map/Sections/MapCollision.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

#include <algorithm>
#include <cstring>

namespace IMapCollision {
namespace {

constexpr uint32_t SIGNATURE = 0xFA9A8550;
constexpr uint8_t  VERSION = 0;
// Header: signature 4, version 1, polyline count 2, point total 2. Point: x 4, y 4, flags 1.
constexpr size_t   HEADER = 9, POINT = 9;

// Copies bytes because the fields are not aligned; the polyline count, for one, sits at offset 5.
template <typename T> T Read(const uint8_t * at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

} // namespace
} // namespace IMapCollision

MapCollision * CollCreate() {
    return new MapCollision;
}

MapCollision * CollLoad(size_t size, const uint8_t * body) {
    using namespace IMapCollision;
    if (!body || size < HEADER || Read<uint32_t>(body) != SIGNATURE || body[4] != VERSION)
        return nullptr;
    const uint32_t polylines = Read<uint16_t>(body + 5);
    const uint32_t total = Read<uint16_t>(body + 7);
    // Every polyline takes at least its count byte.
    if (polylines > size - HEADER)
        return nullptr;
    auto * collision = new MapCollision;
    collision->polylines.reserve(polylines);
    // Bounded by what the body can hold: a stated total of 65,535 in a body of 109 bytes reserves
    // only 11 points.
    collision->points.reserve(std::min<size_t>(total, (size - HEADER) / POINT));
    size_t at = HEADER;
    for (uint32_t i = 0; i < polylines; ++i) {
        if (at >= size)
            return CollDestroy(collision), nullptr;
        const uint32_t count = body[at++];
        const uint32_t first = uint32_t(collision->points.size());
        // The header's total is an upper limit; a body with fewer points is accepted. `at` never
        // passes `size`, so the subtraction cannot wrap.
        if (first + count > total || size_t(count) * POINT > size - at)
            return CollDestroy(collision), nullptr;
        collision->polylines.push_back({i, count, first, 1});
        for (uint32_t k = 0; k < count; ++k, at += POINT)
            collision->points.push_back({float(Read<int32_t>(body + at)), float(Read<int32_t>(body + at + 4)),
                                         body[at + 8]});
    }
    return collision;
}

void CollDestroy(MapCollision * collision) {
    ASSERT(collision);
    delete collision;
}

void CollExportForPath(const MapCollision * collision, std::vector<CollPathVertex> * vertices,
                       std::vector<CollPoint> * edgePoints) {
    ASSERT(collision && vertices && edgePoints);
    // Ids run on across polylines and do not start again with each one.
    uint16_t id = COLL_FIRST_PORTAL_ID;
    for (const CollPolyline & line : collision->polylines) {
        bool pending = false;
        for (uint32_t k = 0; k < line.count; ++k) {
            const CollPoint & point = collision->points[line.first + k];
            CollPathVertex & vertex = vertices->emplace_back(CollPathVertex{point.x, point.y, {}, 0, 0, 0});
            // An open segment is closed before this point may open its own. With P and Q flagged
            // and R plain, the pairs are {P, Q} and {Q, R}.
            if (pending) {
                edgePoints->push_back(point);
                pending = false;
            }
            if (point.flags & (COLL_POINT_PORTAL_A | COLL_POINT_PORTAL_B)) {
                if (point.flags & COLL_POINT_PORTAL_A)
                    vertex.flags |= COLL_VERTEX_PORTAL_A;
                if (point.flags & COLL_POINT_PORTAL_B)
                    vertex.flags |= COLL_VERTEX_PORTAL_B;
                vertex.id = id++;
                edgePoints->push_back(point);
                pending = true;
            }
        }
        // A portal that starts at a polyline's last point has nowhere to end.
        if (pending) {
            // Takes back the lone start so that the pairs stay aligned. The vertex keeps its
            // portal flags and id.
            edgePoints->pop_back();
            LogPrintA(LOG_LEVEL_ERROR, "Collision: portal at the end of polyline %u dropped", line.index);
        }
        // An empty polyline added no vertex, so back() would mark another line's vertex or read an
        // empty vector.
        if (line.count)
            vertices->back().flags |= COLL_VERTEX_LAST;
    }
}
