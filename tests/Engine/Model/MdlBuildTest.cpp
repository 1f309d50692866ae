// Instances built into render models from packed test models: parts, colours, user ids and
// shared geosets, material sets by effect key and opacity, ambient sounds through the sound
// call trace, the placeholder, and the collision stream.
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Model/MdlBuild.h"
#include "Engine/Model/MdlLoadFixture.h"
#include "Engine/Model/MdlMatSet.h"
#include "Engine/Model/MdlSound.h"

#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace {

using MdlBuild = CMdlLoadFixture;

// Counts the lines that contain the text anywhere, so a line holding it twice still counts once.
// Callers can pass a fragment such as ", 0x811, 13, 24, 35, " and need not know the rest of the
// line.
size_t CountLines(const CTestLogLines & log, const std::string & text) {
    return size_t(std::count_if(log.Lines().begin(), log.Lines().end(),
                                [&](const std::string & line) { return line.find(text) != std::string::npos; }));
}

// A render part reports its material as an object id, while a material set holds handles. Turning
// the handle into the same id lets the tests compare the two.
uint32_t MaterialId(HandleRec * material) {
    return GrMaterialGetInfo(GrMaterialFromHandle(material)).objectId;
}

// The material object drawn by part 0 of the instance.
uint32_t PartMaterial(const ModelInstance * m) {
    // Part 0 is enough because the plain test model builds exactly one part, as
    // PartsColoursAndSharedGeosets asserts.
    return GrModelTestPart(m->renderModel, 0).materialObjectId;
}

// Both instances stay open until the end, since the sharing checks compare what two live instances
// of one file hold.
TEST_F(MdlBuild, PartsColoursAndSharedGeosets) {
    ASSERT_TRUE(Store(0x5a01, Model(Anim())));
    HModel a = ModelCreateSimple(Name(0x5a01).c_str(), {});
    HModel b = ModelCreateSimple(Name(0x5a01).c_str(), {});
    ModelInstance * m = ModelFromHandle(a);
    ASSERT_EQ(ModelIsLoaded(a), 1u);
    ASSERT_EQ(GrModelTestPartCount(m->renderModel), 1u);
    const GrModelPart & part = GrModelTestPart(m->renderModel, 0);
    // Each tint channel is scaled by 255 and cut to a whole number: 0.4 gives 102 (0x66), and 0.5
    // gives 127.5, kept as 127 (0x7F). The opacity fills the top byte.
    EXPECT_EQ(part.argb, 0xFF66667Fu) << "opacity 255 and the creation tint (0.4, 0.4, 0.5)";
    // The user id is the file id 0x5a01 with 0xF0000000 set above it.
    EXPECT_EQ(GrModelObjectGetUserId(m->renderModel), 0xF0005a01u);
    EXPECT_EQ(m->detail, uint32_t(MODEL_DETAIL_LEVEL_1));
    EXPECT_EQ(m->flags & MODEL_FLAG_ANIMATED, uint32_t(MODEL_FLAG_ANIMATED));
    const std::vector<uint32_t> indexes = ModelPartMaterialIndexes(m->geometry);
    ASSERT_EQ(indexes.size(), 1u);
    // The index read from the geometry selects the entry in the set's material list. The same
    // index serves the opaque and the translucent set, so it stays valid when the instance changes
    // sets.
    EXPECT_EQ(part.materialObjectId, MaterialId(m->opaqueSet->materials[indexes[0]]));
    // Equal index counts on every level: one geoset, shared by both instances.
    ASSERT_EQ(m->geometry->lods.size(), 3u);
    // The objects behind the handles are compared, not the handles, because it is the geoset that
    // has to be shared between levels.
    for (HGrGeoset level : m->geometry->lods)
        EXPECT_EQ(GrGeometryFromHandle(level), GrGeometryFromHandle(m->geometry->lods[0]));
    EXPECT_EQ(GrModelTestPart(ModelFromHandle(b)->renderModel, 0).geosetId, part.geosetId);
    EXPECT_EQ(ModelFromHandle(b)->opaqueSet, m->opaqueSet);
    EXPECT_EQ(ModelFromHandle(b)->translucentSet, m->translucentSet);
    HandleClose(a);
    HandleClose(b);
}

