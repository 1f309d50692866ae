// The transform block of a render model: a short combine program turns slot matrices into one
// drawing matrix per vertex group (the average of the group's slots), and the groups' bounds
// follow their matrices.
#include "Engine/Gr/GrModelInt.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrTrans.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace IGrModel {

namespace {

// Shared scratch: the build's slot keys and the slots kept across a rebuild.
std::vector<uint32_t>    s_keys;
std::vector<GrMatrix4x3> s_saved;
uint32_t                 s_badLogs;
#if defined(OV_DEV) || defined(OV_GR_BENCH)
uint32_t                 s_slotWrites;
#endif

// One budget for all models together: after eight bad matrices, further ones are replaced without
// a log entry.
constexpr uint32_t BAD_LOG_LIMIT = 8;

// The arrays stay the geometry's own and are only borrowed. The slots form one run, group after
// group: sizes 1, 2 with slots 0, 0, 1 mean that group 0 uses slot 0 and group 1 uses slots 0 and
// 1.
struct Groups {
    uint32_t        count;
    const uint32_t * sizes;
    const uint32_t * slots;
    uint32_t        slotCount;
};

Groups GroupsOf(const CPart & part) {
    if (part.geoset) {
        const CIGrGeosetData & d = *part.geoset->data;
        return {uint32_t(d.groupSizes.size()), d.groupSizes.data(), d.slots.data(), d.slotCount};
    }
    const CIGrDynGeometry & g = *part.dynamic;
    return {g.GroupCount(), g.GroupSizes().data(), g.Slots().data(), g.PaletteSize()};
}

// The plain average of N palette entries, flags ORed; the destination may be a source.
template <int N>
void Average(GrMatrix4x3 * out, const GrMatrix4x3 palette[], const int32_t sources[]) {
    const GrMatrix4x3 * m[N];
    uint32_t flags = 0;
    for (int k = 0; k < N; ++k) {
        m[k] = &palette[sources[k]];
        // If one source rotates or scales, the average may too; the combined flags keep
        // UpdateBounds from taking its translation-only path for it.
        flags |= m[k]->flags;
    }
    constexpr float FACTOR = N == 3 ? 0.33333334f : 1.0f / N;
    float sum[12];
    for (int i = 0; i < 12; ++i) {
        float total = 0;
        for (int k = 0; k < N; ++k)
            total += (&m[k]->m[0][0])[i];
        sum[i] = total * FACTOR;
    }
    std::copy(sum, sum + 12, &out->m[0][0]);
    out->flags = flags;
}

// After logging, the block is rebuilt, which replaces the program, the palette and the slot
// matrices in it. The caller has to stop at once, since its position refers to the old program.
void Report(CModel * model, size_t at) {
    const std::vector<int32_t> & program = model->block.program;
    LogPrintA(LOG_LEVEL_ERROR, "GrCombiner: Invalid combine instruction at %u of %u for model 0x%x", unsigned(at),
              unsigned(program.size()), model->userId);
    std::string line;
    line.reserve(256);
    size_t first = 0, end = program.size();
    if (program.size() < 8) {
        line = "GrCombiner: All instructions: ";
    } else {
        line = "GrCombiner: Instructions: ";
        first = at;
        end = std::min(program.size(), at + 8);
    }
    char word[16];
    for (size_t i = first; i < end; ++i) {
        std::snprintf(word, sizeof(word), "%08x ", unsigned(program[i]));
        line += word;
    }
    LogPrintA(LOG_LEVEL_ERROR, "%s", line.c_str());
    BuildBlock(model);
}

// Runs the four sections; false after a report.
bool RunProgram(CModel * model) {
    // An instruction is a target entry followed by 4, 3, 2 or 1 source entries, depending on the
    // section, and -1 closes a section. Group sizes 1, 2 with slots 0, 0, 1 build to -1, -1, 1 0
    // 1, -1, -1: entry 1 becomes the average of entries 0 and 1, and group 0 needs no step because
    // entry 0 is slot 0's home.
    CTransformBlock & b = model->block;
    const std::vector<int32_t> & p = b.program;
    const int32_t size = int32_t(b.palette.size());
    size_t at = 0;
    for (int section = 0; section < 4; ++section) {
        const int sources = 4 - section;
        for (;;) {
            if (at >= p.size()) {
                Report(model, at);
                return false;
            }
            if (p[at] == -1) {
                ++at;
                break;
            }
            if (at + size_t(sources) >= p.size()) {
                Report(model, at);
                return false;
            }
            for (int k = 0; k <= sources; ++k) {
                // Target and sources are all checked before the target is written, so a bad
                // instruction is not carried out in part.
                if (p[at + k] < 0 || p[at + k] >= size) {
                    Report(model, at);
                    return false;
                }
            }
            GrMatrix4x3 * dst = &b.palette[size_t(p[at])];
            const int32_t * from = &p[at + 1];
            switch (sources) {
            case 4: Average<4>(dst, b.palette.data(), from); break;
            case 3: Average<3>(dst, b.palette.data(), from); break;
            case 2: Average<2>(dst, b.palette.data(), from); break;
            default: *dst = b.palette[size_t(*from)]; break;
            }
            at += size_t(sources) + 1;
        }
    }
    return true;
}

// Each part's spheres in order, the part's box gathered on the way.
void UpdateBounds(CModel * model) {
    CTransformBlock & b = model->block;
    // Dynamic parts have their bounds copied afresh on each run, before the spheres are derived
    // from them.
    for (const CTransformBlock::Refresh & r : b.refresh)
        r.source->CopyBounds(&b.groupBounds[r.group]);
    ASSERT(!b.spheres.empty() && b.spheres.size() == b.groupBounds.size());
    ASSERT(b.partGroupStarts.back() == b.spheres.size());
    const float inf = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < model->parts.size(); ++i) {
        const uint32_t first = b.partGroupStarts[i], end = b.partGroupStarts[i + 1];
        Vec3 low = {inf, inf, inf}, high = {-inf, -inf, -inf};
        for (uint32_t k = first; k < end; ++k) {
            const GrMatrix4x3 & m = b.palette[k];
            const GrBoundVolume & g = b.groupBounds[k];
            Vec3 c = g.centre;
            if (m.flags & (GR_MATRIX_ROTATION | GR_MATRIX_SCALE))
                c = GrMatrixApplyPoint(m, c);
            else
                c = {c.x + m.m[0][3], c.y + m.m[1][3], c.z + m.m[2][3]};
            // Rotation leaves a radius alone, so only scale changes it: radius 2 under scale 3
            // gives 6.
            b.spheres[k] = {c, (m.flags & GR_MATRIX_SCALE) ? g.radius * GrMatrixGetScale(m) : g.radius};
            GrBoundGrowSphereBox(&low, &high, &b.spheres[k].centre.x);
        }
        CPart & part = model->parts[i];
        const GrMatrix4x3 & m = b.palette[first];
        // A lone group that is only moved keeps its own bound volume, shifted; other parts get one
        // made from the box round their spheres.
        if (end - first == 1 && !(m.flags & (GR_MATRIX_ROTATION | GR_MATRIX_SCALE))) {
            part.worldBound = b.groupBounds[first];
            part.worldBound.centre = Vec3Add(part.worldBound.centre, {m.m[0][3], m.m[1][3], m.m[2][3]});
        } else {
            ASSERT(end > first);
            GrBoundFromSphereBox(&part.worldBound, low, high);
        }
    }
}

