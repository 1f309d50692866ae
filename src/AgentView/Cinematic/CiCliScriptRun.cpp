// The cinematic script's life: creation and destruction with their sound settings, preparation,
// sections turned into timed keys and events, the per-frame clock and the camera it gives.
#include "AgentView/Character/AvChar.h"
#include "AgentView/Cinematic/CiCliScript.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/PostProcManager.h"
#include "Engine/Sound/Snd.h"

#include <cmath>

namespace ICiCliScriptRun {
namespace {

constexpr uint32_t VOICE_LINE_KEY = 0x9F04894D;
constexpr uint32_t CINEMATIC_SOUND_VAR = 0x302FD00D;
// Categories 0 to 4; m_savedVolumes must have room for as many.
constexpr uint32_t SOUND_CATEGORIES = 5;
constexpr uint32_t CATEGORY_RESTORE_MS = 250;

// Bits 3 and 4 of the mode: 1 eases in, 2 and 3 ease out, 0 does neither.
uint32_t EaseFlags(uint32_t mode) {
    const uint32_t ease = (mode >> 3) & 3;
    return ease == 1 ? CIKEY_EASE_IN : ease ? CIKEY_EASE_OUT : 0;
}

// Bits 1 and 2 choose which way the yaw turns. Mode 11 gives turn 1 and ease 1, so interpolation,
// yaw down and ease in; mode 1 is plain interpolation, and mode 0 sets no flag at all.
uint32_t CameraModeFlags(uint32_t mode) {
    if (!mode)
        return 0;
    const uint32_t turn = (mode >> 1) & 3;
    return CIKEY_INTERPOLATE | (turn == 1 ? CIKEY_YAW_DOWN : turn ? CIKEY_YAW_UP : 0) | EaseFlags(mode);
}

uint32_t ModeFlags(uint32_t mode) {
    return mode ? CIKEY_INTERPOLATE | EaseFlags(mode) : 0;
}

// The one script a cinematic has, for the sound scripts' voice-line call.
CCiCliScript * s_voiceScript;

// The callback gets no script pointer, so it goes through the static one, which is null when no
// script lives.
void VoiceLine(uint32_t) {
    if (s_voiceScript)
        s_voiceScript->ShowSpeechLine();
}

} // namespace
} // namespace ICiCliScriptRun

using namespace ICiCliScriptRun;

// The script is parsed before it is registered, so the voice-line call can't meet one without its
// data. The destructor undoes the registration and the sound variable.
CCiCliScript::CCiCliScript(uint32_t length, const uint8_t data[]) {
    Parse(length, data);
    s_voiceScript = this;
    SndScriptTableAdd(VoiceLine, VOICE_LINE_KEY, 0);
    SndVarSet(CINEMATIC_SOUND_VAR, 1);
}

CCiCliScript::~CCiCliScript() {
    // The loops are taken off their characters before the script's own sound handles are closed.
    for (uint32_t agent : m_loopAgents)
        AvCharStopLoopSound(agent);
    for (HSound sound : m_sounds)
        StopSound(sound);
    SndVarSet(CINEMATIC_SOUND_VAR, 0);
    SndScriptTableRemove(VOICE_LINE_KEY);
    // Cleared only if it is still this script: one created later has put itself there and must
    // keep its voice lines.
    if (s_voiceScript == this)
        s_voiceScript = nullptr;
    // Characters with a token go back to full opacity, whether or not the script changed it.
    for (uint32_t token : m_tokenList)
        if (const auto found = m_charTokens.find(token); found != m_charTokens.end())
            AvCharSetOpacity(found->second.agent, 0, 1.0f);
    PostProcBlendOut(0.0f);
    // Brings the category fades back to full level even if RestoreSound was not called.
    for (uint32_t i = 0; i < SOUND_CATEGORIES; ++i)
        SndFadeCategory(i, CATEGORY_RESTORE_MS, 1.0f);
}

// Without an answer from the game camera the script starts from its first camera key.
void CCiCliScript::TakeStartCamera() {
    // The answered field of view stays in this local; StartCamera sets its own default afterwards.
    float fov = m_startFov;
    if (CiCliGetStartCamera(&m_startCamera, &m_startLookAt, &fov))
        return;
    LogPrintA(LOG_LEVEL_ERROR, "Cinematic: no game camera answered; the script starts from its first camera key");
    // The first camera key of any section is used. The look-at point keeps its value, and without
    // such a key so does the camera.
    for (const CiCliCommand & c : m_commands) {
        if (c.opcode == CIOP_CAMERA) {
            m_startCamera = {CiCliFromBits(c.a), CiCliFromBits(c.b), CiCliFromBits(c.c), 0};
            return;
        }
    }
}

void CCiCliScript::Prepare() {
    m_flags |= CISCRIPT_PREPARED;
    for (uint32_t i = 0; i < SOUND_CATEGORIES; ++i) {
        // Read before the fade is set to full, and needed later by RestoreSound, so Prepare has to
        // come first.
        m_savedVolumes[i] = SndGetCategoryVolume(i);
        SndFadeCategory(i, 0, 1.0f);
    }
    StartCamera();
}