// The flag passed at creation may only add its own bit: the level stored in the same word must
// come out the same with and without it.
TEST_F(MdlBuild, TexturesReadyAtCreationMarkTheDetailWord) {
    ASSERT_TRUE(Store(0x5a0d, Model(Anim())));
    for (uint32_t flags : {0u, uint32_t(MODEL_CREATE_TEXTURES_READY)}) {
        SCOPED_TRACE(flags);
        HModel model = ModelCreate(Name(0x5a0d).c_str(), {}, flags, nullptr);
        EXPECT_EQ(ModelFromHandle(model)->detail,
                  uint32_t(MODEL_DETAIL_LEVEL_1) | (flags ? uint32_t(MODEL_DETAIL_TEXTURES_READY) : 0u));
        HandleClose(model);
    }
}

// Two routes lead to the placeholder: a file without sequences, and a geometry refused while the
// instance is built. Both must then ignore effects, opacity and fade distance in the same way.
TEST_F(MdlBuild, PlaceholdersTakeNoEffectsOrOpacity) {
    MdlTestAnim noSequences = Anim();
    noSequences.sequences.clear();
    ASSERT_TRUE(Store(0x5a02, Model(noSequences)));
    // A projected stage naming a texture animation the file lacks: the geometry is refused.
    ASSERT_TRUE(Store(0x5a03, Model(Anim())));
    ModelGeometry * geometry = nullptr;
    ModelFile * file = nullptr;
    ModelLoad(Name(0x5a03).c_str(), &geometry, &file, nullptr);
    // The damage is done to the loaded geometry, not to the stored image, so loading succeeds and
    // the refusal has to come from ModelCreateInstance.
    geometry->stageSources[0] = -1;
    geometry->stageFlags[0] |= 0x800;
    geometry->stageValues[0][0] = 0x77;
    struct {
        HModel      model;
        const char * logged;
    } cases[2] = {};
    {
        CTestLogLines log(true);
        cases[0] = {ModelCreateSimple(Name(0x5a02).c_str(), {}), nullptr};
        cases[1] = {ModelCreateInstance(file, geometry, 0, {}, nullptr),
                    "Model: '0x005a03' projects a texture animation its file lacks; drawn as the placeholder"};
        // Counted while the log is still in scope. Only the second case has an expected text; the
        // first entry's is null and must not be passed to CountLines.
        EXPECT_EQ(CountLines(log, cases[1].logged), 1u);
    }
    for (const auto & c : cases) {
        ModelInstance * m = ModelFromHandle(c.model);
        // A placeholder has a render model to draw and still reports that it is not loaded, so a
        // render model alone does not prove that the file's own geometry was built.
        EXPECT_EQ(ModelIsLoaded(c.model), 0u);
        EXPECT_TRUE(m->renderModel) << "the cylinder";
        ModelAddMaterialEffect(c.model, 9);
        EXPECT_EQ(m->effects, (std::array<uint8_t, 4>{})) << "ignored and forgotten";
        ModelSetOpacity(c.model, 10);
        EXPECT_EQ(m->requestedOpacity, 255u);
        // Without this flag the fade distance would be ignored for any model, as
        // FadeDistanceOnlyForFadingFiles shows. Setting it leaves being a placeholder as the only
        // reason for the distance to stay infinite.
        m->file->recordFlags |= MDL_FILE_DISTANCE_FADE;
        ModelSetFadeDistance(c.model, 10);
        EXPECT_EQ(m->impostorDistanceSq, std::numeric_limits<float>::infinity());
        HandleClose(c.model);
    }
}

// A constant vector's key that names no texture animation becomes the texture-transform count of
// the render model: a damaged one past a byte is refused instead of sizing a huge allocation.
TEST_F(MdlBuild, AVectorKeyPastAByteNamingNoAnimationIsRefused) {
    ASSERT_TRUE(Store(0x5a04, Model(Anim())));
    ModelGeometry * geometry = nullptr;
    ModelFile * file = nullptr;
    ModelLoad(Name(0x5a04).c_str(), &geometry, &file, nullptr);
    // Added after loading, so the check under test is the one made while building the instance.
    // The key is far above 255 and matches no animation of the file.
    geometry->vectors.push_back({0, 0, 0xC9000002});
    CTestLogLines log(true);
    const HModel model = ModelCreateInstance(file, geometry, 0, {}, nullptr);
    EXPECT_EQ(CountLines(log, "Model: '0x005a04' names a texture transform past its range; drawn as the placeholder"), 1u);
    EXPECT_EQ(ModelIsLoaded(model), 0u);
    HandleClose(model);
}

