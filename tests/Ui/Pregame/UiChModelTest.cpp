// The pre-game character model over catalogue models: loading, placing, ticking and drawing on
// the recording back end, framing from the size record, fades, the idle animation's phase, the
// auxiliary model, and the items, slots and key lists it records.
#include "Ui/Pregame/UiChModel.h"

#include "AgentView/AvTestSupport.h"
#include "Client/Character/CharCli.h"
#include "Client/CliRecord.h"
#include "Const/ConstColor.h"
#include "Engine/Gr/Support/GrCamera.h"
#include "Engine/Model/MdlTestDevice.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// A catalogue model in the test's archive, the recording device, calls recorded; nothing left
// open afterwards.
class UiChModelFixture : public testing::Test {
protected:
    UiChModelFixture() {
        m_handles = HandleTestOpenCount();
        m_models = ModelGetLiveCount();
        CliTestRecord(true);
    }
    ~UiChModelFixture() override {
        CliTestRecord(false);
        if (m_device) {
            GrDeviceSetDefault(nullptr);
            HandleClose(m_device);
        }
        m_catalogue.reset();
        EXPECT_EQ(UiChModelGetCurrent(), nullptr);
        EXPECT_EQ(ModelGetLiveCount(), m_models);
        EXPECT_EQ(HandleTestOpenCount(), m_handles);
    }

    // The model's id; the device reads the clock that the catalogue model starts.
    uint32_t Load(const std::string & name) {
        m_catalogue.emplace(name);
        m_device = MdlTestDevice(m_recorder, 0);
        return m_catalogue->Id();
    }
    static void Close(ModelRenderList * list) {
        for (HGrModel handle : *list)
            HandleClose(handle);
        list->clear();
    }

    CAvTestContext                 m_context;
    CGrRecorder                    m_recorder{DDI_BACKEND_DX9};
    std::optional<CCatalogueModel> m_catalogue;
    HGrDevice                      m_device = nullptr;
    uint32_t                       m_handles = 0;
    uint32_t                       m_models = 0;
};

