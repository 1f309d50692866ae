// Driven by tools/agent_view_check.py --sounds (OV_AV_SOUND_DIR): hit sequences whose random
// draws it is told, and fights it scripts, each answered with what the program did.
#include "AvSoundFixture.h"
#include "AgentView/AvTrigger.h"
#include "Base/rtl/Rand.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::filesystem::path Folder() {
    const char * folder = std::getenv("OV_AV_SOUND_DIR");
    return folder ? std::filesystem::path(folder) : std::filesystem::path();
}

std::string Units(const std::wstring & name) {
    char text[16];
    std::snprintf(text, sizeof text, "%04x/%04x", name.size() > 0 ? unsigned(name[0]) : 0u,
                  name.size() > 1 ? unsigned(name[1]) : 0u);
    return text;
}

} // namespace

class AvSoundForPython : public CAvSoundFixture {};

// Input lines: "seq" starts a sequence (a fresh window); "hit dt kind mask a b" lets dt seconds
// pass and hits with the thread's generator seeded (a, b). Output per hit: the clock, the first
// two draws of that seed, whether the crowd sound was asked for, the hit sound and the window's
// total.
TEST_F(AvSoundForPython, DISABLED_Hits) {
    const auto folder = Folder();
    ASSERT_FALSE(folder.empty());
    std::ifstream in(folder / "hits.txt");
    std::ofstream out(folder / "hits_out.txt", std::ios::binary);
    const std::wstring crowd[] = {AvSoundCrowdName(2), AvSoundCrowdName(3), AvSoundCrowdName(4),
                                  AvSoundCrowdName(5), AvSoundCrowdName(7)};
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string what;
        words >> what;
        if (what == "seq") {
            AvSoundShutdown();
            AvSoundInit();
            continue;
        }
        float dt = 0.0f;
        uint32_t kind = 0, mask = 0, a = 0, b = 0;
        ASSERT_TRUE(words >> dt >> kind >> mask >> a >> b) << line;
        if (dt > 0.0f)
            AvUpdate(dt);
        RandGen copy;
        RandGenSeed(&copy, a, b);
        const uint32_t d0 = RandGenUnsigned(&copy), d1 = RandGenUnsigned(&copy);
        RandSeed(a, b);
        s_requests.clear();
        AvSoundPlayHit(nullptr, kind, mask, EYE, 0.0f, false, false, false);
        bool crowded = false;
        std::string hit = "none";
        for (const std::wstring & name : s_requests) {
            if (std::find(std::begin(crowd), std::end(crowd), name) != std::end(crowd))
                crowded = true;
            else
                hit = Units(name);
        }
        char text[160];
        std::snprintf(text, sizeof text, "%.17g %u %u %d %s %u\n", AvTriggersClock(), d0, d1, crowded, hit.c_str(),
                      AvSoundDevWindowTotal());
        out << text;
    }
}

// Input lines: "fight" (the agent view started anew, the music state (0, 0) and the variables 99),
// "add agent class level distance flags", "del agent", "level agent n", "move agent distance",
// "engage", "disengage", "exchange", "state a b", "script" and "frame dt". Output: "fight" again,
// and per frame the music state, its second value and the boss, outnumbered and combat variables.
TEST_F(AvSoundForPython, DISABLED_Fight) {
    const auto folder = Folder();
    ASSERT_FALSE(folder.empty());
    std::ifstream in(folder / "fight.txt");
    std::ofstream out(folder / "fight_out.txt", std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string what;
        words >> what;
        uint32_t agent = 0, n = 0, level = 0, flags = 0;
        float value = 0.0f;
        if (what == "fight") {
            while (AvManagerAnyEngaged())
                AvManagerRemoveEngaged();
            AvShutdown();
            AvInitialize();
            LookFromEye();
            SndSetMusicState(0, 0);
            for (uint32_t key : {AV_MUSIC_VAR_BOSS, AV_MUSIC_VAR_OUTNUMBERED, AV_MUSIC_VAR_COMBAT})
                SndVarSet(key, 99);
            out << "fight\n";
        } else if (what == "add") {
            ASSERT_TRUE(words >> agent >> n >> level >> value >> flags) << line;
            Fighter(agent, n, uint8_t(level), value, flags);
        } else if (what == "del") {
            ASSERT_TRUE(words >> agent && AvCharFindView(agent)) << line;
            AvManagerDestroyView(AvCharFindView(agent));
        } else if (what == "level") {
            ASSERT_TRUE(words >> agent >> n && AvCharFindView(agent)) << line;
            AvCharFindView(agent)->data.type = uint8_t(n);
        } else if (what == "move") {
            ASSERT_TRUE(words >> agent >> value && AvCharFindView(agent)) << line;
            AvCharFindView(agent)->position.x = EYE.x + value;
        } else if (what == "engage") {
            AvManagerAddEngaged();
        } else if (what == "disengage") {
            AvManagerRemoveEngaged();
        } else if (what == "exchange") {
            AvMusicResetCombatTimer();
        } else if (what == "state") {
            ASSERT_TRUE(words >> n >> level) << line;
            SndSetMusicState(n, level);
        } else if (what == "script") {
            SndScriptTableCall(AV_MUSIC_SCRIPT_KEY);
        } else if (what == "frame") {
            ASSERT_TRUE(words >> value);
            Frames(1, value);
            out << SndGetMusicState() << ' ' << SndGetMusicState2(0) << ' ' << SndVarGet(AV_MUSIC_VAR_BOSS, 99) << ' '
                << SndVarGet(AV_MUSIC_VAR_OUTNUMBERED, 99) << ' ' << SndVarGet(AV_MUSIC_VAR_COMBAT, 99) << '\n';
        } else {
            FAIL() << line;
        }
    }
    while (AvManagerAnyEngaged())
        AvManagerRemoveEngaged();
}
