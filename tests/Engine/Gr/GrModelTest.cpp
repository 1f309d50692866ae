/*
 * Exercises models end to end: their parts, clones, slot transforms, bounds, rays, queueing and
 * batches. Most tests build a model from small geometry, write its slots through the world stack
 * or the Identity and Place helpers, then read values derived from those slots, such as group
 * matrices and spheres. Calls named GrModelTest look inside a model, while EXPECT_ASSERTS pins the
 * misuse each call must refuse. Tests that queue a model bind a camera view to it first, and a
 * queued model refuses structural changes until its queue is dropped.
 */
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Gr/Support/GrModelFixture.h"
#include "Support/TestAssert.h"
#include "Support/TestLog.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using GrModels = GrModelFixture;

// The parentheses of this call shield the commas of a braced list from the EXPECT_EQ macro, and
// the vector brings element-wise comparison.
std::vector<int32_t> Words(std::initializer_list<int32_t> words) {
    return words;
}

} // namespace

// Follows one model from its default look through colour, constants and queueing to a clone, so
// the later expectations depend on the values set earlier.
TEST_F(GrModels, CreationAppearanceAndClones) {
    HGrModel model = Model({Triangle(0, 0, 10), Triangle(0, 0, 20)});
    for (uint32_t p = 0; p < 2; ++p) {
        EXPECT_EQ(GrModelTestPart(model, p).argb, 0xFFFFFFFFu);
        EXPECT_EQ(GrModelTestPart(model, p).viewId, GR_ID_NONE);
        EXPECT_EQ(GrModelTestPart(model, p).part, p);
    }
    // The part's colour is set before the model's alpha because the alpha replaces the top byte:
    // 0x11223344 becomes 0x80223344, and the untouched white part becomes 0x80FFFFFF.
    GrModelSetPartColor(model, 1, 0x11223344);
    GrModelSetAlpha(model, 0x80);
    EXPECT_EQ(GrModelTestPart(model, 0).argb, 0x80FFFFFFu);
    EXPECT_EQ(GrModelTestPart(model, 1).argb, 0x80223344u);
    // Valid part numbers end at 1 here, so 2 is the first one refused.
    EXPECT_ASSERTS(GrModelSetPartColor(model, 2, 0));

    // Keys 7, 3, 7: two entries in key order, the second with the third call's values.
    const float a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8}, c[4] = {9, 10, 11, 12};
    GrModelSetPartConstant(model, 0, 7, a);
    GrModelSetPartConstant(model, 0, 3, b);
    GrModelSetPartConstant(model, 0, 7, c);
    GrTestBindCamera(1, &model);
    Identity(model, 1);
    // The constants have to be in place before this call, since a queued model refuses them (see
    // StructureIsFrozenWhileQueued).
    Queue({model});
    const GrModelPart & part = GrModelTestPart(model, 0);
    ASSERT_EQ(part.constantCount, 2u);
    EXPECT_EQ(part.constants[0].key, 3u);
    EXPECT_EQ(part.constants[1].key, 7u);
    // 9 comes from c. A 1 would mean that the first value stored under key 7 had survived the
    // second write.
    EXPECT_EQ(part.constants[1].value[0], 9.0f);
    GrModelReleaseQueue(GrTestDeviceId(m_device));

    // A clone starts with user id 0 and layer 0 and shares the view and the zone.
    HGrLightZone zone = Open(GrLightZoneCreate(0));
    GrModelsSetLightZone(1, &model, zone);
    // User id and layer get non-zero values before the clone is made, so the zeros read from the
    // clone prove that they were not carried over.
    GrModelSetUserId(model, 0x55);
    GrModelSetLayer(model, 4);
    HGrModel clone = Open(GrModelClone(model));
    EXPECT_EQ(GrModelObjectGetUserId(clone), 0u);
    EXPECT_EQ(GrModelTestLayer(clone), 0u);
    EXPECT_EQ(GrModelTestPartCount(clone), 2u);
    // The clone has a model id of its own, although its part count and colours match the source.
    EXPECT_NE(GrModelTestPart(clone, 0).modelId, GrModelTestPart(model, 0).modelId);
    EXPECT_EQ(GrModelTestPart(clone, 1).argb, 0x80223344u);
    EXPECT_EQ(GrLightZoneGet(zone)->RefCount(), 3u);  // handle, model, clone

    // Required arrays and resolvable handles.
    HandleRec * geometry[] = {Triangle(0, 0, 1)};
    HandleRec * materials[] = {Material()};
    EXPECT_ASSERTS(GrModelCreate(1, nullptr, materials, nullptr, nullptr));
    EXPECT_ASSERTS(GrModelCreate(1, geometry, nullptr, nullptr, nullptr));
    // The handles resolve here but are of the wrong kind: materials stand where geometry is
    // required.
    EXPECT_ASSERTS(GrModelCreate(1, materials, materials, nullptr, nullptr));
}

