// Material sets and material building on the recording back end. Each built material is compared
// with the one the core makes from the expected arguments: the core shares material objects by
// content, so equal ids mean equal stages, flags and sort class.
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDevInt.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/Support/GrRecorder.h"
#include "Engine/Model/MdlGlow.h"
#include "Engine/Model/MdlLoadFixture.h"
#include "Engine/Model/MdlMatBuild.h"
#include "Engine/Model/MdlTestDevice.h"

#include "Support/TestFolder.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

namespace {

// One texture stage as a test describes it. Geometry() spreads the two values over the parallel
// stageOps and stageFlags arrays and gives the other per-stage arrays fixed values.
struct Stage {
    uint32_t op;
    uint32_t flags;
};

// The state the helpers share is the recorder, the current device, the current geometry and the
// list of expected handles. A test sets up Geometry() and Device(), creates the default materials,
// and then compares the id from Built() with the one from Plain() or Stages().
class MdlMat : public CMdlLoadFixture {
protected:
    // A device without capability flags exists before each test body runs. A test that needs other
    // flags calls Device() again, which replaces this one.
    void SetUp() override {
        CMdlLoadFixture::SetUp();
        Device(0);
    }
    // The kept material handles go first and the device goes last, after the base fixture has torn
    // down, so the device is still there while the others clean up.
    void TearDown() override {
        for (HandleRec * handle : m_handles)
            HandleClose(handle);
        // The material mode lives outside the fixture. Without this reset, a test that sets mode 1
        // would change what the next test builds.
        ModelSetMaterialMode(0);
        CMdlLoadFixture::TearDown();
        if (m_device)
            HandleClose(m_device);
    }

    // A new default device on the recorder with these capability flags.
    void Device(uint32_t caps) {
        // The old device is closed before the new one is made, so the fixture owns one device at a
        // time and the flags replace the earlier ones instead of adding to them.
        if (m_device)
            HandleClose(m_device);
        m_device = MdlTestDevice(m_recorder, caps);
    }

    // A geometry of one texture entry whose stages draw the missing texture.
    ModelGeometry * Geometry(uint32_t kind, uint32_t sortOrder, const std::vector<Stage> & stages) {
        // This destroys the previous geometry and makes any pointer returned earlier invalid.
        // Built() has released and flushed its own set by then, so a loop may call Geometry()
        // again after each comparison.
        m_geometry = std::make_unique<ModelGeometry>(L"C:\\art\\glow.mdl");
        // The 0x80 here is what the expected materials carry as their material flags. The stage
        // count must match the number of elements pushed to each array below.
        m_geometry->textures.push_back({0x80, 0, uint32_t(stages.size()), sortOrder, 0, 0, kind});
        for (const Stage & s : stages) {
            m_geometry->stageFlags.push_back(s.flags);
            m_geometry->stageSources.push_back(0);
            m_geometry->stageValues.push_back({0, 0});
            m_geometry->stageOps.push_back(s.op);
            m_geometry->stageNames.push_back(0);
            // 6 is the value the loose-model test also gives to a stage with a texture of its own,
            // as opposed to one that reads an instance slot.
            m_geometry->stageSlots.push_back(6);
        }
        return m_geometry.get();
    }

    // The object id of the set's first material (key `key`, textures ready).
    uint32_t Built(int32_t key) {
        // The pointer starts null because acquiring also lets go of the set the pointer already
        // holds.
        ModelMaterialSet * set = nullptr;
        uint32_t flags = MDL_INSTANCE_TEXTURES_READY;
        ModelMaterialSetAcquire(m_geometry.get(), key, {}, 0, &set, &flags);
        // The id is read while the set is still held, since the flush below destroys the set.
        const uint32_t id = Id(set->materials[0]);
        ModelMaterialSetRelease(set);
        // Without the flush, a second call with the same key could get the earlier set back. Tests
        // change the device, the recorder's answer or the material mode between two calls and need
        // a fresh build each time.
        ModelMaterialSetsFlush();
        return id;
    }

    uint32_t Id(HGrMaterial material) { return GrMaterialGetInfo(GrMaterialFromHandle(material)).objectId; }
    // Takes ownership of the handle until TearDown, so the expected material stays alive while its
    // id is compared.
    uint32_t Keep(HGrMaterial material) {
        EXPECT_TRUE(material);
        m_handles.push_back(material);
        return Id(material);
    }
    HandleRec * Missing() const { return ModelDefaultTexture(MDL_TEX_MISSING); }

