// The in-game view's HUD elements and the services of its later parts, standing in (recorded at
// log level 0) until they are built.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Frame/Frame.h"

void GmDmgMonitorProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void StClockProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmPerfProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmSkMonitorProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void CompassProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The blurb queue's content.
void GmBlurbProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// The game camera (Ui/Game/Camera/GmCam.h has the rest): following the player's agent view, its
// reset, the mode requests, inverted y.
void GmCamFollowPlayer();
void GmCamReset();
void GmCamSetModeRequest(uint32_t request, bool on);
void GmCamSetInvertY(bool invert);
// Each drawn frame: the camera of the view (eye, target, vertical field of view in radians); the
// outputs stay as they were on a frame without a camera.
void GmCamUpdate(float elapsed, Vec3 * eye, Vec3 * target, float * fieldOfView);
// What the walk module and the key actions read and tell: the viewing direction (look-at minus
// eye, reversed only when asked), a mode request's state, free look, a key turn's start; the
// free developer camera's keys (*handled 1 when it took the key).
Vec3     GmCamGetViewVector(bool honourReverse);
uint32_t GmCamGetModeRequest(uint32_t request);
bool     GmCamIsFreeLook();
void     GmCamResetWalkTimer();
void     GmCamFreeKeyDown(uint32_t key, int * handled);
void     GmCamFreeKeyUp(uint32_t key, int * handled);
void     GmCamRegisterFreeKeys(FrameId frame);

// The view's party markers.
void GmViewCreatePartyMarkers(FrameId view);

// An agent's model number and text labels.
void AtModelNumberProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void AtModelTextProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// The party window's toggle of the key actions.
void GmViewTogglePartyWindow(FrameId view);
// An agent's professions (and level) as one encoded line.
const uint16_t * GmFormatAgentProfessions(uint32_t agent, bool withLevel);