// The combiner programs of the two documented cases, word for word.
TEST_F(GrModels, CombinerPrograms) {
    // Three parts on slot 0: its home is the last group's entry; two copies.
    HGrModel rigid = Model({Grouped({0}), Grouped({0}), Grouped({0})});
    // The program has four sections, for groups of four, three and two slots and then for copies,
    // each closed by -1. The first three are empty here. The copies are pairs of target and
    // source: 0 from 2 and 1 from 2. Entry 2 needs no instruction because slot 0 is placed there
    // directly.
    EXPECT_EQ(GrModelTestProgram(rigid), Words({-1, -1, -1, 0, 2, 1, 2, -1}));
    Place(rigid, 0, {1, 2, 3});
    const GrMatrix4x3 * matrices = nullptr;
    for (uint32_t p = 0; p < 3; ++p) {
        ASSERT_EQ(GrModelObjectGetPartMatrices(rigid, p, &matrices), 1u);
        EXPECT_EQ(matrices[0].m[1][3], 2.0f) << p;
    }
    // Three parts share one slot, so slot 1 does not exist: the limit is the number of slots, not
    // of parts.
    EXPECT_ASSERTS(GrModelSetTransform(rigid, 1));

    // One group of slots 0 and 1: slot 1 gets an entry of its own; the group averages both.
    HGrModel pair = Model({Grouped({0, 1})});
    // After two empty sections the instruction 0, 0, 1 reads: target entry 0, sources entries 0
    // and 1. With translations (2, 0, 0) and (4, 0, 8) the average below is (3, 0, 4).
    EXPECT_EQ(GrModelTestProgram(pair), Words({-1, -1, 0, 0, 1, -1, -1}));
    Place(pair, 0, {2, 0, 0});
    Place(pair, 1, {4, 0, 8});
    ASSERT_EQ(GrModelObjectGetPartMatrices(pair, 0, &matrices), 1u);
    EXPECT_EQ(matrices[0].m[0][3], 3.0f);
    EXPECT_EQ(matrices[0].m[2][3], 4.0f);
    EXPECT_EQ(matrices[0].m[0][0], 1.0f);

    // Four-, three- and two-slot groups come before copies, larger first.
    HGrModel mixed = Model({Grouped({0, 1}), Grouped({2, 3, 4, 5}), Grouped({1, 2, 3}), Grouped({5})});
    // Targets are group numbers and sources are the entries where slots live: slots 0 to 5 live in
    // entries 0, 5, 2, 4, 1 and 3. Group 1 reads 2, 4, 1, 3 for its slots 2 to 5. Entry 2 is also
    // group 2's target, so group 1 has to read slot 2 there before group 2 overwrites it. Group 3
    // is already the home of slot 5 and needs no copy.
    EXPECT_EQ(GrModelTestProgram(mixed), Words({1, 2, 4, 1, 3, -1, 2, 5, 2, 4, -1, 0, 0, 5, -1, -1}));
}

