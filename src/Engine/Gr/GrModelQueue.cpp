// The render queue: the parts of each queued model that a pass draws, filed into the device's
// draw lists, and the matrices the back end fetches for them by id.
#include "Engine/Gr/GrModelInt.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrDevInt.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrPerfInt.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/GrView.h"

namespace IGrModel {

namespace {

// Each device's queued models; the list holds their queue counts, not references.
std::vector<std::vector<CModel *>> s_queues;
// Scratch results, one per callback, valid until its next call.
std::vector<float> s_planes;
std::vector<float> s_bones;
std::vector<float> s_partMatrices;
std::vector<float> s_textureMatrices;
std::vector<float> s_bumpMatrices;

// Performance counters of the queue.
enum : uint32_t {
    COUNTER_MATRICES = 1,
    COUNTER_PARTS_OFFERED = 10,
    COUNTER_PARTS_QUEUED = 11,
    COUNTER_TRIANGLES = 12,
    COUNTER_VERTICES = 13,
};

// Both queries have to succeed and the option has to lie between 0 and 3; anything else, such as
// an option of 4, gives level 3.
uint32_t TextureLevel(uint32_t device) {
    uint32_t mode = 0, level = 3;
    if (DdiDeviceGetDisplayMode(device, &mode) && DdiDeviceGetOption(device, GR_OPT_SHADER_LEVEL, &level) &&
        level < 4)
        return level;
    return 3;
}

const CIGrView * View(uint32_t id) {
    return static_cast<const CIGrView *>(GrObjectFromId(GR_KIND_VIEW_STATE, id));
}

// The part's group matrices after the block is brought up to date.
uint32_t PartGroups(uint32_t modelId, uint32_t part, const GrMatrix4x3 ** first) {
    CModel * model = FromId(modelId);
    ASSERT(part < model->parts.size());
    // The update comes before the pointer is taken, because a rejected combine program rebuilds
    // the palette. The starts have one entry more than there are parts, so part + 1 holds for the
    // last part too: starts of 0, 2, 5 give part 1 three matrices from entry 2.
    UpdateMatrices(model);
    const CTransformBlock & b = model->block;
    *first = &b.palette[b.partGroupStarts[part]];
    return b.partGroupStarts[part + 1] - b.partGroupStarts[part];
}

// The low byte of a code is the index, so 0x102 selects entry 2. Callers skip -1 first, since it
// would come out as 255.
uint32_t StageMatrix(int32_t code, size_t count) {
    const uint32_t index = uint32_t(code) & 0xFF;
    ASSERT(index < count);
    return index;
}

} // namespace

} // namespace IGrModel

using namespace IGrModel;

