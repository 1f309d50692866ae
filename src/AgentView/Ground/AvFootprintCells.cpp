// Footprint cells: the vertex ring of each, overwritten oldest footprint first once full, and
// the table and recency list that bound them to 256.
#include "AgentView/Ground/AvFootprintCell.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <list>
#include <memory>
#include <unordered_map>

// Keeps footprint geometry in one dynamic vertex set and model per cell. A cell is found or made
// through the table, which owns it, while the recency list holds plain pointers for choosing which
// cell to drop; both laying and drawing refresh that order. Writing appends until a footprint no
// longer fits, then overwrites the oldest ones in a ring and drops their indices from the front of
// the index list. The steps queue ties the two together, so it must match the vertex and index
// order exactly.
constexpr GrFvfCode FVF_LIT = 309, FVF_PLAIN = 257;
constexpr uint32_t  LAYER = 2;
constexpr float     HEIGHT_MARGIN = 7.0f;

struct CFootprintCell {
    // What one footprint added. Over all steps the indices sum to indexCount, and the vertices
    // plus surplus sum to vertexCount.
    struct Step {
        uint32_t indices;
        uint32_t vertices;
    };

    int32_t          cx = 0, cy = 0;
    HandleRec *      dynaset = nullptr;
    std::deque<Step> steps;        // oldest first
    uint32_t         surplus = 0;  // reclaimed ring positions the last footprint left free
    float            zMin = 0.0f, zMax = 0.0f;
    uint32_t         indexCount = 0;
    HandleRec *      model = nullptr;
    uint32_t         vertexCount = 0;  // grows to the ring's size, then stays
    // Stays 0 while the cell only grows, so the first overwrite begins at the oldest footprint.
    uint32_t         writePos = 0;
    bool             lit = false;
    // The cell's own place in s_recent, so that moving or removing it needs no search.
    std::list<CFootprintCell *>::iterator recent;

    ~CFootprintCell() {
        if (model)
            HandleClose(model);
        if (dynaset)
            HandleClose(dynaset);
    }
};

namespace IAvFootprintCells {
namespace {

std::unordered_map<uint64_t, std::unique_ptr<CFootprintCell>> s_cells;
std::list<CFootprintCell *> s_recent;  // most recently laid in or drawn first
std::vector<uint16_t>       s_kept;

uint64_t Key(int32_t cx, int32_t cy) {
    // The casts to unsigned stop a negative cy from spreading its sign into the upper half: (1,
    // -1) becomes 0x00000001FFFFFFFF.
    return uint64_t(uint32_t(cx)) << 32 | uint32_t(cy);
}

CFootprintCell * Find(int32_t cx, int32_t cy) {
    const auto found = s_cells.find(Key(cx, cy));
    return found == s_cells.end() ? nullptr : found->second.get();
}

void MoveToFront(CFootprintCell * cell) {
    // splice relinks the node without copying it, so cell->recent stays valid.
    s_recent.splice(s_recent.begin(), s_recent, cell->recent);
}

void Destroy(CFootprintCell * cell) {
    // The list entry goes first: erasing from the table frees the cell, and with it the iterator.
    s_recent.erase(cell->recent);
    s_cells.erase(Key(cell->cx, cell->cy));
}

// Writes into a locked vertex range; development builds check every write lies inside the lock.
class CRingWriter {
public:
    CRingWriter(void * base, uint32_t locked, bool lit) : m_base(static_cast<uint8_t *>(base)), m_locked(locked), m_lit(lit) {}