    // The plain material of `n` missing-texture stages.
    uint32_t Plain(std::vector<uint32_t> ops, std::vector<uint32_t> flags, uint32_t materialFlags, uint32_t sort) {
        // The stage count comes from `ops` alone, so `flags` must have as many elements.
        std::vector<HandleRec *> textures(ops.size(), Missing());
        std::vector<int32_t> zeros(ops.size(), 0);
        return Keep(GrMaterialCreate(uint32_t(ops.size()), textures.data(), ops.data(), flags.data(), zeros.data(),
                                     zeros.data(), materialFlags, sort));
    }
    // Fixed-function passes of missing-texture stages.
    uint32_t Stages(std::vector<uint32_t> blends, std::vector<uint32_t> perPass, std::vector<uint32_t> args,
                    std::vector<uint32_t> colourOps, std::vector<uint32_t> alphaOps, std::vector<uint32_t> flags,
                    uint32_t materialFlags, uint32_t sort) {
        // `blends` and `perPass` have one element per pass, the other lists one per stage over all
        // passes. The numbers in `perPass` must add up to the length of `args`: {1, 2} goes with
        // three stages.
        std::vector<HandleRec *> textures(args.size(), Missing());
        std::vector<int32_t> zeros(args.size(), 0);
        return Keep(GrMaterialCreateStages(uint32_t(blends.size()), blends.data(), perPass.data(),
                                           uint32_t(args.size()), args.data(), textures.data(), colourOps.data(),
                                           alphaOps.data(), flags.data(), zeros.data(), zeros.data(), materialFlags,
                                           sort));
    }

    // The device records into this object, so it must outlive the device. TearDown closes the
    // device while the members still exist.
    CGrRecorder                    m_recorder{DDI_BACKEND_DX9};
    HGrDevice                      m_device = nullptr;
    std::unique_ptr<ModelGeometry> m_geometry;
    // Handles the fixture owns, closed in TearDown. Besides Keep(), some tests push handles here
    // directly.
    std::vector<HandleRec *>       m_handles;
};

TEST_F(MdlMat, DefaultMaterialsAsTheTablesGiveThem) {
    ModelMaterialDefaultsCreate();
    struct Case {
        MdlDefaultMatId material;
        MdlDefaultTexId texture;
        uint32_t        op, stageFlags, materialFlags;
    };
    // Each row gives the one stage of a default material; the sort class is 0 for every row. Only
    // the complexity material goes without the material flag 0x80.
    const Case cases[] = {
        {MDL_MAT_RED, MDL_TEX_RED, 0, 0, 0x80},
        {MDL_MAT_GREEN, MDL_TEX_GREEN, 0, 0, 0x80},
        {MDL_MAT_WHITE, MDL_TEX_WHITE, 0, 0, 0x80},
        {MDL_MAT_WHITE_LINE, MDL_TEX_WHITE, 0, 0x400000, 0x80},
        {MDL_MAT_FALLBACK, MDL_TEX_WHITE, 0, 0x400062, 0x80},
        {MDL_MAT_RED_HALF, MDL_TEX_RED_HALF, 7, 0, 0x80},
        {MDL_MAT_GREEN_HALF, MDL_TEX_GREEN_HALF, 7, 0, 0x80},
        {MDL_MAT_BLUE_HALF, MDL_TEX_BLUE_HALF, 7, 0, 0x80},
        {MDL_MAT_COMPLEXITY, MDL_TEX_WHITE, 7, 0x1a, 0},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.material);
        HandleRec * texture = ModelDefaultTexture(c.texture);
        EXPECT_EQ(Id(ModelDefaultMaterial(c.material)),
                  Keep(GrMaterialCreate(1, &texture, &c.op, &c.stageFlags, nullptr, nullptr, c.materialFlags, 0)));
    }
    // Indexed by the value of MdlDefaultTexId, so the order of the colours must follow that enum.
    const uint32_t colours[MDL_TEX_COUNT] = {0x00000000, 0xFF300000, 0xFFFF0000, 0xFF00FF00,
                                             0xFFFFFFFF, 0x60FF0000, 0x6000FF00, 0x600000FF};
    for (uint32_t i = 0; i < MDL_TEX_COUNT; ++i) {
        // Textures are compared through one-stage materials that differ in nothing but the texture
        // handle. The ids match only if both handles lead to the same texture, so this also relies
        // on solid textures of one colour being shared.
        HandleRec * solid = GrBuildSolidTexture(colours[i]);
        HandleRec * texture = ModelDefaultTexture(MdlDefaultTexId(i));
        const uint32_t op = 0;
        EXPECT_EQ(Keep(GrMaterialCreate(1, &solid, &op, nullptr, nullptr, nullptr, 0, 0)),
                  Keep(GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, 0, 0)))
            << "texture " << i << " has the colour of the table";
        HandleClose(solid);
    }
    // Freed by hand so that the next line can check that the defaults are really gone.
    ModelMaterialDefaultsFree();
    EXPECT_FALSE(ModelMaterialDefaultsExist());
}

