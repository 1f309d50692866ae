// The bloated "Path" section into the path set. Every index the body holds is checked here, and
// the query graphs must be acyclic, so that the queries never leave their arrays or loop.
#include "Engine/Map/PathData.h"
#include "Base/rtl/EdError.h"
#include "Engine/Map/PathReader.h"
#include "Engine/Services/MsProgress.h"

#include <memory>

namespace IPath {
namespace {

// Tags 7, 8, 12, 13, 14 and 255 stand at the top level; the others are nested, once per path map,
// inside the payload of TAG_PATH_MAPS. The numbers do not give the order of reading: the map seeds
// (11) come right after the counts, and the list (10) before the portals (9).
enum : uint32_t {
    TAG_COUNTS = 0, TAG_POINTS = 1, TAG_TRAPEZOIDS = 2, TAG_ROOT = 3, TAG_SEGMENTS = 4, TAG_VERTICES = 5,
    TAG_LEAVES = 6, TAG_SEEDS = 7, TAG_PATH_MAPS = 8, TAG_PORTALS = 9, TAG_LIST = 10, TAG_MAP_SEEDS = 11,
    TAG_PROPS = 12, TAG_OBSTACLES = 13, TAG_CHECKSUM = 14, TAG_END = 255,
};
// Sizes in the body, where fields are packed, so sizeof the structs cannot replace them. A
// trapezoid is four 4-byte neighbours, two 2-byte portals and six floats: 16 + 4 + 24 = 44. A
// portal is four 2-byte fields and a flag byte: 9.
constexpr size_t TRAPEZOID_RECORD = 44, SEGMENT_RECORD = 16, VERTEX_RECORD = 12, PORTAL_RECORD = 9;
constexpr size_t CELL_RECORD = 3, OBSTACLE_RECORD = 12;

// Read from the body in a single copy, so the order of the fields is the format.
struct Counts {
    uint32_t seeds, points, trapezoids, segments, vertices, leaves, portals, list;
};
static_assert(sizeof(Counts) == 32);

// Portal indexes of earlier path maps by (their map << 16 | pairing tag).
using Pairing = std::unordered_map<uint32_t, uint32_t>;

// The count is checked against the payload before the resize, so a false count fails without a
// large allocation. The reader is taken by value, and the caller's copy does not advance.
bool ReadPoints(Reader r, uint64_t count, std::vector<Vec2> * points) {
    if (!r.Holds(count, 8))
        return false;
    points->resize(size_t(count));
    for (Vec2 & p : *points)
        r.Get(&p.x), r.Get(&p.y);
    return true;
}

// Neighbours are indexes within their own path map, with PATH_NONE for an absent one.
bool Neighbour(uint32_t index, uint32_t count) {
    return index == PATH_NONE || index < count;
}

// The counter runs on over all path maps, which makes t.index global, while the neighbours stay
// local to the map. After a map 0 with 10 trapezoids, the first trapezoid of map 1 has index 10,
// yet its map calls it 0.
bool ReadTrapezoids(Reader r, const Counts & n, uint32_t * counter, PathMap * map) {
    if (!r.Holds(n.trapezoids, TRAPEZOID_RECORD))
        return false;
    map->trapezoids.resize(n.trapezoids);
    for (Trapezoid & t : map->trapezoids) {
        t.index = (*counter)++;
        r.Get(&t.above[0]), r.Get(&t.above[1]), r.Get(&t.below[0]), r.Get(&t.below[1]);
        r.Get(&t.leftPortal), r.Get(&t.rightPortal);
        r.Get(&t.top.y), r.Get(&t.bottom.y);
        r.Get(&t.top.xLeft), r.Get(&t.top.xRight), r.Get(&t.bottom.xLeft), r.Get(&t.bottom.xRight);
        for (uint32_t next : {t.above[0], t.above[1], t.below[0], t.below[1]})
            if (!Neighbour(next, n.trapezoids))
                return false;
        // Edges run left to right (NaN fails too): moves onto a trapezoid clamp within them.
        if (!(t.top.xLeft <= t.top.xRight) || !(t.bottom.xLeft <= t.bottom.xRight))
            return false;
        // The portals themselves are read later, so the sides are checked against the announced
        // count, which ReadPortals must then fulfil.
        for (uint16_t side : {t.leftPortal, t.rightPortal})
            if (side != PATH_WALL && side >= n.portals)
                return false;
    }
    return true;
}

// PATH_NONE has kind 3 in its top bits, so it must be accepted before the kind is tested. The kind
// test in turn guards the access to the three counts.
bool Child(NodeRef ref, const Counts & n) {
    if (ref == PATH_NONE)
        return true;
    const uint32_t counts[3] = {n.segments, n.vertices, n.leaves};
    return NodeKind(ref) < 3 && NodeIndex(ref) < counts[NodeKind(ref)];
}

// Children are checked against the counts and not the arrays, because a node may refer to one that
// has not been read yet. Point indexes are resolved into coordinates here, so the point list is
// not needed afterwards.
bool ReadNodes(Reader segments, Reader vertices, Reader leaves, const Counts & n, const std::vector<Vec2> & points,
               PathMap * map) {
    if (!segments.Holds(n.segments, SEGMENT_RECORD) || !vertices.Holds(n.vertices, VERTEX_RECORD) ||
        !leaves.Holds(n.leaves, 4))
        return false;
    map->segmentNodes.resize(n.segments);
    for (SegmentNode & s : map->segmentNodes) {
        uint32_t a = 0, b = 0;
        segments.Get(&a), segments.Get(&b), segments.Get(&s.right), segments.Get(&s.left);
        if (a >= points.size() || b >= points.size() || !Child(s.right, n) || !Child(s.left, n))
            return false;
        s.a = points[a];
        s.direction = {points[b].x - points[a].x, points[b].y - points[a].y};
    }
    map->vertexNodes.resize(n.vertices);
    for (VertexNode & v : map->vertexNodes) {
        uint32_t p = 0;
        vertices.Get(&p), vertices.Get(&v.above), vertices.Get(&v.below);
        if (p >= points.size() || !Child(v.above, n) || !Child(v.below, n))
            return false;
        v.vertex = points[p];
    }
    map->leafNodes.resize(n.leaves);
    // The value is read first and tested second, through the comma operator. Leaves name
    // trapezoids within the path map, not global indexes.
    for (uint32_t & leaf : map->leafNodes)
        if (leaves.Get(&leaf), leaf >= n.trapezoids)
            return false;
    return true;
}

// The graph from the root has no cycle: a depth-first walk never meets a node still on its path.
bool Acyclic(const PathMap & map) {
    // One state array serves both inner kinds, segments first. With 3 segments and 2 vertices this
    // is {0, 3, 5}: vertex 1 has its state at 3 + 1 = 4, and the last value is the array's size.
    const size_t firsts[3] = {0, map.segmentNodes.size(), map.segmentNodes.size() + map.vertexNodes.size()};
    std::vector<uint8_t> state(firsts[2], 0);  // 0 new, 1 on the path, 2 done; leaves have no children
    // The path is kept in a vector instead of by recursion, so a very deep graph does not exhaust
    // the call stack.
    struct Step {
        NodeRef  node;
        uint32_t next;  // children handled
    };
    std::vector<Step> path;
    // Meeting a node still on the path is a cycle and fails. A finished node is accepted without
    // being walked again: subgraphs may be shared, and since a node is pushed at most once, the
    // walk ends in time linear in the node count.
    const auto enter = [&](NodeRef ref) {
        if (ref == PATH_NONE || NodeKind(ref) == QUERY_NODE_LEAF)
            return true;
        uint8_t & s = state[firsts[NodeKind(ref)] + NodeIndex(ref)];
        if (s == 1)
            return false;
        if (s == 0) {
            s = 1;
            path.push_back({ref, 0});
        }
        return true;
    };
    if (!enter(map.root))
        return false;
    while (!path.empty()) {
        Step & step = path.back();
        NodeRef children[2];
        if (NodeKind(step.node) == QUERY_NODE_SEGMENT) {
            const SegmentNode & s = map.segmentNodes[NodeIndex(step.node)];
            children[0] = s.right, children[1] = s.left;
        } else {
            const VertexNode & v = map.vertexNodes[NodeIndex(step.node)];
            children[0] = v.above, children[1] = v.below;
        }
        // Both children are handled, so the node leaves the path. From now on reaching it by
        // another way is no cycle.
        if (step.next == 2) {
            state[firsts[NodeKind(step.node)] + NodeIndex(step.node)] = 2;
            path.pop_back();
            continue;
        }
        // The child index must advance before enter runs: its push_back can move the vector, after
        // which step refers to freed memory. For the same reason step is not used after this call.
        if (!enter(children[step.next++]))
            return false;
    }
    return true;
}

// Links the two portals of a pair by their shared tag. The one read first finds nothing and
// registers under its own map and tag; the later one looks under the other map and sets both
// partner fields. If portal 4 of map 0 leads to map 2 with tag 7, it is stored under 0 << 16 | 7.
// Portal 1 of map 2, leading to map 0 with tag 7, finds it, and the partners become 1 and 4.
bool ReadPortals(Reader r, const Counts & n, uint32_t own, uint32_t mapCount, Pairing * pairing,
                 std::vector<PathMap> * maps) {
    if (!r.Holds(n.portals, PORTAL_RECORD))
        return false;
    PathMap & map = (*maps)[own];
    map.portals.resize(n.portals);
    for (uint32_t i = 0; i < n.portals; ++i) {
        Portal & p = map.portals[i];
        uint16_t length = 0, first = 0, other = 0, tag = 0;
        uint8_t flags = 0;
        r.Get(&length), r.Get(&first), r.Get(&other), r.Get(&tag), r.Get(&flags);
        // The sum is made in 32 bits, since two 16-bit values can exceed 16. The whole run must
        // lie within the map's trapezoid list.
        if (other >= mapCount || uint32_t(first) + length > n.list)
            return false;
        // The partner stays PATH_NONE unless the other half is found now or turns up later.
        p = {uint16_t(own), other, flags, PATH_NONE, length, first};
        const auto found = pairing->find(uint32_t(other) << 16 | tag);
        if (found != pairing->end()) {
            Portal & partner = (*maps)[other].portals[found->second];
            // A pairing tag serves one pair: a second claim on it is a broken body.
            if (partner.partner != PATH_NONE || partner.otherMap != own)
                return false;
            partner.partner = i;
            p.partner = found->second;
        }
        (*pairing)[own << 16 | tag] = i;
    }
    return true;
}

// Collects the ten chunks in their fixed order, then parses them by dependency: points before the
// nodes that use them, nodes before the cycle check. The two running totals are shared by all maps
// and must be advanced in map order.
bool ReadPathMap(Reader * body, uint32_t own, uint32_t mapCount, uint32_t * trapezoids, uint32_t * nodes,
                 Pairing * pairing, std::vector<PathMap> * maps) {
    Reader counts, seeds, points, traps, root, segments, vertices, leaves, list, portals;
    Counts n;
    if (!body->Chunk(TAG_COUNTS, &counts) || !counts.Holds(1, sizeof n))
        return false;
    counts.Get(&n);
    if (!body->Chunk(TAG_MAP_SEEDS, &seeds) || !body->Chunk(TAG_POINTS, &points) ||
        !body->Chunk(TAG_TRAPEZOIDS, &traps) || !body->Chunk(TAG_ROOT, &root) ||
        !body->Chunk(TAG_SEGMENTS, &segments) || !body->Chunk(TAG_VERTICES, &vertices) ||
        !body->Chunk(TAG_LEAVES, &leaves) || !body->Chunk(TAG_LIST, &list) || !body->Chunk(TAG_PORTALS, &portals))
        return false;
    // Node ids and global trapezoid indexes stay below the reference bits and the none value.
    if (n.segments >= (1u << 30) || n.vertices >= (1u << 30) || n.leaves >= (1u << 30) ||
        uint64_t(*nodes) + n.segments + n.vertices + n.leaves >= PATH_NONE ||
        uint64_t(*trapezoids) + n.trapezoids >= PATH_NONE)
        return false;
    PathMap & map = (*maps)[own];
    std::vector<Vec2> pointList;
    uint8_t rootKind = 0;
    if (!ReadPoints(seeds, n.seeds, &map.seeds) || !ReadPoints(points, n.points, &pointList) ||
        !ReadTrapezoids(traps, n, trapezoids, &map) || !root.Holds(1, 1) || !root.Get(&rootKind))
        return false;
    const uint32_t kindCounts[3] = {n.segments, n.vertices, n.leaves};
    // The body gives just the root's kind, and the root is node 0 of that kind, so there must be
    // at least one. The kind is tested first because it indexes the array.
    if (rootKind > QUERY_NODE_LEAF || kindCounts[rootKind] == 0)
        return false;
    map.root = NodeOf(rootKind, 0);
    // Ids start at 1 and run on from map to map: after a map 0 with 5 nodes, map 1 starts at 6.
    // Different maps thus never share an id in the visited cache.
    map.firstNodeId = *nodes + 1;
    *nodes += n.segments + n.vertices + n.leaves;
    // The cycle check must come after ReadNodes, as it follows child references without testing
    // their range.
    if (!ReadNodes(segments, vertices, leaves, n, pointList, &map) || !Acyclic(map) || !list.Holds(n.list, 4))
        return false;
    map.trapezoidList.resize(n.list);
    for (uint32_t & entry : map.trapezoidList)
        if (list.Get(&entry), entry >= n.trapezoids)
            return false;
    return ReadPortals(portals, n, own, mapCount, pairing, maps);
}

// A path map has ten chunks and so at least ten chunk headers. The count is held against that
// minimum, which bounds the resize by the size of the body.
bool ReadPathMaps(Reader r, PathSet * set) {
    uint32_t count = 0;
    // Portals name their maps in 16 bits.
    if (!r.Get(&count) || count > 0xFFFF || count > r.Left() / (10 * MS_CHUNK_HEADER))
        return false;
    // Sized once for all maps, because ReadPathMap and ReadPortals hold references into this
    // vector and portals may name maps that are still to be read.
    set->pathMaps.resize(count);
    uint32_t trapezoids = 0, nodes = 0;
    Pairing pairing;
    for (uint32_t m = 0; m < count; ++m)
        if (!ReadPathMap(&r, m, count, &trapezoids, &nodes, &pairing, &set->pathMaps))
            return false;
    set->trapezoidCount = trapezoids;
    // Bytes left behind the last path map make the body invalid.
    return r.Left() == 0;
}

// Entry i belongs to path map i, so the path maps must be read before. Entry 0 stands for the
// ground and its value is not used. The props {0, 5, 5, 9} give map 1 prop 5 part 0, map 2 prop 5
// part 1 and map 3 prop 9 part 0.
bool ReadPropTable(Reader r, PathSet * set) {
    uint16_t count = 0;
    if (!r.Get(&count) || count > set->pathMaps.size() || !r.Holds(count, 2))
        return false;
    std::vector<uint16_t> props(count);
    for (uint16_t & prop : props)
        r.Get(&prop);
    if (!set->pathMaps.empty())
        set->pathMaps[0].propIndex = set->pathMaps[0].propPart = -1;
    int32_t part = 0;  // consecutive earlier entries of the same prop, from entry 1 on
    for (uint32_t i = 1; i < count; ++i) {
        // Parts are numbered by adjacency, so the entries of one prop must stand together. The
        // test i > 1 keeps the ground's entry from counting as an earlier part.
        part = i > 1 && props[i - 1] == props[i] ? part + 1 : 0;
        set->pathMaps[i].propIndex = props[i];
        set->pathMaps[i].propPart = part;
        set->propTable[uint32_t(props[i]) << 16 | uint32_t(part)] = i;
    }
    return true;
}

// The payload must have exactly the size its header implies, tested before the arrays are sized.
bool ReadObstacles(Reader r, ObstacleGrid * grid) {
    uint16_t entries = 0;
    if (!r.Get(&grid->columns) || !r.Get(&grid->rows) || !r.Get(&entries))
        return false;
    const size_t cells = size_t(grid->columns) * grid->rows;
    if (r.Left() != cells * CELL_RECORD + size_t(entries) * OBSTACLE_RECORD)
        return false;
    grid->cellCounts.resize(cells);
    grid->cellFirsts.resize(cells);
    for (size_t c = 0; c < cells; ++c) {
        r.Get(&grid->cellCounts[c]), r.Get(&grid->cellFirsts[c]);
        // With this check the queries can index entries by first plus count without a test of
        // their own.
        if (size_t(grid->cellFirsts[c]) + grid->cellCounts[c] > entries)
            return false;
    }
    grid->entries.resize(entries);
    for (Obstacle & o : grid->entries)
        r.Get(&o.x), r.Get(&o.y), r.Get(&o.radius);
    return true;
}

// The stored checksum is read past and not compared again: the bloat has already judged it, and
// its flag decides. A mismatch does not fail the import.
bool ReadChecksum(Reader r, PathSet * set) {
    uint32_t stored = 0;
    uint8_t flag = 0;
    if (!r.Holds(1, 5))
        return false;
    r.Get(&stored), r.Get(&flag);
    set->mismatch = flag != 0;
    return true;
}

bool ReadHeader(Reader * r) {
    uint32_t signature = 0, version = 0, build = 0;
    return r->Get(&signature) && r->Get(&version) && r->Get(&build) && signature == PATH_SIGNATURE &&
           version == PATH_VERSION && build != PATH_NONE;
}

// One import step inside its share of the progress; a failed step reports nothing.
template <typename F> bool Step(MsProgress * progress, float weight, F step) {
    // Each push is matched by a pop or, on failure, a drop, so the progress stack is balanced
    // either way.
    if (progress)
        MsProgressPush(progress, weight);
    const bool ok = step();
    if (progress)
        ok ? MsProgressPop(progress) : MsProgressDrop(progress);
    return ok;
}

} // namespace
} // namespace IPath

