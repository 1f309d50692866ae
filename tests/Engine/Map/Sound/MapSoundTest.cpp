// The interned sound names, the "Sound" section's import and the two mixers' requests and runs
// through the sound engine on the recording device.
#include "Engine/Map/Map.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapTestDamage.h"
#include "Engine/Map/Sound/MapSound.h"
#include "Engine/Map/Sound/MapSoundTestFixture.h"
#include "Os/OsMemGuard.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <cstdio>
#include <random>

namespace {

using namespace MapSoundTest;

constexpr uint16_t NONE = 0xFFFF;
const std::wstring NAMES = Names({L"rain", L"wind", L"bells", L"brook", L"owls", L"choir"});

TEST(SoundName, OneCopyPerNameWhateverItsCase) {
    EXPECT_EQ(SoundNameAcquire(nullptr), nullptr);
    const SoundNameRef a = SoundNameAcquire(L"Marsh");
    const SoundNameRef b = SoundNameAcquire(L"MARSH");
    EXPECT_EQ(a, b);
    EXPECT_STREQ(a, L"Marsh");
    EXPECT_EQ(SoundNameDevRefs(L"marsh"), 2u);
    SoundNameRelease(b);
    EXPECT_EQ(SoundNameDevRefs(L"marsh"), 1u);
    SoundNameRelease(a);
    EXPECT_EQ(SoundNameDevRefs(L"marsh"), 0u);
    // A name asked for again is a new entry.
    const SoundNameRef c = SoundNameAcquire(L"marsh");
    EXPECT_EQ(SoundNameDevRefs(L"Marsh"), 1u);
    SoundNameRelease(c);
}

TEST(MapSoundImport, RecordsAreCheckedAndOutOfOrderRadiiSkipped) {
    struct Case {
        const char *          what;
        std::vector<uint8_t>  body;
        bool                  loads;
        size_t                sources;
    };
    std::vector<uint8_t> version = Body(NONE, NONE, {});
    version[4] = 3;
    std::vector<uint8_t> wrongTag = Body(NONE, NONE, {});
    wrongTag[8] = 1;
    std::vector<uint8_t> shortRecord = Body(NONE, NONE, {{0, 1, 0, 0, 10, 30, 20}});
    shortRecord.pop_back();
    const Case cases[] = {
        {"plain", Body(0, 1, {{0, 1, 0, 0, 10, 30, 20}, {2, NONE, 5, 5, 10, 10, 10}}), true, 2},
        {"inner 0", Body(NONE, NONE, {{0, 1, 0, 0, 0, 30, 20}}), true, 0},
        {"background beyond outer", Body(NONE, NONE, {{0, 1, 0, 0, 10, 30, 40}}), true, 0},
        {"background inside inner", Body(NONE, NONE, {{0, 1, 0, 0, 10, 30, 5}}), true, 0},
        {"default name past the list", Body(6, NONE, {}), false, 0},
        {"source name past the list", Body(NONE, NONE, {{0, 6, 0, 0, 10, 30, 20}}), false, 0},
        {"skipped record's names are not read", Body(NONE, NONE, {{9, 9, 0, 0, 0, 30, 20}}), true, 0},
        {"version", version, false, 0},
        {"tag", wrongTag, false, 0},
        {"record cut", shortRecord, false, 0},
        {"header only", std::vector<uint8_t>(version.begin(), version.begin() + 8), false, 0},
    };
    for (const Case & c : cases) {
        MapSoundObject * sound = MapSoundImport(c.body.size(), c.body.data(), NAMES.c_str());
        ASSERT_EQ(sound != nullptr, c.loads) << c.what;
        if (sound) {
            EXPECT_EQ(sound->sources.size(), c.sources) << c.what;
            MapSoundDestroy(sound);
        }
        EXPECT_EQ(SoundNameDevRefs(L"rain") + SoundNameDevRefs(L"wind") + SoundNameDevRefs(L"bells"), 0u) << c.what;
    }
    MapSoundObject * sound = MapSoundImport(cases[0].body.size(), cases[0].body.data(), NAMES.c_str());
    ASSERT_TRUE(sound);
    EXPECT_STREQ(sound->defaultAmbient, L"rain");
    EXPECT_STREQ(sound->defaultBackground, L"wind");
    EXPECT_EQ(sound->sources[1].background, nullptr);
    EXPECT_EQ(sound->sources[0].outer2, 900.0f);
    EXPECT_EQ(sound->sources[0].background2, 400.0f);
    EXPECT_EQ(SoundNameDevRefs(L"rain"), 2u);
    MapSoundDestroy(sound);
    EXPECT_EQ(SoundNameDevRefs(L"rain"), 0u);
}

class MapSoundMixers : public MapSoundFixture {
protected:
    MapSoundMixers() { Sounds({L"rain", L"wind", L"bells", L"brook", L"owls", L"choir"}); }
    ~MapSoundMixers() override {
        if (m_object)
            MapSoundDestroy(m_object);
        MapSoundDevSetPlay(nullptr);
    }

