#include "Engine/Gr/GrView.h"
#include "Engine/Gr/Support/GrModelFixture.h"
#include "Support/TestAssert.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using GrModelQueues = GrModelFixture;

size_t Filed(const GrSortLists & lists) {
    size_t n = 0;
    for (const auto & list : lists)
        n += list.size();
    return n;
}

} // namespace

TEST_F(GrModelQueues, LayersCullingPassesAndCounts) {
    // A model on layer 6 with a mask without bit 6: queued, nothing filed.
    HGrModel model = Model({Triangle(0, 0, 100)});
    Identity(model, 1);
    GrTestBindCamera(1, &model);
    GrModelSetLayer(model, 6);
    EXPECT_EQ(Filed(Queue({model}, ~(1u << 6))), 0u);
    EXPECT_EQ(GrModelTestQueueCount(model), 1u);
    GrModelReleaseQueue(GrTestDeviceId(m_device));
    EXPECT_EQ(GrModelTestQueueCount(model), 0u);
    // A device number that never queued anything.
    GrModelReleaseQueue(GrTestDeviceId(m_device) + 7);

    struct Case {
        const char * what;
        Vec3         at;
        float        size;
        uint32_t     sortOrder;
        uint32_t     flags;
        bool         filed;
    };
    const Case cases[] = {
        {"in front", {0, 0, 100}, 1, 2, 0, true},
        {"behind the viewer", {0, 0, -50}, 1, 2, 0, false},
        {"beyond the far distance", {0, 0, 1100}, 1, 2, 0, false},
        {"across the viewer's plane", {0, 0, 0.2f}, 2, 2, 0, true},
        {"bucket 16 in the first pass", {0, 0, 100}, 1, 16, 0, false},
        {"bucket 16 in the second pass", {0, 0, 100}, 1, 16, GR_RENDER_CLASS_16, true},
        {"bucket 2 in the second pass", {0, 0, 100}, 1, 2, GR_RENDER_CLASS_16, false},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        // Bucket 16 holds translucent materials (operation 3).
        HGrModel m = Model({Triangle(c.at.x, c.at.y, c.at.z, c.size)}, Material(c.sortOrder, c.sortOrder == 16 ? 3 : 0));
        Identity(m, 1);
        GrTestBindCamera(1, &m);
        const GrSortLists & lists = Queue({m}, ~0u, c.flags);
        ASSERT_EQ(lists[c.sortOrder].size(), c.filed ? 1u : 0u);
        if (c.filed) {
            const GrModelPart & part = *lists[c.sortOrder][0];
            EXPECT_GE(part.depth, 0.0f);
            EXPECT_EQ(part.viewId, GrModelTestPart(m, 0).viewId);
            EXPECT_NE(part.viewId, GR_ID_NONE);
        }
        GrModelReleaseQueue(GrTestDeviceId(m_device));
    }
    // Across the viewer's plane the depth would be negative: filed at 0.
    HGrModel across = Model({Triangle(0, 0, 0.2f, 2)});
    Identity(across, 1);
    GrTestBindCamera(1, &across);
    EXPECT_EQ(Queue({across})[2].at(0)->depth, 0.0f);
    GrModelReleaseQueue(GrTestDeviceId(m_device));
    // No view: a misuse.
    HGrModel unbound = Model({Triangle(0, 0, 100)});
    EXPECT_ASSERTS(Queue({unbound}));
    GrModelReleaseQueue(GrTestDeviceId(m_device));
}

TEST_F(GrModelQueues, DynamicGeometryWithoutIndicesCountsVerticesByThree) {
    HGrDynaset dynaset = Dynaset(9, {0, 0, 50}, {1, 1, 51});
    HGrModel model = Model({dynaset});
    Identity(model, 1);
    GrTestBindCamera(1, &model);
    GrModelSetLayer(model, 2);
    Queue({model});
    EXPECT_EQ(m_context[2], 3.0f);
    GrModelReleaseQueue(GrTestDeviceId(m_device));
    // Without vertices nothing is drawn.
    GrDynasetLockVertices(dynaset, 0);
    GrDynasetSetBounds(dynaset, {0, 0, 50}, {1, 1, 51});
    EXPECT_EQ(Filed(Queue({model})), 0u);
    GrModelReleaseQueue(GrTestDeviceId(m_device));
}

