// Driven by tools/cinematic_check.py (OV_CINEMATIC_DIR): scripts built by tools/cinematic_script.py
// play through the cinematic client over a running agent view and sound engine. The camera of
// every frame goes back for the builder's camera model; each command's effect is checked here as
// a table; damaged scripts run with characters that come and go.
#include "AgentView/Sound/AvSoundFixture.h"
#include "CiCliTestSupport.h"
#include "AgentView/Objects/AvItem.h"
#include "AgentView/Cinematic/CiCli.h"
#include "Client/Character/CharCliNotice.h"
#include "Engine/Agent/AgAgent.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/PostProcManager.h"
#include "Engine/Sound/Support/SndTestEntry.h"
#include "Text/Text.h"

#include "Support/TestHex.h"
#include "Support/TestLog.h"

#include <array>
#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>

namespace {

constexpr float FRAME = 1.0f / 60.0f;
constexpr AgentId KIND_PLAIN = 1;
constexpr uint32_t VIEW_KIND = 7;  // a view of no kind the character calls act on

// A view the test places; its height is the one the script reads.
class CScriptView final : public CAgentView {
public:
    CScriptView(AgentId agent, float height) : CAgentView(agent, VIEW_KIND) { bounds[1] = {10.0f, height}; }
    bool Animate(bool, float, ModelRenderList *) override { return false; }
};

std::string Hex(const void * data, size_t bytes) {
    std::string out;
    char byte[4];
    for (size_t i = 0; i < bytes; ++i) {
        std::snprintf(byte, sizeof byte, "%02x", static_cast<const uint8_t *>(data)[i]);
        out += byte;
    }
    return out;
}

std::string Units(const uint16_t * text) {
    std::string out;
    for (; text && *text; ++text) {
        if (!out.empty())
            out += '.';
        out += std::to_string(*text);
    }
    return out;
}

// The game camera's answer at preparation, and what the script tells the frames.
Vec3 s_eye = {1000.0f, 0.0f, -500.0f};
Vec3 s_look = {0.0f, 0.0f, 0.0f};
std::vector<std::string> s_seen;

void SeeBroadcast(uint32_t message, const void * record) {
    char line[160];
    switch (message) {
    case UI_MSG_CINEMATIC_GET_CAMERA: {
        const auto * query = static_cast<const CiCliCameraQuery *>(record);
        *query->eye = s_eye;
        *query->lookAt = s_look;
        *query->fieldOfView = 1.0f;
        return;
    }
    case UI_MSG_CINEMATIC_SUBTITLE: {
        const auto * r = static_cast<const CiCliSubtitle *>(record);
        std::snprintf(line, sizeof line, "subtitle %s %u", Units(r->text).c_str(), r->ms);
        break;
    }
    case UI_MSG_CINEMATIC_CAPTION: {
        const auto * r = static_cast<const CiCliCaption *>(record);
        std::snprintf(line, sizeof line, "caption %s %s %u", Units(r->title).c_str(), Units(r->body).c_str(), r->ms);
        break;
    }
    case UI_MSG_CINEMATIC_FADE_IN: std::snprintf(line, sizeof line, "fade in %s", Hex(record, 4).c_str()); break;
    case UI_MSG_CINEMATIC_FADE_OUT: std::snprintf(line, sizeof line, "fade out %s", Hex(record, 12).c_str()); break;
    case UI_MSG_CHAR_VALUES69: std::snprintf(line, sizeof line, "shake %s", Hex(record, 8).c_str()); break;
    case UI_MSG_CINEMATIC_VIEW_VALUES: std::snprintf(line, sizeof line, "view %s", Hex(record, 12).c_str()); break;
    default: return;
    }
    s_seen.push_back(line);
}

void SeeCall(const std::string & line) {
    // The agent view's own calls around the cinematic's begin and end are not the commands'.
    if (line.rfind("AvChar", 0) == 0 || line.rfind("Map", 0) == 0)
        s_seen.push_back(line);
}

// Words of floats as the records carry them.
std::string FloatHex(std::initializer_list<float> values) {
    std::string out;
    for (float v : values) {
        const uint32_t bits = std::bit_cast<uint32_t>(v);
        out += Hex(&bits, 4);
    }
    return out;
}

std::string WordHex(std::initializer_list<uint32_t> values) {
    std::string out;
    for (uint32_t v : values)
        out += Hex(&v, 4);
    return out;
}

class CiCliScriptForPython : public CAvSoundFixture {
protected:
    void SetUp() override {
        const char * folder = std::getenv("OV_CINEMATIC_DIR");
        ASSERT_NE(folder, nullptr);
        m_folder = folder;
        AgRegisterKind(KIND_PLAIN, AvTestNoRecordFactory);
        s_seen.clear();
        FrTestSetBroadcastHook(SeeBroadcast);
        AvDevSetHook(SeeCall);
    }
    void TearDown() override {
        CiCliReset();
        for (auto & view : m_views)
            AvManagerDestroyView(view.second);
        m_views.clear();
        AgRemoveAllAgents(1);
        AvDevSetHook(nullptr);
        FrTestSetBroadcastHook(nullptr);
    }
    // An agent with a view of that height at the point.
    CScriptView * Appear(AgentId agent, const Vec3 & at, float height) {
        AgCreateInfo info = {agent, 0, KIND_PLAIN, 0};
        info.position = {at.x, at.y, 0, 0};
        AgAgentInit(AG_CLOCK_AUTH, &info);
        AgAgentInit(AG_CLOCK_DISPLAY, &info);
        auto * view = new CScriptView(agent, height);
        view->position = at;
        EXPECT_TRUE(AvManagerRegisterView(view));
        m_views[agent] = view;
        return view;
    }
    std::map<std::string, std::vector<uint8_t>> Named(const char name[]) { return CiCliTestNamed(m_folder / name); }