TEST_F(MdlBuild, EffectKeysChooseTheOpaqueSet) {
    ASSERT_TRUE(Store(0x5a04, Model(Anim())));
    HModel model = ModelCreateSimple(Name(0x5a04).c_str(), {});
    ModelInstance * m = ModelFromHandle(model);
    const ModelMaterialSet * plain = m->opaqueSet;
    for (uint32_t id : {5u, 9u, 7u})
        ModelAddMaterialEffect(model, id);
    // The ids went in as 5, 9, 7 and are held in descending order, so the order of adding does not
    // affect the set that is chosen.
    EXPECT_EQ(m->effects, (std::array<uint8_t, 4>{9, 7, 5, 0}));
    // The first effect byte is the lowest byte of the key: 9, then 7 shifted by 8, then 5 shifted
    // by 16, gives 0x00050709. With 7 removed, 5 moves down a place and the key becomes
    // 0x00000509.
    EXPECT_EQ(m->opaqueSet->key, 0x00050709);
    const ModelMaterialSet * three = m->opaqueSet;
    ModelRemoveMaterialEffect(model, 3);
    EXPECT_EQ(m->opaqueSet, three) << "an absent id changes nothing";
    ModelRemoveMaterialEffect(model, 7);
    EXPECT_EQ(m->opaqueSet->key, 0x00000509);
    for (uint32_t id : {5u, 9u})
        ModelRemoveMaterialEffect(model, id);
    EXPECT_EQ(m->opaqueSet, plain) << "the plain set waited in the cache";
    // Going back to the plain set must also reach the drawn part; the instance's set pointer alone
    // would not show that.
    EXPECT_EQ(PartMaterial(m), MaterialId(plain->materials[ModelPartMaterialIndexes(m->geometry)[0]]));
    HandleClose(model);
}

TEST_F(MdlBuild, EffectBytesStaySortedAndAtMostFour) {
    ASSERT_TRUE(Store(0x5a09, Model(Anim())));
    HModel model = ModelCreateSimple(Name(0x5a09).c_str(), {});
    ModelInstance * m = ModelFromHandle(model);
    // The steps run on one instance, each starting from the bytes the last one left. With 9, 7, 5,
    // 3 held, adding 1 is dropped because it is below them all, while adding 8 pushes out 3.
    // Removing 3 afterwards therefore finds nothing, and removing 9 moves the others down one
    // place.
    const struct {
        bool                   add;
        uint32_t               id;
        std::array<uint8_t, 4> effects;
        bool                   sameSet;  // no set acquired
    } steps[] = {
        {true, 5, {5, 0, 0, 0}, false},  {true, 9, {9, 5, 0, 0}, false}, {true, 7, {9, 7, 5, 0}, false},
        {true, 5, {9, 7, 5, 0}, true},   {true, 3, {9, 7, 5, 3}, false}, {true, 1, {9, 7, 5, 3}, true},
        {true, 8, {9, 8, 7, 5}, false},  {false, 3, {9, 8, 7, 5}, true}, {false, 9, {8, 7, 5, 0}, false},
    };
    for (const auto & s : steps) {
        SCOPED_TRACE(testing::Message() << (s.add ? "add " : "remove ") << s.id);
        const ModelMaterialSet * before = m->opaqueSet;
        if (s.add)
            ModelAddMaterialEffect(model, s.id);
        else
            ModelRemoveMaterialEffect(model, s.id);
        EXPECT_EQ(m->effects, s.effects);
        // Builds the expected key from the expected bytes, slot i at bit 8 * i, so 9, 5, 0, 0
        // becomes 0x0509. This ties the set's key to the bytes after every step.
        uint32_t key = 0;
        for (uint32_t i = 0; i < 4; ++i)
            key |= uint32_t(s.effects[i]) << (8 * i);
        EXPECT_EQ(uint32_t(m->opaqueSet->key), key);
        if (s.sameSet) {
            EXPECT_EQ(m->opaqueSet, before);
        }
    }
    HandleClose(model);
}