// Its size record is (50, 100, 0): a hundred units tall; it has no materials to wait for.
TEST_F(UiChModelFixture, LoadsTheGivenFileAndDrawsItFramedByItsSizeRecord) {
    const uint32_t globe = Load("dense_globe");
    UiChModel * m = UiChModelInit(globe);
    float pair[2] = {9, 9}, height = 9;
    // Nothing before a character is set.
    ModelRenderList scene;
    UiChModelTick(m, 0.1f, &scene);
    EXPECT_TRUE(scene.empty());
    UiChModelGetFraming(m, pair, &height);
    EXPECT_EQ(pair[0] + pair[1] + height, 0.0f);
    EXPECT_EQ(UiChModelGetScale(m), 1.0f);

    UiChModelSetPosition(m, {10, 20, 0}, {1, 0, 0});
    UiChModelSetCharacter(m, 0x321);
    ASSERT_TRUE(m->model);
    EXPECT_EQ(ModelIsLoaded(m->model), 1u);
    wchar_t want[FILE_NAME_CHARS], got[FILE_NAME_CHARS] = {};
    FileIdToName(globe, want);
    ModelGetFileName(m->model, FILE_NAME_CHARS, got);
    EXPECT_EQ(std::wcsncmp(got, want, FILE_NAME_CHARS), 0);
    // The idle key is not in the file: its first sequence plays, 0.01 s long.
    EXPECT_EQ(m->sequence, 0u);
    EXPECT_NEAR(m->animLength, 0.01f, 1e-6f);
    // Framing waits for the first drawing.
    UiChModelGetFraming(m, pair, nullptr);
    EXPECT_EQ(pair[0] + pair[1], 0.0f);

    UiChModelTick(m, 0.1f, &scene);
    ASSERT_FALSE(scene.empty());
    EXPECT_NEAR(m->animTime, 0.1f, 1e-6f);
    UiChModelGetFraming(m, pair, &height);
    EXPECT_FLOAT_EQ(height, 100.0f);
    EXPECT_FLOAT_EQ(pair[0], 100.0f);
    EXPECT_FLOAT_EQ(pair[1], 100.0f);
    // The scene's list holds handles of its own: the model's next tick leaves them open.
    ModelRenderList copies;
    UiChModelGetHandles(m, &copies);
    EXPECT_EQ(copies.size(), scene.size());
    UiChModelTick(m, 0.1f, nullptr);
    for (size_t i = 0; i < scene.size(); ++i)
        EXPECT_EQ(scene[i]->object, copies[i]->object);

    // Drawn on the device.
    m_recorder.Clear();
    GrTestBindCamera(uint32_t(scene.size()), scene.data(), true);
    GrDeviceRenderModels(m_device, uint32_t(scene.size()), scene.data(), 0);
    GrDeviceFlush(m_device);
    GrDevicePresent(m_device);
    EXPECT_NE(m_recorder.Text().find("DRAW_BATCH"), std::string::npos) << m_recorder.Text();
    Close(&scene);
    Close(&copies);

    // A second appearance keeps the model and its animation.
    HModel model = m->model;
    const float time = m->animTime;
    CliTestTakeCalls();
    UiChModelSetCharacter(m, 0x654);
    EXPECT_EQ(m->model, model);
    EXPECT_EQ(m->appearance, 0x654u);
    EXPECT_EQ(m->animTime, time);
    EXPECT_EQ(CliTestTakeCalls(), Lines{"UiChModelSetCharacter(" + std::to_string(globe) + ", 1620)"});
    ModelSetScale(m->model, 3);
    EXPECT_EQ(UiChModelGetScale(m), 3.0f);
    UiChModelTick(m, 0.1f, nullptr);
    UiChModelGetFraming(m, pair, &height);
    EXPECT_FLOAT_EQ(height, 300.0f);
    m->Release();
}

TEST_F(UiChModelFixture, FadesAndTheRandomPhaseOfADirtyModel) {
    const uint32_t arm = Load("turning_arm");
    UiChModel * m = UiChModelInit(arm);
    UiChModelSetCharacter(m, 1);
    ModelRenderList scene;
    // A fade to 0 takes 0.25 s, after which nothing is drawn.
    m->targetOpacity = 0;
    UiChModelTick(m, 0.125f, &scene);
    EXPECT_FLOAT_EQ(m->opacity, 0.5f);
    EXPECT_FALSE(scene.empty());
    Close(&scene);
    UiChModelTick(m, 0.5f, &scene);
    EXPECT_EQ(m->opacity, 0.0f);
    EXPECT_TRUE(scene.empty());
    EXPECT_TRUE(m->handles.empty());
    m->targetOpacity = 1;
    UiChModelTick(m, 1.0f, &scene);
    EXPECT_EQ(m->opacity, 1.0f);
    EXPECT_FALSE(scene.empty());
    Close(&scene);

    // Each dirty tick starts at a whole percent of the length below one half, once.
    std::set<uint32_t> phases;
    for (int i = 0; i < 200; ++i) {
        UiChModelMarkDirty(m);
        UiChModelTick(m, 0.01f, nullptr);
        EXPECT_EQ(m->flags & UI_CH_MODEL_RANDOM_PHASE, 0u);
        const float percent = m->animTime / m->animLength * 100;
        EXPECT_NEAR(percent, std::round(percent), 1e-3f);
        EXPECT_LT(percent, 49.5f);
        phases.insert(uint32_t(std::lround(percent)));
    }
    EXPECT_GT(phases.size(), 20u);
    const float before = m->animTime;
    UiChModelTick(m, 0.01f, nullptr);
    EXPECT_NEAR(m->animTime, before + 0.01f, 1e-6f);
    m->Release();
}