TEST_F(MdlMat, GlowFormsByDeviceCapability) {
    Geometry(1, 2, {{0, 0}, {13, 0x100}});
    // The built-in compiled material.
    Device(0x8000);
    // The defaults must exist before Missing() is used, both for the expected material and for the
    // stages built from the geometry.
    ModelMaterialDefaultsCreate();
    HandleRec * textures[2] = {Missing(), Missing()};
    const MdlGlowImage & b = MdlGlowMaterial(MDL_GLOW_B);
    EXPECT_EQ(Built(0), Keep(GrMaterialCreateFromData(b.size, b.data, 2, textures, 0, nullptr, 0x80)));
    // Fixed function: the second texture alone, pass value 0 for sort class 2 in an opaque set.
    Device(0);
    // One pass of one stage. The expected stage flags are 0x100, which belong to the second stage
    // of the geometry, so the first stage has left no trace.
    EXPECT_EQ(Built(0), Stages({0}, {1}, {0x603}, {14}, {14}, {0x100}, 0x80, 2));
    // A device that refuses it: the plain material.
    m_recorder.Answer(DDI_CMD_PREPARE_MATERIAL, DDI_FAILED);
    // The plain form keeps both stages with their own operations and flags. The refusal takes
    // effect because the previous Built() flushed its set and this call has to build again.
    EXPECT_EQ(Built(0), Plain({0, 13}, {0, 0x100}, 0x80, 2));
    // The recorder goes on refusing until told otherwise, which would turn the next comparison
    // into the plain form as well.
    m_recorder.Answer(DDI_CMD_PREPARE_MATERIAL, DDI_OK);
    // In the translucent set the pass value is 7 and the sort class 15.
    EXPECT_EQ(Built(1), Stages({7}, {1}, {0x603}, {14}, {14}, {0x100}, 0x80, 15));
}

TEST_F(MdlMat, ThreeStageGlowInMaterialModeOne) {
    Geometry(2, 4, {{0, 0}, {13, 0}, {14, 0x100}});
    Device(0x8000);
    // Set before the first Built(), because the mode decides which form is built. TearDown puts it
    // back to 0.
    ModelSetMaterialMode(1);
    ModelMaterialDefaultsCreate();
    HandleRec * textures[3] = {Missing(), Missing(), Missing()};
    const MdlGlowImage & c1 = MdlGlowMaterial(MDL_GLOW_C1);
    EXPECT_EQ(Built(0), Keep(GrMaterialCreateFromData(c1.size, c1.data, 3, textures, 0, nullptr, 0x80)));
    Device(0);
    // Two passes with 1 and 2 stages, three in all. The 0x100 that the geometry has on its third
    // stage is expected on the second stage here, and both stages of the second pass carry
    // 0x80000.
    EXPECT_EQ(Built(0), Stages({7, 14}, {1, 2}, {0xC03, 0x3, 2}, {14, 0, 16}, {14, 16, 14},
                               {0, 0x100 | 0x80000, 0x80000}, 0x80, 4));
}

TEST_F(MdlMat, TranslucentForms) {
    struct Case {
        const char *         what;
        std::vector<Stage>   stages;
        // A function and not a value, because the table is filled before the default materials are
        // created. The call in the loop below comes late enough for Missing() to find its texture.
        std::function<uint32_t()> expected;
    };
    // The flags show what each form does with its stages. In the first row 0x40100 comes out as
    // 0x100. In the glossy row 0x22 & 0xFFFBFF84 is 0, and a single stage remains. In B the 0x100
    // of the first stage is expected on the second. In C operation 3 becomes 4 and both stages
    // gain 0x12, so 0x100 turns into 0x112. The last row keeps its stages and its sort class 0.
    const Case cases[] = {
        {"A: operations 0 and 13", {{0, 0}, {13, 0x40100}},
         [&] { return Stages({7}, {2}, {0x221, 1}, {13, 16}, {0, 13}, {0, 0x100}, 0x80, 11); }},
        {"A, glossy first stage of operation 2", {{2, 0x22}, {14, 0x200022}},
         [&] { return Stages({7}, {1}, {0x603}, {13}, {13}, {0x22 & 0xFFFBFF84}, 0x80, 15); }},
        {"B: operations 0 and 5, second stage flags 0x22", {{0, 0x100}, {5, 0x22}},
         [&] { return Stages({7}, {2}, {0xC03, 9}, {13, 19}, {0, 0}, {0, 0x100}, 0x80, 11); }},
        {"C: every operation 3", {{3, 0x100}, {3, 0}},
         [&] { return Plain({4, 4}, {0x112, 0x12}, 0x80, 11); }},
        {"plain otherwise", {{0, 0}, {6, 0}},
         [&] { return Plain({0, 6}, {0, 0}, 0x80, 0); }},
    };
    ModelMaterialDefaultsCreate();
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        Geometry(0, 0, c.stages);
        EXPECT_EQ(Built(1), c.expected());
    }
}

