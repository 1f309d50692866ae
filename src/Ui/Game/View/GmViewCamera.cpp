// The game camera's notifications. Shakes come from the server: magnitudes, periods and durations
// that are negative or not finite are dropped with a level-2 line.
#include "Ui/Game/View/GmViewCamera.h"
#include "Ui/Game/Camera/GmCam.h"
#include "AgentView/Av.h"
#include "AgentView/Character/AvChar.h"
#include "AgentView/Cinematic/CiCli.h"
#include "App/PrApi.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Character/CharCliNotice.h"
#include "Client/Character/CharCliSkillModel.h"

#include <bit>
#include <cmath>

namespace IGmViewCamera {
namespace {

constexpr PrefNumberId PREF_INVERT_Y = 22;
constexpr float SHAKE_FALLOFF = 0.0032f;  // magnitude lost per unit from the player

const uint32_t * Words(uintptr_t data) { return reinterpret_cast<const uint32_t *>(data); }
// The words carry the bits of a float, not an integer value: 0x3F800000 becomes 1.0.
float Float(uint32_t word) { return std::bit_cast<float>(word); }

// Stops at the first bad value and logs that one. Zero passes. The finite test is needed besides
// the sign test because NaN compares false with everything.
bool Valid(const char * what, std::initializer_list<float> values) {
    for (float v : values) {
        if (!std::isfinite(v) || v < 0.0f) {
            LogPrintA(LOG_LEVEL_ERROR, "Game view: %s shake refused (%g)", what, double(v));
            return false;
        }
    }
    return true;
}

// A shake that weakens with the distance from the player's view.
void ShakeFrom(float magnitude, float seconds, float distance) {
    // The loss is linear and reaches zero at magnitude / 0.0032 units. A magnitude of 8 at
    // distance 1000 leaves 8 - 3.2 = 4.8; at distance 3000 the result is negative and no shake
    // starts.
    const float reduced = magnitude - SHAKE_FALLOFF * distance;
    if (reduced > 0.0f)
        GmCamShake(reduced, seconds);
}

// Words 0 and 1 are the magnitude and the seconds in both forms. The flat form has a point's x and
// y in words 2 and 3 and measures without height; the other has an agent in word 2 and measures in
// three dimensions.
void ShakeNear(const uint32_t * words, bool flat) {
    const float magnitude = Float(words[0]), seconds = Float(words[1]);
    if (!Valid("distant", {magnitude, seconds}))
        return;
    // The distance is measured from the player's agent, so without one in the world the shake is
    // dropped without a log line.
    const uint32_t player = AvGetPlayerAgent();
    if (!player || !AvAgentExists(player))
        return;
    const Vec3 p = AvGetViewPosition(player);
    if (flat) {
        const float dx = Float(words[2]) - p.x, dy = Float(words[3]) - p.y;
        ShakeFrom(magnitude, seconds, std::sqrt(dx * dx + dy * dy));
        return;
    }
    const uint32_t agent = words[2];
    // A source agent that isn't in the world has no position to measure from, so its shake is
    // dropped too.
    if (!AvAgentExists(agent))
        return;
    const Vec3 d = Vec3Sub(AvGetViewPosition(agent), p);
    ShakeFrom(magnitude, seconds, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
}

} // namespace
} // namespace IGmViewCamera

void GmViewCameraSubscribe(FrameId view) {
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (uint32_t message : {UI_MSG_PLAYER_AGENT_CHANGED, UI_MSG_OBSERVED_AGENT_CHANGED, UI_MSG_CHARACTER_VIEW_REMOVED,
                             uint32_t(UI_MSG_BUFF_ADDED),
                             uint32_t(UI_MSG_BUFF_REMOVED), uint32_t(UI_MSG_CHAR_VALUES69),
                             uint32_t(UI_MSG_CHAR_VALUES70), uint32_t(UI_MSG_CHAR_RECORD71),
                             UI_MSG_CINEMATIC_VIEW_VALUES})
        FrSubscribeMessage(view, message);
}

// What data holds depends on the message: for some the agent or number itself, for others a
// pointer to a record. A refused shake still returns true, since the notification was the camera's
// and is dealt with.
bool GmViewCameraMessage(uint32_t message, uintptr_t data) {
    using namespace IGmViewCamera;
    switch (message) {
    case UI_MSG_PLAYER_AGENT_CHANGED: GmCamSetFollowed(uint32_t(data)); return true;
    case UI_MSG_OBSERVED_AGENT_CHANGED:
        GmCamSetObservedPlayer(reinterpret_cast<const AvObservedRecord *>(data)->agent);
        return true;
    case UI_MSG_CHARACTER_VIEW_REMOVED: GmCamOnAgentRemoved(uint32_t(data)); return true;
    case UI_MSG_BUFF_ADDED: {
        const auto & notice = *reinterpret_cast<const CharCliEntryNotice *>(data);
        const auto & buff = *static_cast<const CharCliBuffTarget *>(notice.entry);
        // Buffs that other agents receive don't concern the camera, but the notification still
        // counts as handled.
        if (notice.agent == CharCliGetPlayerAgentId())
            GmCamOnBuffAdded({buff.skill, buff.value, buff.buffId});
        return true;
    }
    case UI_MSG_BUFF_REMOVED: GmCamOnBuffRemoved(uint32_t(data)); return true;
    case UI_MSG_CHAR_VALUES69: {
        // This shake has no source position, so it runs at full magnitude whatever the player's
        // place.
        const float magnitude = Float(Words(data)[0]), seconds = Float(Words(data)[1]);
        if (Valid("jitter", {magnitude, seconds}))
            GmCamShake(magnitude, seconds);
        return true;
    }
    case UI_MSG_CHAR_VALUES70: ShakeNear(Words(data), false); return true;
    case UI_MSG_CHAR_RECORD71: ShakeNear(Words(data), true); return true;
    case UI_MSG_CINEMATIC_VIEW_VALUES: {
        const auto & values = *reinterpret_cast<const CiCliViewValues *>(data);
        // Valid lets zero through, so b is tested once more: a b of zero is skipped without a log
        // line, while a zero in the other two values is passed on.
        if (Valid("noise", {values.a, values.b, values.seconds}) && values.b > 0.0f)
            GmCamShakeNoise(values.a, values.b, values.seconds);
        return true;
    }
    case UI_MSG_PREF_NUMBER_CHANGED: {
        // The view's drawing applies its own preferences from the same notification.
        const auto * change = reinterpret_cast<const uintptr_t *>(data);
        if (change[0] == PREF_INVERT_Y)
            GmCamSetInvertY(change[1] != 0);
        return false;
    }
    default: return false;
    }
}