// Sequences 0x100 (1 s) and 0x200 (1.5 s): the idle list's key picks the sequence.
TEST_F(UiChModelFixture, TheIdleKeyPicksItsSequence) {
    const uint32_t box = Load("plain_box");
    struct Case {
        uint32_t key, sequence;
        float    length;
    } const cases[] = {{0x200, 1, 1.5f}, {0x100, 0, 1.0f}, {0x8985FC38, 0, 1.0f}};
    for (const Case & c : cases) {
        UiChModel * m = UiChModelInit(box);
        UiChModelSetAnimList(m, UI_CH_MODEL_IDLE_LIST, 1, &c.key);
        UiChModelSetCharacter(m, 0);
        EXPECT_EQ(m->sequence, c.sequence) << c.key;
        EXPECT_NEAR(m->animLength, c.length, 1e-5f) << c.key;
        m->Release();
    }
}

TEST_F(UiChModelFixture, ItemsSlotsListsAndPositionsAreRecorded) {
    const uint32_t arm = Load("turning_arm");
    UiChModel * m = UiChModelInit(arm);
    EXPECT_EQ(m->animLists[1], (std::vector<uint32_t>{0x8985FC38}));
    EXPECT_TRUE(m->animLists[0].empty());
    UiChModelSetCharacter(m, 0);
    CliTestTakeCalls();
    const uint32_t keys[] = {0x500, 7};
    UiChModelSetAnimList(m, 2, 2, keys);
    UiChModelSetAnimList(m, 5, 0, nullptr);
    UiChModelSetSlotItem(m, 77, 3);
    UiChModelSetSlotItem(m, 5, 8);
    UiChModelSetItem(m, 400, 9, 2);
    UiChModelRefreshComposite(m);
    UiChModelSetPosition(m, {1.5f, -2, 0}, {0, -1, 0});
    const Lines want = {
        "UiChModelSetAnimList(2, [1280 7])",
        "UiChModelSetAnimList(5, null)",
        "UiChModelSetSlotItem(3, [0 0 0 77 0 0 0 0 0])",
        "UiChModelSetSlotItem(8, [0 0 0 77 0 0 0 0 5])",
        "UiChModelSetItem(400, 9, 2)",
        "UiChModelRefreshComposite()",
    };
    Lines calls = CliTestTakeCalls();
    ASSERT_EQ(calls.size(), want.size() + 1);
    EXPECT_EQ(Lines(calls.begin(), calls.end() - 1), want);
    EXPECT_EQ(calls.back().rfind("UiChModelSetPosition([1.5", 0), 0u) << calls.back();
    EXPECT_TRUE(m->animLists[5].empty());
    EXPECT_EQ(m->animLists[2], (std::vector<uint32_t>(keys, keys + 2)));
    // The model stands where it was put, before its first drawing as after.
    EXPECT_FLOAT_EQ(m->position.x, 1.5f);
    EXPECT_FLOAT_EQ(m->forward.y, -1.0f);
    EXPECT_ASSERTS(UiChModelSetSlotItem(m, 1, 9));
    EXPECT_ASSERTS(UiChModelSetAnimList(m, 7, 0, nullptr));
    m->Release();

    // Items need a built model.
    UiChModel * empty = UiChModelInit(arm);
    EXPECT_ASSERTS(UiChModelSetItem(empty, 1, 2, 3));
    EXPECT_ASSERTS(UiChModelSetSlotItem(empty, 1, 0));
    empty->Release();
}

