// The terrain's debug display: translucent tents along each drawn chunk's north and west edges,
// and blue ones along the middle lines of the chunks next to the terrain's border.
#include "Engine/Terrain/Mesh/TrnMesh.h"

#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"

#include <algorithm>
#include <vector>

using ITerrain::CTerrain;
using ITerrain::Chunk;

namespace {

// Builds a chunk's debug lines as a separate model held in chunk->border. Strip turns a row or
// column of terrain vertices into a tent-shaped geoset, and Build joins two edge strips and up to
// two middle strips into one model, giving each strip its material by position.
// TrnMeshBorderUpdate decides when that model exists: it is built once while the display is on and
// closed when it goes off.
constexpr uint32_t EDGE_COLOUR = 0x6000FF00;
constexpr uint32_t MIDDLE_COLOUR = 0x600F0FFF;
constexpr uint32_t BORDER_MATERIAL_FLAGS = 192;
// The feet stand this far to each side of the ridge, so a tent is 24 units wide at its foot.
constexpr float    FOOT_SPREAD = 12.0f;
constexpr float    FOOT_RISE = 50.0f;

struct Point {
    float x;
    float y;
    float z;
};
static_assert(sizeof(Point) == 12);

// A line of 32 segments from chunk vertex (col, row), along x (east) or y (south).
HandleRec * Strip(const CTerrain * terrain, const Chunk * chunk, uint32_t col, uint32_t row, bool alongX) {
    std::vector<Point> points;
    std::vector<uint16_t> indices;
    points.reserve(32 * 6);
    indices.reserve(32 * 12);
    // Feet lie across the line: south (near) and north (far) of an east-going one, east and west of a south-going one.
    const float nearX = alongX ? 0.0f : FOOT_SPREAD, nearY = alongX ? -FOOT_SPREAD : 0.0f;
    // Heights come from the map-wide vertex grid: column 5 of chunk 2 is 2 * 32 + 5 = 69. The last
    // point, i = 32, is the first vertex of the next chunk.
    const auto at = [&](uint32_t i) {
        const uint32_t c = alongX ? col + i : col, r = alongX ? row : row + i;
        return Point{chunk->westX + TRN_CELL_SIZE * float(c), chunk->northY - TRN_CELL_SIZE * float(r),
                     *TrnMapHeight(terrain->map, uint32_t(chunk->x) * TRN_CHUNK_CELLS + c,
                                   uint32_t(chunk->y) * TRN_CHUNK_CELLS + r)};
    };
    for (uint32_t i = 0; i < TRN_CHUNK_CELLS; ++i) {
        const Point a = at(i), b = at(i + 1);
        // Segments share no points, so segment 3 starts at index 18. The last index is 31 * 6 + 5
        // = 191, well within 16 bits.
        const auto base = uint16_t(points.size());
        // Ridge start and end, near feet, far feet.
        points.insert(points.end(), {a, b, {a.x + nearX, a.y + nearY, a.z - FOOT_RISE},
                                     {b.x + nearX, b.y + nearY, b.z - FOOT_RISE},
                                     {a.x - nearX, a.y - nearY, a.z - FOOT_RISE},
                                     {b.x - nearX, b.y - nearY, b.z - FOOT_RISE}});
        enum : uint16_t { RS, RE, NS, NE, FS, FE };
        // Two triangles for the far slope, then two for the near one; the tent has no floor and no
        // ends.
        for (const uint16_t v : {RS, FE, FS, RS, RE, FE, RS, NE, RE, RS, NS, NE})
            indices.push_back(uint16_t(base + v));
    }
    HandleRec * geoset = GrGeosetCreate(uint32_t(points.size()), GR_FVF_POSITION, points.data(),
                                        uint32_t(indices.size()), indices.data(), 0);
    ASSERT(geoset);
    return geoset;
}

void Build(const CTerrain * terrain, Chunk * chunk) {
    const int32_t w = terrain->chunks.w, h = terrain->chunks.h, x = chunk->x, y = chunk->y;
    std::vector<HandleRec *> geosets{Strip(terrain, chunk, 0, 0, true), Strip(terrain, chunk, 0, 0, false)};
    // Taken before the middle strips are added, so that it counts just the green ones.
    const size_t edges = geosets.size();
    // The outermost chunks get no middle line. With 64 by 64 chunks, (5, 1) gets the eastward
    // strip, (1, 1) gets both, and (0, 1) gets neither.
    if ((y == 1 || y == h - 2) && x != 0 && x != w - 1)
        geosets.push_back(Strip(terrain, chunk, 0, TRN_CHUNK_CELLS / 2, true));
    if ((x == 1 || x == w - 2) && y != 0 && y != h - 1)
        geosets.push_back(Strip(terrain, chunk, TRN_CHUNK_CELLS / 2, 0, false));
    HandleRec * green = TrnMeshSolidMaterial(EDGE_COLOUR, BORDER_MATERIAL_FLAGS);
    HandleRec * blue = TrnMeshSolidMaterial(MIDDLE_COLOUR, BORDER_MATERIAL_FLAGS);
    std::vector<HandleRec *> materials(geosets.size(), blue);
    std::fill_n(materials.begin(), edges, green);
    chunk->border = GrModelCreate(uint32_t(geosets.size()), geosets.data(), materials.data(), nullptr, nullptr);
    ASSERT(chunk->border);
    // The points are already in world position, so the model takes an identity transform; the push
    // and pop keep the caller's world transform.
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(chunk->border, 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    for (HandleRec * geoset : geosets)
        HandleClose(geoset);
    HandleClose(green);
    HandleClose(blue);
}

} // namespace

void TrnMeshBorderUpdate(const CTerrain * terrain, Chunk * chunk) {
    ASSERT(terrain && chunk);
    // Closing and clearing go together, so a later call with the display on builds anew.
    // TrnMeshCommit also closes the border when a new geoset waits, and the next call here then
    // reads the heights again.
    if (!terrain->update.debugDisplay) {
        if (chunk->border)
            HandleClose(chunk->border);
        chunk->border = nullptr;
        return;
    }
    if (!chunk->border)
        Build(terrain, chunk);
}