// A slot write: a bad matrix is stored as identity and logged while the log limit lasts.
void StoreSlot(CModel * model, uint32_t slot, const GrMatrix4x3 & matrix) {
    ASSERT(!(matrix.flags & GR_MATRIX_NO_FAST_INV));
    const GrMatrix4x3 & m = matrix;
    float lengths[3];
    bool bad = false;
    for (int r = 0; r < 3; ++r) {
        // The squared length catches NaN, infinity and values whose squares overflow. The
        // translation test is a negated less-than so that NaN fails it too; 1000000 itself is
        // already bad.
        lengths[r] = m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2];
        bad = bad || !std::isfinite(lengths[r]) || !(std::fabs(m.m[r][3]) < 1000000.0f);
    }
    GrMatrix4x3 & home = model->block.palette[size_t(model->block.slotMap[slot])];
    if (!bad) {
        home = m;
        return;
    }
    if (s_badLogs < BAD_LOG_LIMIT) {
        ++s_badLogs;
        LogPrintA(LOG_LEVEL_ERROR, "Bad transform (index %d) set on model 0x%x. (%f, %f, %f)", int(slot),
                  model->userId, double(lengths[0]), double(lengths[1]), double(lengths[2]));
        for (int r = 0; r < 3; ++r)
            LogPrintA(LOG_LEVEL_ERROR, "(%f, %f, %f, %f)", double(m.m[r][0]), double(m.m[r][1]), double(m.m[r][2]),
                      double(m.m[r][3]));
    }
    GrMatrixSetIdentity(&home);
}