using namespace IPath;

namespace {

// Must run once the set is complete, because the sizes come from its path map and trapezoid
// counts. The route search relies on one pool node and one lookup slot per trapezoid.
void SizeQueryState(PathObject * object) {
    object->disabled.assign(object->set.pathMaps.size(), 0);
    IdCacheInit(&object->visited, 512);
    object->pool = std::make_unique<PathNode[]>(object->set.trapezoidCount);
    object->nodeOfTrapezoid.assign(object->set.trapezoidCount, nullptr);
}

} // namespace

PathObject * PathCreateEmpty(const uint32_t guid[4], uint32_t seedCount, const Vec2 * seeds) {
    ASSERT(guid);
    ASSERT(seedCount == 0 || seeds);
    // The parentheses matter: they zero the members that have no initialiser, such as
    // trapezoidCount, which SizeQueryState reads, and the obstacle grid's columns and rows.
    auto * object = new PathObject();
    std::copy_n(guid, 4, object->set.guid);
    object->set.seeds.assign(seeds, seeds + seedCount);
    SizeQueryState(object);
    return object;
}

// Null data is accepted with size 0 and gives a null result instead of an empty object;
// PathCreateEmpty makes that one.
PathObject * PathLoad(const uint32_t guid[4], size_t size, const uint8_t * data, MsProgress * progress) {
    ASSERT(guid);
    if (!data) {
        ASSERT(size == 0);
        return nullptr;
    }
    return PathImport(guid, size, data, progress);
}

