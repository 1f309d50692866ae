/*
 * Decides how finely a chunk is divided for a viewer position. TrnChunkClassify measures the gap
 * to the viewer and sets the texture level and the full-detail flag; TrnChunkLodSelect obeys that
 * flag by splitting box A completely, or else walks the quadtree comparing each square with a
 * tolerance. The walk needs the chunk's corner heights and node errors to be filled beforehand.
 * s_recipScale feeds both the gap and the tolerances, so a change of scale affects both steps.
 */
#include "Engine/Terrain/TrnLod.h"
#include "Engine/Terrain/TrnUpdate.h"

#include "Base/rtl/EdError.h"

#include <algorithm>
#include <bit>

using ITerrain::CTerrain;
using ITerrain::Chunk;

namespace {

float s_recipScale = 1.0f;

// Ring thresholds by texture quality: low qualities keep level 0 to half the distance.
const float RING_LOW = std::bit_cast<float>(0x44BFF62Cu);
const float RING_HIGH = std::bit_cast<float>(0x453FFB16u);

constexpr uint32_t NEAR_BITS = TRN_CHUNK_NEAR | TRN_CHUNK_FULL_DETAIL | TRN_CHUNK_NEAR_PENDING;

} // namespace

void TrnSetLodScale(CTerrain * terrain, float scale) {
    // A larger scale makes the reciprocal smaller, which shortens the gaps and raises the
    // tolerances. The lower limit of 0.1 also keeps zero and negative scales away from the
    // division.
    s_recipScale = 1.0f / std::max(scale, 0.1f);
    if (terrain) {
        ASSERT(!terrain->reserved);
        // The gaps stored in the chunks still contain the former scale and have to be computed
        // again.
        terrain->update.flags |= TRN_VIEW_RECLASSIFY;
    }
}

float TrnLodRecipScale() {
    return s_recipScale;
}

int32_t TrnTextureLevel(float gap, uint32_t quality) {
    if (gap == 0.0f)
        return 0;
    const float ring = quality < 2 ? RING_LOW : RING_HIGH;
    // One level per chunk size beyond the ring, rounded up: 4000 units past it is 1.3 chunks and
    // gives level 2. The cap of 4 comes before the conversion so that a huge gap stays within the
    // integer range; the result then stops at 3.
    return int32_t(std::min(MathCeilToUnsigned(std::min(std::max(gap - ring, 0.0f) / TRN_CHUNK_SIZE, 4.0f)), 3u));
}

// Returns 0 when nothing relevant changed. At quality 2 and above, 1 means that full detail was
// entered or left, and 2 that the texture level moved without this. Below quality 2 a new level
// always gives 2, even when the full-detail flag changes with it.
uint32_t TrnChunkClassify(CTerrain * terrain, Chunk * chunk) {
    const Vec3 & v = terrain->update.viewer;
    // Each axis gives zero while the viewer is within the chunk's span, and the larger axis counts
    // rather than the straight distance: 1000 units west and 400 south make a gap of 1000 at scale
    // 1.
    const float gx = std::max({chunk->westX - v.x, v.x - (chunk->westX + TRN_CHUNK_SIZE), 0.0f});
    const float gy = std::max({(chunk->northY - TRN_CHUNK_SIZE) - v.y, v.y - chunk->northY, 0.0f});
    chunk->gap = std::max(gx, gy) * s_recipScale;

    const uint32_t quality = terrain->texSet.quality;
    const int32_t  level = TrnTextureLevel(chunk->gap, quality);
    const bool     levelChanged = level != chunk->textureLevel;
    const uint32_t was = chunk->flags;
    chunk->textureLevel = level;
    chunk->flags &= ~NEAR_BITS;
    if (quality < 2) {
        if (level == 0)
            chunk->flags |= TRN_CHUNK_FULL_DETAIL;
        return levelChanged ? 2 : 0;
    }
    if (level == 0) {
        chunk->flags |= TRN_CHUNK_NEAR | TRN_CHUNK_FULL_DETAIL;
        // A chunk that has just come near is marked pending. One that was near already keeps its
        // pending bit as it was, which has to be restored from the old flags because all near bits
        // were cleared above.
        if (!(was & TRN_CHUNK_NEAR))
            chunk->flags |= TRN_CHUNK_NEAR_PENDING;
        else
            chunk->flags |= was & TRN_CHUNK_NEAR_PENDING;
        return was & TRN_CHUNK_FULL_DETAIL ? 0 : 1;
    }
    if (was & TRN_CHUNK_FULL_DETAIL)
        return 1;
    return levelChanged ? 2 : 0;
}