TEST_F(MdlBuild, TintOfParameterRecordZeroUnderTheSetsTintFlag) {
    ASSERT_TRUE(Store(0x5a0a, Model(Anim())));
    HModel model = ModelCreateSimple(Name(0x5a0a).c_str(), {});
    ModelInstance * m = ModelFromHandle(model);
    const uint32_t base = GrModelTestPart(m->renderModel, 0).argb;
    // Record 0 recolours the part at once, but only under the tint flag: 0.5 gives 0x7F, 0.25
    // gives 0x3F and 1.0 gives 0xFF, while alpha stays 0xFF although the fourth value is 0. Record
    // 3 leaves the colour alone and only raises the colours flag.
    const struct {
        bool     tintSet;  // the held set's result flag
        uint32_t index;
        float    values[4];
        uint32_t argb;
        bool     colours;  // colours to be re-applied
    } cases[] = {
        {false, 0, {0.5f, 0.25f, 1.0f, 0.0f}, base, false},  // stored only
        {true, 0, {0.5f, 0.25f, 1.0f, 0.0f}, 0xFF7F3FFF, false},
        {true, 1, {0.1f, 0.1f, 0.1f, 0.1f}, base, false},
        {true, 3, {0.1f, 0.1f, 0.1f, 0.1f}, base, true},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << c.tintSet << " " << c.index);
        // Colour and both flags are put back before each case, otherwise a tint or a raised flag
        // from an earlier case would pass for the result of this one.
        GrModelSetPartColor(m->renderModel, 0, base);
        m->flags = c.tintSet ? m->flags | MDL_RESULT_TINT : m->flags & ~uint32_t(MDL_RESULT_TINT);
        m->flags &= ~uint32_t(MODEL_FLAG_COLORS);
        ModelSetTextureParams(model, c.index, c.values);
        EXPECT_EQ(GrModelTestPart(m->renderModel, 0).argb, c.argb);
        EXPECT_EQ((m->flags & MODEL_FLAG_COLORS) != 0, c.colours);
        // The values are stored in every case, including the one where the tint flag is off and
        // nothing is drawn differently.
        EXPECT_EQ(m->textureParams[c.index][1], c.values[1]);
    }
    HandleClose(model);
}

TEST_F(MdlBuild, FadeDistanceOnlyForFadingFiles) {
    ASSERT_TRUE(Store(0x5a0b, Model(Anim())));
    HModel model = ModelCreateSimple(Name(0x5a0b).c_str(), {});
    ModelInstance * m = ModelFromHandle(model);
    const float own = m->file->fadeDistance;
    // The case with distance 0 expects the file's own distance squared. If that were 0 too, the
    // fallback could not be told from simply squaring the argument.
    ASSERT_GT(own, 0.0f);
    const float inf = std::numeric_limits<float>::infinity();
    // The distance is stored squared but keeps its sign: 100 becomes 10000 and -100 becomes
    // -10000. Infinity switches the fade off, which clears the impostor flag and marks the
    // instance dirty.
    const struct {
        bool     fading;  // the file's distance-fade flag
        float    distance;
        float    squared;
        uint32_t impostor;  // the impostor flag afterwards (set before each case)
    } cases[] = {
        {false, 100, inf, MODEL_FLAG_IMPOSTOR},  // ignored
        {true, 100, 10000, MODEL_FLAG_IMPOSTOR},
        {true, 0, own * own, MODEL_FLAG_IMPOSTOR},  // the file's own distance
        {true, -100, -10000, MODEL_FLAG_IMPOSTOR},  // never shown
        {true, inf, inf, 0},
    };
    const uint32_t fileFlags = m->file->recordFlags;
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << c.fading << " " << c.distance);
        m->file->recordFlags = c.fading ? fileFlags | MDL_FILE_DISTANCE_FADE : fileFlags & ~uint32_t(MDL_FILE_DISTANCE_FADE);
        // Starting from infinity shows that the ignored case wrote nothing. The last case also
        // ends at infinity, so there the impostor and dirty flags set up on the next line carry
        // the proof.
        m->impostorDistanceSq = inf;
        m->flags = (m->flags | MODEL_FLAG_IMPOSTOR) & ~uint32_t(MODEL_FLAG_DIRTY);
        ModelSetFadeDistance(model, c.distance);
        EXPECT_EQ(m->impostorDistanceSq, c.squared);
        EXPECT_EQ(m->flags & MODEL_FLAG_IMPOSTOR, c.impostor);
        EXPECT_EQ((m->flags & MODEL_FLAG_DIRTY) != 0, c.impostor == 0);
    }
    // The flags belong to the loaded file and not to this instance, so they are restored before
    // the handle is closed.
    m->file->recordFlags = fileFlags;
    HandleClose(model);
}

