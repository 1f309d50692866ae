// Run by tools/path_check.py with its folder in OV_PATH_DIR: the generated Path body (map.path)
// imported from a copy that ends at a no-access page, and for each point of points.bin (f32 x,
// f32 y, u32 plane) the exact and the buffered location's trapezoid as the client holds it go to
// results.bin for the script to check against shapely. For each pair of routes.bin (start and
// goal, f32 x, f32 y, u32 plane each) on the map holding that body, the way points of MapFindPath,
// whether a second search gave the same, and the walking distance both ways go to
// route_results.bin.
#include "Engine/Map/PathData.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Services/MsProgress.h"
#include "Engine/Terrain/TrnPythonIo.h"
#include "MapTestImages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

std::string PathFolder() {
    const char * env = std::getenv("OV_PATH_DIR");
    return env ? env : "";
}

// u32 global index + 1 (0: none), then its top y, bottom y and four x values.
void Put(COutput & out, const IPath::Trapezoid * t) {
    out.U32(t ? t->index + 1 : 0);
    const float none[6] = {};
    const float edges[6] = {t ? t->top.y : 0, t ? t->bottom.y : 0, t ? t->top.xLeft : 0, t ? t->top.xRight : 0,
                            t ? t->bottom.xLeft : 0, t ? t->bottom.xRight : 0};
    out.Bytes(t ? edges : none, sizeof edges);
}

} // namespace

TEST(PathForPython, DISABLED_Locate) {
    const std::string folder = PathFolder();
    ASSERT_FALSE(folder.empty());
    const std::string bytes = TestReadFile(folder + "\\map.path");
    CGuarded body(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    const uint32_t guid[4] = {};
    IPath::PathObject * object = PathLoad(guid, bytes.size(), body.Data(), nullptr);
    ASSERT_NE(object, nullptr);
    CInput in(TestReadFile(folder + "\\points.bin"));
    COutput out(folder + "\\results.bin");
    const uint32_t count = in.U32();
    for (uint32_t i = 0; i < count && in.Good(); ++i) {
        PathPoint p;
        p.x = F32(in);
        p.y = F32(in);
        p.plane = in.U32();
        p.reserved = 0;
        Put(out, PathFindTrapezoid(object, p));
        Put(out, PathFindBufferTrapezoid(object, p));
        PathPoint located;
        const IPath::Trapezoid * t = PathLocate(object, p, &located);
        out.U32(located.reserved);
        out.Bytes(&located.x, 8);
        EXPECT_EQ(located.reserved, t ? t->index + 1 : 0);
    }
    EXPECT_TRUE(in.Good());
    PathDestroy(object);
}

namespace {

constexpr uint32_t ROUTE_POINTS = 64;
constexpr float    ROUTE_LIMIT = 100000.0f;

MapPosition Position(CInput & in) {
    MapPosition p;
    p.x = F32(in);
    p.y = F32(in);
    p.plane = in.U32();
    p.reserved = 0;
    return p;
}

} // namespace

TEST(PathForPython, DISABLED_Routes) {
    const std::string folder = PathFolder();
    ASSERT_FALSE(folder.empty());
    MapDevReset();
    const std::string path = TestReadFile(folder + "\\map.path");
    const Bytes image = Container(3, {{Data(MAP_SECTION_HEADER), ::Header()},
                                      {Data(MAP_SECTION_PARAMS), Params({0, 0, 6144, 6144})},
                                      {Data(MAP_SECTION_PATH), Bytes(path.begin(), path.end())}});
    MsProgress progress;
    MsProgressInit(&progress, nullptr, nullptr);
    MapObject * map = MapDataLoad(MAP_KIND_CLIENT, L"routes.map", image.size(), image.data(), &progress);
    ASSERT_NE(map, nullptr);
    MapSetCurrent(map);
    CInput in(TestReadFile(folder + "\\routes.bin"));
    COutput out(folder + "\\route_results.bin");
    const uint32_t count = in.U32();
    for (uint32_t i = 0; i < count && in.Good(); ++i) {
        const MapPosition a = Position(in), b = Position(in);
        MapPosition points[ROUTE_POINTS], again[ROUTE_POINTS];
        uint32_t n = 0, m = 0;
        MapFindPath(&a, &b, ROUTE_LIMIT, ROUTE_POINTS, &n, points);
        MapFindPath(&a, &b, ROUTE_LIMIT, ROUTE_POINTS, &m, again);
        out.U32(n);
        for (uint32_t k = 0; k < n; ++k) {
            out.Bytes(&points[k].x, 8);
            out.U32(points[k].plane);
        }
        out.U32(n == m && std::memcmp(points, again, n * sizeof points[0]) == 0);
        const float forth = MapGetPathDistance(&a, &b, ROUTE_LIMIT, 0), back = MapGetPathDistance(&b, &a, ROUTE_LIMIT, 0);
        out.Bytes(&forth, 4);
        out.Bytes(&back, 4);
    }
    EXPECT_TRUE(in.Good());
    MapSetCurrent(nullptr);  // destroys the map
}