    void Load(uint16_t ambient, uint16_t background, const std::vector<Source> & sources) {
        const std::vector<uint8_t> body = Body(ambient, background, sources);
        m_object = MapSoundImport(body.size(), body.data(), NAMES.c_str());
        ASSERT_TRUE(m_object);
    }
    // The entries of a mixer after an update at the point, as (key, weight) in key order.
    static std::vector<std::pair<int32_t, float>> Requested(const MapSoundMixer & mixer) {
        std::vector<std::pair<int32_t, float>> out;
        for (const MapSoundEntry & e : mixer.entries)
            out.emplace_back(e.key, e.weight);
        std::sort(out.begin(), out.end());
        return out;
    }
    // The last attenuation the device was given for each voice.
    std::map<uint32_t, int32_t> Levels() const {
        std::map<uint32_t, int32_t> levels;
        for (const std::string & line : m_sound.lines) {
            uint32_t id = 0, flags = 0;
            int32_t mb = 0;
            if (std::sscanf(line.c_str(), "PlaySound(%u, %x, %d mB)", &id, &flags, &mb) == 3 ||
                std::sscanf(line.c_str(), "SetVolume(%u, %d)", &id, &mb) == 2)
                levels[id] = mb;
        }
        return levels;
    }
    size_t Playing(const MapSoundMixer & mixer) const {
        return size_t(std::count_if(mixer.entries.begin(), mixer.entries.end(),
                                    [](const MapSoundEntry & e) { return e.sound && SndIsPlaying(e.sound); }));
    }

    MapSoundObject * m_object = nullptr;
};

using Entries = std::vector<std::pair<int32_t, float>>;

// Ambient weights: 1 inside and on the inner radius, falling to 0 at the outer; the default
// takes what the sources leave below 1.
TEST_F(MapSoundMixers, AmbientWeightsAndTheDefault) {
    Load(2, NONE, {{0, NONE, 0, 0, 100, 200, 100}});
    struct Case {
        float   x;
        Entries ambient;
    };
    // At 160: (40000 - 25600) / (40000 - 10000) = 0.48; the default 0.52.
    const Case cases[] = {
        {0, {{0, 1.0f}}},
        {100, {{0, 1.0f}}},
        {160, {{-1, 0.52f}, {0, 0.48f}}},
        {200, {{-1, 1.0f}, {0, 0.0f}}},
        {201, {{-1, 1.0f}}},
    };
    for (const Case & c : cases) {
        MapSoundUpdate(m_object, {c.x, 0, 0});
        const Entries got = Requested(m_object->ambient);
        ASSERT_EQ(got.size(), c.ambient.size()) << c.x;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, c.ambient[i].first) << c.x;
            EXPECT_NEAR(got[i].second, c.ambient[i].second, 1e-6f) << c.x;
        }
        EXPECT_EQ(Playing(m_object->ambient), got.size()) << c.x;
    }
}

