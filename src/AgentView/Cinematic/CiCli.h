// The cinematic client: the game server's cinematic messages, the cinematic's begin and end, the
// camera it hands to the in-game view each frame and the player's skip request.
#pragma once
#include "Base/rtl/RtlMath.h"

#include <cstdint>
#include <string>

// Notifications of the cinematic client and its script.
constexpr uint32_t UI_MSG_CINEMATIC_GET_CAMERA = 0x1000006E;  // CiCliCameraQuery
constexpr uint32_t UI_MSG_CINEMATIC_SKIP_VOTES = 0x10000074;  // CiCliSkipVotes
constexpr uint32_t UI_MSG_CINEMATIC_BEGIN = 0x10000075;       // uint32_t flag: 0 loading, 1 playing
constexpr uint32_t UI_MSG_CINEMATIC_END = 0x10000079;         // none
constexpr uint32_t UI_MSG_CINEMATIC_NO_SKIP = 0x1000007A;     // none
// The script's commands.
constexpr uint32_t UI_MSG_CINEMATIC_VIEW_VALUES = 0x10000071;  // CiCliViewValues
constexpr uint32_t UI_MSG_CINEMATIC_SUBTITLE = 0x10000076;     // CiCliSubtitle
constexpr uint32_t UI_MSG_CINEMATIC_CAPTION = 0x10000077;      // CiCliCaption
constexpr uint32_t UI_MSG_CINEMATIC_FADE_IN = 0x1000007B;      // float: seconds
constexpr uint32_t UI_MSG_CINEMATIC_FADE_OUT = 0x1000007C;     // CiCliFadeOut
// The character client's shake notification (UI_MSG_CHAR_VALUES69) as the script sends it.
struct CiCliShake {
    float magnitude;
    float seconds;
};

struct CiCliViewValues {
    float a;
    float b;
    float seconds;
};

// Texts are encoded strings, valid during the broadcast.
struct CiCliSubtitle {
    const uint16_t * text;
    uint32_t         ms;
};

struct CiCliCaption {
    const uint16_t * title;
    const uint16_t * body;
    uint32_t         ms;
};

struct CiCliFadeOut {
    float    seconds;
    uint32_t argb;
    uint32_t mode;  // how the colour covers the screen
};

// The game camera fills the three values in.
struct CiCliCameraQuery {
    Vec3 *  eye;
    Vec3 *  lookAt;
    float * fieldOfView;
};

struct CiCliSkipVotes {
    uint32_t votes;
    uint32_t total;
};
static_assert(sizeof(CiCliSkipVotes) == 8);

// Flags of CiCliGetCamera.
constexpr uint32_t CICLI_CAMERA_ENDED = 1;  // this was the cinematic's last frame
constexpr uint32_t CICLI_CAMERA_MOVING = 2;  // the look-at point moves between two keys

// Registers the constructor and destructor of the client's property slot (at start-up).
bool CiCliRegisterContextSlot();

void CiCliOnMsg256();
void CiCliOnMsg257(uint32_t votes, uint32_t total);
void CiCliOnMsg258(uint32_t section);
void CiCliOnMsg259(uint32_t noSkip);
void CiCliOnMsg260(uint32_t token, uint32_t agent, const wchar_t name[]);
void CiCliOnMsg261();
// A chunk of script bytes; an empty chunk builds the script from the chunks before it.
void CiCliOnMsg262(uint32_t count, const uint8_t bytes[]);
void CiCliOnMsg263();

bool CiCliIsCinematicRunning();
// Once per frame while a cinematic runs: the script advanced by `elapsed` seconds and its camera.
void CiCliGetCamera(Vec3 * eye, Vec3 * lookAt, float elapsed, float * fieldOfView, uint32_t * flags);
// The game camera's view as distance, yaw and pitch around its look-at point (the fourth value 0);
// false when nobody answered (the values are left as they were).
struct CiCliCamera {
    float    distance;
    float    yaw;    // radians, -pi..pi
    float    pitch;  // radians, -pi..pi
    uint32_t mode;
};
bool CiCliGetStartCamera(CiCliCamera * camera, Vec3 * lookAt, float * fieldOfView);
// Asks the game server to skip the running cinematic; nothing without one.
void CiCliRequestSkip();
// A game session's end: the cinematic ends without notification, the pending data goes.
void CiCliReset();

#ifdef OV_DEV
// Development dump of the running cinematic's script (commands, sections, tokens); empty without one.
std::string CiCliDevDumpScript();
// The bytes of script data waiting for their empty chunk.
uint32_t    CiCliDevPendingBytes();
// The running script's events waiting for their time.
uint32_t    CiCliDevEventCount();
#endif
