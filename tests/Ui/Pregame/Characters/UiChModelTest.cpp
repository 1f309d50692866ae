// The pre-game character model over the generated composites and models: the edge cases of
// setting, dressing, framing, the auxiliary model and the random phase; fades; the idle plays;
// key lists, slots and items; key points, highlight, the current model and release; and random
// words, items and slots.
#include "Ui/Pregame/Characters/UiChModel.h"

#include "AgentView/Composite/CpsPlayer.h"
#include "Base/rtl/Rand.h"
#include "Client/Character/CharData.h"
#include "Client/CliRecord.h"
#include "Const/ConstColor.h"
#include "Const/ConstItem.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/Support/GrCamera.h"
#include "Engine/Model/MdlInstance.h"
#include "Engine/Model/MdlTestDevice.h"
#include "Support/TestAssert.h"
#include "Support/TestLog.h"
#include "Ui/Pregame/UiPregameSetFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The bytes of the generated model of the catalogue name.
std::string ContentModel(const std::string & name) {
    // The root is put behind a drive letter, so OV_CONTENT_ROOT has to be an absolute path without
    // a drive of its own.
    const std::filesystem::path models = std::string("Z:") + OV_CONTENT_ROOT + "/models";
    // The description is matched as plain text, not parsed: a .json counts only if it holds the
    // name with exactly this spacing and quoting. Its .mdl is expected beside it under the same
    // stem.
    for (const auto & entry : std::filesystem::directory_iterator(models))
        if (entry.path().extension() == ".json" &&
            TestReadFile(entry.path()).find("\"name\": \"" + name + "\"") != std::string::npos) {
            // replace_extension changes the path in place and the entry's path is const, hence the
            // copy.
            std::filesystem::path file = entry.path();
            return TestReadFile(file.replace_extension(".mdl"));
        }
    // ADD_FAILURE records the failure and carries on, so the caller goes on with an empty string.
    ADD_FAILURE() << name;
    return {};
}

// The generated models and composites in the test's archive, the recording device, calls
// recorded; nothing left open afterwards.
class UiChModelFixture : public testing::Test {
protected:
    // Both baselines are taken before the archive and the device are opened. The destructor closes
    // those two first and compares afterwards, so whatever is left over belongs to the test body.
    UiChModelFixture() {
        m_handles = HandleTestOpenCount();
        m_models = ModelGetLiveCount();
        m_files.emplace(false);
        EXPECT_TRUE(m_files->Parsed());
        m_device = MdlTestDevice(m_recorder, 0);
        CliTestRecord(true);
    }
    // The order matters: the device stops being the default before its handle is closed, and the
    // archive goes before the counts are compared. A test must have released its models and closed
    // its handle lists by now. One that leaves early through an ASSERT skips its Release, so these
    // checks can fail as well and add to the first failure.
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
        // The caller gets the reference that UiChModelInit made and has to give it back with
        // Release.
        UiChModel * m = UiChModelInit();
        UiChModelSetCharacter(m, word);
        CpsUpdatePending(0);
        return m;
    }
    // Clearing after closing lets a test hand the same list to a later tick without closing a
    // handle twice.
    static void Close(ModelRenderList * list) {
        HandleArrayClose(uint32_t(list->size()), list->data());
        list->clear();
    }
    // Reads the byte that reached the engine model, 0 to 255, not the object's own fade value. The
    // object must have a model.
    static uint32_t Opacity(const UiChModel * m) { return ModelFromHandle(m->model)->requestedOpacity; }

    CGrRecorder                       m_recorder{DDI_BACKEND_DX9};
    // Optional so that the archive can be opened after the baselines are taken and closed before
    // they are compared, inside the constructor and destructor bodies.
    std::optional<CUiPregameSetFiles> m_files;
    HGrDevice                         m_device = nullptr;
    uint32_t                          m_handles = 0;
    uint32_t                          m_models = 0;
};

