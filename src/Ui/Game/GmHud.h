// The in-game view's HUD elements and the services of its later parts, standing in (recorded at
// log level 0) until they are built.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Frame/Frame.h"

void GmChatProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmDmgMonitorProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void StClockProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmPerfProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmSkMonitorProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmStartMenuProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmTargetProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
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

// The walk module.
void GmWalkEnable(uint32_t playerNumber);
void GmWalkShutdown();
void GmWalkSetDoubleTap(uint32_t value);

// The overhead labels and the map title.
void AtInitialize();
void AtShutdown();
void GmLabelShowMapTitle();

// The view's key actions, notifications, window registry, party markers and label flags.
void GmViewRegisterKeyActions(FrameId view);
void GmViewSubscribe(FrameId view);
void GmViewReopenWindows(FrameId view);
void GmViewCreatePartyMarkers(FrameId view);
void GmViewApplyLabelFlags();
void GmViewOpenWindow(FrameId view, uint32_t kind);

// The start menu's shortcut icons.
constexpr uint32_t GM_START_MENU_ENTRIES = 17;
bool GmStartMenuEntryShown(uint32_t entry);
bool GmStartMenuHasIcon(uint32_t entry);
void GmStartMenuIconRestore(FrameId view, uint32_t entry);
