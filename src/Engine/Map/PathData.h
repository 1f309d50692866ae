// Path data: the walkable layers of a map (path map 0 the ground, the others one prop part each),
// each a subdivision into trapezoids with a query graph that locates points and portals that join
// trapezoid sides of different layers; the "Path" section's import and bloat, and point location.
#pragma once
#include "Base/rtl/Array.h"
#include "Base/rtl/IdCache.h"
#include "Base/rtl/PriQ.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Map/MapNav.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

struct MapBloatContext;
struct MsProgress;

// The point of every path query; `reserved` carries the trapezoid found for it, as its global
// index + 1 (0: none), filled on output and ignored on input.
using PathPoint = MapPosition;

constexpr uint32_t PATH_SIGNATURE = 0xEEFE704C;
constexpr uint32_t PATH_VERSION = 12;
constexpr uint32_t PATH_NONE = 0xFFFFFFFF;
constexpr uint16_t PATH_WALL = 0xFFFF;
constexpr uint8_t  PORTAL_FLAG_NO_ROUTE = 4;

namespace IPath {

struct Edge {
    float xLeft;
    float xRight;
    float y;
};

struct Trapezoid {
    uint32_t index;     // global over the path set
    uint32_t above[2];  // within the path map, left first; PATH_NONE when absent
    uint32_t below[2];
    uint16_t leftPortal;  // PATH_WALL: the side is a wall
    uint16_t rightPortal;
    Edge     top;  // top.y >= bottom.y
    Edge     bottom;
};

enum : uint32_t { QUERY_NODE_SEGMENT = 0, QUERY_NODE_VERTEX = 1, QUERY_NODE_LEAF = 2 };

// A child or root: kind in the top two bits (0 segment, 1 vertex, 2 leaf), the index within its
// kind's array below; PATH_NONE for none.
using NodeRef = uint32_t;
constexpr NodeRef NodeOf(uint32_t kind, uint32_t index) { return kind << 30 | index; }
constexpr uint32_t NodeKind(NodeRef ref) { return ref >> 30; }
constexpr uint32_t NodeIndex(NodeRef ref) { return ref & 0x3FFFFFFF; }

struct SegmentNode {
    Vec2    a;
    Vec2    direction;  // B - A
    NodeRef right;
    NodeRef left;
};

struct VertexNode {
    Vec2    vertex;
    NodeRef above;  // greater y, or equal y and greater x
    NodeRef below;
};

struct Portal {
    uint16_t ownMap;
    uint16_t otherMap;
    uint8_t  flags;
    uint32_t partner;  // portal index in otherMap; PATH_NONE without one
    uint32_t runLength;
    uint32_t run;  // first entry in ownMap's trapezoid list
};

struct PathMap {
    int32_t                  propIndex;  // -1 for the ground
    int32_t                  propPart;
    std::vector<Vec2>        seeds;
    std::vector<Trapezoid>   trapezoids;
    std::vector<SegmentNode> segmentNodes;
    std::vector<VertexNode>  vertexNodes;
    std::vector<uint32_t>    leafNodes;  // trapezoid indexes within the path map
    NodeRef                  root;
    uint32_t                 firstNodeId;  // id of segment node 0; ids count on over vertex, then leaf nodes
    std::vector<uint32_t>    trapezoidList;
    std::vector<Portal>      portals;
};

struct Obstacle {
    float x;
    float y;
    float radius;
};

struct ObstacleGrid {
    uint16_t              columns;
    uint16_t              rows;
    std::vector<uint8_t>  cellCounts;  // row by row from the top
    std::vector<uint16_t> cellFirsts;
    std::vector<Obstacle> entries;
};

struct PathSet {
    uint32_t                               guid[4];
    std::vector<Vec2>                      seeds;
    std::vector<PathMap>                   pathMaps;
    std::unordered_map<uint32_t, uint32_t> propTable;  // prop index << 16 | part -> path map
    uint32_t                               trapezoidCount;
    bool                                   mismatch;
    ObstacleGrid                           obstacles;
};

// A trapezoid reached by the route search. Its parent leads back toward the start while the
// search runs, and forward toward the goal once the chain is reversed.
struct PathNode {
    CPriQNode         link;  // in the open set, ordered by f
    uint32_t          closed;
    float             g;
    float             f;
    PathPoint         entry;  // where the route enters the trapezoid, on its path map
    const Trapezoid * trapezoid;
    PathNode *        parent;
};

// A portal crossed since the funnel's apex: its segment from the upper point U by D to the lower.
struct Crossing {
    Vec2              u;
    Vec2              d;
    uint32_t          newPlane;
    const Trapezoid * trapezoid;
};

struct PathObject {
    PathSet                set;
    std::vector<uint32_t>  disabled;  // bit 0: not entered through portals
    IdCache                visited;   // query node ids of one buffered search
    std::vector<NodeRef>   locateStack;
    // Route search scratch: one node per trapezoid at most, so the pool holds trapezoidCount;
    // the first `usedNodes` are this search's.
    std::unique_ptr<PathNode[]> pool;
    uint32_t                    usedNodes = 0;
    std::vector<PathNode *>     nodeOfTrapezoid;  // by global index; null between searches
    TPriQueue<PathNode>         open{&PathNode::link, PRIQ_TIE_UNSIGNED};
    std::vector<Crossing>       crossings;
};

} // namespace IPath

