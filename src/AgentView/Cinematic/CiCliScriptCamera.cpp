// The cinematic script's camera: its camera, field-of-view and look-at keys moved to the frame's
// time, the moves between two keys with their eases and yaw turns, look-at points resolved from
// the tokens, and the eye placed from them.
#include "AgentView/Av.h"
#include "AgentView/Cinematic/CiCliScript.h"
#include "Base/rtl/Log.h"
#include "Engine/Map/Map.h"

#include <cmath>
#include <numbers>

namespace ICiCliScriptCamera {
namespace {

constexpr float MIN_FOV = 0.5235988f;         // 30 degrees
constexpr float MAX_KEY_FOV = 3.1415927f;     // 180 degrees
constexpr float MAX_CAMERA_FOV = 2.3561945f;  // 135 degrees
constexpr float PI = std::numbers::pi_v<float>;
constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;
// How far below its top a character is looked at.
constexpr float CHARACTER_LOOK_HEIGHT = 0.75f;

// Look-at keys log an unresolvable token once; they are tried again each frame.
constexpr uint32_t KEY_LOGGED = 0x100;

float Reduced(float angle) {
    return std::remainder(angle, TWO_PI);
}

// How far from k0 to k1 the time t lies, eased by k1's flags.
float Fraction(const CiCliTimed & k0, const CiCliTimed & k1, float t) {
    float e = k1.time == k0.time ? 1.0f : (t - k0.time) / (k1.time - k0.time);
    if (k1.flags & CIKEY_EASE_IN)
        e = e * e * e;
    else if (k1.flags & CIKEY_EASE_OUT)
        e = std::pow(e, 0.333f);
    return e;
}

float Mix(float from, float to, float e) {
    return from + e * (to - from);
}

// Moves to the last key whose time has come: the passed ones go, the first is the current one.
// False while the current key's time has not come.
bool MoveTo(std::deque<CiCliTimed> * keys, float t) {
    if (keys->empty() || keys->front().time > t)
        return false;
    while (keys->size() > 1 && (*keys)[1].time <= t)
        keys->pop_front();
    return true;
}

// The key after the current one when the move goes towards it.
CiCliTimed * NextMove(std::deque<CiCliTimed> * keys) {
    return keys->size() > 1 && ((*keys)[1].flags & CIKEY_INTERPOLATE) ? &(*keys)[1] : nullptr;
}

} // namespace
} // namespace ICiCliScriptCamera

using namespace ICiCliScriptCamera;

void CCiCliScript::ResolveCamera(CiCliTimed * key) const {
    if (key->opcode != CIOP_CAMERA_START)
        return;
    key->opcode = CIOP_CAMERA;
    key->a = CiCliBits(m_startCamera.distance);
    key->b = CiCliBits(m_startCamera.yaw);
    key->c = CiCliBits(m_startCamera.pitch);
}

void CCiCliScript::AdvanceCamera() {
    if (!MoveTo(&m_cameraKeys, m_t))
        return;
    CiCliTimed & k0 = m_cameraKeys.front();
    ResolveCamera(&k0);
    CiCliTimed * k1 = NextMove(&m_cameraKeys);
    if (!k1) {
        m_camera = {CiCliFromBits(k0.a), CiCliFromBits(k0.b), CiCliFromBits(k0.c), k0.d};
        return;
    }
    ResolveCamera(k1);
    const float yaw0 = Reduced(CiCliFromBits(k0.b));
    float yaw1 = Reduced(CiCliFromBits(k1->b));
    if (!(k1->flags & (CIKEY_YAW_DOWN | CIKEY_YAW_UP))) {
        // The shorter way round.
        const float up = yaw1 - yaw0;
        k1->flags |= (up > 0.0f && up < PI) || -up > PI ? CIKEY_YAW_UP : CIKEY_YAW_DOWN;
    }
    if ((k1->flags & CIKEY_YAW_UP) && yaw1 < yaw0)
        yaw1 += TWO_PI;
    else if ((k1->flags & CIKEY_YAW_DOWN) && yaw1 > yaw0)
        yaw1 -= TWO_PI;
    const float e = Fraction(k0, *k1, m_t);
    m_camera = {Mix(CiCliFromBits(k0.a), CiCliFromBits(k1->a), e), Mix(yaw0, yaw1, e),
                Mix(CiCliFromBits(k0.c), CiCliFromBits(k1->c), e), k1->d};
}

void CCiCliScript::ResolveFov(CiCliTimed * key) const {
    if (key->opcode != CIOP_FOV_START)
        return;
    key->opcode = CIOP_FOV;
    key->a = CiCliBits(m_startFov);
}

void CCiCliScript::AdvanceFov() {
    if (!MoveTo(&m_fovKeys, m_t))
        return;
    CiCliTimed & k0 = m_fovKeys.front();
    ResolveFov(&k0);
    float fov = CiCliFromBits(k0.a);
    if (CiCliTimed * k1 = NextMove(&m_fovKeys)) {
        ResolveFov(k1);
        fov = Mix(fov, CiCliFromBits(k1->a), Fraction(k0, *k1, m_t));
    }
    m_fov = fov < MIN_FOV || fov > MAX_KEY_FOV ? CISCRIPT_DEFAULT_FOV : fov;
}

