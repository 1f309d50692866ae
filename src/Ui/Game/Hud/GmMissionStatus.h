// The mission status line (HUD element "MissionStatus"): a status record sets its backdrop (the
// product's tinted panel or plain margins) and its up to three buttons.
#pragma once
#include "Engine/Frame/Frame.h"
#include "Ui/Skill/UiSkill.h"

// Command 70: data points to a GmMissionStatusRecord, applied, then the layout redone.
constexpr uint32_t GM_MISSION_STATUS_SET = 70;

// Flags (word 2 of a record).
constexpr uint32_t GM_MISSION_STATUS_TINT = 0x01;        // with 0x10: the panel tinted
constexpr uint32_t GM_MISSION_STATUS_BUTTON0 = 0x02;
constexpr uint32_t GM_MISSION_STATUS_FLASH0 = 0x04;      // button 0 flashes
constexpr uint32_t GM_MISSION_STATUS_BUTTON1 = 0x08;
constexpr uint32_t GM_MISSION_STATUS_PANEL = 0x10;       // else plain margins
constexpr uint32_t GM_MISSION_STATUS_BUTTON2 = 0x40;

// The automated tournament window tells its state ({open}); asked, an open one sets the result
// word nonzero.
constexpr uint32_t UI_MSG_AUTO_TOURN_WINDOW_STATE = 0x10000188;
constexpr uint32_t UI_MSG_QUERY_AUTO_TOURN_OPEN = 0x10000186;

void GmMissionStatusProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The plain backdrop: margins 7, 9, 7, 9.
void GmMissionStatusMarginsProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
