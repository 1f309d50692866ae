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

// The camera: following the player's agent view, its reset, mode requests 7..9, inverted y.
void GmCamFollowPlayer();
void GmCamReset();
void GmCamSetModeRequest(uint32_t request, bool on);
void GmCamSetInvertY(bool invert);
// Each drawn frame: the camera of the view (eye, target, vertical field of view in radians).
void GmCamUpdate(float elapsed, Vec3 * eye, Vec3 * target, float * fieldOfView);

// The walk module.
void GmWalkEnable(uint32_t playerNumber);
void GmWalkShutdown();
void GmWalkSetDoubleTap(uint32_t value);
void GmWalkTick(float elapsed);

// The overhead labels and the map title.
void AtInitialize();
void AtShutdown();
void AtUpdate(float elapsed);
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

// The map environment's light mode (1 while the agent views draw) and a character view's status
// (7: none known), until the environment and the character views have them.
void     MapEnvSetLightMode(uint32_t mode);
uint32_t AvCharGetStatus(uint32_t agent);
