// NPC, trade and notice windows: the services the preferences and the UI shell call.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

// With flag 0, the automated-tournament window's {value, stored code} pairs (flattened, count
// in pairs); a non-zero flag leaves the outs as they are.
void UiQueryTableType0(uint32_t flag, const uint32_t ** pairs, uint32_t * count);

// The automated-tournament window's and the help guide's contexts.
void AtnContextCreate();
void AtnContextReset();
void AtnContextDestroy();
void GmHelpGuideInit();
void GmHelpGuideReset();
void GmHelpGuideDestroy();
// Adds the map to the help guide's recently seen maps.
void GmHelpGuideNoteMap(uint32_t map, uint32_t instanceKind);
// The timed persons.
void GmPersonInit();
void GmPersonClear();
void GmPersonDestroyAll();

// Opens the match panel over the in-game view.
void GmMatchShow(FrameId view);
// HUD elements of the in-game view, empty frames until they are built.
void GmBundleProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmCinematicEffectsProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// Shared pre-create body: on FR_MSG_PRECREATE adds FR_STYLE_CLIP to the frame's style;
// other messages are left to the caller.
void FrPreCreateAddStyle40(const FrameMsg * msg, uintptr_t data);
// Shared pre-create body: on FR_MSG_PRECREATE names the product's tooltip procedure as base.
void FrUseTipBaseProc(const FrameMsg * msg, uintptr_t data);
