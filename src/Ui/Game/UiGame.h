// In-game view and HUD: what the UI shell calls.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Frame/Frame.h"

// The in-game UI context and the timed persons (the UI context makes the other module contexts
// itself); the reset and destroy take the tournament, guild, help-guide and observer contexts along.
void GmContextInit();
void GmContextReset();
void GmContextDestroy();

// The download-progress display; disabling it while it runs ends the download tracking.
void DnStatEnable(bool enable);
// The connection and download indicator (child 3 "DnStat" of the pre-game frame).
void DnStatProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// The camera of a start at `point` facing `yaw`: its eye and target.
void GmCamComputeStartView(const Vec3 & point, Vec3 * eye, float yaw, Vec3 * target);
void GmCamSetFovDeg(float degrees);
// factor: at least 0.001.
void GmCamSetRotateSpeed(float factor);

// The in-game view (child 6 of the game-screen frame, style FR_STYLE_FILL).
void GmViewProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
#ifdef OV_DEV
// One left click at pixel (x, y) from the view's upper-left corner, on the view's draw number `draw`.
void GmViewDevClick(float x, float y, uint32_t draw);
// The game camera's distance, pitch and vertical field of view (degrees) from every reset on, over
// the player's settings: the display checks frame the world from above as they judge it.
void GmCamDevSetFraming(float distance, float pitch, float degrees);
#endif

// Broadcast with {0, 0} when the in-game view goes (0x10000183 is the agent commander's).
constexpr uint32_t UI_MSG_MAP_CONNECTION_STATE = 0x1000018A;
// Played when the in-game view goes, outside observer mode.
constexpr uint32_t GM_VIEW_LEAVE_SOUND = 175332;
// The hover cursors: over a character of status 3, over any other agent.
constexpr uint32_t GM_VIEW_HOVER_CURSOR_FIRST = 134684, GM_VIEW_HOVER_CURSOR_SECOND = 134686;