void GrModelQueue(uint32_t deviceId, HandleRec * handle, float context[GR_RENDER_LAYERS], uint32_t layerMask,
                  uint32_t flags, GrSortLists & lists) {
    CModel * model = Model(handle);
    if (s_queues.size() <= deviceId)
        s_queues.resize(size_t(deviceId) + 1);
    // Counted and listed before the layer test, so a model the mask leaves out also waits for
    // GrModelReleaseQueue to take its count back.
    ++model->queueCount;
    s_queues[deviceId].push_back(model);
    if (!(layerMask & (1u << model->layer)))
        return;
    // The bound test below reads the parts' world bounds, so they have to follow the current slot
    // matrices first.
    UpdateBlock(model);
    ASSERT(model->view);
    const CIGrView & view = *model->view;
    const uint32_t level = TextureLevel(deviceId);
    uint32_t queued = 0;
    for (CPart & part : model->parts) {
        if (!part.visible || !GrMaterialObjectIsReady(part.material))
            continue;
        float depth = 0.0f;
        if (!GrBoundTestView(part.worldBound, view.planes, view.depthExtent, uint32_t(view.occluders.size()),
                             view.occluders.data(), &depth))
            continue;
        // A bound that is not a number (a damaged model's bones) gives no depth either.
        part.rec.depth = depth > 0.0f ? depth : 0.0f;
        // With the flag set a pass takes sort class 16 alone, and without it the other classes, so
        // a part belongs to one kind of pass.
        if (bool(flags & GR_RENDER_CLASS_16) != (part.rec.sortClass == 16))
            continue;
        uint32_t vertices, triangles;
        if (part.geoset) {
            vertices = part.geoset->data->vertexCount;
            triangles = part.geoset->data->indexCount / 3;
        } else {
            vertices = part.dynamic->VertexCount();
            const uint32_t indices = part.dynamic->IndexCount();
            triangles = (indices ? indices : vertices) / 3;
            // Clouds, lightning and streaks grow with their content; past what 16-bit indices
            // address their indices would wrap onto other vertices.
            if (indices && vertices > GR_MAX_INDEXED_VERTICES) {
                LogErrorOnceA(LOG_LEVEL_ERROR, __FILE__, __LINE__,
                              "GrModelQueue: a dynamic part of %u vertices is past 16-bit indices; not drawn.", vertices);
                continue;
            }
        }
        if (!triangles)
            continue;
        ASSERT(vertices);
        // The record is completed on each queueing, as the view, bound and constants may differ
        // from the last one. It points into the part's constants array, which must not be resized
        // while the record is in use.
        part.rec.viewId = view.Id();
        part.rec.zone = model->zone;
        part.rec.bounds = {part.worldBound.centre, part.worldBound.radius};
        part.rec.constants = part.constants.data();
        part.rec.constantCount = uint32_t(part.constants.size());
        ++queued;
        ASSERT(part.rec.sortClass < GR_SORT_CLASSES);
        // The list stores the record's address, so the model's parts must stay where they are
        // until the lists have been drawn.
        lists[part.rec.sortClass].push_back(&part.rec);
        GrMaterialTouchTextures(part.material, deviceId, level, part.rec.depth);
        ASSERT(context);
        // A layer can pass the mask test and still have no entry in context; its parts are queued
        // but add to no layer's total.
        if (model->layer < GR_RENDER_LAYERS)
            context[model->layer] += float(triangles);
        IGrPerf::AddCounter(COUNTER_TRIANGLES, triangles);
        IGrPerf::AddCounter(COUNTER_VERTICES, vertices);
    }
    // Hidden and culled parts count as offered too, while a model stopped by the layer mask has
    // returned earlier and adds nothing.
    IGrPerf::AddCounter(COUNTER_PARTS_OFFERED, uint32_t(model->parts.size()));
    IGrPerf::AddCounter(COUNTER_PARTS_QUEUED, queued);
    IGrPerf::AddCounter(COUNTER_MATRICES, SlotCount(model) + uint32_t(model->textureTransforms.size()));
}

void GrModelReleaseQueue(uint32_t deviceId) {
    if (deviceId >= s_queues.size())
        return;
    // A model queued twice stands in the list twice, and each entry takes back one count.
    for (CModel * model : s_queues[deviceId]) {
        ASSERT(model->queueCount > 0);
        --model->queueCount;
    }
    s_queues[deviceId].clear();
}

uint32_t DdiModelGetInfo(uint32_t modelId) {
    return FromId(modelId)->userId;
}

void DdiViewGetMatrices(uint32_t viewId, float view[16], float projection[16], float camera[3]) {
    const CIGrView * v = View(viewId);
    ASSERT(!(v->view.flags & GR_MATRIX_NONUNIFORM));
    // The camera is the point that the view maps to the origin: a view that only moves z by 5 puts
    // it at z = -5.
    const Vec3 p = GrMatrixApplyInversePoint(v->view, {0, 0, 0});
    camera[0] = p.x;
    camera[1] = p.y;
    camera[2] = p.z;
    GrTransformToRowVector(v->view, view);
    GrTransformConvertProjection(v->projection, projection);
}

// Each plane gives clip-space w from a group's own coordinates. The products treat the matrices as
// having a fourth row of 0, 0, 0, 1, hence the extra term for j == 3. With a w row of 0, 0, 1, 0,
// an identity view and a group moved 5 along z, the plane is 0, 0, 1, 5, and a vertex at z = 2
// gets 7.
const float * DdiModelGetDepthPlanes(uint32_t viewId, uint32_t modelId, uint32_t part, uint32_t * count) {
    const CIGrView * v = View(viewId);
    const GrMatrix4x3 * groups = nullptr;
    *count = PartGroups(modelId, part, &groups);
    // The projection's w row through the view.
    const float * w = v->projection.m[2];
    float d[4];
    for (int j = 0; j < 4; ++j)
        d[j] = w[0] * v->view.m[0][j] + w[1] * v->view.m[1][j] + w[2] * v->view.m[2][j] + (j == 3 ? w[3] : 0.0f);
    s_planes.resize(size_t(*count) * 4);
    for (uint32_t g = 0; g < *count; ++g) {
        const GrMatrix4x3 & m = groups[g];
        for (int j = 0; j < 4; ++j)
            s_planes[4 * g + j] = d[0] * m.m[0][j] + d[1] * m.m[1][j] + d[2] * m.m[2][j] + (j == 3 ? d[3] : 0.0f);
    }
    return s_planes.data();
}

