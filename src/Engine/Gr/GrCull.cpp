/*
 * Projects the view volume along z onto the x-y plane and finds the grid cells under it. Outline
 * reduces the volume's edges to the border lines of that footprint, each a half-plane with the
 * inside at a x + b y + c <= 0. GrCullViewGrid takes the bounding box of the view's points and
 * narrows it row by row with those lines, so the current view must be set up before the call.
 */
#include "Engine/Gr/GrCull.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrView.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace IGrCull {

// The eight edges of the view volume: two planes, two end points, and per plane two points
// that bound the edge when that plane stands vertical.
struct Edge {
    int planes[2];
    int ends[2];
    int points[2][2];
};
// The first four edges run from point 0 to points 1 to 4; the last four join those points in a
// ring and all lie on plane 4.
constexpr Edge EDGES[8] = {
    {{0, 1}, {0, 1}, {{4, 4}, {2, 2}}}, {{1, 2}, {0, 2}, {{1, 1}, {3, 3}}}, {{2, 3}, {0, 3}, {{2, 2}, {4, 4}}},
    {{3, 0}, {0, 4}, {{3, 3}, {1, 1}}}, {{0, 4}, {1, 4}, {{0, 0}, {3, 2}}}, {{1, 4}, {2, 1}, {{0, 0}, {4, 4}}},
    {{2, 4}, {3, 2}, {{0, 0}, {1, 4}}}, {{3, 4}, {4, 3}, {{0, 0}, {2, 1}}},
};

struct Line {
    float a, b, c;
    bool  operator==(const Line &) const = default;
};

float Distance2(const Vec3 & p, const Vec3 & q) {
    Vec3 d = Vec3Sub(p, q);
    return Vec3Dot(d, d);
}

std::vector<Line> Outline(const CIGrView & view) {
    std::vector<Line> lines;
    for (const Edge & e : EDGES) {
        const Vec3 & p = view.points[e.ends[0]];
        const Vec3 & q = view.points[e.ends[1]];
        // An edge parallel to z projects to a single point and gives no line.
        if (p.x == q.x && p.y == q.y)
            continue;
        const GrPlane & first = view.planes[e.planes[0]];
        const GrPlane & second = view.planes[e.planes[1]];
        // With both normals pointing up, or both down, the edge falls inside the footprint and not
        // on its border.
        if ((first.n[2] > 0 && second.n[2] > 0) || (first.n[2] < 0 && second.n[2] < 0))
            continue;
        // A vertical plane: the edge counts only when that plane's points lie within its length.
        const float length = Distance2(p, q);
        bool skip = false;
        for (int k = 0; k < 2 && !skip; ++k) {
            if (view.planes[e.planes[k]].n[2] != 0.0f)
                continue;
            for (int point : e.points[k]) {
                const Vec3 & x = view.points[point];
                skip = skip || Distance2(x, p) > length || Distance2(x, q) > length;
            }
        }
        if (skip)
            continue;
        float a = p.y - q.y, b = q.x - p.x;
        float scale = a * a + b * b;
        MathFastInvSqrt(scale);
        a *= scale;
        b *= scale;
        // A line along x cannot limit columns, and the row loop divides by a. The row range from
        // minY and maxY covers such borders.
        if (a == 0.0f)
            continue;
        // c is derived from the scaled a and b, so the line still passes through p.
        Line line = {a, b, -(a * p.x + b * p.y)};
        const float dx = q.x - p.x, dy = q.y - p.y;
        const float sumX = first.n[0] + second.n[0], sumY = first.n[1] + second.n[1];
        // The two cross products tell on which side of the edge the line's normal and the summed
        // plane normals lie; if they differ, the line is flipped. For p (4, 0), q (4, 2) and a sum
        // of (3, 0), the line (-1, 0, 4) becomes (1, 0, -4), that is x <= 4.
        if ((dx * line.b - dy * line.a) * (dx * sumY - dy * sumX) < 0)
            line = {-line.a, -line.b, -line.c};
        if (std::find(lines.begin(), lines.end(), line) == lines.end())
            lines.push_back(line);
    }
    return lines;
}

} // namespace IGrCull

GrCullRect * GrCullViewGrid(float cellWidth, float cellHeight, int32_t firstRow, int32_t endRow, GrCullRow rows[],
                            GrCullRect * rect) {
    ASSERT(cellWidth > 0 && cellHeight > 0);
    ASSERT(rows || (firstRow == endRow && rect));
    const CIGrView & view = *GrTransformGetView();
    float minX = view.points[0].x, maxX = minX, minY = view.points[0].y, maxY = minY;
    for (const Vec3 & p : view.points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Rows are half open: with height 10 and y from -5 to 25 the range is -1 to 3, and row 3 is
    // excluded.
    const int32_t lowRow = int32_t(std::floor(minY / cellHeight));
    const int32_t highRow = int32_t(std::ceil(maxY / cellHeight));
    if (rect) {
        *rect = {int32_t(std::floor(minX / cellWidth)), lowRow, int32_t(std::ceil(maxX / cellWidth)), highRow};
    }
    if (!rows)
        return rect;
    const std::vector<IGrCull::Line> lines = IGrCull::Outline(view);
    for (int32_t r = firstRow; r < endRow; ++r) {
        GrCullRow & row = rows[r - firstRow];
        if (r < lowRow || r >= highRow) {
            row = {0, 0};
            continue;
        }
        const float y0 = float(r) * cellHeight, y1 = y0 + cellHeight;
        float lower = minX, upper = maxX;
        for (const IGrCull::Line & line : lines) {
            ASSERT(line.a != 0.0f);
            // Picks the row border where the line leaves the widest x range, so partly covered
            // cells stay in. For x + y - 10 <= 0 and a row from 0 to 4, y0 gives x <= 10, while y1
            // would give 6 and lose cells.
            const float y = line.b > 0 ? y0 : y1;
            const float x = (-line.b * y - line.c) / line.a;
            if (line.a >= 0)
                upper = std::min(upper, x);
            else
                lower = std::max(lower, x);
        }
        // Rounding may let the bounds cross slightly where a row barely touches a corner.
        ASSERT(lower - upper <= 0.1f);
        row = {int32_t(std::floor(lower / cellWidth)), int32_t(std::ceil(upper / cellWidth))};
    }
    return rect;
}

#ifdef OV_DEV
uint32_t GrCullTestOutline(float lines[8][3]) {
    const std::vector<IGrCull::Line> outline = IGrCull::Outline(*GrTransformGetView());
    for (size_t i = 0; i < outline.size(); ++i) {
        lines[i][0] = outline[i].a;
        lines[i][1] = outline[i].b;
        lines[i][2] = outline[i].c;
    }
    return uint32_t(outline.size());
}
#endif