TEST_F(UiChModelFixture, StarterArmourInADyeColourOrARandomOne) {
    const uint32_t arm = Load("turning_arm");
    UiChModel * m = UiChModelInit(arm);
    UiChModelSetCharacter(m, 0);
    std::set<uint32_t> dyes;
    for (uint32_t choice = 0; choice < 8; ++choice)
        dyes.insert(ConstGetItemColorSlot(choice));
    // Every campaign and profession: the colour given, or one of the eight for 0 and 1.
    uint32_t items = 0;
    for (uint32_t color : {*dyes.begin(), *dyes.rbegin(), 0u, 1u}) {
        for (uint32_t campaign = 1; campaign <= 5; ++campaign) {
            for (uint32_t profession = 0; profession < 11; ++profession) {
                UiChModelSetCharacter(m, CharCliAppearanceMakeField(3, profession));
                CliTestTakeCalls();
                UiChModelDressStarterArmor(m, campaign, color);
                const Lines calls = CliTestTakeCalls();
                ASSERT_FALSE(calls.empty());
                EXPECT_EQ(calls[0], "UiChModelClearItems()");
                ASSERT_LE(calls.size(), 5u);
                uint32_t last = 0;
                for (size_t i = 1; i < calls.size(); ++i) {
                    unsigned item = 0, dye = 0, extra = 0;
                    ASSERT_EQ(std::sscanf(calls[i].c_str(), "UiChModelSetItem(%u, %u, %u)", &item, &dye, &extra), 3)
                        << calls[i];
                    EXPECT_NE(item, 0u);
                    EXPECT_TRUE(dyes.count(dye)) << dye;
                    if (dyes.count(color)) {
                        EXPECT_EQ(dye, color);
                    }
                    // One dye for the whole set.
                    EXPECT_TRUE(i == 1 || dye == last);
                    last = dye;
                    ++items;
                }
            }
        }
    }
    EXPECT_GT(items, 0u);
    UiChModel * empty = UiChModelInit(arm);
    EXPECT_ASSERTS(UiChModelDressStarterArmor(empty, 1, 0));
    empty->Release();
    m->Release();
}

TEST_F(UiChModelFixture, AuxiliaryModelKeyPointsHighlightAndRelease) {
    const uint32_t rig = Load("linked_rig");
    UiChModel * m = UiChModelInit(rig);
    std::vector<Vec3> points;
    UiChModelFindKeyPoints(m, 0x7B, &points);
    EXPECT_TRUE(points.empty());
    UiChModelSetPosition(m, {4, 5, 6}, {0, 1, 0});
    UiChModelSetCharacter(m, 0);
    // Before the first drawing a key point stands at the model's place.
    UiChModelFindKeyPoints(m, 0x7B, &points);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_FLOAT_EQ(points[0].x, 4);
    EXPECT_FLOAT_EQ(points[0].z, 6);
    points.clear();
    UiChModelFindKeyPoints(m, 0x99, &points);
    EXPECT_TRUE(points.empty());

    // A file that is not in the archive is dropped; a loaded one is linked, once.
    UiChModelCreateAux(m, rig + 100000);
    EXPECT_FALSE(m->aux);
    UiChModelCreateAux(m, rig);
    ASSERT_TRUE(m->aux);
    EXPECT_ASSERTS(UiChModelCreateAux(m, rig));

    m->highlight = 1;
    UiChModelUpdateHighlight(m);
    m->highlight = 0;
    UiChModelUpdateHighlight(m);
    UiChModelTick(m, 0.1f, nullptr);
    EXPECT_FALSE(m->handles.empty());

    // A character file that is not in the archive draws nothing to frame.
    UiChModel * missing = UiChModelInit(rig + 100000);
    UiChModelSetCharacter(missing, 0);
    UiChModelTick(missing, 0.1f, nullptr);
    float pair[2] = {9, 9};
    UiChModelGetFraming(missing, pair, nullptr);
    EXPECT_EQ(pair[0] + pair[1], 0.0f);
    UiChModelFindKeyPoints(missing, 0x7B, &points);
    EXPECT_TRUE(points.empty());
    missing->Release();

    // The current model is let go with it.
    UiChModelMakeCurrent(m);
    EXPECT_EQ(UiChModelGetCurrent(), m);
    m->AddRef();
    m->Release();
    EXPECT_EQ(UiChModelGetCurrent(), m);
    m->Release();
    EXPECT_EQ(UiChModelGetCurrent(), nullptr);
}

} // namespace
