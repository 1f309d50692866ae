// The action menu of an agent's status bar: a drop-down menu whose list offers the core actions
// on its target, the default first, and runs the one chosen.
#pragma once
#include "Engine/Frame/Frame.h"

// Targets: an agent (data: the agent), a name (data: const wchar_t *, at most 19 units kept), and
// two further kinds (data: a pointer). Setting one kind clears the others and refills the list.
constexpr uint32_t GM_CORE_MENU_SET_AGENT = 70, GM_CORE_MENU_SET_NAME = 71, GM_CORE_MENU_SET_TARGET_C = 72,
                   GM_CORE_MENU_SET_TARGET_D = 73;
constexpr uint32_t GM_CORE_MENU_CHILD = 0;

void GmCoreActionMenuProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