TEST_F(GrModels, InvalidInstructionIsReportedAndRebuilt) {
    HGrModel model = Model({Grouped({0, 1})});
    GrModelSetUserId(model, 0x42);
    // This must be a copy: the next line writes into the live program through the same accessor.
    const std::vector<int32_t> good = GrModelTestProgram(model);
    // Turns the instruction 0, 0, 1 into 0, 9, 1. The model has two entries, so source 9 is out of
    // range. The instruction starts at index 2 of 7 words, which is the position the log line
    // gives.
    GrModelTestProgram(model)[3] = 9;
    Identity(model, 2);
    const GrMatrix4x3 * matrices = nullptr;
    // Reading the matrices is what runs the program, so the damage is found and logged here and
    // not when it was done.
    GrModelObjectGetPartMatrices(model, 0, &matrices);
    const std::vector<std::string> lines = Logged();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "GrCombiner: Invalid combine instruction at 2 of 7 for model 0x42");
    EXPECT_EQ(lines[1], "GrCombiner: All instructions: ffffffff ffffffff 00000000 00000009 00000001 ffffffff "
                        "ffffffff ");
    EXPECT_EQ(GrModelTestProgram(model), good);
}

TEST_F(GrModels, BadTransformsBecomeIdentityAndEightAreLogged) {
    HGrModel model = Model({Grouped({0})});
    GrModelSetUserId(model, 0x7);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    // A translation this large is what makes the matrix bad; its rotation part is still identity.
    GrTransformTranslate(GR_TRANSFORM_WORLD, {1000000, 0, 0});
    for (int i = 0; i < 9; ++i)
        GrModelSetTransform(model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    const GrMatrix4x3 & slot = *GrModelObjectGetSlotMatrix(model, 0);
    EXPECT_EQ(slot.m[0][3], 0.0f);
    EXPECT_EQ(slot.m[0][0], 1.0f);
    const std::vector<std::string> lines = Logged();
    // Eight reports of four lines each make 32. A ninth report would bring the count to 36.
    ASSERT_EQ(lines.size(), 32u);  // the ninth is silent
    EXPECT_EQ(lines[0], "Bad transform (index 0) set on model 0x7. (1.000000, 1.000000, 1.000000)");
    EXPECT_EQ(lines[1], "(1.000000, 0.000000, 0.000000, 1000000.000000)");
    // Skew cannot be placed at all.
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    const float offset[2] = {0, 0}, scale[2] = {1, 1};
    GrTransformTextureProjection(GR_TRANSFORM_WORLD, {0, 0, 1, 1}, {1, 1, 3, 3}, offset, scale, true);
    // A large translation is replaced by identity and logged, but this matrix asserts instead, so
    // the two kinds of bad input take different paths.
    EXPECT_ASSERTS(GrModelSetTransform(model, 0));
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
}

// A run of slots written at once ends as the same single writes would: matrices, bad ones as
// identity, the count of writes; the run must fit the slots.
TEST_F(GrModels, SlotRunsWriteAsSingleSlots) {
    // Both models need the same grouping, because their group matrices are compared byte for byte
    // below. Slots 0 and 1 are averaged, and slot 2 stands alone.
    HGrModel single = Model({Grouped({0, 1}), Grouped({2})});
    HGrModel run = Model({Grouped({0, 1}), Grouped({2})});
    // A rotation, a translation far out of range and a uniform scale: the middle one has to end as
    // identity in both models, and part 0 then averages it with the rotation.
    const GrMatrix4x3 matrices[3] = {
        {{{0, 1, 0, 2}, {-1, 0, 0, 4}, {0, 0, 1, 6}}, GR_MATRIX_ROTATION},
        {{{1, 0, 0, 1000000}, {0, 1, 0, 0}, {0, 0, 1, 0}}, 0},
        {{{2, 0, 0, -1}, {0, 2, 0, 0}, {0, 0, 2, 3}}, GR_MATRIX_SCALE},
    };
    GrTransformPush(GR_TRANSFORM_WORLD);
    for (uint32_t s = 0; s < 3; ++s) {
        // GrModelSetTransform takes its matrix from the top of the world stack, so each one is
        // loaded there first. The run below reads the array directly.
        GrTransformLoad(GR_TRANSFORM_WORLD, matrices[s]);
        GrModelSetTransform(single, s);
    }
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    const uint32_t writes = GrModelTestSlotWrites();
    GrModelSetTransforms(run, 0, 3, matrices);
    // The bad matrix counts as a write too, although identity is stored in its place.
    EXPECT_EQ(GrModelTestSlotWrites(), writes + 3);
    for (uint32_t part = 0; part < 2; ++part) {
        const GrMatrix4x3 *a = nullptr, *b = nullptr;
        GrModelObjectGetPartMatrices(single, part, &a);
        GrModelObjectGetPartMatrices(run, part, &b);
        // Comparing the whole structure covers the flags behind the rows as well, so a run that
        // got the numbers right but lost a flag would fail.
        EXPECT_EQ(std::memcmp(a, b, sizeof(GrMatrix4x3)), 0) << part;
    }
    EXPECT_EQ(GrModelObjectGetSlotMatrix(run, 1)->m[0][3], 0.0f);
    // The rows are plain identity, so the refusal rests on the flag alone.
    const GrMatrix4x3 skew = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, GR_MATRIX_NO_FAST_INV};
    // The model has three slots. The run {2, 2} ends one past them, and {4, 0} starts past the end
    // even though it is empty. For {0xFFFFFFFF, 2} the 32-bit sum wraps to 1, so a check of first
    // + count alone would let it through.
    const struct {
        uint32_t            first, count;
        const GrMatrix4x3 * matrices;
    } misuse[] = {{2, 2, matrices}, {4, 0, matrices}, {0xFFFFFFFF, 2, matrices}, {0, 1, &skew}};
    for (const auto & c : misuse) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.count);
        EXPECT_ASSERTS(GrModelSetTransforms(run, c.first, c.count, c.matrices));
    }
    GrModelSetTransforms(run, 3, 0, matrices);  // an empty run at the end
}