    std::filesystem::path            m_folder;
    std::map<AgentId, CScriptView *> m_views;
    Vec3                             m_eye = {};
};

// One moving view of a camera path: from `from` at `speed` units per second once the clock
// reaches `appear`.
struct PathView {
    AgentId agent;
    float   appear;
    Vec3    from;
    Vec3    speed;
    float   height;
};

} // namespace

// "paths.txt", a script a line: hex, the game camera's eye and look-at point, the frame count,
// the sections started (before frame n: count, then frame and section each), the character
// tokens (count, then token and agent each) and the views (count, then agent, appearance time,
// start point, speed and height each). "paths_out.txt": each frame's eye, look-at point, field
// of view, flags and the subtitles shown so far, then "end".
TEST_F(CiCliScriptForPython, DISABLED_CameraPaths) {
    std::ifstream in(m_folder / "paths.txt");
    std::ofstream out(m_folder / "paths_out.txt", std::ios::binary);
    uint32_t scripts = 0;
    for (std::string line; std::getline(in, line); ++scripts) {
        std::istringstream words(line);
        std::string hex;
        uint32_t frames = 0, count = 0;
        ASSERT_TRUE(words >> hex >> s_eye.x >> s_eye.y >> s_eye.z >> s_look.x >> s_look.y >> s_look.z >> frames);
        std::multimap<uint32_t, uint32_t> starts;
        words >> count;
        for (uint32_t i = 0, frame = 0, section = 0; i < count && words >> frame >> section; ++i)
            starts.insert({frame, section});
        CiCliTestSend(TestFromHex(hex));
        CiCliOnMsg261();
        words >> count;
        for (uint32_t i = 0, token = 0, agent = 0; i < count && words >> token >> agent; ++i)
            CiCliOnMsg260(token, agent, L"Orlen");
        std::vector<PathView> views(0);
        words >> count;
        for (uint32_t i = 0; i < count; ++i) {
            PathView v = {};
            words >> v.agent >> v.appear >> v.from.x >> v.from.y >> v.from.z >> v.speed.x >> v.speed.y >> v.speed.z >>
                v.height;
            views.push_back(v);
        }
        ASSERT_TRUE(words) << line;
        s_seen.clear();
        float t = 0.0f;
        for (uint32_t frame = 0; frame < frames; ++frame) {
            for (auto [at, end] = starts.equal_range(frame); at != end; ++at)
                CiCliOnMsg258(at->second);
            t += FRAME;
            for (const PathView & v : views) {
                if (t < v.appear)
                    continue;
                const Vec3 p = {v.from.x + v.speed.x * t, v.from.y + v.speed.y * t, v.from.z + v.speed.z * t};
                if (!m_views.count(v.agent))
                    Appear(v.agent, p, v.height);
                m_views[v.agent]->position = p;
            }
            Vec3 eye, lookAt;
            float fov = 0.0f;
            uint32_t flags = 0;
            CiCliGetCamera(&eye, &lookAt, FRAME, &fov, &flags);
            size_t subtitles = 0;
            for (const std::string & s : s_seen)
                subtitles += s.rfind("subtitle", 0) == 0;
            char text[200];
            std::snprintf(text, sizeof text, "%.6f %.6f %.6f %.6f %.6f %.6f %.8f %u %zu\n", double(eye.x),
                          double(eye.y), double(eye.z), double(lookAt.x), double(lookAt.y), double(lookAt.z),
                          double(fov), flags, subtitles);
            out << text;
        }
        out << "end\n";
        CiCliReset();
        for (auto & view : m_views)
            AvManagerDestroyView(view.second);
        m_views.clear();
        AgRemoveAllAgents(1);
    }
    EXPECT_GT(scripts, 0u);
}