TEST_F(MdlBuild, CloudWithoutItsScaleTrackIsLoggedAndBuilt) {
    ASSERT_TRUE(Store(0x5a0c, Model(Anim())));
    ModelGeometry * geometry = nullptr;
    ModelFile * file = nullptr;
    ModelLoad(Name(0x5a0c).c_str(), &geometry, &file, nullptr);
    // With no scalar tracks in the file, the cloud's scale key 0x1234 cannot be found, whatever
    // its value.
    ASSERT_TRUE(geometry && file && file->scalarTracks.empty());
    // One cloud on no bone, of material 0, whose size track the file lacks.
    MdlCloud cloud{};
    cloud.bone = -1;
    cloud.size = 1;
    cloud.lifeMinimum = 1;
    cloud.lifeMaximum = 2;
    cloud.scaleKey = 0x1234;
    // A byte offset into the geometry's data, not a pointer. It has to be taken before the record
    // is appended, while the size is still the place where the record will start.
    geometry->clouds = uint32_t(geometry->data.size());
    geometry->cloudCount = 1;
    const auto * bytes = reinterpret_cast<const uint8_t *>(&cloud);
    geometry->data.insert(geometry->data.end(), bytes, bytes + sizeof(cloud));
    CTestLogLines log;  // level 2 only
    HModel model = ModelCreateInstance(file, geometry, 0, {}, nullptr);
    ModelInstance * m = ModelFromHandle(model);
    EXPECT_EQ(ModelIsLoaded(model), 1u);
    EXPECT_EQ(CountLines(log, "0x005a0c: missing cloud scale anim"), 1u);
    // The mesh part and the cloud's part: a missing scale track costs a log line, not the cloud,
    // and the model still counts as loaded.
    EXPECT_EQ(GrModelTestPartCount(m->renderModel), 2u);
    EXPECT_EQ(m->clouds.size(), 1u);
    HandleClose(model);
}

TEST_F(MdlBuild, OpacityReassignsMaterialsWhenItLeavesOrReaches255) {
    ASSERT_TRUE(Store(0x5a05, Model(Anim())));
    HModel model = ModelCreateSimple(Name(0x5a05).c_str(), {});
    ModelInstance * m = ModelFromHandle(model);
    const uint32_t index = ModelPartMaterialIndexes(m->geometry)[0];
    const uint32_t opaque = MaterialId(m->opaqueSet->materials[index]);
    const uint32_t translucent = MaterialId(m->translucentSet->materials[index]);
    ASSERT_NE(opaque, translucent);
    // A material that belongs to neither set. It is put on the part before each step, so a
    // reassignment shows as its disappearance and an untouched part as its presence.
    HGrMaterial marker = GrBuildSolidMaterial(0xFF00FF00);
    const struct {
        uint32_t opacity;
        uint32_t material;  // 0: the marker stays
    } steps[] = {{128, translucent}, {64, 0}, {255, opaque}, {255, 0}};
    // The instance starts at 255. Going to 128 leaves full opacity and takes the translucent
    // material; 128 to 64 stays below it and assigns nothing; 64 to 255 brings the opaque one
    // back; 255 again assigns nothing.
    for (const auto & s : steps) {
        SCOPED_TRACE(s.opacity);
        GrModelSetPartMaterial(m->renderModel, 0, marker);
        EXPECT_EQ(ModelSetOpacityInternal(m, s.opacity, 0), 1u);
        EXPECT_EQ(PartMaterial(m), s.material ? s.material : MaterialId(marker));
        EXPECT_TRUE(m->flags & MODEL_FLAG_COLORS);
    }
    HandleClose(marker);
    HandleClose(model);
}

