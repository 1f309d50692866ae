// The generator's map opened as the program opens it, its camera target walked east through the
// sound sources by MapUpdate, with a cinematic on the way: the voices the recording device starts,
// their levels and the fades of those the mixers drop. tools/map_sound_check.py runs the writer
// (folder in OV_MAP_SOUND_DIR) and replays the walk on its own model of the weights and fades.
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapTestImages.h"
#include "Engine/Map/Sound/MapSound.h"
#include "Engine/Map/Sound/MapSoundTestFixture.h"
#include "Engine/Services/MsProgress.h"
#include "Support/TestFolder.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>

namespace {

constexpr Vec3     UP = {0.0f, 0.0f, -1.0f};
constexpr float    WALK_Y = 6144.0f, WALK_FROM = 10000.0f, WALK_TO = 18000.0f, STEP = 200.0f;
constexpr uint32_t FRAME_MS = 100;
constexpr int      SUSPEND_AT = 12, RESUME_AT = 17;  // frames of the cinematic, inside the first disc

class MapSoundWalk : public MapSoundFixture {
protected:
    MapSoundWalk() {
        const Bytes stored = Generated();
        MsProgress progress;
        MsProgressInit(&progress, nullptr, nullptr);
        TArray<uint8_t> bloated;
        EXPECT_TRUE(MapDataBloat(L"map.dat", stored.size(), stored.data(), MAP_KIND_CLIENT, MAP_VARIANT_BLOATED,
                                 &progress, &bloated));
        m_folder.Put(L"walk.map", std::string(bloated.begin(), bloated.end()));
        MsProgressInit(&progress, nullptr, nullptr);
        m_opened = MapOpen(m_folder.Path(L"walk.map").c_str(), MAP_KIND_CLIENT, false, &progress);
    }
    ~MapSoundWalk() override { MapClose(); }

    // The trace: the sounds by device id, the layers' base levels, then per frame its target and
    // the device's lines.
    std::vector<std::string> Walk() {
        std::vector<std::string> trace;
        const MapSoundObject * sound = MapGetCurrent()->sound;
        std::set<std::wstring> names;
        for (SoundNameRef name : {sound->defaultAmbient, sound->defaultBackground})
            if (name)
                names.insert(name);
        for (const MapSoundSource & source : sound->sources) {
            for (SoundNameRef name : {source.ambient, source.background})
                if (name)
                    names.insert(name);
        }
        for (const std::wstring & name : names) {
            Sounds({name});
            uint32_t id = 0;
            std::sscanf(m_sound.lines.back().c_str(), "CreateSound(%*x, %*u Hz %*u ch, %*u) = %u", &id);
            trace.push_back("sound " + std::to_string(id) + " " + std::to_string(uint32_t(name[0])) + " " +
                            std::to_string(uint32_t(name[1])));
        }
        trace.push_back("base 0 " + std::to_string(SndGetCategoryAttenuation(MAP_SOUND_AMBIENT_FLAGS)));
        trace.push_back("base 3 " + std::to_string(SndGetCategoryAttenuation(MAP_SOUND_BACKGROUND_FLAGS)));
        m_sound.lines.clear();
        int frame = 0;
        for (float x = WALK_FROM; x <= WALK_TO; x += STEP, ++frame) {
            if (frame == SUSPEND_AT)
                MapSuspendStreaming();
            if (frame == RESUME_AT)
                MapResumeStreaming();
            m_clock.Advance(FRAME_MS);
            const Vec3 target = {x, WALK_Y, 0.0f};
            Vec3 direction{};
            MapUpdate({x, WALK_Y - 1000.0f, -800.0f}, target, 0.1f, UP, &direction);
            SndDevDecodeRunPass();
            trace.push_back("frame " + std::to_string(frame) + " " + std::to_string(int(x)) + " " +
                            std::to_string(int(WALK_Y)) + (frame == SUSPEND_AT ? " suspend" : "") +
                            (frame == RESUME_AT ? " resume" : ""));
            for (const std::string & line : m_sound.lines) {
                if (line.starts_with("CreateVoice") || line.starts_with("PlaySound") || line.starts_with("SetVolume"))
                    trace.push_back(line);
            }
            m_sound.lines.clear();
        }
        return trace;
    }

    CTestFolder m_folder{"map_sound_walk"};
    bool        m_opened = false;
};

size_t CountPrefix(const std::vector<std::string> & lines, const std::string & prefix) {
    return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string & l) { return l.starts_with(prefix); }));
}

// Along the walk, by frame and device sound (1 the ambient file, 2 the background one): the
// default background at once, the first disc's ambient sound, its own background in place of the
// default, the default again after the cinematic (the target outside the disc's background
// radius), the second disc's ambient sound; at the end the target is past every disc.
TEST_F(MapSoundWalk, VoicesStartAsTheTargetCrossesTheDiscs) {
    ASSERT_TRUE(m_opened);
    ASSERT_EQ(MapGetCurrent()->sound->sources.size(), 2u);
    const std::vector<std::string> trace = Walk();
    std::vector<std::string> starts;
    std::string frame;
    for (const std::string & line : trace) {
        uint32_t sound = 0, voice = 0;
        if (line.starts_with("frame "))
            frame = line.substr(6, line.find(' ', 6) - 6);
        else if (std::sscanf(line.c_str(), "CreateVoice(%u) = %u", &sound, &voice) == 2)
            starts.push_back(frame + ":" + std::to_string(sound));
    }
    EXPECT_EQ(starts, (std::vector<std::string>{"0:2", "4:1", "7:2", "17:2", "26:1"}));
    EXPECT_EQ(CountPrefix(trace, "PlaySound"), starts.size());
    EXPECT_TRUE(MapGetCurrent()->sound->ambient.entries.empty());
    ASSERT_EQ(MapGetCurrent()->sound->background.entries.size(), 1u);
    EXPECT_EQ(MapGetCurrent()->sound->background.entries[0].key, -1);
}

TEST_F(MapSoundWalk, DISABLED_Trace) {
    const char * folder = std::getenv("OV_MAP_SOUND_DIR");
    ASSERT_NE(folder, nullptr);
    ASSERT_TRUE(m_opened);
    std::ofstream file(std::string(folder) + "\\walk.txt");
    for (const std::string & line : Walk())
        file << line << "\n";
    EXPECT_TRUE(file.good());
}

} // namespace