// One source at 0.4 and the default at 0.6: both play, each at its weight (the total is 1).
TEST_F(MapSoundMixers, TheDefaultAndASourcePlayAtTheirWeights) {
    Load(2, NONE, {{0, NONE, 0, 0, 100, 200, 100}});
    // d2 = 28000: (40000 - 28000) / 30000 = 0.4.
    const float x = 167.33201f;
    MapSoundUpdate(m_object, {x, 0, 0});
    const Entries got = Requested(m_object->ambient);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NEAR(got[0].second, 0.6f, 1e-4f);
    EXPECT_NEAR(got[1].second, 0.4f, 1e-4f);
    SndUpdate();
    ASSERT_EQ(m_sound.Lines("PlaySound").size(), 2u);
    // On the device the two voices lie apart by the ratio of their weights.
    const std::map<uint32_t, int32_t> levels = Levels();
    ASSERT_EQ(levels.size(), 2u);
    const int32_t apart = std::abs(levels.begin()->second - levels.rbegin()->second);
    EXPECT_NEAR(apart, SndMilliBelFromVolume(0.6f) - SndMilliBelFromVolume(0.4f), 2);
}

// Five sources around the point request five entries; four keep playing, the lightest dropped.
TEST_F(MapSoundMixers, FiveSourcesInRangeLeaveFourPlaying) {
    Load(NONE, NONE, {{0, NONE, 0, 0, 10, 1000, 10}, {1, NONE, 100, 0, 10, 1000, 10},
                      {2, NONE, 200, 0, 10, 1000, 10}, {3, NONE, 300, 0, 10, 1000, 10},
                      {4, NONE, 400, 0, 10, 1000, 10}});
    MapSoundUpdate(m_object, {0, 0, 0});
    std::vector<int32_t> keys;
    for (const MapSoundEntry & e : m_object->ambient.entries)
        keys.push_back(e.key);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(Playing(m_object->ambient), 4u);
    EXPECT_EQ(m_sound.Lines("PlaySound").size(), 4u);
    // The volumes share the total of the four weights.
    float total = 0;
    for (const MapSoundEntry & e : m_object->ambient.entries)
        total += e.weight;
    EXPECT_GT(total, 1.0f);
}

// The background: the best-placed source's sound inside its background radius, by its own
// weight; outside it the default, rising towards the outer radius.
TEST_F(MapSoundMixers, BackgroundOfTheBestSourceOrTheDefault) {
    Load(NONE, 1, {{NONE, 5, 0, 0, 100, 300, 200}, {NONE, 3, 1000, 0, 100, 300, 200}});
    struct Case {
        float   x;
        Entries background;
    };
    // At 150: (40000 - 22500) / (40000 - 10000); at 250: (62500 - 40000) / (90000 - 40000).
    const Case cases[] = {
        {50, {{0, 1.0f}}},
        {150, {{0, 0.5833333f}}},
        {250, {{-1, 0.45f}}},
        {500, {{-1, 1.0f}}},
        {1000, {{1, 1.0f}}},
    };
    for (const Case & c : cases) {
        MapSoundUpdate(m_object, {c.x, 0, 0});
        const Entries got = Requested(m_object->background);
        ASSERT_EQ(got.size(), c.background.size()) << c.x;
        EXPECT_EQ(got[0].first, c.background[0].first) << c.x;
        EXPECT_NEAR(got[0].second, c.background[0].second, 1e-6f) << c.x;
    }
}

// A sound that does not start is not tried again while its entry is requested every frame; once
// dropped and requested again it is.
TEST_F(MapSoundMixers, AFailedSoundIsRetriedOnlyAfterItsEntryWent) {
    static uint32_t s_tries;
    s_tries = 0;
    MapSoundDevSetPlay([](const wchar_t[], uint32_t) -> HandleRec * {
        ++s_tries;
        return nullptr;
    });
    Load(NONE, NONE, {{0, NONE, 0, 0, 100, 200, 100}});
    struct Step {
        float    x;
        uint32_t tries;
    };
    const Step steps[] = {{0, 1}, {10, 1}, {20, 1}, {500, 1}, {0, 2}, {0, 2}};
    for (const Step & s : steps) {
        MapSoundUpdate(m_object, {s.x, 0, 0});
        EXPECT_EQ(s_tries, s.tries) << s.x;
    }
    EXPECT_TRUE(m_object->ambient.entries[0].failed);
}

