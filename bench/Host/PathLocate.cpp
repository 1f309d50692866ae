// Exact point location over the path maps against CGAL's trapezoidal-map point location
// (Arr_trapezoid_ric_point_location) on the same segments: locates per second. The map is the
// generator's bench ground (tools/content/pathmaps.py --bench): a room with 400 pillars, squares
// and diamonds; points are seeded over the room. Without CGAL the line is informative.
#include "../BenchUtil.h"
#include "Engine/Map/PathData.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#ifdef OV_CGAL
#include <CGAL/Arr_segment_traits_2.h>
#include <CGAL/Arr_trapezoid_ric_point_location.h>
#include <CGAL/Arrangement_2.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#endif

namespace {

// Loads a path map and the segments it was built from, then times two ways of finding where the
// same points lie. The two timed lambdas share the seeded points, and each resets its own counter
// first, so the totals printed at the end belong to one pass, however often the timing repeats it.
// Building the reference arrangement and its locator happens before timing starts. The imported
// object serves the timed lookups and the statistics line, and is released last.
constexpr int POINTS = 200000;

// A file that cannot be opened gives an empty string, not an error; main finds out by checking the
// results.
std::string ReadAll(const std::string & path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

} // namespace

int main() {
    const char * folder = std::getenv("OV_BENCH_PATH");
    if (!folder) {
        std::fprintf(stderr, "OV_BENCH_PATH names the folder of bench.path and bench.segments\n");
        return 1;
    }
    const std::string body = ReadAll(std::string(folder) + "/bench.path");
    const std::string segmentBytes = ReadAll(std::string(folder) + "/bench.segments");
    const uint32_t guid[4] = {};
    IPath::PathObject * object =
        PathImport(guid, body.size(), reinterpret_cast<const uint8_t *>(body.data()), nullptr);
    // The size check also guards the copy below, which reads the four-byte segment count from the
    // front of the file.
    if (!object || segmentBytes.size() < 4) {
        std::fprintf(stderr, "the bench map does not load\n");
        return 1;
    }
    uint32_t segmentCount = 0;
    std::memcpy(&segmentCount, segmentBytes.data(), 4);
    std::vector<float> ends(size_t(segmentCount) * 4);
    // Each segment is four floats: x and y of one end, then of the other. Taking the smaller size
    // keeps the copy within both buffers: a count of 3 asks for 48 bytes, but if only 32 follow
    // the count, 32 are copied and the last four floats stay zero.
    std::memcpy(ends.data(), segmentBytes.data() + 4, std::min(ends.size() * 4, segmentBytes.size() - 4));

    std::mt19937 random(14141);
    std::uniform_real_distribution<float> coordinate(0.0f, 20000.0f);
    std::vector<PathPoint> points(POINTS);
    for (PathPoint & p : points)
        p = {coordinate(random), coordinate(random), 0, 0};

    size_t oursFound = 0;
    const auto ours = [&] {
        oursFound = 0;
        for (const PathPoint & p : points)
            oursFound += PathFindTrapezoid(object, p) != nullptr;
    };
    // Refers into the object, so it must not be used after PathDestroy.
    const IPath::PathMap & ground = object->set.pathMaps[0];
    std::printf("# PathLocate: %u segments, %zu trapezoids, %zu query nodes, %d points\n", segmentCount,
                ground.trapezoids.size(), ground.segmentNodes.size() + ground.vertexNodes.size() + ground.leafNodes.size(),
                POINTS);
#ifdef OV_CGAL
    using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;
    using Traits = CGAL::Arr_segment_traits_2<Kernel>;
    using Arrangement = CGAL::Arrangement_2<Traits>;
    using Locator = CGAL::Arr_trapezoid_ric_point_location<Arrangement>;
    std::vector<Traits::Curve_2> segments;
    for (uint32_t i = 0; i < segmentCount; ++i)
        segments.emplace_back(Kernel::Point_2(ends[4 * i], ends[4 * i + 1]), Kernel::Point_2(ends[4 * i + 2], ends[4 * i + 3]));
    Arrangement arrangement;
    CGAL::insert(arrangement, segments.begin(), segments.end());
    Locator locator(arrangement);
    // Converted ahead of time, so that making exact points is not part of the measured rate.
    std::vector<Kernel::Point_2> refPoints;
    for (const PathPoint & p : points)
        refPoints.emplace_back(p.x, p.y);
    // The room's face: the one a point beside its corner lies in.
    const auto corner = locator.locate(Kernel::Point_2(1, 1));
    // The pointer form of get yields null when the result is a vertex or an edge. It points into
    // corner, which therefore has to outlive the lambda below.
    const Arrangement::Face_const_handle * room = boost::get<Arrangement::Face_const_handle>(&corner);
    size_t refFound = 0;
    const auto ref = [&] {
        refFound = 0;
        for (const Kernel::Point_2 & p : refPoints) {
            const auto found = locator.locate(p);
            const Arrangement::Face_const_handle * face = boost::get<Arrangement::Face_const_handle>(&found);
            // Pillar interiors are faces too, so finding a face is not enough: it must be the
            // room's own.
            refFound += face && room && *face == *room;
        }
    };
    BenchCompareRate("path_locate", POINTS, "locates/s", ours, ref);
    std::printf("# PathLocate: in the free space: %zu (ours), %zu (CGAL, points on no edge)\n", oursFound, refFound);
#else
    const std::vector<BenchSide> sides = BenchInterleaved({ours});
    // The rate is the points of one pass divided by the best pass time.
    BenchReportEnv("path_locate", POINTS / sides[0].best, nullptr, "locates/s", &sides[0]);
    std::printf("# PathLocate: in the free space: %zu; no CGAL on the host, so no reference\n", oursFound);
#endif
    PathDestroy(object);
    return 0;
}