TEST_F(MdlMat, MaterialModeOneTurnsGlossIntoItsOtherForm) {
    ModelMaterialDefaultsCreate();
    Geometry(0, 0, {{0, 0x22}});
    EXPECT_EQ(Built(0), Plain({0}, {0x22}, 0x80, 0));
    ModelSetMaterialMode(1);
    // The same geometry now gives stage flags 0x24 in place of 0x22, so bit 0x2 is exchanged for
    // 0x4, and the material gains the flag 0x2000.
    EXPECT_EQ(Built(0), Plain({0}, {0x24}, 0x80 | 0x2000, 0));
    EXPECT_EQ(ModelSortClass(0, 1), 15u);
    EXPECT_EQ(ModelSortClass(11, 0), 15u);
    EXPECT_EQ(ModelSortClass(2, 3), 11u);
}

TEST_F(MdlMat, SetsAreReusedAgedAndFlushed) {
    ASSERT_TRUE(Store(0x5801, Model(Anim())));
    ModelSetKeepCache(1);
    HModel model = ModelCreateSimple(Name(0x5801).c_str(), {0, 0, 0});
    ModelInstance * instance = ModelFromHandle(model);
    ModelGeometry * geometry = instance->geometry;
    // The plain set below must hold one material per entry, so this count is checked again there.
    ASSERT_EQ(geometry->EntryCount(), 8u);
    // The instance's own sets stay out of the counts below.
    for (ModelMaterialSet ** own : {&instance->opaqueSet, &instance->translucentSet}) {
        // The release only makes the set unused; the flush after the loop destroys it. The pointer
        // is cleared so that the instance has nothing left to release a second time.
        ModelMaterialSetRelease(*own);
        *own = nullptr;
    }
    ModelMaterialSetsFlush();
    const ModelSlotTextures slots{};
    ModelMaterialSet * set = nullptr;
    uint32_t flags = MDL_INSTANCE_TEXTURES_READY;

    // The translucent set's result flag comes and goes with the set.
    ModelMaterialSetAcquire(geometry, MDL_KEY_TRANSLUCENT, slots, 0, &set, &flags);
    EXPECT_EQ(flags, uint32_t(MDL_INSTANCE_TEXTURES_READY) | MDL_RESULT_TRANSLUCENT);
    // `set` still holds the translucent set, so this call releases that one. It therefore counts
    // as the one unused set below, and its result flag is taken off `flags` again.
    ModelMaterialSetAcquire(geometry, MDL_KEY_PLAIN, slots, 0, &set, &flags);
    EXPECT_EQ(flags, MDL_INSTANCE_TEXTURES_READY);
    ModelMaterialSet * const plain = set;
    EXPECT_EQ(plain->materials.size(), 8u);
    EXPECT_EQ(ModelMaterialSetsUnused(), 1u);

    // Within 10 s the same set; after 10 s unused it is gone.
    ModelMaterialSetRelease(set);
    set = nullptr;
    ModelMaterialSetsAge(999999);
    // Acquiring takes the plain set off the unused ones, so its age counts anew from the next
    // release.
    ModelMaterialSetAcquire(geometry, MDL_KEY_PLAIN, slots, 0, &set, &flags);
    EXPECT_EQ(set, plain);
    EXPECT_EQ(ModelMaterialSetsUnused(), 1u) << "the translucent set still waits";
    ModelMaterialSetRelease(set);
    // The ages run in units of which 1000000 make 10 s. The translucent set has now waited 999999
    // + 999999 units and is gone. The plain set, released just before this call, has waited 999999
    // and stays until the single unit below completes the 10 s.
    ModelMaterialSetsAge(999999);
    EXPECT_EQ(ModelMaterialSetsUnused(), 1u);
    ModelMaterialSetsAge(1);
    EXPECT_EQ(ModelMaterialSetsUnused(), 0u);
    // Destroying a set also takes it out of its geometry's list.
    EXPECT_TRUE(geometry->materialSets.empty());

    // A negative clock destroys every unused set at once.
    set = nullptr;
    ModelMaterialSetAcquire(geometry, MDL_KEY_PLAIN, slots, 0, &set, &flags);
    ModelMaterialSetRelease(set);
    // The clock is already above zero from the calls before, so adding the largest int32 takes it
    // out of range. It then starts again from 0.
    ModelMaterialSetsAge(std::numeric_limits<int32_t>::max());
    EXPECT_EQ(ModelMaterialClock(), 0);
    EXPECT_EQ(ModelMaterialSetsUnused(), 0u);

    // The material mode flushes only when it changes.
    set = nullptr;
    ModelMaterialSetAcquire(geometry, MDL_KEY_PLAIN, slots, 0, &set, &flags);
    ModelMaterialSetRelease(set);
    // The mode is already 0 here, so the unused set survives; only the change to 1 below destroys
    // it.
    ModelSetMaterialMode(0);
    EXPECT_EQ(ModelMaterialSetsUnused(), 1u);
    ModelSetMaterialMode(1);
    EXPECT_EQ(ModelMaterialSetsUnused(), 0u);
    ModelSetMaterialMode(0);

    // Waiting for textures is a build flag: skipping the wait gives another set.
    set = nullptr;
    // Without the textures-ready flag the set is built with MDL_BUILD_WAIT_READY, unlike the sets
    // acquired above.
    flags = 0;
    ModelMaterialSetAcquire(geometry, MDL_KEY_PLAIN, slots, 0, &set, &flags);
    EXPECT_EQ(set->buildFlags, MDL_BUILD_WAIT_READY);
    ModelMaterialSet * const waiting = set;
    ModelSkipTextureWait(1);
    ModelMaterialSetAcquire(geometry, MDL_KEY_PLAIN, slots, 0, &set, &flags);
    // The first set still exists, as the check of the list's front below shows, so the different
    // address means a different set and not reused memory.
    EXPECT_NE(set, waiting);
    EXPECT_EQ(set->buildFlags, 0u);
    // The switch is global and would otherwise reach later acquires and tests.
    ModelSkipTextureWait(0);
    EXPECT_EQ(geometry->materialSets.front(), waiting) << "the released set moves to the front";
    ModelMaterialSetRelease(set);
    HandleClose(model);
}