IPath::PathObject * PathCreateEmpty(const uint32_t guid[4], uint32_t seedCount, const Vec2 * seeds);
// The bloated body; null when it does not read (logged by the caller as a corrupt chunk).
IPath::PathObject * PathLoad(const uint32_t guid[4], size_t size, const uint8_t * data, MsProgress * progress);
IPath::PathObject * PathImport(const uint32_t guid[4], size_t size, const uint8_t * data, MsProgress * progress);
void PathDestroy(IPath::PathObject * object);
// Stripped to bloated, appended to `out`; false when the body does not convert.
bool PathBloat(uint32_t flags, const MapBloatContext * context, const uint8_t * body, size_t size,
               MsProgress * progress, TArray<uint8_t> * out);

// False (logged) for a plane at or beyond the path map count.
bool     PathGetProp(const IPath::PathObject * object, uint32_t plane, int32_t * propIndex, int32_t * propPart);
// 0 when the part has no path map of its own.
uint32_t PathFindPropPathMap(const IPath::PathObject * object, int32_t propIndex, int32_t part);
void     PathDisablePathMap(IPath::PathObject * object, uint32_t index);
void     PathEnablePathMap(IPath::PathObject * object, uint32_t index);
bool     PathHasMatchingData(const IPath::PathObject * object);

// Point location on the point's plane; null when nothing is found.
const IPath::Trapezoid * PathFindTrapezoid(IPath::PathObject * object, const PathPoint & point);
// The trapezoid holding the point, else the nearest one closer than 50 units.
const IPath::Trapezoid * PathFindBufferTrapezoid(IPath::PathObject * object, const PathPoint & point);
// Exact, else buffered location with the point moved onto the trapezoid found; `out` keeps the
// plane and carries the trapezoid (the point unchanged and no trapezoid when nothing is found).
const IPath::Trapezoid * PathLocate(IPath::PathObject * object, const PathPoint & point, PathPoint * out);
// Located without being moved, and in no obstacle circle.
bool PathIsPointInside(IPath::PathObject * object, const RectF & mapRect, const PathPoint & point);
// The point lies in the trapezoid (strictly between its edges, on or inside its sides), and its
// squared distance from it (0 inside).
bool  PathTrapezoidHolds(const IPath::Trapezoid & t, Vec2 p);
float PathTrapezoidDistanceSquared(const IPath::Trapezoid & t, Vec2 p);
// The way points (at most maxPoints, above 0) from start to goal within the cost limit; count 0
// when the start lies on no trapezoid, or when no route exists and the straight trace fails.
void PathFindRoute(IPath::PathObject * object, const PathPoint & start, const PathPoint & goal, float costLimit,
                   uint32_t maxPoints, uint32_t * count, PathPoint * points);
// The funnel walk along the reversed chain from the start trapezoid's node to the goal's; both
// points carry their trapezoids.
void PathWalk(IPath::PathObject * object, const PathPoint & start, const PathPoint & goal, uint32_t maxPoints,
              uint32_t * count, PathPoint * points);
// The directional walk from start along a unit direction for `distance`.
void PathTraceMove(IPath::PathObject * object, const PathPoint & start, Vec2 direction, float distance,
                   bool singleStep, uint32_t maxPoints, uint32_t * count, PathPoint * points);
// False while a recording plays back: the walk's log lines are the recorded run's.
bool PathLogAllowed();
// The trapezoid of a point's `reserved` field; null for none.
const IPath::Trapezoid * PathTrapezoidOf(const IPath::PathObject * object, const PathPoint & point);
bool PathObstacleContains(const IPath::ObstacleGrid & grid, const RectF & mapRect, float x, float y);
// The payload of a grid over the map rectangle without circles.
void PathObstacleWriteEmpty(const RectF & mapRect, TArray<uint8_t> * out);
