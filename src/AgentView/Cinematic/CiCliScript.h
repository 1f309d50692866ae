// A cinematic's script: its commands parsed into sections, and while it plays the timed keys and
// events of the sections started, from which it computes the cinematic camera.
#pragma once
#include "AgentView/Cinematic/CiCli.h"

#include <bit>
#include <cstdint>
#include <deque>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

// One parsed command: opcode, group, section, time in seconds, then its fields a-d (a camera
// key keeps distance, yaw and pitch in a-c as float bits, a field-of-view key its angle in a).
struct CiCliCommand {
    uint32_t opcode;
    uint32_t group;
    uint32_t section;
    float    time;
    uint32_t a;
    uint32_t b;
    uint32_t c;
    uint32_t d;
};
static_assert(sizeof(CiCliCommand) == 32);

// Key flags.
constexpr uint32_t CIKEY_EASE_IN = 0x01;
constexpr uint32_t CIKEY_YAW_DOWN = 0x02;
constexpr uint32_t CIKEY_YAW_UP = 0x04;
constexpr uint32_t CIKEY_EASE_OUT = 0x08;
constexpr uint32_t CIKEY_FOLLOW = 0x10;
constexpr uint32_t CIKEY_INTERPOLATE = 0x20;
constexpr uint32_t CIKEY_CHARACTER = 0x40;
constexpr uint32_t CIKEY_RESOLVED = 0x80;

// Script flags.
constexpr uint32_t CISCRIPT_SECTION1 = 0x01;
constexpr uint32_t CISCRIPT_MOVING = 0x02;
constexpr uint32_t CISCRIPT_SOUND = 0x04;
constexpr uint32_t CISCRIPT_PREPARED = 0x08;
constexpr uint32_t CISCRIPT_FINISHING = 0x10;

constexpr float CISCRIPT_DEFAULT_FOV = 1.3089969f;  // 75 degrees

// Opcodes of the keys.
enum : uint32_t {
    CIOP_CAMERA = 23, CIOP_CAMERA_START = 24, CIOP_FOV = 25, CIOP_FOV_START = 26,
    CIOP_LOOK_CHARACTER = 29, CIOP_LOOK_POSITION = 30, CIOP_LOOK_RELATIVE = 31, CIOP_LOOK_START = 32,
    CIOP_LOOK_TRACK = 33,
};

inline float CiCliFromBits(uint32_t bits) {
    return std::bit_cast<float>(bits);
}

inline uint32_t CiCliBits(float value) {
    return std::bit_cast<uint32_t>(value);
}

// A timed key or event: its time, the command's opcode, its flags (an event's: the group) and
// a-d; a look-at key also its resolved point.
struct CiCliTimed {
    float    time;
    uint32_t opcode;
    uint32_t flags;
    uint32_t a;
    uint32_t b;
    uint32_t c;
    uint32_t d;
    Vec3     point;
};

struct CiCliSection {
    uint32_t first;
    uint32_t count;
};

struct HandleRec;
using HSound = HandleRec *;

struct CiCliCharToken {
    uint32_t agent;
    uint32_t name;  // offset in the string pool
};

class CCiCliScript {
public:
    // Parses the bytes (a damaged script keeps the commands before the damage) and sets up the
    // voice-line callback and the cinematic sound variable.
    CCiCliScript(uint32_t length, const uint8_t data[]);
    ~CCiCliScript();
    CCiCliScript(const CCiCliScript &) = delete;
    CCiCliScript & operator=(const CCiCliScript &) = delete;

    void Prepare();
    bool IsPrepared() const { return m_flags & CISCRIPT_PREPARED; }
    void StartSection(uint32_t section);
    void DefineToken(uint32_t token, uint32_t agent, const wchar_t name[]);
    void Advance(float elapsed);
    // A camera of distance 0 gives the previous frame's camera again.
    void GetCamera(Vec3 * eye, Vec3 * lookAt, float * fieldOfView, uint32_t * flags);
    // Inserts the group's repeatable commands as events at `time` plus their own times.
    void TriggerGroup(float time, uint32_t group, uint32_t value);
    // The speech line a voiced character line stored: the voice-line callback shows it.
    void ShowSpeechLine();
    void Stop();
    void MarkFinishing() { m_flags |= CISCRIPT_FINISHING; }
    // Finishing, and no timed event left.
    bool IsDone() const { return (m_flags & CISCRIPT_FINISHING) && m_events.empty(); }
    void RestoreSound();
#ifdef OV_DEV
    std::string DevDump() const;
    uint32_t    DevEventCount() const { return uint32_t(m_events.size()); }
#endif

private:
    void Parse(uint32_t length, const uint8_t data[]);
    bool ParseCommand(const uint8_t *& at, const uint8_t * end);
    void BuildSections();
    uint32_t AddString(const wchar_t text[], size_t units);
    void TakeStartCamera();
    void Schedule(const CiCliCommand & command, float at, std::list<CiCliTimed>::iterator * from);
    void StartCamera();
    void AdvanceCamera();
    void AdvanceFov();
    void AdvanceLookAt();
    void ResolveLookAt(CiCliTimed * key) const;
    void ResolveCamera(CiCliTimed * key) const;
    void ResolveFov(CiCliTimed * key) const;
    void InsertEvent(std::list<CiCliTimed>::iterator * from, const CiCliTimed & event);
    void Execute(const CiCliTimed & event);
    void ExecuteSound(const CiCliTimed & event);
    void ExecuteCharacter(const CiCliTimed & event, uint32_t agent);
    void ExecuteText(const CiCliTimed & event);
    // With the fade scripts' sounds end with, closed.
    static void StopSound(HSound sound);
    // The agent of a defined character token.
    bool Agent(uint32_t token, uint32_t * agent) const;
    const uint16_t * Text(uint32_t offset) const;

    float                 m_heightOffset = 0.0f;
    CiCliCamera           m_camera = {};
    CiCliCamera           m_startCamera = {};
    float                 m_fov = CISCRIPT_DEFAULT_FOV;
    float                 m_startFov = CISCRIPT_DEFAULT_FOV;
    Vec3                  m_lookAt = {};
    Vec3                  m_startLookAt = {};
    uint32_t              m_header = 0;
    std::vector<CiCliSection> m_sections;
    std::vector<uint32_t>     m_tokenList;
    std::vector<CiCliCommand> m_commands;
    // The first of each list is its current key.
    std::deque<CiCliTimed> m_cameraKeys;
    std::deque<CiCliTimed> m_fovKeys;
    std::list<CiCliTimed>  m_events;  // in time order
    std::deque<CiCliTimed> m_lookAtKeys;
    uint32_t               m_flags = 0;
    float                  m_savedVolumes[5] = {};
    std::vector<wchar_t>   m_strings;
    float                  m_t = 0.0f;
    std::unordered_map<uint32_t, CiCliCharToken> m_charTokens;
    std::unordered_map<uint32_t, Vec3>           m_posTokens;
    std::vector<uint32_t>  m_loopAgents;
    std::vector<HSound>    m_sounds;
    std::vector<uint16_t>  m_speech;  // encoded, ended by 0; empty: none
    uint32_t               m_repeated = 0;  // events the group repeats added
    bool                   m_eventsFull = false;  // events were dropped (logged once)
    // The camera last given with a distance other than 0.
    Vec3                   m_shownEye = {};
    Vec3                   m_shownLookAt = {};
    bool                   m_zeroLogged = false;
};
