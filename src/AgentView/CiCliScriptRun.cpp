// The cinematic script's life: creation and destruction with their sound settings, preparation,
// sections turned into timed keys and events, the per-frame clock and the camera it gives.
#include "AgentView/CiCliScript.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/PostProcManager.h"
#include "Engine/Sound/Snd.h"

#include <bit>
#include <cmath>

namespace ICiCliScriptRun {
namespace {

constexpr uint32_t VOICE_LINE_KEY = 0x9F04894D;
constexpr uint32_t CINEMATIC_SOUND_VAR = 0x302FD00D;
constexpr uint32_t SOUND_CATEGORIES = 5;
constexpr uint32_t CATEGORY_RESTORE_MS = 250;
constexpr float MIN_FOV = 0.5235988f;         // 30 degrees
constexpr float MAX_KEY_FOV = 3.1415927f;     // 180 degrees
constexpr float MAX_CAMERA_FOV = 2.3561945f;  // 135 degrees

// Look-at keys log an unresolvable token once; they are tried again each frame.
constexpr uint32_t KEY_LOGGED = 0x100;

enum : uint32_t {
    OP_CAMERA = 23, OP_CAMERA_START = 24, OP_FOV = 25, OP_FOV_START = 26,
    OP_LOOK_CHARACTER = 29, OP_LOOK_POSITION = 30, OP_LOOK_RELATIVE = 31, OP_LOOK_START = 32, OP_LOOK_TRACK = 33,
};

float FromBits(uint32_t bits) {
    return std::bit_cast<float>(bits);
}

uint32_t Bits(float value) {
    return std::bit_cast<uint32_t>(value);
}

uint32_t EaseFlags(uint32_t mode) {
    const uint32_t ease = (mode >> 3) & 3;
    return ease == 1 ? CIKEY_EASE_IN : ease ? CIKEY_EASE_OUT : 0;
}

uint32_t CameraModeFlags(uint32_t mode) {
    if (!mode)
        return 0;
    const uint32_t turn = (mode >> 1) & 3;
    return CIKEY_INTERPOLATE | (turn == 1 ? CIKEY_YAW_DOWN : turn ? CIKEY_YAW_UP : 0) | EaseFlags(mode);
}

uint32_t ModeFlags(uint32_t mode) {
    return mode ? CIKEY_INTERPOLATE | EaseFlags(mode) : 0;
}

// The sound scripts' voice-line call shows the speech line the character commands store; no
// command stores one yet.
void VoiceLine(uint32_t) {}

// The keys of one list due at t: the passed ones go, the first is the current one.
void DropPassed(std::deque<CiCliTimed> * keys, float t) {
    while (keys->size() > 1 && (*keys)[1].time <= t)
        keys->pop_front();
}

} // namespace
} // namespace ICiCliScriptRun

using namespace ICiCliScriptRun;

CCiCliScript::CCiCliScript(uint32_t length, const uint8_t data[]) {
    Parse(length, data);
    SndScriptTableAdd(VoiceLine, VOICE_LINE_KEY, 0);
    SndVarSet(CINEMATIC_SOUND_VAR, 1);
}

CCiCliScript::~CCiCliScript() {
    SndVarSet(CINEMATIC_SOUND_VAR, 0);
    SndScriptTableRemove(VOICE_LINE_KEY);
    PostProcBlendOut(0.0f);
    for (uint32_t i = 0; i < SOUND_CATEGORIES; ++i)
        SndFadeCategory(i, CATEGORY_RESTORE_MS, 1.0f);
}

// Without an answer from the game camera the script starts from its first camera key.
void CCiCliScript::TakeStartCamera() {
    float fov = m_startFov;
    if (CiCliGetStartCamera(&m_startCamera, &m_startLookAt, &fov))
        return;
    LogPrintA(LOG_LEVEL_ERROR, "Cinematic: no game camera answered; the script starts from its first camera key");
    for (const CiCliCommand & c : m_commands) {
        if (c.opcode == OP_CAMERA) {
            m_startCamera = {FromBits(c.a), FromBits(c.b), FromBits(c.c), 0};
            return;
        }
    }
}