void TrnCornerTolerances(const Chunk * chunk, const Vec3 & viewer, float out[4]) {
    const float xs[4] = {chunk->westX, chunk->westX + TRN_CHUNK_SIZE, chunk->westX, chunk->westX + TRN_CHUNK_SIZE};
    const float ys[4] = {chunk->northY, chunk->northY, chunk->northY - TRN_CHUNK_SIZE, chunk->northY - TRN_CHUNK_SIZE};
    for (uint32_t i = 0; i < 4; ++i) {
        const float dx = xs[i] - viewer.x, dy = ys[i] - viewer.y, dz = chunk->corners[i] - viewer.z;
        float squared = dx * dx + dy * dy + dz * dz;
        const float quartic = squared * squared;
        float scaled = 5000.0f * s_recipScale;
        // The fourth-power term lets the tolerance grow faster than the distance. At distance
        // 10000 and scale 1 it adds 1000, so the tolerance is 11000 / 5000 = 2.2.
        out[i] = (MathFastSqrt(squared) + 1e-13f * quartic) * MathFastRecip(scaled);
    }
}

namespace {

// The size the tolerance allows at node c, raised while the parent squares are smooth enough.
uint32_t TargetSize(const Chunk * chunk, uint32_t c, const float tolerance[4]) {
    const TrnLodTables & t = TrnLod();
    const uint32_t s = t.quadSize[c];
    ASSERT(s >= 2);
    const float u = t.quadPos[c].x / 32.0f, v = t.quadPos[c].y / 32.0f;
    // Blends the corner tolerances at the node's north-west vertex: at position (16, 0) it is
    // halfway between the north-west and north-east values.
    const float tol = tolerance[0] * (1 - u) * (1 - v) + tolerance[1] * u * (1 - v) + tolerance[2] * (1 - u) * v +
                      tolerance[3] * u * v;
    // Far beyond any size: the floor's range ends well above 32.
    const uint32_t e = MathFloorToUnsigned(std::min(tol * (2.0f / 3.0f), 65536.0f));
    // Rounds down to a power of two, at most the node's own size. A tolerance of 4 gives e = 2,
    // then 5, then size 4; e = 0 gives size 1, which asks for a split even at size 2.
    uint32_t f = std::min(s, std::bit_floor(2 * e + 1));
    // Follows first children down to size f, so the smoothness test below looks at the north-west
    // corner of c. For size 1 this number lies past the error table, where the child's error
    // counts as 0.
    uint32_t q = c;
    for (uint32_t size = s; size > f; size /= 2)
        q = 4 * q + 1;
    const uint8_t * err = chunk->errors;
    while (f < s && (q - 1) % 4 == 0) {
        const uint32_t p = (q - 1) / 4;
        bool smooth = true;
        for (uint32_t k = 0; k < 4; ++k) {
            const uint32_t child = q + k < TRN_QUAD_NODES ? err[q + k] : 0;
            // The subtraction is unsigned: a child rougher than its parent wraps to a huge value
            // and fails too. With a parent at 10, children from 4 to 10 pass.
            smooth = smooth && uint32_t(err[p] - child) <= 6;
        }
        if (!smooth)
            break;
        f *= 2;
        q = p;
    }
    // A rough square that would have stayed whole is split once after all.
    if (f == s && err[c] > 40)
        f /= 2;
    return f;
}

// Splits box A from the tolerances; returns the edge mask of the sides whose splits changed.
uint32_t Walk(Chunk * chunk, const Vec3 & viewer) {
    const TrnLodTables & t = TrnLod();
    TrnChunkBox * a = &chunk->boxA;
    const TrnChunkBox * b = &chunk->boxB;
    TrnChunkBoxClearSplits(a);
    float tolerance[4];
    TrnCornerTolerances(chunk, viewer, tolerance);
    uint32_t edgeMask = 0;
    // Four sizes, 32 to 4, push children, and each replaces one entry by four, a net gain of
    // three.
    uint16_t stack[3 * 4 + 1];
    uint32_t depth = 0;
    stack[depth++] = 0;
    while (depth) {
        const uint32_t c = stack[--depth], s = t.quadSize[c];
        const bool wasSplit = TrnChunkBoxNibble(b, c);
        if (TargetSize(chunk, c, tolerance) < s) {
            TrnChunkBoxMarkSplit(a, c);
            if (!wasSplit)
                edgeMask |= t.quadEdgeMask[c];
            if (s > 2)
                for (uint32_t k = 4; k >= 1; --k)
                    stack[depth++] = uint16_t(4 * c + k);
        } else if (wasSplit) {
            // Descendants that were split are not visited, but an edge they touch is also touched
            // by this square, so its mask covers them.
            edgeMask |= t.quadEdgeMask[c];
        }
    }
    return edgeMask;
}

// The flag keeps a chunk from being listed twice, for instance as the neighbour of two changed
// chunks.
void ListForDecimation(Chunk * chunk, std::vector<TrnChunkPos> * list) {
    if (chunk->flags & TRN_CHUNK_IN_DECIMATE_LIST)
        return;
    chunk->flags |= TRN_CHUNK_IN_DECIMATE_LIST;
    list->push_back({chunk->x, chunk->y});
}

} // namespace