// The camera from the game camera's, where the keys move on from.
void CCiCliScript::StartCamera() {
    TakeStartCamera();
    // Set after TakeStartCamera; Stop returns to m_startFov, so both get the default.
    m_fov = m_startFov = CISCRIPT_DEFAULT_FOV;
    m_camera = m_startCamera;
    m_lookAt = m_startLookAt;
    // Places the eye on a sphere around the look-at point. Distance 100 with yaw and pitch 0 puts
    // it 100 along x from there; a pitch between 0 and pi lowers it.
    const float across = std::cos(m_camera.pitch) * m_camera.distance;
    m_shownEye = {m_lookAt.x + across * std::cos(m_camera.yaw), m_lookAt.y + across * std::sin(m_camera.yaw),
                  m_lookAt.z - m_camera.distance * std::sin(m_camera.pitch)};
    m_shownLookAt = m_lookAt;
}

// Turns a section's commands into keys and events on the script's clock. A number past the last
// section does nothing.
void CCiCliScript::StartSection(uint32_t section) {
    if (section >= m_sections.size())
        return;
    // Section 1 sets the clock back to 0 and fetches the game camera again; later sections run on
    // with the clock as it stands.
    if (section == 1) {
        m_t = 0.0f;
        StartCamera();
        m_flags |= CISCRIPT_SECTION1;
    }
    if (section > 0) {
        // The section moves on from where the camera is now.
        m_cameraKeys.push_back({m_t, CIOP_CAMERA, 0, CiCliBits(m_camera.distance), CiCliBits(m_camera.yaw),
                                CiCliBits(m_camera.pitch), m_camera.mode, {}});
        m_fovKeys.push_back({m_t, CIOP_FOV, 0, CiCliBits(m_fov), 0, 0, 0, {}});
        // This key brings its position along, and CIKEY_RESOLVED marks it so; the scheduled
        // look-at keys carry a token or values instead.
        m_lookAtKeys.push_back({m_t, CIOP_LOOK_POSITION, CIKEY_RESOLVED, 0, 0, 0, 0, m_lookAt});
    }
    const CiCliSection & s = m_sections[section];
    // One iterator serves the whole section, which saves searching from the front for each
    // command. It begins at the front because events of earlier sections may still be waiting.
    auto from = m_events.begin();
    for (uint32_t i = s.first; i < s.first + s.count; ++i)
        Schedule(m_commands[i], m_t + m_commands[i].time, &from);
}

void CCiCliScript::Schedule(const CiCliCommand & c, float at, std::list<CiCliTimed>::iterator * from) {
    // The flags start at 0 and mean different things by list: interpolation bits for the camera,
    // view and look-at keys, the group number for events.
    CiCliTimed timed = {at, c.opcode, 0, c.a, c.b, c.c, c.d, {}};
    switch (c.opcode) {
    case CIOP_CAMERA:
    case CIOP_CAMERA_START: timed.flags = CameraModeFlags(c.d); m_cameraKeys.push_back(timed); break;
    case CIOP_FOV:
    case CIOP_FOV_START:
        // An angle of 0 has no view: the server's key is dropped.
        if (c.opcode == CIOP_FOV && (CiCliFromBits(c.a) == 0.0f || !std::isfinite(CiCliFromBits(c.a)))) {
            LogPrintA(LOG_LEVEL_ERROR, "Cinematic field of view %g at %g s dropped", double(CiCliFromBits(c.a)),
                      double(at));
            break;
        }
        timed.flags = ModeFlags(c.b);
        m_fovKeys.push_back(timed);
        break;
    case CIOP_LOOK_CHARACTER: timed.flags = CIKEY_CHARACTER | ModeFlags(c.b); m_lookAtKeys.push_back(timed); break;
    case CIOP_LOOK_POSITION:
    case CIOP_LOOK_RELATIVE:
    case CIOP_LOOK_START: timed.flags = ModeFlags(c.b); m_lookAtKeys.push_back(timed); break;
    case CIOP_LOOK_TRACK: timed.flags = CIKEY_CHARACTER | CIKEY_FOLLOW; m_lookAtKeys.push_back(timed); break;
    default: timed.flags = c.group; InsertEvent(from, timed); break;
    }
}

// Defining a token again replaces its agent and name, while the old name stays in the pool and the
// token is listed twice.
void CCiCliScript::DefineToken(uint32_t token, uint32_t agent, const wchar_t name[]) {
    size_t units = 0;
    // The glue's text field holds fewer than 80 characters.
    while (name && units < 80 && name[units])
        ++units;
    // Adding the name may move the string pool, so pointers obtained from Text before this call
    // must not be used after it.
    m_charTokens[token] = {agent, AddString(name ? name : L"", units)};
    m_tokenList.push_back(token);
}

// Moves the clock, then the camera, field of view and look-at point, then runs the events that are
// due. After a long frame they are caught up in order of time.
void CCiCliScript::Advance(float elapsed) {
    m_t += elapsed;
    AdvanceCamera();
    AdvanceFov();
    AdvanceLookAt();
    while (!m_events.empty() && m_events.front().time <= m_t) {
        // Copied and removed before it runs, because executing a group repeat inserts into this
        // same list.
        const CiCliTimed event = m_events.front();
        m_events.pop_front();
        Execute(event);
    }
}

// Drops the keys and the events still waiting without running them, and returns to the start
// camera. Sounds go on until the destructor stops them.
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
    // Without a category fade from the script there is nothing to put back, and the volumes stay
    // as they are.
    if (!(m_flags & CISCRIPT_SOUND))
        return;
    for (uint32_t i = 0; i < SOUND_CATEGORIES; ++i) {
        SndSetCategoryVolume(i, m_savedVolumes[i]);
        SndFadeCategory(i, 0, 1.0f);
    }
}