void CCiCliScript::Prepare() {
    m_flags |= CISCRIPT_PREPARED;
    for (uint32_t i = 0; i < SOUND_CATEGORIES; ++i) {
        m_savedVolumes[i] = SndGetCategoryVolume(i);
        SndFadeCategory(i, 0, 1.0f);
    }
    TakeStartCamera();
    m_fov = m_startFov = CISCRIPT_DEFAULT_FOV;
    m_camera = m_startCamera;
    m_lookAt = m_startLookAt;
}

void CCiCliScript::StartSection(uint32_t section) {
    if (section >= m_sections.size())
        return;
    if (section == 1) {
        m_t = 0.0f;
        TakeStartCamera();
        m_fov = m_startFov = CISCRIPT_DEFAULT_FOV;
        m_camera = m_startCamera;
        m_lookAt = m_startLookAt;
        m_flags |= CISCRIPT_SECTION1;
    }
    if (section > 0) {
        // The section moves on from where the camera is now.
        m_cameraKeys.push_back({m_t, OP_CAMERA, 0, Bits(m_camera.distance), Bits(m_camera.yaw), Bits(m_camera.pitch),
                                m_camera.mode, {}});
        m_fovKeys.push_back({m_t, OP_FOV, 0, Bits(m_fov), 0, 0, 0, {}});
        m_lookAtKeys.push_back({m_t, OP_LOOK_POSITION, CIKEY_RESOLVED, 0, 0, 0, 0, m_lookAt});
    }
    const CiCliSection & s = m_sections[section];
    for (uint32_t i = s.first; i < s.first + s.count; ++i)
        Schedule(m_commands[i], m_t + m_commands[i].time);
}

void CCiCliScript::Schedule(const CiCliCommand & c, float at) {
    CiCliTimed timed = {at, c.opcode, 0, c.a, c.b, c.c, c.d, {}};
    switch (c.opcode) {
    case OP_CAMERA:
    case OP_CAMERA_START: timed.flags = CameraModeFlags(c.d); m_cameraKeys.push_back(timed); break;
    case OP_FOV:
    case OP_FOV_START: timed.flags = ModeFlags(c.b); m_fovKeys.push_back(timed); break;
    case OP_LOOK_CHARACTER: timed.flags = CIKEY_CHARACTER | ModeFlags(c.b); m_lookAtKeys.push_back(timed); break;
    case OP_LOOK_POSITION:
    case OP_LOOK_RELATIVE:
    case OP_LOOK_START: timed.flags = ModeFlags(c.b); m_lookAtKeys.push_back(timed); break;
    case OP_LOOK_TRACK: timed.flags = CIKEY_CHARACTER | CIKEY_FOLLOW; m_lookAtKeys.push_back(timed); break;
    default: timed.flags = c.group; m_events.push_back(timed); break;
    }
}

void CCiCliScript::DefineToken(uint32_t token, uint32_t agent, const wchar_t name[]) {
    size_t units = 0;
    // The glue's text field holds fewer than 80 characters.
    while (name && units < 80 && name[units])
        ++units;
    m_charTokens[token] = {agent, AddString(name ? name : L"", units)};
    m_tokenList.push_back(token);
}

void CCiCliScript::Advance(float elapsed) {
    m_t += elapsed;
    AdvanceCamera();
    AdvanceFov();
    AdvanceLookAt();
    // The events' actions come with the script's commands; their times keep the cinematic alive.
    while (!m_events.empty() && m_events.front().time <= m_t)
        m_events.pop_front();
}

