// Model rendering: the visible parts of models sorted by class and written as draw batches
// that repeat material and texture state only where it changes.
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrPerfInt.h"
#include "Engine/Gr/GrDevInt.h"

#include <algorithm>
#include <limits>

namespace IGrDev {

// Module-wide and reused: the class lists and the nearest depth of each material object and
// collage id.
GrSortLists        s_classes;
std::vector<float> s_objectDepths;
std::vector<float> s_collageDepths;
// The walk over every class in order, with each part's class; reused like the lists.
std::vector<const GrModelPart *> s_walk;
std::vector<uint32_t>            s_walkClasses;

// Stands for an id without a recorded depth; being larger than any real depth, it loses every
// minimum and sorts last among groups.
constexpr float FAR_AWAY = std::numeric_limits<float>::infinity();

// Groups puts whole materials, then collages, nearest first; depth puts single parts farthest
// first; state ignores depth and only brings equal ids together.
enum SortRule { RULE_GROUPS = 1, RULE_DEPTH = 2, RULE_STATE = 3 };

// Classes 1 to 3 sort by groups and 12 to 14 by state; every other number falls to depth, so a
// newly added class does too unless it is listed here.
SortRule RuleOf(uint32_t sortClass) {
    if (sortClass >= 1 && sortClass <= 3)
        return RULE_GROUPS;
    if (sortClass >= 12 && sortClass <= 14)
        return RULE_STATE;
    return RULE_DEPTH;
}

// Only grows the table, and only new slots take the fill: id 9 on a table of 4 makes 10 entries,
// with 4 to 9 filled and 0 to 3 as they were.
void Cover(std::vector<float> * depths, uint32_t id, float fill) {
    if (id != GR_ID_NONE && id >= depths->size())
        depths->resize(size_t(id) + 1, fill);
}

float DepthOf(const std::vector<float> & depths, uint32_t id) {
    return id < depths.size() ? depths[id] : FAR_AWAY;
}

// Finds the nearest depth of each material object and collage over all classes together, so a near
// part in one class also pulls its material forward in another. With keep, the depths of the
// previous call stay in force and the parts' own depths are not read; ids beyond the tables then
// get 0. Must run before Sort, whose group rule reads these tables.
void GroupDepths(bool keep) {
    if (!keep) {
        std::fill(s_objectDepths.begin(), s_objectDepths.end(), FAR_AWAY);
        std::fill(s_collageDepths.begin(), s_collageDepths.end(), FAR_AWAY);
    }
    for (uint32_t c = GR_SORT_CLASSES - 1; c >= 1; --c) {
        for (const GrModelPart * part : s_classes[c]) {
            Cover(&s_objectDepths, part->materialObjectId, keep ? 0.0f : FAR_AWAY);
            Cover(&s_collageDepths, part->collageId, keep ? 0.0f : FAR_AWAY);
            if (keep)
                continue;
            float & objectDepth = s_objectDepths[part->materialObjectId];
            float & collageDepth = s_collageDepths[part->collageId];
            objectDepth = std::min(objectDepth, part->depth);
            collageDepth = std::min(collageDepth, part->depth);
        }
    }
}

// Compares ids only, material object first because it is the outermost state that the batch writer
// repeats; the depth rule uses it to break ties.
bool StateBefore(const GrModelPart * a, const GrModelPart * b) {
    if (a->materialObjectId != b->materialObjectId)
        return a->materialObjectId < b->materialObjectId;
    if (a->collageId != b->collageId)
        return a->collageId < b->collageId;
    return a->viewId < b->viewId;
}

void Sort(uint32_t sortClass) {
    std::vector<GrModelPart *> & parts = s_classes[sortClass];
    switch (RuleOf(sortClass)) {
    case RULE_GROUPS:
        // Compares the groups' nearest depths, not the parts' own. If material 7 has parts at
        // depths 2 and 9 and material 4 has one at 5, both parts of 7 come first, since 2 is less
        // than 5. Equal depths fall back to the id, which keeps two materials from interleaving.
        std::sort(parts.begin(), parts.end(), [](const GrModelPart * a, const GrModelPart * b) {
            if (a->materialObjectId != b->materialObjectId) {
                float da = DepthOf(s_objectDepths, a->materialObjectId);
                float db = DepthOf(s_objectDepths, b->materialObjectId);
                return da != db ? da < db : a->materialObjectId < b->materialObjectId;
            }
            if (a->collageId != b->collageId) {
                float da = DepthOf(s_collageDepths, a->collageId);
                float db = DepthOf(s_collageDepths, b->collageId);
                return da != db ? da < db : a->collageId < b->collageId;
            }
            return a->viewId < b->viewId;
        });
        break;
    case RULE_DEPTH:
        // Farthest first, so nearer parts are drawn over those behind them; state matters only
        // between equal depths.
        std::sort(parts.begin(), parts.end(), [](const GrModelPart * a, const GrModelPart * b) {
            return a->depth != b->depth ? a->depth > b->depth : StateBefore(a, b);
        });
        break;
    case RULE_STATE:
        std::sort(parts.begin(), parts.end(), StateBefore);
        break;
    }
}

struct Cursor {
    uint32_t sortClass;
    size_t   index;
};

class CBatchWriter {
public:
    explicit CBatchWriter(GrDevice * device) : m_device(device) {}
    void Write(const std::vector<const GrModelPart *> & parts, const std::vector<uint32_t> & classes);

private:
    // A part is lit if its material flags have 0x80000 or a debug-draw object is active. Dynamic
    // geometry must also have bit 0x4 in its vertex format; a geoset part passes without that
    // test.
    bool Lit(const GrModelPart & part) const {
        if (!(part.materialFlags & 0x80000) && !m_device->debugDraw.Get())
            return false;
        return part.geometryId == GR_ID_NONE || (DdiGeometryGetVertexFormat(part.geometryId) & 0x4);
    }
    GrDevice * m_device;
};

// Turns the sorted walk into one or more batches. Each pass first finds how many parts fit by
// their lights, then writes a header, the state changes and one record for each part, and last
// fills in the batch's size. The two vectors run in parallel: classes[i] belongs to parts[i].
void CBatchWriter::Write(const std::vector<const GrModelPart *> & parts, const std::vector<uint32_t> & classes) {
    size_t next = 0;
    uint32_t group = 0;
    uint32_t previousClass = 0;
    while (next < parts.size()) {
        // Lights first: a part whose lights do not fit starts the next batch.
        uint32_t slots = 0;
        size_t end = next;
        for (; end < parts.size(); ++end) {
            auto * part = const_cast<GrModelPart *>(parts[end]);
            if (!Lit(*part)) {
                // An unlit part takes no light slots, so it never ends a batch; the mask is
                // cleared because the part record copies it below.
                part->lightMask = 0;
                continue;
            }
            // The slot count builds up over the batch and starts again at 0 for the next, where a
            // part that did not fit is chosen for anew. The first part is taken even if its lights
            // do not fit; otherwise the batch would be empty and the outer loop would never
            // advance.
            if (!GrLightChooseForModel(m_device->Id(), part->zone, part->secondZone, part->bounds, true,
                                       &part->lightMask, &slots) &&
                end != next)
                break;
        }
        auto * header = Append<DdiCmdDrawBatch>(m_device, DDI_BUFFER_MAIN, DDI_CMD_DRAW_BATCH);
        // Append moves to buffer 0 while buffer 2 is being sent.
        uint32_t target = m_device->sendingIndex == DDI_BUFFER_MAIN ? uint32_t(DDI_BUFFER_RELEASE) : uint32_t(DDI_BUFFER_MAIN);
        TArray<uint8_t> & buffer = m_device->buffers[target];
        size_t start = reinterpret_cast<uint8_t *>(header) - buffer.Data();
        header->ambient = 0;
        // Null at the start of each batch, so every batch states its material and textures in full
        // and relies on nothing from the one before.
        const GrModelPart * previous = nullptr;
        for (size_t i = next; i < end; ++i) {
            const GrModelPart & part = *parts[i];
            if (!previous || previous->materialObjectId != part.materialObjectId) {
                auto * material = Append<DdiCmdBatchMaterial>(m_device, DDI_BUFFER_MAIN, DDI_CMD_BATCH_MATERIAL);
                material->materialObjectId = part.materialObjectId;
                material->flags = part.materialFlags;
            }
            if (!previous || previous->collageId != part.collageId) {
                auto * textures = Append<DdiCmdBatchTextures>(m_device, DDI_BUFFER_MAIN, DDI_CMD_BATCH_TEXTURES);
                textures->collageId = part.collageId;
                textures->depth = DepthOf(s_collageDepths, part.collageId);
            }
            // Parts of one class share a group number, except under the depth rule, where each
            // part gets its own. Classes 1, 1, 5, 5, 12 give groups 1, 1, 2, 3, 4. The counter
            // runs on across batches, so a class split by its lights keeps its number.
            if (group == 0 || classes[i] != previousClass || RuleOf(classes[i]) == RULE_DEPTH)
                ++group;
            previousClass = classes[i];
            bool dynamic = part.geometryId != GR_ID_NONE;
            auto * record = Append<DdiCmdBatchPart>(
                m_device, DDI_BUFFER_MAIN, dynamic ? DDI_CMD_BATCH_GEOMETRY_PART : DDI_CMD_BATCH_GEOSET_PART);
            record->modelId = part.modelId;
            record->part = part.part;
            // One field serves both kinds of part; the command type chosen above tells which id it
            // holds.
            record->geometryId = dynamic ? part.geometryId : part.geosetId;
            record->viewId = part.viewId;
            record->materialFlags = part.creationFlags;
            // Halves all four bytes at once; the mask removes the bit that each byte's shift
            // pushes into its neighbour. 0xFF804020 becomes 0x7F402010.
            record->argb = (part.creationFlags & 0x2000) ? (part.argb >> 1) & 0x7F7F7F7F : part.argb;
            record->group = group;
            record->lightMask = part.lightMask;
            record->constants = part.constants;
            record->constantCount = part.constantCount;
            previous = &part;
        }
        // The header may have moved with the buffer's growth: found again by its offset.
        auto * written = reinterpret_cast<DdiCmdDrawBatch *>(buffer.Data() + start);
        // Covers the header and all records after it, which lie together because every Append
        // above went to the same buffer.
        written->total = uint32_t(buffer.Count() - start);
        next = end;
    }
}

} // namespace IGrDev