void CCiCliScript::AdvanceLookAt() {
    if (!MoveTo(&m_lookAtKeys, m_t))
        return;
    CiCliTimed & k0 = m_lookAtKeys.front();
    constexpr uint32_t TRACKS = CIKEY_CHARACTER | CIKEY_FOLLOW;
    if (!(k0.flags & CIKEY_RESOLVED) || (k0.flags & TRACKS) == TRACKS)
        ResolveLookAt(&k0);
    CiCliTimed * k1 = NextMove(&m_lookAtKeys);
    if (!k1 || (k0.flags & CIKEY_FOLLOW)) {
        m_flags &= ~CISCRIPT_MOVING;
        m_lookAt = k0.point;
        return;
    }
    if (!(k1->flags & CIKEY_RESOLVED) || (k1->flags & CIKEY_CHARACTER))
        ResolveLookAt(k1);
    m_flags |= CISCRIPT_MOVING;
    const float e = Fraction(k0, *k1, m_t);
    m_lookAt = {Mix(k0.point.x, k1->point.x, e), Mix(k0.point.y, k1->point.y, e), Mix(k0.point.z, k1->point.z, e)};
}

// The point stays the current look-at point until the key's token can be resolved.
void CCiCliScript::ResolveLookAt(CiCliTimed * key) const {
    key->point = m_lookAt;
    const auto logOnce = [key](const char format[], uint32_t token) {
        if (!(key->flags & KEY_LOGGED))
            LogPrintA(LOG_LEVEL_ERROR, format, int32_t(token));
        key->flags |= KEY_LOGGED;
    };
    switch (key->opcode) {
    case CIOP_LOOK_CHARACTER:
    case CIOP_LOOK_TRACK: {
        const auto found = m_charTokens.find(key->a);
        if (found == m_charTokens.end()) {
            logOnce("Character token %d unavailable for resolution", key->a);
            return;
        }
        const uint32_t agent = found->second.agent;
        if (!AvAgentExists(agent))
            return;
        key->point = AvGetViewPosition(agent);
        key->point.z -= CHARACTER_LOOK_HEIGHT * AvGetViewHeight(agent);
        key->flags |= CIKEY_RESOLVED;
        return;
    }
    case CIOP_LOOK_POSITION:
    case CIOP_LOOK_RELATIVE: {
        const auto found = m_posTokens.find(key->a);
        if (found == m_posTokens.end()) {
            logOnce("Position token %d unavailable for resolution", key->a);
            return;
        }
        if (key->opcode == CIOP_LOOK_POSITION) {
            key->point = found->second;
            key->flags |= CIKEY_RESOLVED;
            return;
        }
        const auto relative = m_charTokens.find(key->c);
        if (relative == m_charTokens.end()) {
            logOnce("Relative token %d unavailable for resolution", key->c);
            return;
        }
        if (!AvAgentExists(relative->second.agent))
            return;
        key->point = found->second;
        key->point.z -= AvGetViewHeight(relative->second.agent);
        key->flags |= CIKEY_RESOLVED;
        return;
    }
    case CIOP_LOOK_START:
        key->point = m_startLookAt;
        key->flags |= CIKEY_RESOLVED;
        return;
    default:
        return;
    }
}

void CCiCliScript::GetCamera(Vec3 * eye, Vec3 * lookAt, float * fieldOfView, uint32_t * flags) {
    const CiCliCamera & c = m_camera;
    *lookAt = m_lookAt;
    *fieldOfView = m_fov < MIN_FOV || m_fov > MAX_CAMERA_FOV ? CISCRIPT_DEFAULT_FOV : m_fov;
    *flags = m_flags & CISCRIPT_MOVING ? CICLI_CAMERA_MOVING : 0;
    if (c.distance == 0.0f) {
        // No direction to look in: the previous camera stays.
        if (!m_zeroLogged)
            LogPrintA(LOG_LEVEL_ERROR,
                      "Cinematic Camera: mission=%d, t=%g, lookAt=(%g,%g,%g) cam=(%g,%g,%d) lookAtStart=(%g,%g,%g), "
                      "flags=%x",
                      int32_t(MapGetId()), double(m_t), double(m_lookAt.x), double(m_lookAt.y), double(m_lookAt.z),
                      double(c.yaw), double(c.pitch), int32_t(c.mode), double(m_startLookAt.x),
                      double(m_startLookAt.y), double(m_startLookAt.z), m_flags);
        m_zeroLogged = true;
        *eye = m_shownEye;
        *lookAt = m_shownLookAt;
        return;
    }
    m_zeroLogged = false;
    const float across = std::cos(c.pitch) * c.distance;
    *eye = {m_lookAt.x + across * std::cos(c.yaw), m_lookAt.y + across * std::sin(c.yaw),
            m_lookAt.z - c.distance * std::sin(c.pitch) - m_heightOffset};
    m_shownEye = *eye;
    m_shownLookAt = *lookAt;
}
