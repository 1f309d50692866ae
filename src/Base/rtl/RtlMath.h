// Vectors, float rounding without rounding-mode switches, bit scans, small geometry tests,
// table-driven approximations, the smoothing step and the cursor of the map's tiled grids.
#pragma once
#include "Base/rtl/Array.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

struct Vec2 {
    float x, y;
};

struct Vec3 {
    float x, y, z;
};

// Points p on the plane satisfy normal . p + d = 0.
struct Plane {
    Vec3  normal;
    float d;
};

// A world rectangle.
struct RectF {
    float minX, minY, maxX, maxY;
};

// A rectangle of grid cells: first column and row, end column and row (exclusive).
struct CellRect {
    int32_t x0, y0, x1, y1;
};

inline bool operator==(const CellRect & a, const CellRect & b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

inline bool CellRectIsEmpty(const CellRect & r) {
    return r.x0 >= r.x1 || r.y0 >= r.y1;
}

// ---- Vectors (the assigning forms change the left operand and return a copy) ----

inline Vec2 Vec2AddAssign(Vec2 & a, const Vec2 & b) { a.x += b.x; a.y += b.y; return a; }
inline Vec2 Vec2SubAssign(Vec2 & a, const Vec2 & b) { a.x -= b.x; a.y -= b.y; return a; }
inline Vec2 Vec2MulAssign(Vec2 & a, const Vec2 & b) { a.x *= b.x; a.y *= b.y; return a; }
inline Vec2 Vec2Add(const Vec2 & a, const Vec2 & b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 Vec2Sub(const Vec2 & a, const Vec2 & b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 Vec2MulScalar(const Vec2 & v, float s) { return {v.x * s, v.y * s}; }
inline Vec2 Vec2ScalarMul(float s, const Vec2 & v) { return {v.x * s, v.y * s}; }
inline float Vec2Dot(const Vec2 & a, const Vec2 & b) { return a.x * b.x + a.y * b.y; }
// The 2-D cross product a.x b.y - a.y b.x.
inline float Vec2Cross(const Vec2 & a, const Vec2 & b) { return a.x * b.y - a.y * b.x; }

inline Vec3 Vec3AddAssign(Vec3 & a, const Vec3 & b) { a.x += b.x; a.y += b.y; a.z += b.z; return a; }
inline Vec3 Vec3SubAssign(Vec3 & a, const Vec3 & b) { a.x -= b.x; a.y -= b.y; a.z -= b.z; return a; }
inline Vec3 Vec3MulAssign(Vec3 & a, const Vec3 & b) { a.x *= b.x; a.y *= b.y; a.z *= b.z; return a; }
inline Vec3 Vec3ScaleAssign(Vec3 & a, float s) { a.x *= s; a.y *= s; a.z *= s; return a; }
inline Vec3 Vec3Add(const Vec3 & a, const Vec3 & b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 Vec3Sub(const Vec3 & a, const Vec3 & b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 Vec3MulScalar(const Vec3 & v, float s) { return {v.x * s, v.y * s, v.z * s}; }
inline float Vec3Dot(const Vec3 & a, const Vec3 & b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// out may be a or b.
inline void Vec3Cross(Vec3 * out, const Vec3 & a, const Vec3 & b) {
    *out = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// v turned by `angle` radians about the unit axis, by the right-hand rule (Rodrigues' formula).
void Vec3RotateAxis(Vec3 * out, const Vec3 & v, const Vec3 & axis, float angle);

// v / |v|; a vector whose squared length is 0 (zeros of either sign, or too short to square)
// gives the zero vector instead of a division by zero.
void MathVec2Normalize(Vec2 * out, const Vec2 & v);
void MathVec3Normalize(Vec3 * out, const Vec3 & v);
// The same in place; false for the zero vector.
bool Vec2NormalizeSelf(Vec2 * v);
bool Vec3NormalizeSelf(Vec3 * v);

// ---- Rounding: asserted ranges, ties to even ----

// -2,097,151 to 2,097,151.
int32_t MathRoundToInt(float x);
int32_t MathFloorToInt(float x);
int32_t MathCeilToInt(float x);
float   MathRoundF(float x);
float   MathFloorF(float x);
float   MathCeilF(float x);
// -0.5 to 4,194,303 (floor: 0 to 4,194,303).
uint32_t MathRoundToUnsigned(float x);
uint32_t MathCeilToUnsigned(float x);
uint32_t MathFloorToUnsigned(float x);

// The floor (ceiling) of x clamped to [0, limit], for cell coordinates; a non-number gives 0.
int32_t MathFloorClamped(float x, int32_t limit);
int32_t MathCeilClamped(float x, int32_t limit);

// Indexes of the highest and lowest set bit of a non-zero value.
unsigned MathBitScanHigh(uint32_t value);
unsigned MathBitScanLow(uint32_t value);

// ---- Geometry ----

// normal = normalise((p2 - p1) x (p0 - p1)), d = -(normal . p0); collinear points are not checked.
void  MathPlaneFromPoints(Plane * out, const Vec3 & p0, const Vec3 & p1, const Vec3 & p2);
// The point of segment ab nearest to p.
void  MathClosestPointOnSegment(Vec3 * out, const Vec3 & p, const Vec3 & a, const Vec3 & b);
// Squared distance from p to segment ab; t, the parameter of the nearest point, is clamped to
// [0, 1] (a zero-length segment gives 1).
float MathDistSqPointSegment2d(const Vec2 & p, const Vec2 & a, const Vec2 & b);
float MathDistSqPointSegment2dT(const Vec2 & p, const Vec2 & a, const Vec2 & b, float * tOut);
// Segments p + t d and q + s e, t and s in [0, 1]; parallel segments never intersect.
bool  MathSegmentsIntersect2d(const Vec2 & p, const Vec2 & d, const Vec2 & q, const Vec2 & e);
// The parameters of the crossing of two lines; false when parallel.
bool  MathLineIntersect2d(const Vec2 & p, const Vec2 & d, const Vec2 & q, const Vec2 & e, float * tOut, float * sOut);
// t1 <= t2 where |point + t direction - centre| = radius; false for a zero direction or a miss.
bool  MathLineCircleIntersect(const Vec2 & centre, float radius, const Vec2 & point, const Vec2 & direction,
                              float * t1Out, float * t2Out);
// The same, true when the segment t in [0, 1] touches the circle or lies inside it.
bool  MathSegmentCircleIntersect(const Vec2 & centre, float radius, const Vec2 & point, const Vec2 & direction,
                                 float * t1Out, float * t2Out);

// Winding number of the edges vertex i to vertex i + 1 around point. Cross products are
// truncated to integers, so an edge closer than that to the point does not count.
int   MathPolygonWinding(const Vec2 & point, const Vec2 vertices[], size_t count);
// The polygon closed by its first vertex contains the point (winding number not 0).
bool  MathPointInPolygon(const Vec2 & point, const Vec2 vertices[], size_t count);
// The average of the points and the largest squared distance of a point from it.
void  MathPolygonCentroid(const Vec2 points[], size_t count, Vec2 * centreOut, float * radiusSquaredOut);

// ---- Fast approximations, in place ----

namespace IMath {

// Reciprocal: mantissas of 1 / (1 + (i + 0.5) / 256), indexed by the top 8 mantissa bits.
// Square roots: indexed by the lowest exponent bit and the top 7 mantissa bits; the value at the
// upper end of each interval, offset so that adding the exponent term gives the result's bits.
extern const std::array<uint32_t, 256> kRecipTable;
extern const std::array<uint32_t, 256> kInvSqrtTable;
extern const std::array<uint32_t, 256> kSqrtTable;

} // namespace IMath

// Relative error up to about 0.2 % (2.0 gives about 0.499).
inline float MathFastRecip(float & x) {
    uint32_t bits = std::bit_cast<uint32_t>(x);
    x = std::bit_cast<float>(IMath::kRecipTable[(bits >> 15) & 0xFF] - (bits & 0xFF800000u) - 0x817FFFFFu);
    return x;
}

// Relative error up to about 0.4 %; for positive normal numbers.
inline float MathFastInvSqrt(float & x) {
    uint32_t bits = std::bit_cast<uint32_t>(x);
    x = std::bit_cast<float>(IMath::kInvSqrtTable[(bits >> 16) & 0xFF] - ((bits >> 24) << 23) + 0x5E800000u);
    return x;
}

inline float MathFastSqrt(float & x) {
    uint32_t bits = std::bit_cast<uint32_t>(x);
    x = std::bit_cast<float>(IMath::kSqrtTable[(bits >> 16) & 0xFF] + (((bits >> 24) + 63) << 23));
    return x;
}

// v x MathFastInvSqrt(v . v); a zero vector stays zero.
inline void Vec3NormalizeFast(Vec3 * out, const Vec3 & v) {
    float scale = Vec3Dot(v, v);
    *out = Vec3MulScalar(v, MathFastInvSqrt(scale));
}

// ---- Smoothing: a critically damped spring ----

struct MathSmoothDampRec {
    float smoothTime;
    float current;
    float target;
    float velocity;
};

// Moves current towards target over dt; the smooth time must be positive.
void MathSmoothDamp(MathSmoothDampRec * rec, float dt);

// ---- Cursor over the map's tiled grids ----

constexpr int32_t MAP_TILE_SIZE = 32;

// Tiles of 32 x 32 samples (floats or bytes, `sampleSize` bytes each) stored row by row: cell
// (x, y) is sample (y & 31) * 32 + (x & 31) of tile (y / 32) * tilesAcross + x / 32.
struct MapIterGrid {
    uint32_t          tilesAcross = 0;
    uint32_t          sampleSize = sizeof(float);
    TArray<uint8_t *> tiles;
    TArray<uint8_t>   storage;  // owned tiles of MapIterGridCreate; empty for borrowed tiles
};

// Walks the columns firstColumn..endColumn - 1 of a row in runs that end at tile edges.
struct MapIter {
    const MapIterGrid * grid = nullptr;
    int32_t   firstColumn = 0;
    int32_t   endColumn = 0;
    int32_t   x = 0;
    int32_t   y = 0;
    size_t    tileSlot = 0;
    uint8_t * cell = nullptr;     // the current sample
    int32_t   runLength = 0;
    uint8_t * runLast = nullptr;  // the run's last sample
};

inline float * MapIterFloats(const MapIter & it) { return reinterpret_cast<float *>(it.cell); }

// A grid of (cellsX + 1) x (cellsY + 1) samples for cellsX x cellsY cells (multiples of 32):
// cellsX / 32 + 1 tiles across, cellsY / 32 + 1 down. The interior tiles are full and left as
// they are; the last tile column and row keep only their first column and row of samples, packed
// into shared zero-filled blocks after the interior ones.
void MapIterGridCreate(MapIterGrid * grid, uint32_t cellsX, uint32_t cellsY, uint32_t sampleSize);
void MapIterGridFree(MapIterGrid * grid);
// The address of sample (x, y), 0 <= x <= cellsX, 0 <= y <= cellsY.
uint8_t * MapIterGridSample(const MapIterGrid * grid, uint32_t x, uint32_t y);

// Sets the walked columns and seeks (firstColumn, row).
void MapIterInit(MapIter * it, const MapIterGrid * grid, int32_t firstColumn, int32_t endColumn, int32_t row);
// Moves to (x, y); a cell outside the tiles restarts the cursor at (0, 0).
void MapIterSeek(MapIter * it, int32_t x, int32_t y);
// The next run: further along the row, else the first column of the next row.
void MapIterNext(MapIter * it);
