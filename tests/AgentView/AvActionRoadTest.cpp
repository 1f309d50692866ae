// Run by tools/av_action_road_check.py: the game server makes two NPC characters (agents 3 and
// 11) and, one part per request 94 of the test, sends NPC 11's three cheers (agent values 25, 26
// and 27, each followed by the sequence, value 22), then its activation end with effect (value
// 49) and an interruption (value 59), then a map marker numbered 3 far from agent 3 and the
// observer's turn to watch that marker (message 174). Each part ends with a player title (245).
// The road the game takes without its window: the game connection, the character client and the
// running agent view with its ghosts and the sound engine.
#include "AvLoopbackScene.h"
#include "AvRecordedSound.h"
#include "Client/ClientLoopback.h"
#include "AgentView/Av.h"
#include "AgentView/AvManager.h"
#include "AgentView/Character/AvCharLink.h"
#include "AgentView/Character/AvCharView.h"
#include "AgentView/Sound/AvSound.h"
#include "Client/Character/CharCli.h"
#include "Engine/Model/Model.h"
#include "Exe/ExeTestSupport.h"
#include "Support/TestLog.h"

#include <cstdlib>
#include <string>

namespace {

constexpr uint32_t TITLE = 0x10000064;
constexpr AgentId  WATCHED_NUMBER = 3, CHEERING = 11;
constexpr float    FRAME = 0.02f;
// The cheers' ghost files: rank 1 of the profession cheer, rank 9 of the second, rank 2 of the
// third; then the activation end's and the interruption's.
constexpr uint32_t CHEER_FILES[] = {0x010565AA, 0x01025410, 0x010548D2};
constexpr uint32_t ACTIVATION_END_FILE = 0x010057CE;

std::string Format(uint32_t message, const void * record) {
    if (message != TITLE)
        return {};
    const auto * w = static_cast<const uint32_t *>(record);
    return "TITLE " + std::to_string(w[0]) + " " + std::to_string(w[1]);
}

// The ghosts the character views start: their agent and model file.
std::vector<std::pair<AgentId, std::wstring>> g_ghosts;

void KeepGhost(const AvCharGhostRequest & request) {
    wchar_t name[FILE_NAME_CHARS] = {};
    ModelGetFileName(request.model, FILE_NAME_CHARS, name);
    g_ghosts.emplace_back(request.agent, name);
    AvCharShowGhost(request);
}

std::wstring FileName(uint32_t id) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(id, name);
    return name;
}

} // namespace

TEST(AvActionRoad, CheersInterruptionsAndTheObservedMarker) {
    const char * port = std::getenv("OV_GAME_PORT");
    if (!port)
        GTEST_SKIP() << "run through tools/av_action_road_check.py";
    CGameModelBench bench(Format);
    CAvTestArchive archive("AvActionRoad");
    AvTestPutGeneratedSounds();
    // Any of the generator's models stands in for the effect models.
    const std::string effect =
        TestReadFile(AvTestCatalogueFolder() / (std::to_string(AvTestCatalogueId("plain_box")) + ".mdl"));
    for (uint32_t file : CHEER_FILES)
        AvTestPutFile(file, effect);
    AvTestPutFile(ACTIVATION_END_FILE, effect);
    CRecordedSound sound;
    CTestLogLines log(true);
    AvLoopbackSceneStart();
    AvCharLinkHooks hooks{};
    hooks.ghost = KeepGhost;
    AvCharSetLinkHooks(hooks);
    g_ghosts.clear();
    CAvSoundedFrames frames(bench, sound, FRAME);
    auto frame = [&] { frames.Step(); };
    auto has = [&](const std::string & line) { return frames.Has(line); };
    auto ghostsOf = [](AgentId agent) {
        std::vector<std::wstring> files;
        for (const auto & [on, file] : g_ghosts)
            if (on == agent)
                files.push_back(file);
        return files;
    };
    {
        CClientLoopback loopback(uint16_t(std::atoi(port)));
        ASSERT_TRUE(ExeTestWaitFor([&] {
            frame();
            return has("TITLE 7 1") && AvCharFindView(WATCHED_NUMBER) && AvCharFindView(CHEERING);
        }));

        // The cheers: each its ghost, once its model file has been read.
        CharCliSendTitleRequest94(1);
        const std::vector<std::wstring> cheers = {FileName(CHEER_FILES[0]), FileName(CHEER_FILES[1]),
                                                  FileName(CHEER_FILES[2])};
        EXPECT_TRUE(ExeTestWaitFor([&] {
            frame();
            return has("TITLE 7 2") && ghostsOf(CHEERING).size() >= cheers.size();
        }));
        EXPECT_EQ(ghostsOf(CHEERING), cheers);
        for (const std::string & line : log.Lines())
            EXPECT_EQ(line.find("unknown"), std::string::npos) << line;

        // The activation's end and its interruption: the ghost of each, and the interruption's
        // sound at the character.
        g_ghosts.clear();
        CRecordedSound::s_requests.clear();
        CharCliSendTitleRequest94(2);
        EXPECT_TRUE(ExeTestWaitFor([&] {
            frame();
            return has("TITLE 7 3") && ghostsOf(CHEERING).size() >= 2;
        }));
        EXPECT_EQ(ghostsOf(CHEERING),
                  (std::vector<std::wstring>{FileName(ACTIVATION_END_FILE), FileName(ACTIVATION_END_FILE)}));
        size_t interrupts = 0;
        for (const auto & [name, at] : CRecordedSound::s_requests)
            interrupts += name == AV_SOUND_FIXED;
        EXPECT_EQ(interrupts, 1u);

        // The observer watches map marker 3: the focus goes to the marker's place, and the view
        // of agent 3, which only shares its number, is not highlighted.
        CharCliSendTitleRequest94(3);
        EXPECT_TRUE(ExeTestWaitFor([&] {
            frame();
            return has("TITLE 7 4");
        }));
        const CCharView * unrelated = AvCharFindView(WATCHED_NUMBER);
        ASSERT_NE(unrelated, nullptr);
        EXPECT_FALSE(unrelated->viewFlags & AV_CHAR_HIGHLIGHTED);
        EXPECT_TRUE(AvManagerTestModeFlags(AV_MODE_OBSERVER));
        EXPECT_FLOAT_EQ(AvManagerGetFocusPoint().x, 800.0f);
        EXPECT_FLOAT_EQ(AvManagerGetFocusPoint().y, 900.0f);
        CharCliSendTitleRequest94(4);
    }
    AvCharSetLinkHooks({});
    AvShutdown();
    EXPECT_EQ(AvManagerViewCount(), 0u);
}
