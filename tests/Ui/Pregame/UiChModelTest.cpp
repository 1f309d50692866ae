// The pre-game character model over the generated composites and models: the edge cases of
// setting, dressing, framing, the auxiliary model and the random phase; fades; the idle plays;
// key lists, slots and items; key points, highlight, the current model and release; and random
// words, items and slots.
#include "Ui/Pregame/UiChModel.h"

#include "AgentView/CpsPlayer.h"
#include "Base/rtl/Rand.h"
#include "Client/CliRecord.h"
#include "Const/ConstColor.h"
#include "Engine/Gr/Support/GrCamera.h"
#include "Engine/Model/MdlInstance.h"
#include "Engine/Model/MdlTestDevice.h"
#include "Support/TestAssert.h"
#include "UiPregameSetFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The bytes of the generated model of the catalogue name.
std::string ContentModel(const std::string & name) {
    // Drive Z: is put before the content root, so the root has to be a path from the top of that
    // drive; under Wine, Z: stands for the host's root directory by default.
    const std::filesystem::path models = std::string("Z:") + OV_CONTENT_ROOT + "/models";
    // The name is found by plain text search, not by parsing: the JSON must hold "name":
    // "dense_globe" with exactly one space after the colon. Subdirectories are not searched, and
    // if two files carried the same name, the unspecified directory order would decide which one
    // wins.
    for (const auto & entry : std::filesystem::directory_iterator(models))
        if (entry.path().extension() == ".json" &&
            TestReadFile(entry.path()).find("\"name\": \"" + name + "\"") != std::string::npos) {
            // A copy, because replace_extension changes the path in place and the directory
            // entry's own path is const.
            std::filesystem::path file = entry.path();
            return TestReadFile(file.replace_extension(".mdl"));
        }
    // A non-fatal failure, since the fatal macros cannot be used in a function that returns a
    // value. The caller carries on with empty bytes.
    ADD_FAILURE() << name;
    return {};
}

// The generated models and composites in the test's archive, the recording device, calls
// recorded; nothing left open afterwards.
class UiChModelFixture : public testing::Test {
protected:
    // Both counts are taken before the archive and the device are opened, so the destructor's
    // comparison covers these as well as whatever a test opens.
    UiChModelFixture() {
        m_handles = HandleTestOpenCount();
        m_models = ModelGetLiveCount();
        m_files.emplace(false);
        EXPECT_TRUE(m_files->Parsed());
        m_device = MdlTestDevice(m_recorder, 0);
        CliTestRecord(true);
    }
    // Everything the constructor opened has to go before the counts are compared. That is why the
    // archive sits in an optional: as a plain member it would be destroyed only after this body,
    // and its handles would still be counted.
    ~UiChModelFixture() override {
        CliTestRecord(false);
        GrDeviceSetDefault(nullptr);
        HandleClose(m_device);
        m_files.reset();
        EXPECT_EQ(UiChModelGetCurrent(), nullptr);
        EXPECT_EQ(ModelGetLiveCount(), m_models);
        EXPECT_EQ(HandleTestOpenCount(), m_handles);
    }

    // A model of the character word, its composite built.
    static UiChModel * Character(uint32_t word = CUiPregameSetFiles::CharacterWord()) {
        // The caller owns the result and has to call Release on it; the destructor's checks expect
        // no model to be left.
        UiChModel * m = UiChModelInit();
        UiChModelSetCharacter(m, word);
        CpsUpdatePending(0);
        return m;
    }
    static void Close(ModelRenderList * list) {
        HandleArrayClose(uint32_t(list->size()), list->data());
        list->clear();
    }
    static uint32_t Opacity(const UiChModel * m) { return ModelFromHandle(m->model)->requestedOpacity; }

    CGrRecorder                       m_recorder{DDI_BACKEND_DX9};
    std::optional<CUiPregameSetFiles> m_files;
    HGrDevice                         m_device = nullptr;
    uint32_t                          m_handles = 0;
    uint32_t                          m_models = 0;
};

