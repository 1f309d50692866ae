// Run by tools/path_check.py with its folder in OV_PATH_DIR: the generated Path body (map.path)
// imported from a copy that ends at a no-access page, and for each point of points.bin (f32 x,
// f32 y, u32 plane) the exact and the buffered location's trapezoid as the client holds it go to
// results.bin for the script to check against shapely.
#include "Engine/Map/PathData.h"
#include "Engine/Terrain/TrnPythonIo.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