// Keys jump to their values when their time comes; the moves between keys come with the camera paths.
void CCiCliScript::AdvanceCamera() {
    if (m_cameraKeys.empty() || m_cameraKeys.front().time > m_t)
        return;
    DropPassed(&m_cameraKeys, m_t);
    CiCliTimed & key = m_cameraKeys.front();
    if (key.opcode == OP_CAMERA_START) {
        key.opcode = OP_CAMERA;
        key.a = Bits(m_startCamera.distance);
        key.b = Bits(m_startCamera.yaw);
        key.c = Bits(m_startCamera.pitch);
    }
    m_camera = {FromBits(key.a), FromBits(key.b), FromBits(key.c), key.d};
}

void CCiCliScript::AdvanceFov() {
    if (m_fovKeys.empty() || m_fovKeys.front().time > m_t)
        return;
    DropPassed(&m_fovKeys, m_t);
    CiCliTimed & key = m_fovKeys.front();
    if (key.opcode == OP_FOV_START) {
        key.opcode = OP_FOV;
        key.a = Bits(m_startFov);
    }
    const float fov = FromBits(key.a);
    m_fov = fov < MIN_FOV || fov > MAX_KEY_FOV ? CISCRIPT_DEFAULT_FOV : fov;
}

void CCiCliScript::AdvanceLookAt() {
    if (m_lookAtKeys.empty() || m_lookAtKeys.front().time > m_t)
        return;
    DropPassed(&m_lookAtKeys, m_t);
    CiCliTimed & key = m_lookAtKeys.front();
    if (!(key.flags & CIKEY_RESOLVED))
        ResolveLookAt(&key);
    m_lookAt = key.point;
}

// Position and start keys resolve here; the character keys follow their agents with the camera
// paths and keep the point until then.
void CCiCliScript::ResolveLookAt(CiCliTimed * key) const {
    key->point = m_lookAt;
    if (key->opcode == OP_LOOK_START) {
        key->point = m_startLookAt;
        key->flags |= CIKEY_RESOLVED;
        return;
    }
    if (key->opcode != OP_LOOK_POSITION && key->opcode != OP_LOOK_RELATIVE)
        return;
    const auto found = m_posTokens.find(key->a);
    if (found == m_posTokens.end()) {
        if (!(key->flags & KEY_LOGGED))
            LogPrintA(LOG_LEVEL_ERROR, "Position token %d unavailable for resolution", int32_t(key->a));
        key->flags |= KEY_LOGGED;
        return;
    }
    key->point = found->second;
    if (key->opcode == OP_LOOK_POSITION)
        key->flags |= CIKEY_RESOLVED;
}

void CCiCliScript::GetCamera(Vec3 * eye, Vec3 * lookAt, float * fieldOfView, uint32_t * flags) const {
    const CiCliCamera & c = m_camera;
    const float across = std::cos(c.pitch) * c.distance;
    *lookAt = m_lookAt;
    *eye = {m_lookAt.x + across * std::cos(c.yaw), m_lookAt.y + across * std::sin(c.yaw),
            m_lookAt.z - c.distance * std::sin(c.pitch) - m_heightOffset};
    *fieldOfView = m_fov < MIN_FOV || m_fov > MAX_CAMERA_FOV ? CISCRIPT_DEFAULT_FOV : m_fov;
    *flags = m_flags & CISCRIPT_MOVING ? CICLI_CAMERA_MOVING : 0;
}

void CCiCliScript::Stop() {
    m_flags |= CISCRIPT_FINISHING;
    m_cameraKeys.clear();
    m_fovKeys.clear();
    m_events.clear();
    m_lookAtKeys.clear();
    m_camera = m_startCamera;
    m_fov = m_startFov;
    m_lookAt = m_startLookAt;
}

void CCiCliScript::RestoreSound() {
    if (!(m_flags & CISCRIPT_SOUND))
        return;
    for (uint32_t i = 0; i < SOUND_CATEGORIES; ++i) {
        SndSetCategoryVolume(i, m_savedVolumes[i]);
        SndFadeCategory(i, 0, 1.0f);
    }
}