// "commands.txt": one script per command (name, hex), each with token 1 bound to agent 21 (a view
// 50 high at (300, 400, -20)), token 2 to agent 22 (none), position token 5 at (10, 20, 30), the
// game camera 500 above its look-at point; the command at 0.5 s in section 1. Each row: what the
// frames heard and the agent view was called with in the first second, in order, and what else it
// left; then the script's end in every row: the looping sounds stopped, the views' own models
// and equipment back, the tokens' characters opaque, post-processing blended out, the cinematic sound variable cleared.
TEST_F(CiCliScriptForPython, DISABLED_Commands) {
    auto scripts = Named("commands.txt");
    wchar_t file[FILE_NAME_CHARS];
    FileIdToName(70001, file);
    const std::wstring soundName(file);
    const auto speech = [](const wchar_t line[]) {
        return "subtitle " + Units(TextEncodeIdParams(754, TEXT_PARAM_STR1, L"Orlen", TEXT_PARAM_STR1 + 1, line,
                                                      TEXT_PARAM_END)) +
               " 10000";
    };
    // The sound the row played: its category and flag bits, volume and position.
    const auto played = [](uint32_t flags, bool quieter, const Vec3 * at) {
        return [=](const CSndTestEntry & entry) {
            ASSERT_EQ(entry.Sounds().size(), 1u);
            const CSoundImp * sound = entry.Sounds()[0];
            EXPECT_EQ(sound->Flags() & 0x1200F, flags);
            EXPECT_EQ(sound->Params().handleVolume < 0, quieter);
            if (at) {
                EXPECT_EQ(sound->Params().position.x, at->x);
                EXPECT_EQ(sound->Params().position.y, at->y);
                EXPECT_EQ(sound->Params().position.z, at->z);
            }
        };
    };
    const auto silent = [](const CSndTestEntry & entry) { EXPECT_TRUE(entry.Sounds().empty()); };
    const auto eyeZ = [this](float z) {
        return [=, this](const CSndTestEntry &) { EXPECT_NEAR(m_eye.z, z, 1e-3); };
    };
    const auto soundFlag = [](bool on) {
        return [=](const CSndTestEntry &) {
            EXPECT_EQ(CiCliDevDumpScript().find(on ? "flags 13" : "flags 9") != std::string::npos, true)
                << CiCliDevDumpScript();
        };
    };
    const Vec3 character = {300.0f, 400.0f, -20.0f}, position = {10.0f, 20.0f, 30.0f};
    const std::string opaque[] = {"AvCharSetOpacity(21, 0, 1.0000)", "AvCharSetOpacity(22, 0, 1.0000)"};
    using Check = std::function<void(const CSndTestEntry &)>;
    const struct {
        const char *             name;
        std::vector<std::string> seen;
        Check                    check;
        const char *             log;
    } rows[] = {
        {"wait", {}, silent, nullptr},
        {"fade_in", {"fade in " + FloatHex({250 * 0.001f})}, {}, nullptr},
        {"fade_out", {"fade out " + FloatHex({1500 * 0.001f}) + WordHex({0xFF000000, 7})}, {}, nullptr},
        {"fade_out_preset3", {"fade out " + FloatHex({750 * 0.001f}) + WordHex({0x23288CFF, 4})}, {}, nullptr},
        {"fade_out_preset12", {"fade out " + FloatHex({750 * 0.001f}) + WordHex({0xFF000000, 7})}, {}, nullptr},
        {"category_fade", {}, soundFlag(true), nullptr},
        {"category_fade_selector4", {}, soundFlag(false), "Cinematic sound category fade 4 to 50 refused"},
        {"category_fade_level101", {}, soundFlag(false), "Cinematic sound category fade 2 to 101 refused"},
        {"sound_plain", {}, played(0x2001, true, nullptr), nullptr},
        {"sound_at_character", {}, played(0x2001, false, &character), nullptr},
        {"sound_kind3", {}, played(0x2003, true, nullptr), nullptr},
        {"sound_at_position", {}, played(0x2001, false, &position), nullptr},
        {"sound_kind4", {}, played(0x2004, false, nullptr), nullptr},
        {"sound_loop", {"AvCharSetLoopSound(21, sound)"}, played(0x12004, false, &character), nullptr},
        {"sound_loop_undefined", {}, played(0x12004, false, nullptr), nullptr},
        {"sound_file_0", {}, silent, nullptr},
        {"env_fade", {}, {}, nullptr},
        {"shake", {"shake " + FloatHex({10 * 0.32f, 2000 * 0.001f})}, {}, nullptr},
        {"view_values", {"view " + FloatHex({7.0f, 50 * 0.01f, 1250 * 0.001f})}, {}, nullptr},
        {"height_from_character", {}, eyeZ(-500.0f + 30.0f), nullptr},
        {"height_missing_agent", {}, eyeZ(-500.0f), "Character token 2 invalid agent"},
        {"height_reset", {}, eyeZ(-500.0f), nullptr},
        // Decisions on values from the server: a camera of distance 0 keeps the one before, a
        // field of view of 0 is dropped.
        {"camera_distance_0", {}, eyeZ(-500.0f), "Cinematic Camera: mission="},
        {"fov_0", {}, {}, "Cinematic field of view 0 at 0.5 s dropped"},
        {"subtitle", {"subtitle 72.105 3000"}, {}, nullptr},
        {"opacity", {"AvCharSetOpacity(21, 300, 0.4000)"}, {}, nullptr},
        {"opacity_undefined", {}, {}, nullptr},
        {"say", {speech(L"Hi")}, {}, nullptr},
        {"say_voice", {speech(L"Hi")},
         [&](const CSndTestEntry &) {
             SndScriptTableCall(0x9F04894D);
             ASSERT_FALSE(s_seen.empty());
             EXPECT_EQ(s_seen.back(), speech(L"Lo"));
         },
         nullptr},
        {"equip", {"AvCharEquip(21, 1)"}, {}, nullptr},
        {"animate", {"AvCharFindAnimation(21, 77, 0, 0)"}, {}, nullptr},
        {"animate_loop", {"AvCharFindAnimation(21, 77, 1, 0)"}, {}, nullptr},
        {"animate_offset", {"AvCharFindAnimation(21, 77, 0, 3)"}, {}, nullptr},
        {"animate_loop_offset_0", {"AvCharFindAnimation(21, 77, 1, 0)"}, {},
         "CharacterAnimateLoopBeginOffset will choose a random animation if offset is 0!"},
        {"pose", {"AvCharApplyScriptPose(22)"}, {}, nullptr},
        {"sequence", {"AvCharPlaySequence(21, 88, 0)"}, {}, nullptr},
        {"sequence_query", {"AvCharQuerySequence(21, 88)"}, {}, nullptr},
        {"sequence_param", {"AvCharSetSequenceParam(21, 88, 0.6000)"}, {}, nullptr},
        {"sequence_loop", {"AvCharPlaySequence(21, 88, 1)"}, {}, nullptr},
        {"caption", {"caption 84 66.33 2500"}, {}, nullptr},
        {"post_blend_in", {},
         [](const CSndTestEntry &) {
             EXPECT_EQ(PostProcTestGetTargets().blend, 1.0f);
             EXPECT_EQ(PostProcTestGetTargets().blendSmoothing, 400 * 0.001f);
         },
         nullptr},
        {"post_amount", {}, [](const CSndTestEntry &) { EXPECT_EQ(PostProcTestGetTargets().bloom, 70 * 0.01f); },
         nullptr},
        {"post_pair", {},
         [](const CSndTestEntry &) {
             EXPECT_EQ(PostProcTestGetTargets().motion[0], 30 * 0.01f);
             EXPECT_EQ(PostProcTestGetTargets().motion[1], 110 * 0.01f);
         },
         nullptr},
        {"post_blend_out", {},
         [](const CSndTestEntry &) {
             EXPECT_EQ(PostProcTestGetTargets().blend, 0.0f);
             EXPECT_EQ(PostProcTestGetTargets().blendSmoothing, 600 * 0.001f);
         },
         nullptr},
        {"post_color", {},
         [](const CSndTestEntry &) {
             const PostProcTestTargets t = PostProcTestGetTargets();
             EXPECT_EQ(t.grade[0], 20 * 0.01f);
             EXPECT_EQ(t.grade[1], 90 * 0.01f);
             EXPECT_EQ(t.tint[0], 240 * (1.0f / 255.0f)) << "preset 6";
             EXPECT_EQ(t.tint[1], 0.0f);
             EXPECT_EQ(t.tint[2], 80 * (1.0f / 255.0f));
         },
         nullptr},
        {"terrain_update", {},
         [](const CSndTestEntry &) {
             int32_t suspended = 0;
             uint32_t update = 0;
             MapDevGetStreaming(&suspended, &update);
             EXPECT_EQ(update, 1u);
             MapSetTerrainUpdate(0);
         },
         nullptr},
        {"group_repeat_0", {}, {}, nullptr},
        {"undefined_token", {}, {}, nullptr},
    };
    s_eye = {0.0f, 0.0f, -500.0f};
    s_look = {0.0f, 0.0f, 0.0f};
    // The sounds still play when the row looks at them.
    m_device.playMs = 60000;
    for (const auto & row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(scripts.count(row.name));
        CSndTestEntry entry(soundName.c_str(), 5000);
        CTestLogLines log;
        Appear(21, character, 50.0f);
        CiCliTestSend(scripts[row.name]);
        CiCliOnMsg261();
        CiCliOnMsg260(1, 21, L"Orlen");
        CiCliOnMsg260(2, 22, L"Bey");
        CiCliOnMsg258(1);
        s_seen.clear();
        for (uint32_t frame = 0; frame < 60; ++frame) {
            Vec3 lookAt;
            float fov = 0.0f;
            uint32_t flags = 0;
            CiCliGetCamera(&m_eye, &lookAt, FRAME, &fov, &flags);
            m_clock.Advance(16);
            SndUpdate();
        }
        EXPECT_EQ(s_seen, row.seen);
        if (row.check)
            row.check(entry);
        if (row.log) {
            EXPECT_TRUE(log.Has(row.log)) << row.log;
        }
        s_seen.clear();
        CiCliReset();
        // The views come back with their own models and equipment (agent 21 has a view).
        std::vector<std::string> end = {"AvCharRefreshModel(21)", "AvCharEquip(21, 0)"};
        end.insert(end.end(), std::begin(opaque), std::end(opaque));
        if (std::string(row.name) == "sound_loop")
            end.insert(end.begin() + 2, "AvCharStopLoopSound(21)");
        EXPECT_EQ(s_seen, end);
        EXPECT_EQ(PostProcTestGetTargets().blend, 0.0f);
        EXPECT_EQ(SndVarGet(0x302FD00D, 9), 0u);
        AvManagerDestroyView(m_views[21]);
        m_views.clear();
        AgRemoveAllAgents(1);
    }
}

