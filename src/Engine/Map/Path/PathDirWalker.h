// The directional walk's state, shared by its straight runs and its slides along walls.
#pragma once
#include "Engine/Map/PathData.h"

namespace IPath {

enum : uint32_t {
    PATH_EDGE_TOP = 0,
    PATH_EDGE_RIGHT = 1,
    PATH_EDGE_BOTTOM = 2,
    PATH_EDGE_LEFT = 3,
    PATH_EDGE_NONE = 4,  // the start of a straight run
};

constexpr uint32_t DIR_GUARD = 500;       // straight runs, slides and their rounds
constexpr uint32_t DIR_WALL_GUARD = 20;   // steps of one search for the next wall

inline float PathCross(Vec2 u, Vec2 w) { return u.x * w.y - u.y * w.x; }
inline float PathDot(Vec2 u, Vec2 w) { return u.x * w.x + u.y * w.y; }
inline Vec2  PathMinus(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }

struct DirEdge {
    Vec2 origin;
    Vec2 vector;
};

// A stretch of boundary the walk slides along, oriented clockwise like the edges.
struct DirWall {
    bool              towardStart;  // the slide runs to the start (counter-clockwise)
    Vec2              start, end, vector;
    uint32_t          side;  // PATH_EDGE_*
    uint32_t          plane;
    const Trapezoid * trapezoid;
};

struct PathDirWalker {
    PathObject *      object;
    Vec2              position;
    uint32_t          plane;
    const Trapezoid * trapezoid;
    Vec2              direction;
    float             remaining;
    uint32_t          entryEdge;
    DirEdge           edges[4];
    DirWall           wall;
    PathPoint         start;      // for the log lines
    Vec2              asked;      // the direction as asked, for the log lines
    PathPoint *       begin;
    uint32_t          written, limit;
};

const PathMap & PathMapOf(const PathDirWalker & w, uint32_t plane);
// The trapezoid of a path map by its index within it; null for PATH_NONE or out of range.
const Trapezoid * PathNeighbour(const PathMap & map, uint32_t local);
void PathDirEmit(PathDirWalker & w);
void PathDirRebuildEdges(PathDirWalker & w);
// Across the exit edge into the next trapezoid (through a portal the position is emitted with
// its new plane); false when blocked, the wall set up for the slide.
bool PathDirCrossExit(PathDirWalker & w);
// Logs the guard's line the first time in the process; false, for the walk to fail.
bool PathDirGuardTripped(const PathDirWalker & w, uint32_t limit);
// The neighbours across the top or bottom edge of t (on `plane`) and their overlaps
// with that edge, left first; their count.
uint32_t PathDirOverlaps(const PathDirWalker & w, uint32_t plane, const Trapezoid & t, bool top, const Trapezoid * n[2],
                         float lo[2], float hi[2]);
// The partner of a side's portal of t on `plane` when it may be entered: its path map enabled;
// null otherwise.
const Portal * PathDirUsablePortal(const PathDirWalker & w, uint32_t plane, const Trapezoid & t, bool left);
// After a blocked run: along the walls toward the wall's start or end; false when a guard trips.
bool PathDirSlide(PathDirWalker & w);

} // namespace IPath