// A cinematic turns the background layer off: its sound stops, with a 500 ms fade on the
// device, and comes back with the layer; the ambient sounds go on throughout.
TEST_F(MapSoundMixers, TheBackgroundFadesDuringACinematic) {
    Load(NONE, NONE, {{0, 1, 0, 0, 100, 200, 100}});
    MapSoundUpdate(m_object, {0, 0, 0});
    ASSERT_EQ(Playing(m_object->background), 1u);
    ASSERT_EQ(Playing(m_object->ambient), 1u);
    m_sound.lines.clear();
    MapSoundSetEnabled(m_object, false, true);
    EXPECT_TRUE(m_object->background.entries.empty());
    // The fade on the decode thread: half way at 250 ms, silent at 500.
    m_clock.Advance(250);
    SndDevDecodeRunPass();
    m_clock.Advance(250);
    SndDevDecodeRunPass();
    const std::vector<std::string> volumes = m_sound.Lines("SetVolume");
    ASSERT_EQ(volumes.size(), 2u);
    int32_t half = 0, end = 0;
    uint32_t id = 0;
    std::sscanf(volumes[0].c_str(), "SetVolume(%u, %d)", &id, &half);
    std::sscanf(volumes[1].c_str(), "SetVolume(%u, %d)", &id, &end);
    EXPECT_EQ(half - end, SndMilliBelFromVolume(0.5f) - SndMilliBelFromVolume(0.0f));
    for (int frame = 0; frame < 3; ++frame)
        MapSoundUpdate(m_object, {0, 0, 0});
    EXPECT_TRUE(m_object->background.entries.empty());
    EXPECT_EQ(Playing(m_object->ambient), 1u);
    EXPECT_TRUE(m_sound.Lines("PlaySound").empty());
    MapSoundSetEnabled(m_object, true, true);
    MapSoundUpdate(m_object, {0, 0, 0});
    EXPECT_EQ(Playing(m_object->background), 1u);
    EXPECT_EQ(m_sound.Lines("PlaySound").size(), 1u);
}

// Damaged bodies, each ending at a no-access page: an object or a clean failure, and the names
// balance afterwards.
TEST_F(MapSoundMixers, DamagedBodiesLoadOrFailCleanly) {
    constexpr uint32_t SEED = 0x646e736d;
    constexpr int CASES = 2000;
    std::printf("seed 0x%08x, %d cases\n", SEED, CASES);
    std::mt19937 rng(SEED);
    const std::vector<uint8_t> seed =
        Body(0, 1, {{0, 1, 0, 0, 10, 30, 20}, {2, NONE, 5, 5, 10, 10, 10}, {3, 4, -50, 70, 5, 500, 100}});
    int loaded = 0;
    for (int i = 0; i < CASES; ++i) {
        std::vector<uint8_t> bytes = seed;
        MapTestDamageBytes(&bytes, &rng);
        auto * placed = static_cast<uint8_t *>(OsGuardedAlloc(bytes.size()));
        if (!bytes.empty())
            std::memcpy(placed, bytes.data(), bytes.size());
        MapSoundObject * sound = MapSoundImport(bytes.size(), placed, NAMES.c_str());
        OsGuardedFree(placed);
        if (!sound)
            continue;
        ++loaded;
        for (int frame = 0; frame < 3; ++frame)
            MapSoundUpdate(sound, {float(int32_t(rng() % 200) - 100), float(int32_t(rng() % 200) - 100), 0});
        MapSoundDestroy(sound);
    }
    std::printf("%d of %d loaded\n", loaded, CASES);
    EXPECT_GT(loaded, CASES / 20);
    EXPECT_LT(loaded, CASES);
    for (const wchar_t * name : {L"rain", L"wind", L"bells", L"brook", L"owls"})
        EXPECT_EQ(SoundNameDevRefs(name), 0u) << name;
}

} // namespace