// Each case is a lambda without captures, stored as a plain function pointer, so it reaches only
// the static helpers of the fixture. A failed ASSERT returns from its own lambda alone: the later
// cases still run, but the model of the failed one stays open and shows up in the fixture's final
// counts.
TEST_F(UiChModelFixture, EdgeCases) {
    struct Case {
        const char * what;
        void (*run)();
    };
    const Case cases[] = {
        {"a tick before any character",
         [] {
             UiChModel * m = UiChModelInit();
             // Counted after the object exists, so only handles opened by the tick itself would
             // show.
             const uint32_t open = HandleTestOpenCount();
             ModelRenderList scene;
             UiChModelTick(m, 0.1f, &scene);
             EXPECT_TRUE(scene.empty());
             EXPECT_EQ(HandleTestOpenCount(), open);
             // Filled with nines so that a zero sum proves the call wrote all three values; left
             // untouched they would add up to 27.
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
             // Moves the sequence off its start; at time 0 a restarted sequence would look the
             // same as a kept one.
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
             // The set of the colours that the eight choices map to. The case proves something
             // only if 99 is not among them, which the ASSERT below makes sure of.
             std::set<uint32_t> dyes;
             for (uint32_t choice = 0; choice < 8; ++choice)
                 dyes.insert(ConstGetItemColorSlot(choice));
             ASSERT_FALSE(dyes.count(99));
             UiChModel * m = Character();
             // Fixes the random dye, so a failure can be repeated.
             RandSeed(0x51, 0x7A);
             // Empties the record of the calls made while building the character; the next take
             // then holds the dressing alone.
             CliTestTakeCalls();
             UiChModelDressStarterArmor(m, 1, 99);
             const Lines calls = CliTestTakeCalls();
             // The clearing call and at least one item; with fewer, the loop below would check
             // nothing.
             ASSERT_GE(calls.size(), 2u) << ::testing::PrintToString(calls);
             EXPECT_EQ(calls[0], "UiChModelClearItems()");
             for (size_t i = 1; i < calls.size(); ++i) {
                 unsigned item = 0, dye = 0, extra = 0;
                 // sscanf returns 3 only when the call's name and all three numbers were read, so
                 // another kind of call in the record fails here.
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
             HFile target = FileOpenStream(nullptr, file, 0, FILE_OPEN_WRITE, &error);
             ASSERT_TRUE(target) << error;
             const std::string bytes = ContentModel("composite_crest");
             FileWrite(target, bytes.data(), uint32_t(bytes.size()));
             // The writing handle is closed before the file is asked for as a model.
             HandleClose(target);
             UiChModelCreateAux(m, file);
             ASSERT_TRUE(m->aux);
             // Linked at the head's key point: drawn with the body.
             EXPECT_EQ(ModelGetLinkLocation(m->aux), 36543u);
             UiChModelTick(m, 0.1f, nullptr);
             EXPECT_GT(m->handles.size(), 1u);
             m->Release();
         }},
        {"the dirty mark starts the idle sequence below half its length",
         [] {
             UiChModel * m = Character();
             // The starting point is random, so one low value could be luck. A start drawn evenly
             // from the whole length would pass about half the time, and a hundred passes in a row
             // are then out of the question. The mark is set anew each round because the tick
             // clears it.
             for (int i = 0; i < 100; ++i) {
                 UiChModelMarkDirty(m);
                 UiChModelTick(m, 0.01f, nullptr);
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

// A quarter of the way at each sixteenth of a second, down and back.
TEST_F(UiChModelFixture, FadesInQuartersAndDrawsNothingAtZero) {
    UiChModel * m = Character();
    EXPECT_EQ(Opacity(m), 255u);
    ModelRenderList scene;
    // The target is a fraction from 0 to 1, while the model holds a byte. Going down, 255 times
    // 3/4 is 191.25 and gives 191, a half is 127.5 and gives 128, a quarter is 63.75 and gives 64,
    // then 0. The way up passes the same bytes in reverse.
    UiChModelSetTargetOpacity(m, 0);
    std::vector<uint32_t> bytes;
    for (int i = 0; i < 4; ++i) {
        // A sixteenth has an exact binary form, so the four steps add up without rounding error.
        UiChModelTick(m, 1 / 16.0f, &scene);
        bytes.push_back(Opacity(m));
    }
    EXPECT_EQ(bytes, (std::vector<uint32_t>{191, 128, 64, 0}));
    EXPECT_TRUE(m->handles.empty());
    // Emptied so that the next check sees only what a tick at zero opacity hands out.
    Close(&scene);
    UiChModelTick(m, 1 / 16.0f, &scene);
    EXPECT_TRUE(scene.empty());
    bytes.clear();
    UiChModelSetTargetOpacity(m, 1);
    for (int i = 0; i < 4; ++i) {
        UiChModelTick(m, 1 / 16.0f, &scene);
        bytes.push_back(Opacity(m));
    }
    EXPECT_EQ(bytes, (std::vector<uint32_t>{64, 128, 191, 255}));
    EXPECT_FALSE(scene.empty());
    Close(&scene);
    m->Release();
}

// The generated body has three idle sequences of 1, 1.5 and 2 s; a new composite plays one at
// random (the sex changes each time, so each word needs a new one).
TEST_F(UiChModelFixture, IdlePlaysHitEveryIdleSequence) {
    RandSeed(0x1D1E, 0x200);
    UiChModel * m = Character();
    uint32_t count = 0, first = 0;
    // The sequences of one key lie side by side, so the three idle ones are first, first + 1 and
    // first + 2; the range check below relies on that.
    ModelGetSequenceInfo(m->model, UI_CH_MODEL_IDLE_KEY, &count, &first);
    ASSERT_EQ(count, 3u);
    std::map<uint32_t, uint32_t> hits;
    std::set<float> lengths;
    for (uint32_t play = 0; play < 1000; ++play) {
        // Play 0 asks for sex 1, play 1 for sex 0 and so on. Starting with 1 makes even the first
        // word differ from the one the character was created with.
        UiChModelSetCharacter(m, CUiPregameSetFiles::CharacterWord() | CharCliAppearanceMakeField(6, ~play & 1));
        ASSERT_TRUE(m->model);
        ++hits[m->sequence];
        lengths.insert(m->animLength);
        // A new composite starts its sequence at the beginning, unlike the dirty mark, which
        // starts it at a random point.
        EXPECT_EQ(m->animTime, 0.0f);
    }
    EXPECT_EQ(hits.size(), 3u);
    for (const auto & [sequence, n] : hits) {
        EXPECT_GE(sequence, first);
        EXPECT_LT(sequence, first + 3);
        // An even choice gives about 333 plays each with a spread of about 15, so 250 leaves ample
        // room for chance and still catches a lopsided choice.
        EXPECT_GT(n, 250u) << sequence;
    }
    EXPECT_EQ(lengths.size(), 3u);
    m->Release();
}

// The drawn body's height, unscaled, times the scales of the lowest and the highest body; the
// model keeps the scale of its own word.
TEST_F(UiChModelFixture, FramingIsTheHeightAtTheLowestAndHighestBody) {
    for (int32_t body : {-8, 0, 5}) {
        SCOPED_TRACE(body);
        UiChModel * m = Character(CUiPregameSetFiles::CharacterWord(body));
        // Framing answers zero until a tick has drawn the body, so the tick has to come first.
        UiChModelTick(m, 0.1f, nullptr);
        const float scale = ModelGetScale(m->model);
        EXPECT_FLOAT_EQ(scale, CharDataGetHeightScale(CUiPregameSetFiles::CHARACTER_PROFESSION, 0, uint32_t(body)));
        float pair[2] = {}, height = 0;
        UiChModelGetFraming(m, pair, &height);
        EXPECT_GT(height, 0.0f);
        // The height with the model's own scale taken out. A height of 90 at scale 0.9 would give
        // 100, and a lowest scale of 0.8 would then make the first answer 80.
        const float k = height / scale;
        // The lowest body, -8, is passed here as 8, its four-bit two's complement pattern; the
        // highest is 7.
        EXPECT_NEAR(pair[0], CharDataGetHeightScale(CUiPregameSetFiles::CHARACTER_PROFESSION, 0, 8) * k, 1e-4f);
        EXPECT_NEAR(pair[1], CharDataGetHeightScale(CUiPregameSetFiles::CHARACTER_PROFESSION, 0, 7) * k, 1e-4f);
        EXPECT_LT(pair[0], pair[1]);
        EXPECT_FLOAT_EQ(ModelGetScale(m->model), scale);
        std::printf("body %d: height %g, framing (%g, %g)\n", body, height, pair[0], pair[1]);
        m->Release();
    }
}

// For tools/model_check.py --framing: the framing pair of each word of framing.txt, drawn once.
TEST_F(UiChModelFixture, DISABLED_WriteFraming) {
    // The DISABLED_ prefix keeps googletest from running this unless disabled tests are asked for,
    // so the folder variable matters only then.
    const char * folder = std::getenv("OV_CHMODEL_DIR");
    ASSERT_TRUE(folder);
    std::ifstream in(std::string(folder) + "\\framing.txt");
    std::ofstream out(std::string(folder) + "\\framing_out.txt");
    // Nine significant digits are enough to read a float back exactly.
    out.precision(9);
    uint32_t word = 0;
    // Words are read as decimal numbers up to the end or the first thing that is not one. Each
    // gives one output line in the same order, so the two files can be matched line by line.
    while (in >> word) {
        UiChModel * m = Character(word);
        UiChModelTick(m, 0.1f, nullptr);
        float pair[2] = {};
        // The height may be left out by passing null.
        UiChModelGetFraming(m, pair, nullptr);
        out << pair[0] << ' ' << pair[1] << '\n';
        m->Release();
    }
}

// Drawn on the recording device; the scene's handles are its own, the next tick leaves them open.
TEST_F(UiChModelFixture, TicksDrawAndHandOutHandlesOfTheirOwn) {
    UiChModel * m = Character();
    ModelRenderList scene;
    UiChModelTick(m, 0.1f, &scene);
    ASSERT_FALSE(scene.empty());
    // The shortest idle sequence lasts 1 s, so a tenth of a second cannot wrap round.
    EXPECT_NEAR(m->animTime, 0.1f, 1e-6f);
    ModelRenderList copies;
    // A second set of handles to the same objects; both lists have to be closed separately.
    UiChModelGetHandles(m, &copies);
    EXPECT_EQ(copies.size(), scene.size());
    // The comparison below looks through the handles of the first tick, so it needs them to be
    // still open after this one.
    UiChModelTick(m, 0.1f, nullptr);
    for (size_t i = 0; i < scene.size(); ++i)
        EXPECT_EQ(scene[i]->object, copies[i]->object);
    // Cleared so that a draw found in the text can only come from the rendering below.
    m_recorder.Clear();
    GrTestBindCamera(uint32_t(scene.size()), scene.data(), true);
    GrDeviceRenderModels(m_device, uint32_t(scene.size()), scene.data(), 0);
    GrDeviceFlush(m_device);
    GrDevicePresent(m_device);
    EXPECT_NE(m_recorder.Text().find("DRAW_BATCH"), std::string::npos) << m_recorder.Text();
    Close(&scene);
    Close(&copies);
    m->Release();
}

// Follows the setters through the recorded calls: each accepted call must leave one line, in the
// order made, while arguments out of range must assert.
TEST_F(UiChModelFixture, ItemsSlotsListsAndPositions) {
    UiChModel * m = Character();
    EXPECT_EQ(m->animLists[1], (std::vector<uint32_t>{0x8985FC38}));
    EXPECT_EQ(m->animLists[3], (std::vector<uint32_t>{0x7F6FAA22}));
    EXPECT_TRUE(m->animLists[0].empty());
    CliTestTakeCalls();
    // The record prints keys in decimal, so 0x500 appears as 1280.
    const uint32_t keys[] = {0x500, 7};
    UiChModelSetAnimList(m, 2, 2, keys);
    UiChModelSetAnimList(m, 5, 0, nullptr);
    // The record shows all nine slots after the change, so the second slot call also proves that
    // item 77 stayed in slot 3 when item 5 went into slot 8.
    UiChModelSetSlotItem(m, 77, 3);
    UiChModelSetSlotItem(m, 5, 8);
    UiChModelSetPosition(m, {1.5f, -2, 0}, {0, -1, 0});
    const Lines want = {
        "UiChModelSetAnimList(2, [1280 7])",
        "UiChModelSetAnimList(5, null)",
        "UiChModelSetSlotItem(3, [0 0 0 77 0 0 0 0 0])",
        "UiChModelSetSlotItem(8, [0 0 0 77 0 0 0 0 5])",
    };
    Lines calls = CliTestTakeCalls();
    // The extra call is the one for the position. It comes last and its text is left out of the
    // comparison; the position is checked on the model instead.
    ASSERT_EQ(calls.size(), want.size() + 1);
    EXPECT_EQ(Lines(calls.begin(), calls.end() - 1), want);
    EXPECT_EQ(m->animLists[2], (std::vector<uint32_t>(keys, keys + 2)));
    EXPECT_FLOAT_EQ(ModelFromHandle(m->model)->position.x, 1.5f);
    // Slots run from 0 to 8, so 9 is the first one out of range.
    EXPECT_ASSERTS(UiChModelSetSlotItem(m, 1, 9));
    EXPECT_ASSERTS(UiChModelSetAnimList(m, 7, 0, nullptr));
    EXPECT_ASSERTS(UiChModelSetTargetOpacity(m, 1.5f));
    m->Release();

    // Dressing before a character is set is the program's own fault.
    UiChModel * empty = UiChModelInit();
    EXPECT_ASSERTS(UiChModelSetItem(empty, 1, 2, 3));
    EXPECT_ASSERTS(UiChModelSetSlotItem(empty, 1, 0));
    EXPECT_ASSERTS(UiChModelClearItems(empty));
    EXPECT_ASSERTS(UiChModelDressStarterArmor(empty, 1, 0));
    EXPECT_ASSERTS(UiChModelRefreshComposite(empty));
    empty->Release();
}

// A word the composites refuse comes from the server: logged, and the object stays without a
// model; dressing it does nothing.
TEST_F(UiChModelFixture, ARefusedWordLeavesTheCharacterWithoutAModel) {
    UiChModel * m = Character();
    UiChModelCreateAux(m, 0x7E5E11);
    // Must exist before the refused word is set, or the line would be missed.
    CTestLogLines log;
    // Field 4 is the race and field 3 the profession.
    const uint32_t race3 = CharCliAppearanceMakeField(4, 3) | CharCliAppearanceMakeField(3, 1);
    UiChModelSetCharacter(m, race3);
    EXPECT_TRUE(log.Has("Character model: no composite for appearance")) << ::testing::PrintToString(log.Lines());
    EXPECT_FALSE(m->model);
    EXPECT_FALSE(m->composite);
    ModelRenderList scene;
    UiChModelTick(m, 0.1f, &scene);
    EXPECT_TRUE(scene.empty());
    float pair[2] = {9, 9};
    UiChModelGetFraming(m, pair, nullptr);
    EXPECT_EQ(pair[0] + pair[1], 0.0f);
    // Without a composite the dressing calls return before they are recorded and raise no
    // assertion, unlike on an object that never had a character set. The refresh alone still
    // leaves its line.
    CliTestTakeCalls();
    UiChModelDressStarterArmor(m, 1, 0);
    UiChModelSetItem(m, 1, 2, 3);
    UiChModelSetSlotItem(m, 4, 2);
    UiChModelRefreshComposite(m);
    EXPECT_EQ(CliTestTakeCalls(), Lines{"UiChModelRefreshComposite()"});
    // A good word later builds it again.
    UiChModelSetCharacter(m, CUiPregameSetFiles::CharacterWord());
    EXPECT_TRUE(m->model);
    m->Release();
}

// Every campaign and profession has its four pieces in the generated tables; a body of the
// profession wears them.
TEST_F(UiChModelFixture, StarterArmourOfEveryCampaignAndProfessionInOneDye) {
    UiChModel * m = Character();
    std::set<uint32_t> dyes;
    for (uint32_t choice = 0; choice < 8; ++choice)
        dyes.insert(ConstGetItemColorSlot(choice));
    uint32_t items = 0, worn = 0;
    // The lowest and the highest dye, then 0 and 1. A colour that is one of the dyes must be used
    // as given; for any other, the model picks a dye itself, and it must be the same for all
    // pieces.
    for (uint32_t color : {*dyes.begin(), *dyes.rbegin(), 0u, 1u}) {
        for (uint32_t campaign = 1; campaign <= 5; ++campaign) {
            for (uint32_t profession = 0; profession < 11; ++profession) {
                // Only the profession is filled in; the other fields stay zero.
                UiChModelSetCharacter(m, CharCliAppearanceMakeField(3, profession));
                CliTestTakeCalls();
                UiChModelDressStarterArmor(m, campaign, color);
                const Lines calls = CliTestTakeCalls();
                // A refused word leaves no composite, and then dressing must record nothing.
                if (!m->composite) {
                    EXPECT_TRUE(calls.empty());
                    continue;
                }
                ASSERT_FALSE(calls.empty());
                EXPECT_EQ(calls[0], "UiChModelClearItems()");
                // One clearing call and four pieces at most; the check after the loop asks for
                // exactly five.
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
                    // The first item has nothing to be compared with, so the starting value of
                    // last is not used.
                    EXPECT_TRUE(i == 1 || dye == last);
                    last = dye;
                    ++items;
                }
                EXPECT_EQ(calls.size(), 5u);
                const CICompositePlayer * player = CpsPlayerFrom(m->composite);
                // The worn pieces are looked up by the requested profession, so they are compared
                // only when the body really has it.
                if (player->profession != profession)
                    continue;
                for (uint32_t piece = 0; piece < 4; ++piece) {
                    const uint32_t item = ConstGetPreviewEquipment(campaign, profession, piece);
                    const CpsRecord * record = CpsDataGetRecord(item);
                    ASSERT_TRUE(record) << item;
                    // The record of an item names the position it takes on the body, and that
                    // position is the index into the player's items.
                    EXPECT_EQ(player->items[CpsRecordPosition(*record)].id, item);
                    ++worn;
                }
            }
        }
    }
    // Guards against a run in which every combination was skipped and nothing was checked.
    EXPECT_GT(items, 0u);
    EXPECT_GT(worn, 0u);
    m->Release();
}

// Goes through one object's whole life: without a character, current, dressed with a composite,
// highlighted, then released. Being current must follow the object and not keep it alive.
TEST_F(UiChModelFixture, KeyPointsHighlightTheCurrentModelAndRelease) {
    UiChModel * m = UiChModelInit();
    std::vector<Vec3> points;
    UiChModelFindKeyPoints(m, 0x61, &points);
    EXPECT_TRUE(points.empty());
    UiChModelSetPosition(m, {4, 5, 6}, {0, 1, 0});
    // The current model's composite is the active one, from its first character on.
    UiChModelMakeCurrent(m);
    EXPECT_EQ(CpsActivePlayer(), nullptr);
    UiChModelSetCharacter(m, CUiPregameSetFiles::CharacterWord());
    CpsUpdatePending(0);
    EXPECT_EQ(CpsActivePlayer(), CpsPlayerFrom(m->composite));
    UiChModelFindKeyPoints(m, 0x99, &points);
    EXPECT_TRUE(points.empty());
    // The head key point and key point 36543 of the generated body.
    for (uint32_t key : {39456u, 36543u}) {
        // Cleared so that the count belongs to this key alone.
        points.clear();
        UiChModelFindKeyPoints(m, key, &points);
        EXPECT_EQ(points.size(), 1u) << key;
    }
    points.clear();

    UiChModelSetHighlight(m, 1);
    UiChModelUpdateHighlight(m);
    UiChModelSetHighlight(m, 0);
    UiChModelUpdateHighlight(m);
    UiChModelTick(m, 0.1f, nullptr);
    EXPECT_FALSE(m->handles.empty());

    EXPECT_EQ(UiChModelGetCurrent(), m);
    // The count goes from one to two and back, so the object stays current. The last Release ends
    // it and clears both the current model and the active composite, which shows that being
    // current holds no reference.
    m->AddRef();
    m->Release();
    EXPECT_EQ(UiChModelGetCurrent(), m);
    m->Release();
    EXPECT_EQ(UiChModelGetCurrent(), nullptr);
    EXPECT_EQ(CpsActivePlayer(), nullptr);
}

// Random appearance words (any value, mostly usable ones), items, slots, dressing, ticks and
// framing on a few models; no assertion, and every handle closed with the last reference.
TEST_F(UiChModelFixture, MutationKeepsTheModelsWhole) {
    constexpr uint32_t SEED = 0x200C4, STEPS = 20000;
    std::printf("character model mutation: seed %#x, %u steps\n", SEED, STEPS);
    // The test's choices come from a generator of its own, while the shared one is seeded for the
    // code under test. Both start from the same constant, so a run can be repeated.
    RandMinStd rng;
    RandMinStdSeed(&rng, SEED);
    RandSeed(SEED, SEED);
    // The range includes both ends, so pick(n) gives 0 to n - 1 and n must be at least 1.
    const auto pick = [&](uint32_t n) { return RandMinStdRange(&rng, 0, n - 1); };
    const auto word = [&] {
        // One word in four is any 32-bit value, which brings in the words that get refused. The
        // others have plausible fields, though profession 11 is one past the eleven used elsewhere
        // here.
        if (pick(4) == 0)
            return pick(0x10000) << 16 | pick(0x10000);
        return CharCliAppearanceMakeField(0, pick(32)) | CharCliAppearanceMakeField(3, pick(12)) |
               CharCliAppearanceMakeField(4, pick(3)) | CharCliAppearanceMakeField(5, pick(16)) |
               CharCliAppearanceMakeField(6, pick(2));
    };
    std::vector<UiChModel *> live;
    uint32_t built = 0, refused = 0;
    for (uint32_t step = 0; step < STEPS; ++step) {
        const uint32_t op = pick(100);
        // With no model alive, any draw creates one. At four alive the creating draws fall through
        // to the release below, so the list stays between zero and four.
        if (live.empty() || (op < 5 && live.size() < 4)) {
            live.push_back(UiChModelInit());
            UiChModelSetCharacter(live.back(), word());
            // Words set at creation are not counted; the two totals come from later changes of
            // word only.
            continue;
        }
        UiChModel * m = live[pick(uint32_t(live.size()))];
        if (op < 8) {
            live.erase(std::find(live.begin(), live.end(), m));
            m->Release();
        } else if (op < 30) {
            UiChModelSetCharacter(m, word());
            ++(m->model ? built : refused);
        } else if (op < 40) {
            // Mostly small item numbers, one in four from nearly the whole 32-bit range. The slot
            // stays in range because a wrong one asserts.
            UiChModelSetSlotItem(m, pick(4) ? pick(300) : pick(0xFFFFFFFF), pick(UI_CH_MODEL_SLOTS));
        } else if (op < 50) {
            UiChModelSetItem(m, 1 + pick(0x7FFF), pick(0x10000), pick(256));
        } else if (op < 55) {
            UiChModelDressStarterArmor(m, 1 + pick(5), pick(12));
        } else if (op < 58) {
            UiChModelClearItems(m);
        } else if (op < 62) {
            UiChModelRefreshComposite(m);
        } else if (op < 80) {
            ModelRenderList scene;
            // From 0 to 0.495 s, with a list to fill about half the time; closing the empty list
            // otherwise does no harm.
            UiChModelTick(m, float(pick(100)) / 200, pick(2) ? &scene : nullptr);
            Close(&scene);
            // Builds what the changes since the last such step left pending, so several changes
            // can pile up on a composite before it is built.
            CpsUpdatePending(0);
        } else if (op < 85) {
            float pair[2], height;
            UiChModelGetFraming(m, pair, &height);
        } else if (op < 88) {
            UiChModelMakeCurrent(m);
        } else if (op < 91) {
            UiChModelMarkDirty(m);
        } else if (op < 94) {
            // Gives 0, 0.25, 0.5, 0.75 or 1, all within the range the setter accepts.
            UiChModelSetTargetOpacity(m, float(pick(5)) / 4);
        } else if (op < 96) {
            const uint32_t keys[] = {UI_CH_MODEL_IDLE_KEY, pick(0x1000)};
            // The idle list is never emptied: it stands in for every empty list.
            const uint32_t n = pick(UI_CH_MODEL_ANIM_LISTS);
            // The idle list gets one or two keys, the others none to two. The idle key comes
            // first, so a list with any key at all contains it.
            UiChModelSetAnimList(m, n, n == UI_CH_MODEL_IDLE_LIST ? 1 + pick(2) : pick(3), keys);
        } else if (!m->aux) {
            UiChModelCreateAux(m, 0x7E5E11);
        }
    }
    std::printf("character model mutation: %u built, %u refused\n", built, refused);
    // Both outcomes must have occurred, or the random words exercised only one of the paths.
    EXPECT_GT(built, 0u);
    EXPECT_GT(refused, 0u);
    for (UiChModel * m : live)
        m->Release();
}

} // namespace
