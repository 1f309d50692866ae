// Run by tools/zones_check.py with its folder in OV_TRN_DIR: the generated section (zones.raw,
// zones.names, the map rectangle in rect.bin) bloated and loaded, and the script's polygons
// made zones over its own rectangle (queries.bin); every zone's vertices, point and circle
// answers and coverage grid go to results.bin for the script to check against shapely.
#include "Engine/Terrain/TrnPythonIo.h"
#include "Engine/Terrain/Zones/ZnZones.h"

#include <gtest/gtest.h>

namespace {

RectF Rect(CInput & in) {
    const float x0 = F32(in), y0 = F32(in), x1 = F32(in), y1 = F32(in);
    return {x0, y0, x1, y1};
}

// Point and circle queries of one zone, answered; then its vertices and grid.
void Answer(CInput & in, COutput & out, const ZnZoneSet & set, const IZones::Zone & zone) {
    const uint32_t points = in.U32();
    out.U32(points);
    for (uint32_t i = 0; i < points && in.Good(); ++i) {
        const Vec2 p{F32(in), F32(in)};
        out.U8(ZnZoneContainsPoint(&set, &zone, p));
    }
    const uint32_t circles = in.U32();
    out.U32(circles);
    for (uint32_t i = 0; i < circles && in.Good(); ++i) {
        const Vec2 c{F32(in), F32(in)};
        out.U8(ZnZoneContainsCircle(&set, &zone, c, F32(in)));
    }
    out.U32(zone.vertexCount);
    out.Bytes(&set.vertices[zone.firstVertex], zone.vertexCount * sizeof(Vec2));
    const CellRect & c = zone.coverage.cells;
    out.Bytes(&c, sizeof(c));
    const size_t bytes = ZnCoverageBytes(c);
    out.U32(uint32_t(bytes));
    out.Bytes(set.coverage.Data() + zone.coverage.offset, bytes);
}

} // namespace

TEST(ZnForPython, DISABLED_Shapes) {
    const std::string folder = Folder();
    ASSERT_FALSE(folder.empty());
    const std::string raw = TestReadFile(folder + "\\zones.raw"), namesFile = TestReadFile(folder + "\\zones.names");
    CInput rect(TestReadFile(folder + "\\rect.bin"));
    const RectF map = Rect(rect);
    TArray<uint8_t> bloated;
    ASSERT_TRUE(ZnBloat(map, 0, reinterpret_cast<const uint8_t *>(raw.data()), raw.size(), &bloated));
    const std::wstring names(reinterpret_cast<const wchar_t *>(namesFile.data()), namesFile.size() / 2);
    ZnZones * generated = ZnLoad(map, 0, bloated.Data(), bloated.Count(), names.c_str());
    ASSERT_TRUE(generated);

    CInput in(TestReadFile(folder + "\\queries.bin"));
    COutput out(folder + "\\results.bin");
    const uint32_t count = in.U32();
    EXPECT_EQ(count, generated->zones.zones.size());
    for (uint32_t i = 0; i < count && i < generated->zones.zones.size(); ++i)
        Answer(in, out, generated->zones, *generated->zones.zones[i]);
    ZnDestroy(generated);

    // The script's polygons, zones of no definition over its rectangle.
    ZnZones * polygons = ZnCreateObject(Rect(in), 0, false);
    const uint32_t polygonCount = in.U32();
    for (uint32_t i = 0; i < polygonCount && in.Good(); ++i) {
        std::vector<Vec2> vertices(in.U32());
        for (Vec2 & v : vertices)
            v = {F32(in), F32(in)};
        ASSERT_TRUE(in.Good());
        ZnZoneSource source;
        source.vertexCount = uint32_t(vertices.size());
        source.vertices = vertices.data();
        const IZones::Zone * zone = ZnZoneCreate(&polygons->zones, &polygons->definitions, source);
        Answer(in, out, polygons->zones, *zone);
    }
    EXPECT_TRUE(in.Good());
    ZnDestroy(polygons);
}