TEST_F(MdlMat, InstancesShareSetsUntilTheirSlotsDiffer) {
    ASSERT_TRUE(Store(0x5802, Model(Anim())));
    HModel a = ModelCreateSimple(Name(0x5802).c_str(), {0, 0, 0});
    HModel b = ModelCreateSimple(Name(0x5802).c_str(), {0, 0, 0});
    // Slot 1 is made empty in both instances so that it cannot tell their sets apart. Sets are
    // matched by slot textures, and two different handles are enough to split them.
    ModelSetTexture(a, 1, nullptr);
    ModelSetTexture(b, 1, nullptr);
    ModelInstance * ia = ModelFromHandle(a);
    ModelInstance * ib = ModelFromHandle(b);
    EXPECT_EQ(ia->opaqueSet, ib->opaqueSet);
    EXPECT_EQ(ia->translucentSet, ib->translucentSet);
    EXPECT_NE(ia->opaqueSet, ia->translucentSet);
    EXPECT_EQ(ia->flags & MDL_RESULT_TRANSLUCENT, 0u) << "the translucent set's flag stays off the instance";
    HandleRec * texture = GrBuildSolidTexture(0xFF102030);
    // Only the second instance changes, yet both of its sets are exchanged, because opaque and
    // translucent sets alike depend on the slots.
    ModelSetTexture(b, 1, texture);
    EXPECT_NE(ia->opaqueSet, ib->opaqueSet);
    EXPECT_NE(ia->translucentSet, ib->translucentSet);
    // With the wait switched off, the materials count as ready without regard to the state of
    // their textures.
    ModelSkipTextureWait(1);
    EXPECT_TRUE(ModelMaterialsReady(a));
    ModelSkipTextureWait(0);
    HandleClose(texture);
    HandleClose(a);
    HandleClose(b);
}