// The program when slots changed; false when a report rebuilt the block. The bounds follow
// later, when something reads them.
bool RunMatrices(CModel * model) {
    CTransformBlock & b = model->block;
    if (!b.dirty)
        return true;
    // Cleared before the run, because a report rebuilds the block and sets the flag again;
    // clearing it afterwards would leave the new program unrun.
    b.dirty = false;
    b.boundsStale = true;
    return RunProgram(model);
}

} // namespace

uint32_t SlotCount(const CModel * model) {
    return uint32_t(model->block.slotMap.size());
}

// The palette begins with one entry per group, part after part, so a part's drawing matrices lie
// side by side, and extra slot homes follow. Slot matrices do not survive a build;
// RebuildKeepingSlots is the way to carry them over.
void BuildBlock(CModel * model) {
    CTransformBlock & b = model->block;
    // 1. Slot count and group starts.
    uint32_t slots = 0;
    b.partGroupStarts.assign(1, 0);
    for (const CPart & part : model->parts) {
        Groups g = GroupsOf(part);
        slots = std::max(slots, g.slotCount);
        b.partGroupStarts.push_back(b.partGroupStarts.back() + g.count);
    }
    const uint32_t groupTotal = b.partGroupStarts.back();
    // Text with nothing visible has no parts: an empty block.
    ASSERT(groupTotal != 0 || model->parts.empty());
    // 2-3. Each slot goes to the group using it with the fewest slots, the highest index first.
    s_keys.assign(slots, 0xFFFFFFFF);
    b.slotMap.assign(slots, -1);
    uint32_t references = 0;
    uint32_t k = 0;
    for (const CPart & part : model->parts) {
        Groups g = GroupsOf(part);
        const uint32_t * slot = g.slots;
        for (uint32_t group = 0; group < g.count; ++group, ++k) {
            const uint32_t m = g.sizes[group];
            // The program has sections for one to four sources and none beyond.
            ASSERT(m >= 1 && m <= 4);
            for (uint32_t i = 0; i < m; ++i, ++slot) {
                ++references;
                // The size in the high bits outranks the index, and subtracting k lets the later
                // group win a tie: a slot used alone by groups 0 and 2 gets the keys 0x1000000 and
                // 0xFFFFFE and goes to group 2.
                const uint32_t key = (m << 24) - k;
                if (key < s_keys[*slot]) {
                    s_keys[*slot] = key;
                    b.slotMap[*slot] = int32_t(k);
                }
            }
        }
    }
    // 4. Homes: one-slot groups keep theirs; slots without a group, or sharing a group entry with
    // a lower slot, get entries after the groups.
    uint32_t next = groupTotal;
    uint32_t singles = 0;
    // Going down from the highest slot, each is compared with lower slots whose homes are still
    // unchanged, so the lowest of those sharing an entry keeps it.
    for (uint32_t s = slots; s-- > 0;) {
        // Keys up to 1 << 24 come from one-slot groups, whose entry no second slot can claim, so
        // these need no search.
        if (s_keys[s] <= (1u << 24)) {
            ++singles;
        } else if (b.slotMap[s] == -1) {
            b.slotMap[s] = int32_t(next++);
        } else if (std::find(b.slotMap.begin(), b.slotMap.begin() + s, b.slotMap[s]) != b.slotMap.begin() + s) {
            b.slotMap[s] = int32_t(next++);
        }
    }
    // 5-6. The palette and the program, larger groups first.
    b.palette.assign(next, GrMatrix4x3{});
    ASSERT(singles <= groupTotal && references >= groupTotal);
    // A group takes one word for its target and one per slot, a one-slot group that is its slot's
    // home takes none, and four words close the sections. Two groups, three references and one
    // single give 2 + 3 - 2 + 4 = 7.
    const size_t length = size_t(groupTotal) + references - 2 * size_t(singles) + 4;
    b.program.clear();
    b.program.reserve(length);
    // The order keeps each slot matrix intact until its last reader. A slot placed in a group's
    // entry is in its smallest group, the last among equals, and that entry is overwritten only
    // when the group itself runs, after the slot's other groups. Running small groups first would
    // feed finished averages into the larger ones.
    for (uint32_t c = 4; c >= 1; --c) {
        k = 0;
        for (const CPart & part : model->parts) {
            Groups g = GroupsOf(part);
            const uint32_t * slot = g.slots;
            for (uint32_t group = 0; group < g.count; ++group, ++k) {
                const uint32_t m = g.sizes[group];
                if (m == c && !(m == 1 && b.slotMap[*slot] == int32_t(k))) {
                    b.program.push_back(int32_t(k));
                    for (uint32_t i = 0; i < m; ++i)
                        b.program.push_back(b.slotMap[slot[i]]);
                }
                slot += m;
            }
        }
        b.program.push_back(-1);
    }
    ASSERT(b.program.size() == length);
    // 7. Group bounds and spheres.
    b.groupBounds.assign(groupTotal, GrBoundVolume{});
    b.spheres.assign(groupTotal, GrSphere{});
    b.refresh.clear();
    for (size_t i = 0; i < model->parts.size(); ++i) {
        const CPart & part = model->parts[i];
        const uint32_t first = b.partGroupStarts[i];
        if (part.geoset) {
            GrGeosetGetGroupBounds(part.geoset, &b.groupBounds[first]);
            b.spheres[first] = {b.groupBounds[first].centre, b.groupBounds[first].radius};
        } else {
            part.dynamic->CopyBounds(&b.groupBounds[first]);
            // 8. The refresh list.
            b.refresh.push_back({part.dynamic, first});
        }
    }
    b.dirty = true;
}

