// The horizon sweep: rays from the camera cell to every border cell over the height bounds; a
// cell is seen where it rises above the sight line so far.
#include "Base/rtl/EdError.h"
#include "Engine/Map/MapVisInt.h"

#include <algorithm>
#include <cstdlib>

namespace IMapVisSweep {
namespace {

using namespace IMapVis;

// Marks the map cells that can be seen from the camera cell by running rays out to the border of
// the height grid. MapVisSweep clears both raw grids, sets the cut-off height and goes once round
// the border, giving each border cell one or two CTrace runs. A run carries the height of the
// sight line from cell to cell and sets bits in the shared State. Heights grow downwards: a
// smaller z is higher ground. The camera cell, eye height, highest top and height bounds must be
// in the State first.
constexpr int32_t NEAR_STEPS = 10;  // occlusion this close sends a second ray
constexpr int32_t NONE = 0x7FFFFFFF;

struct Offset {
    int32_t x, y;
};
struct Offsets {
    Offset xMajor, yMajor, b;
};

// A corner touches four cells, so the ray's quadrant decides which one a step has crossed. Going
// right from corner 201, column 201 - 1 + 1 = 201 is tested first; going left it is 201 + 0 - 1 =
// 200.
const Offsets & OffsetsFor(int32_t sx, int32_t sy) {
    static constexpr Offsets TABLE[4] = {
        {{-1, 0}, {0, -1}, {-1, 0}},
        {{0, -1}, {-1, 0}, {0, -1}},
        {{0, 0}, {-1, -1}, {-1, -1}},
        {{-1, -1}, {0, 0}, {0, 0}},
    };
    if (sx > 0 && sy >= 0)
        return TABLE[0];
    if (sx < 0 && sy <= 0)
        return TABLE[1];
    if (sx <= 0 && sy > 0)
        return TABLE[2];
    return TABLE[3];
}

void SetBit(std::vector<uint32_t> & raw, int32_t column, int32_t row) {
    raw[size_t(row) * RAW_WORDS + size_t(column) / 32] |= 1u << (column % 32);
}

// One ray from corner (x0, y0) to corner (x1, y1); the steps to its first hidden cell.
class CTrace {
public:
    CTrace(State & s, float eye) : m_s(s), m_eye(eye), m_h(eye) {}

    int32_t Run(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        const int32_t dx = x1 - x0, dy = y1 - y0;
        ASSERT(dx || dy);
        const int32_t sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
        const int32_t adx = std::abs(dx), ady = std::abs(dy);
        const bool xMajor = ady <= adx;
        const Offsets & table = OffsetsFor(sx, sy);
        const Offset a = xMajor ? table.xMajor : table.yMajor;
        int32_t ca = x0 + a.x, cb = x0 + table.b.x, y = y0;
        int32_t error = 0;
        // The end corner only sets the direction; the loop runs until Test returns false.
        for (;;) {
            if (xMajor)
                ca += sx, cb += sx;
            else
                y += sy;
            m_h += m_slope;
            ++m_steps;
            if (!Test(ca, y + a.y, true))
                break;
            if (xMajor) {
                error += ady;
                if (error < adx)
                    continue;
                error -= adx;
                y += sy;
            } else {
                error += adx;
                if (error < ady)
                    continue;
                error -= ady;
                ca += sx, cb += sx;
            }
            // Changing row or column touches a second cell at the same distance, so neither the
            // line nor the step count advances for it.
            if (!Test(cb, y + table.b.y, false))
                break;
        }
        // A ray that ran off the map while descending sees past it into the reflection.
        if (m_h == OUTSIDE && m_slope > 0.0f && Inside(m_column, m_row))
            SetBit(m_s.raw[1], m_column, m_row);
        return m_firstHidden;
    }

private:
    static bool Inside(int32_t column, int32_t row) { return column >= 0 && row >= 0 && column < CELLS && row < CELLS; }

    // False when the ray ends at this cell.
    bool Test(int32_t column, int32_t row, bool major) {
        m_column = column, m_row = row;
        ASSERT(Inside(column, row));
        if (!Inside(column, row))
            return false;
        const float limit = m_s.sweepLimit;
        // At or above this limit the line is higher than the eye and the highest ground, so
        // nothing further out can show.
        if (major && m_h <= limit)
            return false;
        const Bounds & cell = HeightAt(m_s, column, row);
        if (m_h <= cell.top) {
            m_firstHidden = std::min(m_firstHidden, m_steps);
            return true;
        }
        // Even the cell's lowest ground is above the line, so the line rises to it. A cell only
        // partly above it is seen but leaves the line alone.
        if (cell.bottom < m_h) {
            m_h = cell.bottom;
            if (m_h <= limit)
                return false;
            ASSERT(m_steps);
            m_slope = (cell.bottom - m_eye) / float(m_steps);
        }
        if (m_h >= m_s.reflectionHeight)
            m_dipped = true;
        SetBit(m_s.raw[0], column, row);
        if (m_dipped)
            SetBit(m_s.raw[1], column, row);
        ASSERT(cell.bottom > limit);
        return true;
    }

    State &     m_s;
    const float m_eye;
    float       m_h;
    // Infinity drops the line below any ground on the first step, so the first cell sets the real
    // slope.
    float       m_slope = INF;
    int32_t     m_steps = 0;
    int32_t     m_firstHidden = NONE;
    int32_t     m_column = -1;
    int32_t     m_row = -1;
    bool        m_dipped = false;
};

} // namespace
} // namespace IMapVisSweep

void MapVisSweep() {
    using namespace IMapVisSweep;
    State & s = Vis();
    for (std::vector<uint32_t> & raw : s.raw)
        std::fill(raw.begin(), raw.end(), 0u);
    // With the eye at -500 and the highest top at -2000 the limit is min(-500, -2001) = -2001.
    s.sweepLimit = std::min(s.eyeHeight, s.highestTop - 1.0f);
    const int32_t cc = s.cameraColumn, cr = s.cameraRow;
    ASSERT(cc >= 1 && cc <= CELLS - 2 && cr >= 1 && cr <= CELLS - 2);
    // Once round the border from (399, camera row): down, left, up, right, down again.
    constexpr int32_t LAST = CELLS - 1;
    int32_t i = LAST, j = cr;
    bool nearBefore = false;
    for (int32_t k = 0; k < 4 * LAST; ++k) {
        // p and q pick the corners. For camera (200, 200) and border cell (399, 200), p = 1 and q
        // = 0: the first ray runs (201, 200) to (399, 201), the second (200, 201) to (400, 200).
        const int32_t p = i > cc || (i == cc && j < cr);
        const int32_t q = j < cr || (j == cr && i < cc);
        const int32_t first = CTrace(s, s.eyeHeight).Run(cc + 1 - q, cr + 1 - p, i + q, j + p);
        const bool nearNow = first < NEAR_STEPS;
        if (nearNow || nearBefore)
            CTrace(s, s.eyeHeight).Run(cc + q, cr + p, i + 1 - q, j + 1 - p);
        nearBefore = nearNow;
        if (i == LAST && j < LAST)
            ++j;
        else if (j == LAST && i > 0)
            --i;
        else if (i == 0 && j > 0)
            --j;
        else
            ++i;
    }
}