// Group matrices read before the bounds: the spheres, part bounds and rays still follow the slots.
TEST_F(GrModels, BoundsFollowSlotsAfterTheMatricesWereRead) {
    HGrModel model = Model({Triangle(0, 0, 10)});
    Identity(model, 1);
    const float (*spheres)[4] = nullptr;
    // This first read works the spheres out at the old placement, so a stale result would show up
    // after the move.
    GrModelObjectGetGroupSpheres(model, &spheres);
    Place(model, 0, {5, 0, 0});
    const GrMatrix4x3 * matrices = nullptr;
    // Matrices are read between the move and the bounds on purpose. If this read also marked the
    // bounds as up to date, the ray would miss and the sphere would stay at x = 0.
    GrModelObjectGetPartMatrices(model, 0, &matrices);
    EXPECT_EQ(matrices[0].m[0][3], 5.0f);
    float distance = 100;
    EXPECT_TRUE(GrModelIntersectRay(model, {5, 0, 0}, {0, 0, 1}, 0, &distance, 0));
    GrModelObjectGetGroupSpheres(model, &spheres);
    EXPECT_EQ(spheres[0][0], 5.0f);
    EXPECT_EQ(spheres[0][2], 10.0f);
}

TEST_F(GrModels, SlotsSurviveGeometryWithFewerSlots) {
    HGrModel model = Model({Grouped({0, 1, 2})});
    Place(model, 0, {1, 0, 0});
    Place(model, 1, {2, 0, 0});
    Place(model, 2, {3, 0, 0});
    // The new geometry uses two slots instead of three. The two that remain keep their placement,
    // and the third can no longer be read.
    GrModelSetPartGeoset(model, 0, Grouped({0, 1}));
    EXPECT_EQ(GrModelObjectGetSlotMatrix(model, 0)->m[0][3], 1.0f);
    EXPECT_EQ(GrModelObjectGetSlotMatrix(model, 1)->m[0][3], 2.0f);
    EXPECT_ASSERTS(GrModelObjectGetSlotMatrix(model, 2));
    const GrMatrix4x3 * matrices = nullptr;
    GrModelObjectGetPartMatrices(model, 0, &matrices);
    // (1 + 2) / 2 = 1.5. If the dropped slot still took part, the result would be (1 + 2 + 3) / 3
    // = 2.
    EXPECT_EQ(matrices[0].m[0][3], 1.5f);
    // The world stack gets a slot's matrix on a new top.
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrModelLoadTransform(model, 1);
    EXPECT_EQ(GrTransformGetTop(GR_TRANSFORM_WORLD).m[0][3], 2.0f);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
}