// The cases run in table order within one fixture, so they share the archive, the device, the
// recorded calls and the random state. A plain function pointer takes only lambdas without
// captures, so a case can reach the fixture's static helpers but not its members. A failed ASSERT
// leaves only its own lambda: the later cases still run, but that case's Release is skipped, so
// the destructor's counts may fail too.
TEST_F(UiChModelFixture, EdgeCases) {
    struct Case {
        const char * what;
        void (*run)();
    };
    const Case cases[] = {
        {"a tick before any character",
         [] {
             UiChModel * m = UiChModelInit();
             // Counted after the model exists, so the later comparison sees only what the tick
             // opens.
             const uint32_t open = HandleTestOpenCount();
             ModelRenderList scene;
             UiChModelTick(m, 0.1f, &scene);
             EXPECT_TRUE(scene.empty());
             EXPECT_EQ(HandleTestOpenCount(), open);
             // Each value starts at 9, so a call that wrote nothing would give a sum of 27 instead
             // of 0.
             float pair[2] = {9, 9}, height = 9;
             UiChModelGetFraming(m, pair, &height);
             EXPECT_EQ(pair[0] + pair[1] + height, 0.0f);
             EXPECT_EQ(UiChModelGetScale(m), 1.0f);
             m->Release();
         }},
        {"a rebuild in place keeps model, placement and sequence time",
         [] {
             UiChModel * m = Character();
             ASSERT_TRUE(m->model);
             UiChModelSetPosition(m, {3, 4, 5}, {1, 0, 0});
             // Ticked before the values are saved, so the time compared later is one reached by
             // playing.
             UiChModelTick(m, 0.25f, nullptr);
             const HModel model = m->model;
             const HCompositePlayer composite = m->composite;
             const float time = m->animTime;
             const uint32_t sequence = m->sequence;
             // Another face: the same race, sex and profession.
             const uint32_t word = CUiPregameSetFiles::CharacterWord() | CharCliAppearanceMakeField(0, 1);
             UiChModelSetCharacter(m, word);
             EXPECT_EQ(m->appearance, word);
             EXPECT_EQ(m->model, model);
             EXPECT_EQ(m->composite, composite);
             EXPECT_EQ(m->animTime, time);
             EXPECT_EQ(m->sequence, sequence);
             EXPECT_FLOAT_EQ(ModelFromHandle(m->model)->position.x, 3);
             m->Release();
         }},
        {"colour 99 dresses in one of the eight dyes",
         [] {
             std::set<uint32_t> dyes;
             for (uint32_t choice = 0; choice < 8; ++choice)
                 dyes.insert(ConstGetItemColorSlot(choice));
             // If 99 were itself a dye, passing it straight through would satisfy the check below.
             ASSERT_FALSE(dyes.count(99));
             UiChModel * m = Character();
             // A fixed seed makes the choice of dye repeatable from run to run.
             RandSeed(0x51, 0x7A);
             // Drops the calls recorded so far, so that calls[0] is the first one made by the
             // dressing.
             CliTestTakeCalls();
             UiChModelDressStarterArmor(m, 1, 99);
             const Lines calls = CliTestTakeCalls();
             // The clearing and at least one item: with fewer calls the loop would check nothing,
             // and with none calls[0] would not exist.
             ASSERT_GE(calls.size(), 2u) << ::testing::PrintToString(calls);
             EXPECT_EQ(calls[0], "UiChModelClearItems()");
             for (size_t i = 1; i < calls.size(); ++i) {
                 unsigned item = 0, dye = 0, extra = 0;
                 ASSERT_EQ(std::sscanf(calls[i].c_str(), "UiChModelSetItem(%u, %u, %u)", &item, &dye, &extra), 3);
                 EXPECT_TRUE(dyes.count(dye)) << dye;
             }
             m->Release();
         }},
        {"framing answers (0, 0) before the first tick",
         [] {
             UiChModel * m = Character();
             float pair[2] = {9, 9}, height = 9;
             UiChModelGetFraming(m, pair, &height);
             EXPECT_EQ(pair[0] + pair[1] + height, 0.0f);
             m->Release();
         }},
        {"an aux model not yet loaded is dropped, then created later",
         [] {
             UiChModel * m = Character();
             // Not in the archive: dropped.
             UiChModelCreateAux(m, 0x7E5E11);
             EXPECT_FALSE(m->aux);
             // A file that has arrived meanwhile is linked on the next call.
             const uint32_t file = 0x7E5E12;
             uint32_t error = 0;
             // A different id from the one just dropped, so the result does not hang on the
             // earlier miss.
             HFile target = FileOpenStream(nullptr, file, 0, FILE_OPEN_WRITE, &error);
             ASSERT_TRUE(target) << error;
             const std::string bytes = ContentModel("dense_globe");
             FileWrite(target, bytes.data(), uint32_t(bytes.size()));
             // Closed first, so that the next call meets a completely written file.
             HandleClose(target);
             UiChModelCreateAux(m, file);
             EXPECT_TRUE(m->aux);
             // The auxiliary model is still attached here, so the destructor's counts also check
             // that it goes with its owner.
             m->Release();
         }},
        {"the dirty mark starts the idle sequence below half its length",
         [] {
             UiChModel * m = Character();
             // One draw could land in the first half by chance. If the start were spread evenly
             // over the whole length, 100 draws would all pass about once in 2^100 runs.
             for (int i = 0; i < 100; ++i) {
                 UiChModelMarkDirty(m);
                 UiChModelTick(m, 0.01f, nullptr);
                 // The tick uses the mark up, which is why each round sets it again.
                 EXPECT_FALSE(m->flags & UI_CH_MODEL_RANDOM_PHASE);
                 EXPECT_LT(m->animTime, m->animLength * 0.5f);
             }
             m->Release();
         }},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
    }
}

} // namespace