// An instance's slot texture and the geometry's second-table texture of the slot are read as
// new handles; preparing copies the first table's texture into the slot's.
TEST_F(MdlMat, SlotTexturesAreReadAndPreparedFromTheGeometrysTables) {
    ASSERT_TRUE(Store(0x5803, Model(Anim())));
    HModel model = ModelCreateSimple(Name(0x5803).c_str(), {0, 0, 0});
    ModelGeometry * g = ModelFromHandle(model)->geometry;
    // The target of the copy. The alphas tell the sources apart: 0x40 for `first`, 0xFF for
    // `second`.
    HandleRec * own = GrTextureCreateEmpty(IMG_ARGB_8888, {4, 4}, 0, 0);
    HandleRec * first = GrBuildSolidTexture(0x40FFFFFF);
    HandleRec * second = GrBuildSolidTexture(0xFF000000);
    ModelSetTexture(model, 4, own);
    // The tables get duplicates, so the test keeps its own three handles and closes them itself at
    // the end.
    g->slotTables[0][4] = HandleDuplicate(first);
    g->slotTables[1][4] = HandleDuplicate(second);
    HandleRec * texture = nullptr;
    HandleRec * geometryTexture = nullptr;
    ModelGetTexture(model, 4, &texture, &geometryTexture);
    ASSERT_TRUE(texture && geometryTexture);
    // The handles are new ones and differ from those put in, so the textures behind them are
    // compared.
    EXPECT_EQ(GrTextureRefFromHandle(texture), GrTextureRefFromHandle(own));
    EXPECT_EQ(GrTextureRefFromHandle(geometryTexture), GrTextureRefFromHandle(second));
    HandleClose(texture);
    HandleClose(geometryTexture);
    // `texture` still holds the old, closed handle value, so the null below shows that the call
    // writes its output for an empty slot too. The second output may be left out.
    ModelGetTexture(model, 3, &texture, nullptr);
    EXPECT_EQ(texture, nullptr) << "an empty slot";
    ModelPrepareTexture(model, 4);
    GrTextureFrameWork();
    // Read only after the frame's texture work has run. The value 0x40 is the alpha of `first`, so
    // the copy came from table 0 and not from table 1.
    EXPECT_EQ(GrTextureSampleAlpha(own, 0.5f, 0.5f, 0), 0x40u);
    ModelPrepareTexture(model, 3);  // nothing to copy into
    for (HandleRec * handle : {own, first, second})
        HandleClose(handle);
    HandleClose(model);
}

TEST_F(MdlMat, SlotTexturesLoadOnceIntoTheGeometry) {
    ModelMaterialDefaultsCreate();
    // A loose model: stage 0 its own texture, stage 1 slot 2 with a second texture.
    m_geometry = std::make_unique<ModelGeometry>(L"C:\\art\\loose\\m.mdl");
    ModelGeometry * g = m_geometry.get();
    g->textureNames = {L"Own.tga", L"slot.tga", L"second.tga"};
    g->textures.push_back({0, 0x8, 2, 0, 0, 0, 0});
    g->stageFlags = {0, 0};
    g->stageSources = {0, 0};
    g->stageValues = {{0, 0}, {0, 0}};
    g->stageOps = {0, 13};
    g->stageNames = {0, 1};
    // In the second stage, 2 is the slot and 0x20 asks for the second texture, which is why
    // slotTables[1][2] is expected to be filled below.
    g->stageSlots = {6, 2 | 0x20};
    ModelSlotTextures first{}, second{};
    ModelResolveSlotTextures(g, false, &first, 0);
    // The second resolve works on a geometry that is already loaded. The list keeps one element
    // per texture name, three in all, while the slot handle is made anew for this instance.
    ModelResolveSlotTextures(g, false, &second, 0);
    ASSERT_EQ(g->loadedTextures.size(), 3u);
    EXPECT_TRUE(g->loadedTextures[0]);
    EXPECT_TRUE(g->slotTables[0][2] && g->slotTables[1][2]);
    EXPECT_TRUE(first[2] && second[2]);
    EXPECT_NE(first[2], second[2]) << "each instance its own handle";
    // Only slot 2 is named by a stage, so the other five stay empty.
    EXPECT_EQ(std::count(first.begin(), first.end(), nullptr), 5);
    ModelMaterialSet * a = nullptr;
    ModelMaterialSet * b = nullptr;
    uint32_t flags = MDL_INSTANCE_TEXTURES_READY;
    ModelMaterialSetAcquire(g, 0, first, 0, &a, &flags);
    ModelMaterialSetAcquire(g, 0, second, 0, &b, &flags);
    // Both slots lead to the same texture file, but sets are matched by handle, so the two
    // instances get separate sets.
    EXPECT_NE(a, b);
    ModelMaterialSetRelease(a);
    ModelMaterialSetRelease(b);
    // The resolved slot handles belong to the caller, who closes them after the sets that use them
    // are released.
    for (HandleRec * texture : {first[2], second[2]})
        HandleClose(texture);
    // Clears the handle closed above, so that it is not passed on with the next geometry.
    first = {};

    // An archive model names textures by id only: a disk name draws the missing texture.
    m_geometry = std::make_unique<ModelGeometry>(L"#00005900");
    g = m_geometry.get();
    g->textureNames = {L"own.tga"};
    g->textures.push_back({0, 0, 1, 0, 0, 0, 0});
    g->stageFlags = {0};
    g->stageSources = {0};
    g->stageValues = {{0, 0}};
    g->stageOps = {0};
    g->stageNames = {0};
    g->stageSlots = {6};
    ModelResolveSlotTextures(g, false, &first, 0);
    ModelResolveSlotTextures(g, false, &first, 0);
    ASSERT_TRUE(g->loadedTextures[0]);
    HandleRec * missing = Missing();
    const uint32_t op = 0;
    EXPECT_EQ(Built(0), Keep(GrMaterialCreate(1, &missing, &op, nullptr, nullptr, nullptr, 0, 0)));
}