TEST_F(GrModels, DynamicGeometryBoundsFollowTheSource) {
    HGrDynaset dynaset = Dynaset(3, {0, 0, 10}, {2, 2, 12});
    HGrModel model = Model({dynaset});
    Identity(model, 1);
    const float (*spheres)[4] = nullptr;
    ASSERT_EQ(GrModelObjectGetGroupSpheres(model, &spheres), 1u);
    // The box runs from 10 to 12 in z, so the centre is 11; after the change it runs from 20 to
    // 22, which gives 21.
    EXPECT_EQ(spheres[0][2], 11.0f);
    // No slot changed, the source moved: the next use sees it.
    GrDynasetLockVertices(dynaset, 3);
    GrDynasetSetBounds(dynaset, {0, 0, 20}, {2, 2, 22});
    GrModelObjectGetGroupSpheres(model, &spheres);
    EXPECT_EQ(spheres[0][2], 21.0f);
    // The part hands back the dynaset's own geometry object, which is how a later change of its
    // bounds can reach the model.
    EXPECT_EQ(GrModelObjectGetPartGeometry(model, 0), GrGeometryFromHandle(dynaset));
}

TEST_F(GrModels, RaysHitVisiblePartsOnly) {
    HGrModel model = Model({Triangle(0, 0, 10), Triangle(0, 0, 20)});
    Identity(model, 1);
    float distance = 100;
    // The ray crosses both parts, at 10 and at 20, and the nearer one wins.
    EXPECT_TRUE(GrModelIntersectRay(model, {0, 0, 0}, {0, 0, 1}, 0, &distance, 0));
    EXPECT_NEAR(distance, 10.0f, 1e-4f);
    GrModelSetPartVisible(model, 0, 0);
    // The distance still holds 10 from the last hit, so it is put back before each new query. A
    // miss leaves it alone, as the 100 after the hidden model shows.
    distance = 100;
    // A direction slightly off unit length is accepted. At length 1.01 the far part may come out
    // as 20 / 1.01 = 19.8, hence the wider tolerance of 0.3.
    EXPECT_TRUE(GrModelIntersectRay(model, {0, 0, 0}, {0, 0, 1.01f}, 0, &distance, 0));
    EXPECT_NEAR(distance, 20.0f, 0.3f);
    GrModelSetVisible(model, 0);
    distance = 100;
    EXPECT_FALSE(GrModelIntersectRay(model, {0, 0, 0}, {0, 0, 1}, 0, &distance, 0));
    EXPECT_EQ(distance, 100.0f);
    // The model is still hidden, and yet the call asserts: the length of the direction is checked
    // before visibility is considered.
    EXPECT_ASSERTS(GrModelIntersectRay(model, {0, 0, 0}, {0, 0, 1.05f}, 0, &distance, 0));
    EXPECT_EQ(Logged(), std::vector<std::string>{"(0, 0, 1.05) magnitude 1.05"});
    // A cone finds a part beside the thin ray.
    GrModelSetVisible(model, 1);
    distance = 100;
    // The ray starts 3 units to the side. The miss here and the hit below differ in nothing but
    // the cone argument.
    EXPECT_FALSE(GrModelIntersectRay(model, {3, 0, 0}, {0, 0, 1}, 0, &distance, 0));
    EXPECT_TRUE(GrModelIntersectRay(model, {3, 0, 0}, {0, 0, 1}, 0.5f, &distance, 0));
}