// The pointer leads into the palette itself, not to a copy, so it holds only until the block is
// rebuilt.
const GrMatrix4x3 * DdiModelGetPartTransform(uint32_t modelId, uint32_t part) {
    const GrMatrix4x3 * groups = nullptr;
    PartGroups(modelId, part, &groups);
    return groups;
}

const float * DdiModelGetBoneMatrices(uint32_t modelId, uint32_t part, uint32_t * count) {
    const GrMatrix4x3 * groups = nullptr;
    *count = PartGroups(modelId, part, &groups);
    // Twelve floats per group, tightly packed; the palette's entries also carry flags, so they
    // can't be handed over as they are.
    s_bones.resize(size_t(*count) * 12);
    for (uint32_t g = 0; g < *count; ++g)
        std::copy(&groups[g].m[0][0], &groups[g].m[0][0] + 12, &s_bones[12 * g]);
    return s_bones.data();
}

const float * DdiModelGetPartMatrices(uint32_t modelId, uint32_t part, uint32_t * count) {
    const GrMatrix4x3 * groups = nullptr;
    *count = PartGroups(modelId, part, &groups);
    s_partMatrices.resize(size_t(*count) * 16);
    for (uint32_t g = 0; g < *count; ++g)
        GrTransformToRowVector(groups[g], &s_partMatrices[16 * g]);
    return s_partMatrices.data();
}

const float * DdiModelGetStageTextureMatrices(uint32_t modelId, uint32_t stages, const int32_t codes[],
                                              const uint32_t threeD[]) {
    const CModel * model = FromId(modelId);
    if (s_textureMatrices.size() < size_t(stages) * 16)
        s_textureMatrices.resize(size_t(stages) * 16);
    // Stage t sits at 16 * t, so a stage with code -1 is passed over without shifting the ones
    // after it.
    for (uint32_t t = 0; t < stages; ++t) {
        if (codes[t] == -1)
            continue;
        const GrMatrix4x3 & m = model->textureTransforms[StageMatrix(codes[t], model->textureTransforms.size())];
        float * out = &s_textureMatrices[16 * t];
        if (threeD[t]) {
            GrTransformToRowVector(m, out);
            continue;
        }
        // Two-dimensional coordinates have their constant 1 in third place, so the translation
        // goes into the third row, not the fourth. With m[0][0] = 2, m[0][1] = 0 and m[0][3] =
        // 0.5, u = 0.25 becomes 0.25 * 2 + 0.5 = 1.
        const float planar[16] = {m.m[0][0], m.m[1][0], 0, 0, m.m[0][1], m.m[1][1], 0, 0,
                                  m.m[0][3], m.m[1][3], 1, 0, 0,         0,         0, 1};
        std::copy(planar, planar + 16, out);
    }
    return s_textureMatrices.data();
}

const float * DdiModelGetStageBumpMatrices(uint32_t modelId, uint32_t stages, const int32_t codes[]) {
    const CModel * model = FromId(modelId);
    if (s_bumpMatrices.size() < size_t(stages) * 4)
        s_bumpMatrices.resize(size_t(stages) * 4);
    for (uint32_t t = 0; t < stages; ++t) {
        if (codes[t] == -1)
            continue;
        const GrMatrix4x3 & m = model->bumpMatrices[StageMatrix(codes[t], model->bumpMatrices.size())];
        // The upper-left 2x2 is stored transposed, for row vectors; the translation is dropped.
        const float twoByTwo[4] = {m.m[0][0], m.m[1][0], m.m[0][1], m.m[1][1]};
        std::copy(twoByTwo, twoByTwo + 4, &s_bumpMatrices[4 * t]);
    }
    return s_bumpMatrices.data();
}