// Queues the visible parts of all models into the class lists, sorts each list and writes the
// joined walk as batches. The lists are shared by all devices and refilled on every call, so calls
// must not overlap.
void GrDeviceRenderModels(HandleRec * device, uint32_t count, const HGrModel models[], uint32_t flags) {
    using namespace IGrDev;
    GrDevice * found = Resolve(device);
    BeginScene(found);
    IGrPerf::AddCounter(0, 1);
    IGrPerf::AddCounter(8, count);
    const uint32_t layers = ~0u;
    for (auto & list : s_classes)
        list.clear();
    ASSERT(count == 0 || models);
    for (uint32_t i = 0; i < count; ++i)
        GrModelQueue(found->Id(), models[i], found->modelContext, layers, flags, s_classes);
    GroupDepths(flags & GR_RENDER_KEEP_DEPTHS);
    // Neither GroupDepths nor the walk visits class 0, so a part queued there would vanish
    // silently.
    ASSERT(s_classes[0].empty());
    s_walk.clear();
    s_walkClasses.clear();
    // Ascending class number is the drawing order; sorting only moves parts within their class.
    for (uint32_t c = 1; c < GR_SORT_CLASSES; ++c) {
        Sort(c);
        s_walk.insert(s_walk.end(), s_classes[c].begin(), s_classes[c].end());
        s_walkClasses.insert(s_walkClasses.end(), s_classes[c].size(), c);
    }
    CBatchWriter(found).Write(s_walk, s_walkClasses);
}