TEST_F(GrModels, StructureIsFrozenWhileQueued) {
    HGrModel model = Model({Triangle(0, 0, 10)});
    Identity(model, 1);
    GrTestBindCamera(1, &model);
    HGrMaterial other = Material(3);
    // Queues the model, which raises its queue count to 1; the refusals below hold until the scene
    // ends.
    GrDeviceRenderModels(m_device, 1, &model, 0);
    EXPECT_EQ(GrModelTestQueueCount(model), 1u);
    EXPECT_ASSERTS(GrModelSetPartMaterial(model, 0, other));
    EXPECT_ASSERTS(GrModelSetPartGeoset(model, 0, Triangle(0, 0, 5)));
    EXPECT_ASSERTS(GrModelBindView(model));
    // Constants are refused: the queued record points into their table.
    const float values[4] = {1, 2, 3, 4};
    // Unlike the three calls above, this one is refused without an assert, so the unchanged count
    // is the sign of it.
    GrModelSetPartConstant(model, 0, 5, values);
    EXPECT_EQ(GrModelTestPart(model, 0).constantCount, 0u);
    // Ending the scene empties the queue. The same constant and material calls then succeed.
    GrDeviceEndScene(m_device);
    GrModelSetPartConstant(model, 0, 5, values);
    EXPECT_EQ(GrModelTestPart(model, 0).constantCount, 1u);
    EXPECT_EQ(GrModelTestQueueCount(model), 0u);
    GrModelSetPartMaterial(model, 0, other);
    // The part takes its sort class from the new material, which was made with class 3.
    EXPECT_EQ(GrModelTestPart(model, 0).sortClass, 3u);
    // A layer beyond the tallies is a misuse.
    EXPECT_ASSERTS(GrModelSetLayer(model, GR_RENDER_LAYERS));
    EXPECT_ASSERTS(GrModelObjectSetLayer(model, GR_RENDER_LAYERS));
    GrModelSetLayer(model, GR_RENDER_LAYERS - 1);
    // Use counts: lowering below zero is a misuse.
    GrModelsAddUse(1, &model);
    GrModelsRemoveUse(1, &model);
    EXPECT_ASSERTS(GrModelsRemoveUse(1, &model));
}