void RunBlock(CModel * model) {
    CTransformBlock & b = model->block;
    ASSERT(b.dirty || b.boundsStale || !b.refresh.empty());
    // After a report the block is dirty and its bounds are still stale, so the next update tries
    // again with the rebuilt program.
    if (!RunMatrices(model))
        return;
    b.boundsStale = false;
    UpdateBounds(model);
}

// A model with dynamic parts goes through on every call, as its refresh list is not empty; one
// without parts has nothing to run.
void UpdateBlock(CModel * model) {
    const CTransformBlock & b = model->block;
    if ((b.dirty || b.boundsStale || !b.refresh.empty()) && !model->parts.empty())
        RunBlock(model);
}

// Serves readers that need matrices alone; the bounds stay marked as stale for UpdateBlock.
void UpdateMatrices(CModel * model) {
    if (model->block.dirty && !model->parts.empty())
        RunMatrices(model);
}

void RebuildKeepingSlots(CModel * model) {
    CTransformBlock & b = model->block;
    s_saved.clear();
    // Saved by slot number, because the build may give a slot another home.
    for (int32_t home : b.slotMap)
        s_saved.push_back(b.palette[size_t(home)]);
    BuildBlock(model);
    const size_t kept = std::min(s_saved.size(), b.slotMap.size());
    // No two slots share a home, so these copies can't overwrite one another. Going from 3 slots
    // to 5 restores slots 0 to 2 and leaves the new ones as built; going down drops the surplus.
    for (size_t s = 0; s < kept; ++s)
        b.palette[size_t(b.slotMap[s])] = s_saved[s];
    b.dirty = true;
}

} // namespace IGrModel