// What the back end fetches by id, checked against the stacks it came from.
TEST_F(GrModelQueues, ViewAndModelMatricesForTheBackEnd) {
    const DdiCallbacks & table = m_recorder.Table();
    HGrModel model = Model({Grouped({0, 1})});
    Place(model, 0, {2, 0, 0});
    Place(model, 1, {4, 0, 0});
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformFrustum(GR_TRANSFORM_PROJECTION, {-1000, -1000, 1000, 1000}, 1000);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformTranslate(GR_TRANSFORM_VIEW, {1, 2, 3});
    GrModelBindView(model);
    // Points through the converted projection: depth 0 at w = 1/1024 of the far distance, 1 at w = 1.
    float points[8] = {0, 0, 1000.0f / 1024, 1, 0, 0, 1000, 1};
    GrTransformPoints(2, points);
    EXPECT_NEAR(points[2], 0.0f, 1e-4f);
    EXPECT_NEAR(points[6] / points[7], 1.0f, 1e-5f);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);

    Queue({model});
    const uint32_t viewId = GrModelTestPart(model, 0).viewId;
    const uint32_t modelId = GrModelTestPart(model, 0).modelId;
    float view[16], projection[16], camera[3];
    table.viewGetMatrices(viewId, view, projection, camera);
    EXPECT_EQ(camera[0], -1.0f);
    EXPECT_EQ(camera[1], -2.0f);
    EXPECT_EQ(camera[2], -3.0f);
    EXPECT_EQ(view[12], 1.0f);  // the translation in the fourth row
    EXPECT_EQ(view[15], 1.0f);
    EXPECT_EQ(projection[3], 0.0f);
    EXPECT_EQ(projection[11], 1.0f);
    EXPECT_NEAR(projection[10], 1.0009775f, 1e-6f);
    // One plane per group: depth w of a model-space point seen through the group and the view.
    uint32_t count = 0;
    const float * planes = table.modelGetDepthPlanes(viewId, modelId, 0, &count);
    ASSERT_EQ(count, 1u);
    // The group matrix is the average: translation (3, 0, 0); w = (z + 3) / 1000.
    EXPECT_NEAR(planes[0] * 5 + planes[1] * 6 + planes[2] * 7 + planes[3], (7 + 3) / 1000.0f, 1e-6f);
    const float * bones = table.modelGetBoneMatrices(modelId, 0, &count);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(bones[3], 3.0f);
    EXPECT_EQ(table.modelGetPartTransform(modelId, 0)->m[0][3], 3.0f);
    const float * rows = DdiModelGetPartMatrices(modelId, 0, &count);
    EXPECT_EQ(rows[12], 3.0f);
    EXPECT_EQ(rows[15], 1.0f);
    GrModelSetUserId(model, 0x99);
    EXPECT_EQ(table.modelGetInfo(modelId), 0x99u);
    EXPECT_ASSERTS(table.modelGetBoneMatrices(modelId, 1, &count));
    GrModelReleaseQueue(GrTestDeviceId(m_device));
}

// Run by tools/matrix_check.py --models with its folder in OV_MATRIX_DIR. Each input line holds a
// frustum (left, bottom, right, top, distance), a look-at (eye, target), three slot matrices and
// a texture and a bump matrix (12 floats each); each output line holds what the back end fetches
// for the second part of a skinned model (groups on slot 1 and on slots 1 and 2): view,
// converted projection, camera position, two depth planes, two bone matrices, a 2-D and a 3-D
// stage matrix and a bump matrix.
TEST_F(GrModelQueues, DISABLED_WriteForNumpy) {
    const char * folder = std::getenv("OV_MATRIX_DIR");
    ASSERT_TRUE(folder);
    std::ifstream in(std::string(folder) + "\\models.txt");
    std::ofstream out(std::string(folder) + "\\models_out.txt");
    ASSERT_TRUE(in && out);
    struct Skinned {
        float    p[3];
        uint32_t group;
        float    uv[2];
    };
    const Skinned vertices[3] = {{{0, 0, 0}, 0, {0, 0}}, {{1, 0, 0}, 1, {1, 0}}, {{0, 1, 0}, 1, {0, 1}}};
    const uint16_t triangle[3] = {0, 2, 1};
    const uint32_t sizes[2] = {1, 2}, slots[3] = {1, 1, 2};
    HGrModel model = Model({Grouped({0}), Open(GrGeosetCreateEx(3, 0x103, vertices, 3, triangle, 2, sizes, 3,
                                                                 slots, 0))});
    const uint32_t modelId = GrModelTestPart(model, 0).modelId;
    const DdiCallbacks & table = m_recorder.Table();
    auto rows = [](const float m[12], uint32_t stack) {
        GrTransformLoadIdentity(stack);
        GrTransformMultMatrix(stack, *reinterpret_cast<const GrMatrixRow *>(m),
                              *reinterpret_cast<const GrMatrixRow *>(m + 4),
                              *reinterpret_cast<const GrMatrixRow *>(m + 8));
    };
    char text[32];
    auto write = [&](const float * values, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            std::snprintf(text, sizeof(text), "%.9g ", double(values[i]));
            out << text;
        }
    };
    for (uint32_t s : {0u, 1u, 2u, 3u, 4u})
        GrTransformPush(s);
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        float frustum[5], eye[3], target[3], m[5][12];
        for (float & v : frustum)
            f >> v;
        for (float & v : eye)
            f >> v;
        for (float & v : target)
            f >> v;
        for (auto & matrix : m)
            for (float & v : matrix)
                f >> v;
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformFrustum(GR_TRANSFORM_PROJECTION, {frustum[0], frustum[1], frustum[2], frustum[3]}, frustum[4]);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformLookAt(GR_TRANSFORM_VIEW, {eye[0], eye[1], eye[2]}, {target[0], target[1], target[2]}, {0, 0, 1});
        GrModelBindView(model);
        for (uint32_t slot = 0; slot < 3; ++slot) {
            rows(m[slot], GR_TRANSFORM_WORLD);
            GrModelSetTransform(model, slot);
        }
        rows(m[3], GR_TRANSFORM_TEXTURE);
        GrModelSetTextureTransform(model, 1);
        rows(m[4], GR_TRANSFORM_TEXTURE2);
        GrModelSetTextureTransform2(model, 0);
        const uint32_t viewId = GrTransformGetView()->Id();
        float view[16], projection[16], camera[3];
        table.viewGetMatrices(viewId, view, projection, camera);
        write(view, 16);
        write(projection, 16);
        write(camera, 3);
        uint32_t count = 0;
        write(table.modelGetDepthPlanes(viewId, modelId, 1, &count), 8);
        EXPECT_EQ(count, 2u);
        write(table.modelGetBoneMatrices(modelId, 1, &count), 24);
        const int32_t codes[] = {0x0301, 1};
        const uint32_t threeD[] = {0, 1};
        write(table.modelGetStageTextureMatrices(modelId, 2, codes, threeD), 32);
        const int32_t bump[] = {0};
        write(table.modelGetStageBumpMatrices(modelId, 1, bump), 4);
        out << "\n";
    }
    for (uint32_t s : {4u, 3u, 2u, 1u, 0u})
        GrTransformPop(s, 1);
}