TEST_F(GrModels, BatchFillsCodedTextureSets) {
    // Every copy's placement is split over three arrays, one per matrix row. Copy 0 moves by (5,
    // 6, 0) and copy 1 by (-3, 7, 1).
    const float row0[2][4] = {{1, 0, 0, 5}, {1, 0, 0, -3}};
    const float row1[2][4] = {{0, 1, 0, 6}, {0, 1, 0, 7}};
    const float row2[2][4] = {{0, 0, 1, 0}, {0, 0, 1, 1}};
    const float uRow[2][3] = {{1, 0, 0}, {1, 0, 0}};
    const float vRow[2][3] = {{0, 1, 0}, {0, 1, 0}};
    // Geosets of positions only.
    const float p[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const uint16_t tri[3] = {0, 1, 2};
    HandleRec * plain = Open(GrGeosetCreate(3, 0x1, p, 3, tri, 0));
    HandleRec * geometry[2] = {plain, plain};
    HGrModel batch = Open(GrModelCreateBatch(2, geometry, Material(), row0, row1, row2, uRow, vRow, 0x21));
    ASSERT_EQ(GrModelTestPartCount(batch), 1u);
    uint32_t count = 0;
    const void * data = nullptr;
    GrFvfCode format = 0;
    DdiGeosetGetData(GrModelTestPart(batch, 0).geosetId, &count, &data, &format);
    ASSERT_EQ(count, 6u);
    EXPECT_EQ(format, 0x305u);  // position, normal, two sets
    const auto * v = static_cast<const float *>(data);
    // Counted in floats: 3 for position, 3 for normal and 2 for each of two texture sets. Set 0
    // therefore starts at 6 and set 1 at 8.
    const uint32_t stride = 10;
    // Vertex 1 is (1, 0, 0) and its copy moves by 5, so x is 6. Set 0 holds 5, the translation
    // itself without the vertex position.
    EXPECT_EQ(v[1 * stride + 0], 6.0f);  // placed x
    EXPECT_EQ(v[1 * stride + 6], 5.0f);  // set 0: the copy's translation
    EXPECT_EQ(v[1 * stride + 7], 6.0f);
    // Vertex 4 is the second vertex of the second copy, since each copy brings three.
    EXPECT_EQ(v[4 * stride + 6], -3.0f);
    EXPECT_EQ(v[4 * stride + 7], 7.0f);
    EXPECT_EQ(v[4 * stride + 8], 0.0f);  // set 1: zeros
    EXPECT_EQ(v[4 * stride + 9], 0.0f);
    uint32_t indexCount = 0, used = 0;
    const uint16_t * indices = nullptr;
    DdiGeosetGetIndices(GrModelTestPart(batch, 0).geosetId, &indexCount, &indices, &used);
    ASSERT_EQ(indexCount, 6u);
    // The second copy's indices are shifted by the three vertices before it, so its first index 0
    // becomes 3.
    EXPECT_EQ(indices[3], 3);
}

// Copies past what 16-bit indices reach are left out, with a log line, instead of wrapping.
TEST_F(GrModels, ABatchKeepsTheCopiesItsIndicesReach) {
    // The vertices can all be zero, because counts and indices are what matter here. Two copies
    // need 60,000 vertices, and a third would need 90,000, past the 65,536 that 16-bit indices can
    // address.
    std::vector<float> positions(3 * 30000, 0.0f);
    std::vector<uint16_t> list(3 * 10000);
    for (size_t i = 0; i < list.size(); ++i)
        list[i] = uint16_t(i);
    HandleRec * big = Open(GrGeosetCreate(30000, 0x1, positions.data(), uint32_t(list.size()), list.data(), 0));
    HandleRec * geometry[3] = {big, big, big};
    const float row[3][4] = {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
    const float uv[3][3] = {};
    // Must exist before the batch is made, so that the line logged during creation is caught.
    CTestLogLines log;
    HGrModel batch = Open(GrModelCreateBatch(3, geometry, Material(), row, row, row, uv, uv, 0));
    uint32_t count = 0;
    const void * data = nullptr;
    GrFvfCode format = 0;
    DdiGeosetGetData(GrModelTestPart(batch, 0).geosetId, &count, &data, &format);
    EXPECT_EQ(count, 60000u) << "two copies fit";
    uint32_t indexCount = 0, used = 0;
    const uint16_t * indices = nullptr;
    DdiGeosetGetIndices(GrModelTestPart(batch, 0).geosetId, &indexCount, &indices, &used);
    ASSERT_EQ(indexCount, 60000u);
    // The last index of the second copy: 29,999 plus the 30,000 vertices of the first.
    EXPECT_EQ(indices[59999], 59999);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("2 of 3 copies fit"), std::string::npos) << log.Lines()[0];
}

TEST_F(GrModels, ExtentOverGroupSpheres) {
    const float at[2] = {0, 0};
    // Starting at -1 shows that a reach of 0 was really written by the call.
    float reach = -1, range[2] = {};
    HGrModel flat = Model({Triangle(1, 1, 10, 0), Triangle(2, 2, 10, 0)});
    Identity(flat, 1);
    GrModelsGetExtent(1, &flat, at, &reach, range);
    EXPECT_EQ(reach, 0.0f);
    // Triangles of size 0 add nothing, so the range stays inverted, with its low end above its
    // high end. That is how an empty result is told apart from one at 0.
    EXPECT_EQ(range[0], std::numeric_limits<float>::infinity());
    EXPECT_EQ(range[1], -std::numeric_limits<float>::infinity());
    // The first triangle lies at (3, 4), which is 5 away from the point asked about, and its
    // sphere's radius comes on top. The second sets the low end of the range with its z of -5.
    HGrModel models[] = {Model({Triangle(3, 4, 10, 1)}), Model({Triangle(0, 0, -5, 2)})};
    Identity(models[0], 1);
    Identity(models[1], 1);
    GrModelsGetExtent(2, models, at, &reach, range);
    const float (*spheres)[4] = nullptr;
    GrModelObjectGetGroupSpheres(models[0], &spheres);
    EXPECT_NEAR(reach, 5 + spheres[0][3], 0.05f);  // the fast square root
    EXPECT_LT(range[0], -5.0f);
    EXPECT_GT(range[1], 10.0f);
}

TEST_F(GrModels, StageMatricesByCode) {
    HGrModel model = Model({Triangle(0, 0, 10)});
    const uint32_t id = GrModelTestPart(model, 0).modelId;
    GrTransformPush(GR_TRANSFORM_TEXTURE);
    for (uint32_t slot = 0; slot < 3; ++slot) {
        // Resets the top on each turn, so that a slot gets just its own translation of (slot, 10)
        // and nothing from the turn before.
        GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
        GrTransformTranslate(GR_TRANSFORM_TEXTURE, {float(slot), 10, 0});
        GrModelSetTextureTransform(model, slot);
    }
    GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
    const GrMatrix4x3 * first = nullptr;
    EXPECT_EQ(GrModelObjectGetTextureTransforms(model, &first), 3u);
    const DdiCallbacks & table = m_recorder.Table();
    // The code 0x0102 picks slot 2, as the x translation of 2 read back below shows.
    const int32_t codes[] = {0x0102, -1};
    const uint32_t threeD[] = {0, 1};
    const float * out = table.modelGetStageTextureMatrices(id, 2, codes, threeD);
    // The 2-D form: translation in the third row.
    EXPECT_EQ(out[8], 2.0f);
    EXPECT_EQ(out[9], 10.0f);
    EXPECT_EQ(out[10], 1.0f);
    // Slots 0 to 2 are set, so code 3 is the first one beyond them.
    const int32_t far[] = {3};
    EXPECT_ASSERTS(table.modelGetStageTextureMatrices(id, 1, far, threeD));
    EXPECT_ASSERTS(table.modelGetStageBumpMatrices(id, 1, codes));  // no bump matrices
    GrTransformPush(GR_TRANSFORM_TEXTURE2);
    GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE2);
    GrTransformScale(GR_TRANSFORM_TEXTURE2, {2, 3, 1});
    // Slot 2 again, because that is the slot the first code picks. The scale (2, 3) comes back on
    // the diagonal of a matrix of two by two floats.
    GrModelSetTextureTransform2(model, 2);
    GrTransformPop(GR_TRANSFORM_TEXTURE2, 1);
    const float * bump = table.modelGetStageBumpMatrices(id, 1, codes);
    EXPECT_EQ(bump[0], 2.0f);
    EXPECT_EQ(bump[3], 3.0f);
}