    void Write(uint32_t at, const AvFootprintVertex & v, const AvFootprintAxes * axes) {
#ifdef OV_DEV
        ASSERT(at < m_locked);
#endif
        if (m_lit) {
            // The lit format cannot be filled without axes; a caller must pass them whenever the
            // cell was made lit.
            ASSERT(axes);
            const Vec3 & n = axes->normal, & s = axes->side, & l = axes->length;
            const AvFootprintLitVertex out = {{v.x, v.y, v.z}, {n.x, n.y, n.z}, {s.x, s.y, s.z}, {l.x, l.y, l.z}, v.u, v.v};
            std::memcpy(m_base + size_t(at) * sizeof(out), &out, sizeof(out));
        } else {
            const AvFootprintPlainVertex out = {{v.x, v.y, v.z}, v.u, v.v};
            std::memcpy(m_base + size_t(at) * sizeof(out), &out, sizeof(out));
        }
    }

private:
    uint8_t * m_base;
    uint32_t  m_locked;
    bool      m_lit;
};

// Replaces the whole index list, unlike the appending path, which adds behind the existing
// indices.
void SetIndices(CFootprintCell * cell, uint32_t count, const uint16_t * indices) {
    uint16_t * out = GrDynasetLockIndices(cell->dynaset, count);
    if (count)
        std::memcpy(out, indices, size_t(count) * sizeof(uint16_t));
    GrDynasetUnlock(cell->dynaset);
    cell->indexCount = count;
}

} // namespace
} // namespace IAvFootprintCells

using namespace IAvFootprintCells;

