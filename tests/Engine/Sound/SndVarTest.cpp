/*
 * Tests the engine's two tables with 32-bit keys: variables, compared with a standard map that
 * receives the same writes, and script callbacks, which note the user value they were added with.
 * SndShutdown empties both, which the tests check last.
 */
#include "SndTestFixture.h"

#include <cstdio>
#include <random>
#include <unordered_map>

TEST_F(SndTest, VariablesMatchAMapOverManyRandomSetsAndGets) {
    Start(SND_DEVICE_MUTE);
    const uint32_t seed = 0x5eed82;
    std::printf("seed %#x\n", seed);
    std::mt19937 random(seed);
    // A started engine already holds these four at 0. Without them here, a random get of one would
    // expect the 0xDEAD default.
    std::unordered_map<uint32_t, uint32_t> model = {
        {SND_VAR_ENGINE_RESET, 0}, {SND_VAR_MUSIC_STATE, 0}, {SND_VAR_MUSIC_STATE2, 0}, {SND_VAR_MUSIC_MODE, 0}};
    // Keys from a small range collide often; the rest spread over every bucket count.
    for (int i = 0; i < 20000; ++i) {
        // Three draws in four fall on 3000 keys, about 15000 draws in all, so keys are often
        // overwritten and found again.
        const uint32_t key = random() % 4 ? random() % 3000 : random();
        if (random() % 2) {
            const uint32_t value = random();
            SndVarSet(key, value);
            model[key] = value;
        } else {
            auto found = model.find(key);
            ASSERT_EQ(SndVarGet(key, 0xDEAD), found == model.end() ? 0xDEADu : found->second) << i;
        }
    }
    for (const auto & [key, value] : model)
        ASSERT_EQ(SndVarGet(key, 0xDEAD), value);
    SndShutdown();
    EXPECT_EQ(SndVarGet(model.begin()->first, 0xBEEF), 0xBEEFu);
}

TEST_F(SndTest, MusicStateAndModeAreVariables) {
    Start(SND_DEVICE_MUTE);
    SndSetMusicState(4, 9);
    SndSetMusicMode(2);
    EXPECT_EQ(SndGetMusicState(), 4u);
    EXPECT_EQ(SndVarGet(SND_VAR_MUSIC_STATE2, 0), 9u);
    EXPECT_EQ(SndVarGet(SND_VAR_MUSIC_MODE, 0), 2u);
}

namespace {
std::vector<uint32_t> s_called;
void Remember(uint32_t user) {
    s_called.push_back(user);
}
} // namespace

TEST_F(SndTest, ScriptCallbacksAreCalledByKeyUntilRemoved) {
    s_called.clear();
    SndScriptTableAdd(Remember, 0x30000011, 7);
    SndScriptTableAdd(Remember, 0x30000022, 8);
    SndScriptTableCall(0x30000011);
    SndScriptTableCall(0x30000099);
    SndScriptTableRemove(0x30000011);
    SndScriptTableCall(0x30000011);
    SndScriptTableCall(0x30000022);
    // The unknown key and the removed one call nothing, so 7 appears once.
    EXPECT_EQ(s_called, (std::vector<uint32_t>{7, 8}));
    SndShutdown();
    SndScriptTableCall(0x30000022);
    EXPECT_EQ(s_called.size(), 2u);
}