// Closing the last handle of a queued model ends the program with the model's user id logged.
TEST_F(GrModels, ClosingWhileQueuedIsFatal) {
    // The block runs in a child process, so its exit and its model leave the other tests alone.
    // The model is not passed to Open, because the block closes its handle itself. The temporary
    // vectors live until the end of the full expression, so their data stays valid during the
    // create call. The pattern demands the log line before the assert.
    EXPECT_EXIT(
        {
            TestPrintLogAndExitOnAssert();
            HGrModel model = GrModelCreate(1, std::vector<HandleRec *>{Triangle(0, 0, 10)}.data(),
                                           std::vector<HandleRec *>{Material()}.data(), nullptr, nullptr);
            GrModelSetUserId(model, 0x7);
            GrTestBindCamera(1, &model);
            Queue({model});
            HandleClose(model);
        },
        testing::ExitedWithCode(3), "<Model 0x7 closed while queued for render.\n>assert Model closed while in render queue");
}

// Closing the last handle of a model that a frame cache still uses ends the program likewise.
TEST_F(GrModels, ClosingWhileCachedIsFatal) {
    // Here the use count alone holds the model: it is never bound to a view or queued, so the
    // message must name the cache and not the queue.
    EXPECT_EXIT(
        {
            TestPrintLogAndExitOnAssert();
            HGrModel model = GrModelCreate(1, std::vector<HandleRec *>{Triangle(0, 0, 10)}.data(),
                                           std::vector<HandleRec *>{Material()}.data(), nullptr, nullptr);
            GrModelSetUserId(model, 0x8);
            GrModelsAddUse(1, &model);
            HandleClose(model);
        },
        testing::ExitedWithCode(3), "<Model 0x8 closed while cached.\n>assert Model closed while cached");
}