// The material and `lit` matter only when the cell is made; an existing one keeps its own. The
// pointer is good only until a later call drops the cell, so callers should not store it.
CFootprintCell * AvFootprintTouchCell(int32_t cx, int32_t cy, HandleRec * material, bool lit) {
    if (CFootprintCell * cell = Find(cx, cy)) {
        MoveToFront(cell);
        return cell;
    }
    if (s_cells.size() >= AV_FOOTPRINT_CELLS)
        Destroy(s_recent.back());
    auto made = std::make_unique<CFootprintCell>();
    CFootprintCell * cell = made.get();
    cell->cx = cx, cell->cy = cy, cell->lit = lit;
    cell->dynaset = GrDynasetCreate(lit ? FVF_LIT : FVF_PLAIN, 0);
    cell->model = GrModelCreate(1, &cell->dynaset, &material, nullptr, nullptr);
    ASSERT(cell->model);
    GrModelSetLayer(cell->model, LAYER);
    // The footprints are in world coordinates, so the model takes an identity transform; the pop
    // puts back the caller's world transform.
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(cell->model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    s_recent.push_front(cell);
    cell->recent = s_recent.begin();
    // Moving the owner into the table does not move the cell itself, so the pointer in s_recent
    // and the one returned stay valid.
    s_cells.emplace(Key(cx, cy), std::move(made));
    return cell;
}

uint32_t AvFootprintCellVertexCount(const CFootprintCell * cell) {
    return cell->vertexCount;
}

bool AvFootprintWriteCell(CFootprintCell * cell, const std::vector<AvFootprintVertex> & vertices,
                          const std::vector<uint16_t> & indices, const AvFootprintAxes * axes, float footZ) {
    const auto n = uint32_t(vertices.size());
    const auto added = uint32_t(indices.size());
    // With 500 vertices held, 12 more still fit (512) and 13 do not.
    const bool fits = cell->vertexCount + n <= AV_FOOTPRINT_RING;
    // A full ring gives up its oldest footprints: it must keep at least one vertex of its own.
    if (!fits && n >= cell->vertexCount)
        return false;
    // Reached only once the write is certain, so a refusal changes nothing. The range starts at 0
    // to 0 and only widens: a foot at -100 makes it -107 to 0, and overwriting old footprints does
    // not narrow it.
    cell->zMin = std::min(cell->zMin, footZ - HEIGHT_MARGIN);
    cell->zMax = std::max(cell->zMax, footZ + HEIGHT_MARGIN);
    const float x0 = AV_FOOTPRINT_CELL * float(cell->cx), y0 = AV_FOOTPRINT_CELL * float(cell->cy);
    const Vec3 low = {x0, y0, cell->zMin}, high = {x0 + AV_FOOTPRINT_CELL, y0 + AV_FOOTPRINT_CELL, cell->zMax};
    if (fits) {
        const uint32_t first = cell->vertexCount, total = first + n;
        // The lock covers the whole range, but only the places from `first` on are written; the
        // earlier vertices must keep their contents.
        CRingWriter writer(GrDynasetLockVertices(cell->dynaset, total), total, cell->lit);
        for (uint32_t i = 0; i < n; ++i)
            writer.Write(first + i, vertices[i], axes);
        GrDynasetSetBounds(cell->dynaset, low, high);
        const uint32_t kept = cell->indexCount;
        uint16_t * out = GrDynasetLockIndices(cell->dynaset, kept + added);
        std::copy(indices.begin(), indices.end(), out + kept);
        GrDynasetUnlock(cell->dynaset);
        cell->indexCount = kept + added;
        cell->vertexCount = total;
        cell->steps.push_back({added, n});
        return true;
    }
    // Whole footprints are given up until there is room, starting with places left over from last
    // time. For 6 vertices with no surplus, an oldest step of 8 is dropped and 2 places remain for
    // the next call. As n is below vertexCount, the steps cannot run out first.
    uint32_t reclaimed = cell->surplus, dropped = 0;
    while (reclaimed < n) {
        ASSERT(!cell->steps.empty());
        reclaimed += cell->steps.front().vertices;
        dropped += cell->steps.front().indices;
        cell->steps.pop_front();
    }
    ASSERT(cell->writePos < cell->vertexCount && dropped <= cell->indexCount);
    // The ring is as long as what the cell holds, which may be less than 512: 510 held and 6 new
    // already wrap at 510.
    const uint32_t ring = cell->vertexCount, base = ring, start = cell->writePos;
    CRingWriter writer(GrDynasetLockVertices(cell->dynaset, ring), ring, cell->lit);
    for (uint32_t i = 0; i < n; ++i)
        writer.Write((start + i) % ring, vertices[i], axes);
    GrDynasetSetBounds(cell->dynaset, low, high);
    cell->writePos = (start + n) % ring;
    // The kept indices (all but the oldest footprints') and the new ones at their ring positions.
    const uint32_t kept = cell->indexCount - dropped;
    // The old list is read under one lock and rewritten under another, because its front is cut
    // off and its length may change. The copy has to be taken before the unlock.
    uint16_t * list = GrDynasetLockIndices(cell->dynaset, cell->indexCount);
    s_kept.assign(list + dropped, list + cell->indexCount);
    GrDynasetUnlock(cell->dynaset);
    for (uint16_t index : indices) {
        ASSERT(index >= base && index < base + n);
        // Moves a number counted from `base` to its ring place: with ring 510 and start 508, index
        // 513 becomes (508 + 3) % 510 = 1.
        s_kept.push_back(uint16_t((start + (index - base)) % ring));
    }
    SetIndices(cell, kept + added, s_kept.data());
    // Places freed but not filled lie just after writePos, where the next overwrite starts.
    cell->surplus = reclaimed - n;
    cell->steps.push_back({added, n});
    return true;
}

void AvFootprintDrawCells(int32_t cx, int32_t cy, ModelRenderList * list) {
    for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            CFootprintCell * cell = Find(cx + dx, cy + dy);
            if (!cell)
                continue;
            list->push_back(cell->model);
            // Drawing counts as use, so cells near the camera are not the first to be dropped when
            // new ones are made elsewhere.
            MoveToFront(cell);
        }
    }
}

void AvFootprintDestroyCells() {
    // The cells' destructor does not touch the list, so it can be emptied in one go before the
    // table frees them.
    s_recent.clear();
    s_cells.clear();
    std::vector<uint16_t>().swap(s_kept);
}

uint32_t AvFootprintCellCount() {
    return uint32_t(s_cells.size());
}

HandleRec * AvFootprintCellVertices(int32_t cx, int32_t cy) {
    const CFootprintCell * cell = Find(cx, cy);
    // The handle is handed out without a reference of its own and ends with the cell.
    return cell ? cell->dynaset : nullptr;
}