// ---- driven by tools/content/qmet.py --run: compiled materials replaced through the effects
// file it generated, as its own reader expects them (compiled.txt) --------------------------

class MdlMatForPython : public MdlMat {};

// The prefix keeps this test out of normal runs. It needs OV_QMET_DIR to name the folder with the
// generated effects file and compiled.txt.
TEST_F(MdlMatForPython, DISABLED_CompiledMaterialsReplacedByKey) {
    const char * folder = std::getenv("OV_QMET_DIR");
    ASSERT_NE(folder, nullptr);
    const std::string base = std::string(folder) + "\\";
    const std::string effects = TestReadFile(base + std::to_string(MDL_EFFECTS_FILE_ID) + ".qmet");
    PutStream(MDL_EFFECTS_FILE_ID, 0, MdlBytes(effects.begin(), effects.end()));
    ModelEffectsLoad(MDL_EFFECTS_FILE_ID, nullptr);
    ASSERT_NE(ModelEffectsArchiveTable()->header, nullptr);
    ModelMaterialDefaultsCreate();

    // One compiled material per id the file lists (and one it lacks), each with four stage
    // references to slots 0-3 and two constant vectors of its own.
    std::ifstream cases(base + "compiled.txt");
    std::string line;
    // The first line of compiled.txt lists the material ids. Each later line is one case: key,
    // material index, and either F or a replacement id with its texture sources.
    std::getline(cases, line);
    std::istringstream ids(line);
    m_geometry = std::make_unique<ModelGeometry>(L"#00005900");
    m_geometry->textureNames = {L"unused"};
    uint32_t m = 0;
    // Stops at the first field that is not a number or at the end of the line, leaving `m` as the
    // number of materials.
    for (uint32_t id; ids >> id; ++m) {
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(id, name);
        m_geometry->materialNames.push_back(name);
        // 4 and 2 are the numbers of stage references and vectors pushed for each material below.
        m_geometry->materials.push_back({0x80, 0, m, 4, 0, 0, 0, 0, 2});
        for (uint32_t slot = 0; slot < 4; ++slot)
            m_geometry->stageRefs.push_back({0, 0, slot});
        // The vector values differ for each material: material 3 has 1030 and 1031. A mix-up of
        // constants between materials therefore changes the result.
        for (uint32_t v = 0; v < 2; ++v)
            m_geometry->vectors.push_back({0, 0, 1000 + 10 * m + v});
    }
    ModelSlotTextures slots{};
    for (uint32_t slot = 0; slot < 4; ++slot)
        slots[slot] = GrBuildSolidTexture(0xFF000010 + slot);
    // Loads what the builder should have made. The constants are worked out from the material
    // index by the same rule as above, and the handle is kept so that the returned object stays
    // valid.
    const auto expected = [&](const std::wstring & name, std::vector<HandleRec *> textures, uint32_t material) {
        const uint32_t constants[2] = {1000 + 10 * material, 1001 + 10 * material};
        HGrMaterial loaded = GrMaterialLoad(name.c_str(), uint32_t(textures.size()), textures.data(), 2, constants,
                                            0x80 | 0x4000);
        m_handles.push_back(loaded);
        return GrMaterialFromHandle(loaded);
    };
    const auto built = [&](int32_t key, uint32_t material) {
        ModelMaterialSet * set = nullptr;
        uint32_t flags = MDL_INSTANCE_TEXTURES_READY;
        ModelMaterialSetAcquire(m_geometry.get(), key, slots, 0, &set, &flags);
        CGrMaterial * object = GrMaterialFromHandle(set->materials[material]);
        // Released but not flushed: the unused set keeps the material alive, so the returned
        // pointer can still be compared. The flush comes at the end of each case.
        ModelMaterialSetRelease(set);
        return object;
    };
    // Key 0: each material is its own.
    for (uint32_t i = 0; i < m; ++i)
        EXPECT_EQ(built(0, i), expected(m_geometry->materialNames[i], {slots[0], slots[1], slots[2], slots[3]}, i));

    CGrMaterial * fallback = GrMaterialFromHandle(ModelDefaultMaterial(MDL_MAT_FALLBACK));
    const auto & fileTextures = ModelEffectsArchiveTable()->fileTextures;
    uint32_t compared = 0;
    while (std::getline(cases, line)) {
        std::istringstream fields(line);
        uint32_t key = 0, material = 0;
        std::string replacement;
        fields >> key >> material >> replacement;
        SCOPED_TRACE(line);
        // Must exist before built() runs, as it has to catch the lines written during the build.
        CTestLogLines log;
        CGrMaterial * object = built(int32_t(key), material);
        if (replacement == "F") {
            EXPECT_EQ(object, fallback);
            uint32_t full = MDL_EFFECT_MAX_STAGES, result = 0;
            ModelEffectStages none{};
            // The fallback can also stand for an effect that was found, so the log line is
            // required only when the lookup itself fails for this key.
            if (!ModelLookupEffect(ModelEffectsArchiveTable(), key, &full, &none, 0, &result, nullptr)) {
                char text[64];
                std::snprintf(text, sizeof text, "no effect found for 0x%x", key);
                EXPECT_NE(std::find(log.Lines().begin(), log.Lines().end(), text), log.Lines().end());
            }
        } else {
            wchar_t name[FILE_NAME_CHARS];
            FileIdToName(uint32_t(std::stoul(replacement)), name);
            std::vector<HandleRec *> textures;
            // Each source is a letter and an index: f2 is texture 2 of the effects file, and any
            // other letter with 1 is slot 1. An index out of range throws and fails the test.
            for (std::string source; fields >> source;)
                textures.push_back(source[0] == 'f' ? fileTextures.at(std::stoul(source.substr(1)))
                                                    : slots.at(std::stoul(source.substr(1))));
            EXPECT_EQ(object, expected(name, textures, material));
        }
        ModelMaterialSetsFlush();
        ++compared;
    }
    // A short or empty case list would otherwise pass without comparing anything.
    EXPECT_GT(compared, 20u);
    for (HandleRec * texture : slots)
        if (texture)
            HandleClose(texture);

    // 14 stages of its own and an effect of three: 16 stages, the third effect stage dropped;
    // an entry whose first operation is 3 or whose sort order is 11 takes no effect stages.
    struct Case {
        uint32_t firstOp, sortOrder;
        bool     effect;
    };
    for (const Case & c : {Case{0, 0, true}, Case{3, 0, false}, Case{0, 11, false}}) {
        SCOPED_TRACE(testing::Message() << c.firstOp << " " << c.sortOrder);
        // 14 stages and an effect of three would make 17, one more than the 16 that fit.
        std::vector<Stage> stages(14, Stage{13, 0});
        stages[0].op = c.firstOp;
        Geometry(0, c.sortOrder, stages);
        ModelStages want;
        want.count = 14;
        // Fills by hand the stages the builder is expected to gather from the geometry. Flags,
        // sources and transforms are all 0.
        for (uint32_t i = 0; i < 14; ++i) {
            want.textures[i] = Missing();
            want.ops[i] = stages[i].op;
            want.flags[i] = want.sources[i] = int32_t(want.transforms[i] = 0);
        }
        uint32_t result = 0;
        if (c.effect) {
            // The lookup appends after the stages already in `want` and raises the count from 14
            // to 16. The key is the one the set is acquired with below.
            ASSERT_TRUE(ModelLookupEffect(ModelEffectsArchiveTable(), 0x00050709, &want.count, &want, 0, &result,
                                          nullptr));
        }
        EXPECT_EQ(want.count, c.effect ? 16u : 14u);
        HGrMaterial expected = GrMaterialCreate(want.count, want.textures, want.ops, want.flags, want.sources,
                                                want.Transforms(), 0x80, c.sortOrder);
        m_handles.push_back(expected);
        ModelMaterialSet * set = nullptr;
        uint32_t flags = MDL_INSTANCE_TEXTURES_READY;
        ModelMaterialSetAcquire(m_geometry.get(), 0x00050709, {}, 0, &set, &flags);
        EXPECT_EQ(GrMaterialFromHandle(set->materials[0]), GrMaterialFromHandle(expected));
        // Shows that the match above is not just two fallback materials.
        EXPECT_NE(GrMaterialFromHandle(set->materials[0]), fallback);
        ModelMaterialSetRelease(set);
        // The next round replaces the geometry, so its unused set has to go first.
        ModelMaterialSetsFlush();
    }
}

}  // namespace