TEST_F(MdlBuild, AmbientSoundsStartAtTheirOffsetUnlessSoundsAreOff) {
    MdlTestAnim anim = Anim();
    // Record body: name 1, argument 2, offset (3, 4, 5). One ambient, one of sequence 5.
    anim.sounds = {{0, MDL_SOUND_ANY_SEQUENCE_ID, 0}, {0, 5, 0}};
    ASSERT_TRUE(Store(0x5a06, ModelWithSounds(anim, 0x5a10)));
    SndDevSetCallTrace(true);
    for (uint32_t flags : {0u, uint32_t(MODEL_CREATE_NO_SOUNDS)}) {
        SCOPED_TRACE(flags);
        // The log has to be open before ModelCreate, because the ambient sound is started during
        // creation.
        CTestLogLines log(true);
        HModel model = ModelCreate(Name(0x5a06).c_str(), {10, 20, 30}, flags, nullptr);
        ModelInstance * m = ModelFromHandle(model);
        const bool on = flags == 0;
        EXPECT_EQ(CountLines(log, "SndPlayAt("), on ? 1u : 0u);
        // The creation position plus the sound's offset: 10 + 3, 20 + 4 and 30 + 5. The sound tied
        // to sequence 5 must not start here, which the count of one play call above confirms.
        EXPECT_EQ(CountLines(log, ", 0x811, 13, 24, 35, "), on ? 1u : 0u);
        EXPECT_EQ(m->ambientSounds.size(), on ? 1u : 0u);
        EXPECT_EQ((m->flags & MODEL_FLAG_SOUNDS) != 0, on);
        HandleClose(model);
    }
    // The trace switch is not tied to the model or the log, so it is turned off by hand to keep
    // later tests free of these lines.
    SndDevSetCallTrace(false);
}

TEST_F(MdlBuild, SoundsMoveWithTheInstanceScale) {
    MdlTestAnim anim = Anim();
    anim.sounds = {{0, MDL_SOUND_ANY_SEQUENCE_ID, 0}};
    ASSERT_TRUE(Store(0x5a07, ModelWithSounds(anim, 0x5a11)));
    SndDevSetCallTrace(true);
    HModel model = ModelCreate(Name(0x5a07).c_str(), {10, 20, 30}, 0, nullptr);
    ModelInstance * m = ModelFromHandle(model);
    // The offset (3, 4, 5) is scaled with the model before it is placed, as its vertices are.
    CTestLogLines log(true);
    ModelSetScale(model, 2.0f);
    ModelMoveSounds(m);
    // Position plus twice the offset: 10 + 2 * 3, 20 + 2 * 4 and 30 + 2 * 5. Scaling the position
    // as well would give 26, 48 and 70.
    EXPECT_EQ(CountLines(log, "SndSetPosition(16, 28, 40)"), 1u);
    HandleClose(model);
    SndDevSetCallTrace(false);
}

TEST_F(MdlBuild, CollisionStreamRebloatsOnceAndMissingModelsAreLogged) {
    // Only the archive stream is written, so the first open finds no collision stream and has to
    // bloat the model. The second finds the stream that this left, hence a single log line for two
    // opens.
    PutStream(0x5a07, MDL_STREAM_ARCHIVE, Model(Anim()));
    CTestLogLines log(true);
    uint32_t error = 0;
    for (int i = 0; i < 2; ++i) {
        HandleRec * file = ModelOpenCollision(Name(0x5a07).c_str(), &error);
        EXPECT_TRUE(file);
        // EXPECT_TRUE lets the test go on after a failure, so a null handle must be kept from
        // HandleClose here.
        if (file)
            HandleClose(file);
    }
    EXPECT_EQ(CountLines(log, "Rebloating model file 0x5a07"), 1u);
    EXPECT_FALSE(ModelOpenCollision(Name(0x5a08).c_str(), &error));
    // The message carries the same error code that the failed call returned to its caller, written
    // in decimal.
    EXPECT_EQ(CountLines(log, "Model: collision data for model file '0x005a08' could not be opened (" +
                                  std::to_string(error) + ")"),
              1u);
}

}  // namespace
