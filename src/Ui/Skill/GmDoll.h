// The character doll: one character model drawn live in a frame with its own camera and two
// lights, turned and zoomed by the mouse and framed by a table of camera anchors. Its owner feeds
// it an appearance word, a hide mask, the mouse set-up and framing requests.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Frame/Frame.h"

#include <cstdint>

enum : uint32_t {
    GM_DOLL_SET_APPEARANCE = 71,  // data: the appearance word
    GM_DOLL_SET_HIDE_MASK = 73,   // data: the mask of composite parts hidden (-1: all, and no animation)
    GM_DOLL_SET_MOUSE = 77,       // data: GmDollMouse
    GM_DOLL_SET_VIEW_ANCHOR = 82, // data: GmDollViewAnchor
};
// Notifications to the parent, with the mouse record.
constexpr uint32_t GM_DOLL_NOTIFY_MOUSE_DOWN = 6, GM_DOLL_NOTIFY_HOVER = 7;

// Styles: the model scaled to 72 units and seen from 34 instead of 40.12; the depth cleared in a
// pass of its own; composite kind 7 instead of 6; half-resolution composite textures.
constexpr uint32_t GM_DOLL_STYLE_HALF_TEXTURES = 0x2000;
constexpr uint32_t GM_DOLL_STYLE_FIXED_HEIGHT = 0x4000;
constexpr uint32_t GM_DOLL_STYLE_SEPARATE_PASS = 0x8000;
constexpr uint32_t GM_DOLL_STYLE_COMPOSITE_7 = 0x10000;

struct GmDollMouse {
    uint32_t rotate;
    uint32_t rotateCursor;
    uint32_t zoomAnchor;  // anchor kind, GM_DOLL_NO_ANCHOR for none
};
static_assert(sizeof(GmDollMouse) == 12);

struct GmDollViewAnchor {
    uint32_t kind;
    uint32_t immediate;
};
static_assert(sizeof(GmDollViewAnchor) == 8);

// Camera framings, indexed by anchor kind.
constexpr uint32_t GM_DOLL_ANCHORS = 14, GM_DOLL_NO_ANCHOR = 14;
struct GmDollAnchorRow {
    uint32_t key;          // key-point key
    float    zShift;
    float    fieldOfView;  // +infinity: automatic
    float    heightOffset;
    uint32_t yawFlag;
};
extern const GmDollAnchorRow GmDollAnchorTable[GM_DOLL_ANCHORS];

struct GmDollAnchor {
    Vec3     position;
    float    fieldOfView;
    uint32_t yawFlag;
    float    yawNow, yawGoal;
};

// The two lights: colours 0xRRGGBB, turn about the up axis and tilt, in radians.
struct GmDollLightRow {
    uint32_t colour;
    float    intensity;
    uint32_t secondColour;
    float    secondIntensity;
    float    turn, tilt;
};
extern const GmDollLightRow GmDollLightTable[2];

constexpr float GM_DOLL_FOV = 0.9075712f;
constexpr float GM_DOLL_MIN_FOV = 0.17453294f;

void GmDollProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

struct GmDoll;
// The anchor of kind 0-13 for the doll's model; false while the model is not loaded.
bool GmDollComputeAnchor(GmDoll * doll, uint32_t kind, GmDollAnchor * result);

#ifdef OV_DEV
// Tests: the doll of a frame, and the camera its last draw used.
struct GmDollCamera {
    Vec3     eye, target;
    float    fieldOfView;
    float    zoom, yaw;
    float    dt;     // the seconds the last draw smoothed over
    uint32_t drawn;  // draws so far
};
constexpr uint32_t GM_DOLL_DEV_STATE = 90;  // result: the doll's state
GmDoll *     GmDollOfFrame(FrameId frame);
GmDollCamera GmDollLastCamera(const GmDoll * doll);
// The doll's model and composite (borrowed), null while it has none.
HandleRec *  GmDollModel(const GmDoll * doll);
HandleRec *  GmDollComposite(const GmDoll * doll);
#endif