using namespace IGrModel;

void GrModelSetTransform(HGrModel handle, uint32_t slot) {
    GrModelSetTransforms(handle, slot, 1, &GrTransformGetTop(GR_TRANSFORM_WORLD));
}

void GrModelSetTransforms(HGrModel handle, uint32_t first, uint32_t count, const GrMatrix4x3 matrices[]) {
    CModel * model = Model(handle);
    // The count is checked first so that the subtraction can't wrap, as first + count could: of 5
    // slots, a count of 2 allows a first of up to 3.
    ASSERT(count <= SlotCount(model) && first <= SlotCount(model) - count);
    for (uint32_t i = 0; i < count; ++i)
        StoreSlot(model, first + i, matrices[i]);
    if (count)
        model->block.dirty = true;
#if defined(OV_DEV) || defined(OV_GR_BENCH)
    s_slotWrites += count;
#endif
}

void GrModelLoadTransform(HGrModel handle, uint32_t slot) {
    CModel * model = Model(handle);
    ASSERT(slot < SlotCount(model));
    GrTransformLoad(GR_TRANSFORM_WORLD, model->block.palette[size_t(model->block.slotMap[slot])]);
}

void GrModelObjectResetTransform(HGrModel handle, uint32_t slot) {
    CModel * model = Model(handle);
    // A text model without parts has no slot to reset.
    if (model->parts.empty())
        return;
    ASSERT(slot < SlotCount(model));
    GrMatrixSetIdentity(&model->block.palette[size_t(model->block.slotMap[slot])]);
    model->block.dirty = true;
}

uint32_t GrModelObjectGetPartMatrices(HGrModel handle, uint32_t part, const GrMatrix4x3 ** first) {
    CModel * model = Model(handle);
    ASSERT(part < model->parts.size());
    // Has to run before the pointer is taken, since a report replaces the palette's contents and
    // may move them.
    UpdateMatrices(model);
    const CTransformBlock & b = model->block;
    ASSERT(b.partGroupStarts[part + 1] <= b.palette.size());
    *first = &b.palette[b.partGroupStarts[part]];
    return b.partGroupStarts[part + 1] - b.partGroupStarts[part];
}

const GrMatrix4x3 * GrModelObjectGetSlotMatrix(HGrModel handle, uint32_t slot) {
    CModel * model = Model(handle);
    ASSERT(slot < SlotCount(model));
    // Gives the slot's home entry as it stands, without running the combine program.
    return &model->block.palette[size_t(model->block.slotMap[slot])];
}

uint32_t GrModelObjectGetSlotCount(HGrModel handle) {
    return SlotCount(Model(handle));
}

uint32_t GrModelObjectGetGroupSpheres(HGrModel handle, const float (**spheres)[4]) {
    CModel * model = Model(handle);
    UpdateBlock(model);
    // The cast below reads each sphere as four floats, centre then radius, which needs a struct
    // without padding or further fields.
    static_assert(sizeof(GrSphere) == 16);
    *spheres = reinterpret_cast<const float(*)[4]>(model->block.spheres.data());
    return uint32_t(model->block.spheres.size());
}

#if defined(OV_DEV) || defined(OV_GR_BENCH)
uint32_t GrModelTestSlotWrites() {
    return s_slotWrites;
}

// Lets the next eight bad matrices be logged again.
void GrModelTestResetBadTransformLog() {
    s_badLogs = 0;
}
#endif
