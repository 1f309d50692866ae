// NPC, trade and notice windows: the services the preferences and the UI shell call.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

// With flag 0, the automated-tournament window's {value, stored code} pairs (flattened, count
// in pairs); a non-zero flag leaves the outs as they are.
void UiQueryTableType0(uint32_t flag, const uint32_t ** pairs, uint32_t * count);

// The automated-tournament window's and the help guide's contexts.
void AtnContextCreate();
void GmHelpGuideInit();

// Shared pre-create body: on FR_MSG_PRECREATE adds FR_STYLE_CLIP to the frame's style;
// other messages are left to the caller.
void FrPreCreateAddStyle40(const FrameMsg * msg, uintptr_t data);
// Shared pre-create body: on FR_MSG_PRECREATE names the product's tooltip procedure as base.
void FrUseTipBaseProc(const FrameMsg * msg, uintptr_t data);