// "script_mutants.txt": damaged and random scripts (hex, "-" for none); each plays with tokens
// bound to a character that comes and goes, sections started at random (seed 196): no
// assertion, no crash, the events waiting stay bounded.
TEST_F(CiCliScriptForPython, DISABLED_Mutation) {
    std::ifstream in(m_folder / "script_mutants.txt");
    std::mt19937 rng(196);
    uint32_t count = 0, most = 0;
    for (std::string hex; in >> hex; ++count) {
        CiCliTestSend(TestFromHex(hex == "-" ? "" : hex));
        CiCliOnMsg261();
        for (uint32_t token = 0; token < 6; ++token)
            CiCliOnMsg260(token, std::array<uint32_t, 4>{21, 22, 0, 65535}[rng() % 4], L"Vell");
        for (uint32_t step = 0; step < 24 && CiCliIsCinematicRunning(); ++step) {
            s_seen.clear();
            switch (rng() % 8) {
            case 0: CiCliOnMsg258(rng() % 4); break;
            case 1:
                if (m_views.count(21)) {
                    AvManagerDestroyView(m_views[21]);
                    m_views.erase(21);
                    AgRemoveAllAgents(1);
                } else {
                    Appear(21, {float(rng() % 2000), float(rng() % 2000), -10.0f}, 40.0f);
                }
                break;
            case 2: CiCliOnMsg263(); break;
            default: {
                Vec3 eye, lookAt;
                float fov = 0.0f;
                uint32_t flags = 0;
                CiCliGetCamera(&eye, &lookAt, float(rng() % 600) * 0.001f, &fov, &flags);
                break;
            }
            }
            most = std::max(most, CiCliDevEventCount());
            ASSERT_LE(CiCliDevEventCount(), 4096u) << "script " << count;
        }
        CiCliReset();
        for (auto & view : m_views)
            AvManagerDestroyView(view.second);
        m_views.clear();
        AgRemoveAllAgents(1);
        ASSERT_EQ(CiCliTestStreaming(), 0) << count;
    }
    std::printf("cinematic script mutation: seed 196, %u scripts, at most %u events waiting\n", count, most);
    EXPECT_EQ(count, 20000u);
}