// The steps are joined by &&, so the first failure stops the rest and the half-filled object is
// freed on return. On success the caller owns the object and ends it with PathDestroy.
PathObject * PathImport(const uint32_t guid[4], size_t size, const uint8_t * data, MsProgress * progress) {
    ASSERT(guid && (data || !size));
    auto object = std::make_unique<PathObject>();
    PathSet * set = &object->set;
    std::copy_n(guid, 4, set->guid);
    Reader body{data, data + size, MAP_VARIANT_BLOATED};
    Reader payload{};
    // The order is that of the body, and the prop table also needs the path maps in place. The
    // weights of the path maps and the props add up to 1; the other steps count for nothing in the
    // progress.
    const bool read =
        Step(progress, 0.0f, [&] { return ReadHeader(&body); }) &&
        Step(progress, 0.0f, [&] { return body.Chunk(TAG_SEEDS, &payload); }) &&
        Step(progress, 0.9f, [&] { return body.Chunk(TAG_PATH_MAPS, &payload) && ReadPathMaps(payload, set); }) &&
        Step(progress, 0.1f, [&] { return body.Chunk(TAG_PROPS, &payload) && ReadPropTable(payload, set); }) &&
        Step(progress, 0.0f,
             [&] { return body.Chunk(TAG_OBSTACLES, &payload) && ReadObstacles(payload, &set->obstacles); }) &&
        Step(progress, 0.0f, [&] { return body.Chunk(TAG_CHECKSUM, &payload) && ReadChecksum(payload, set); }) &&
        Step(progress, 0.0f, [&] { return body.Chunk(TAG_END, &payload) && payload.Left() == 0; });
    if (!read)
        return nullptr;
    SizeQueryState(object.get());
    return object.release();
}

void PathDestroy(PathObject * object) {
    ASSERT(object);
    delete object;
}