void TrnChunkLodSelect(Chunk * chunk, const Vec3 & viewer, std::vector<TrnChunkPos> * decimateList) {
    TrnChunkBox * a = &chunk->boxA;
    TrnChunkBox * b = &chunk->boxB;
    // Box B must take the former splits before box A is rewritten, since the comparison below is
    // made against them.
    TrnChunkBoxCopyFrom(b, a);
    bool     changed;
    uint32_t edgeMask;
    if (chunk->flags & TRN_CHUNK_FULL_DETAIL) {
        const uint32_t before = a->hash;
        TrnChunkBoxFullSplit(a);
        changed = a->hash != before;
        edgeMask = changed ? 15 : 0;
    } else {
        edgeMask = Walk(chunk, viewer);
        changed = a->leafCount != b->leafCount || a->hash != b->hash;
    }
    ASSERT(!chunk->edgeQueued);
    if (chunk->flags & TRN_CHUNK_FORCE_CHANGED) {
        changed = true;
        chunk->flags &= ~TRN_CHUNK_FORCE_CHANGED;
    }
    // Such a chunk reports all four sides, even when its own splits stayed the same.
    if (chunk->flags & TRN_CHUNK_INCOMPLETE)
        edgeMask = 15;
    if (changed) {
        chunk->active = b;
        ListForDecimation(chunk, decimateList);
    } else {
        TrnChunkBoxTakeBack(a, b);
    }
    // Bits 0 to 3 stand for west, east, north and south and also index the neighbours; mask 5
    // lists the west and north ones.
    for (uint32_t side = 0; side < 4; ++side) {
        Chunk * other = chunk->neighbours[side];
        if ((edgeMask >> side & 1) && other && (other->flags & TRN_CHUNK_PRESENT))
            ListForDecimation(other, decimateList);
    }
}
