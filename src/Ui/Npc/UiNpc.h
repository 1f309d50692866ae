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
// Moves the skill (at most 3421) to the front of the help guide's recently seen skills.
void GmHelpGuideNoteSkill(uint32_t skill);
// The timed persons.
void GmPersonInit();
void GmPersonClear();
void GmPersonDestroyAll();
// Ages the persons by the elapsed seconds.
void GmPersonTick(float elapsed);
// Sets the first (A) or second (B) text of the kind-0 or kind-1 person of that name.
void GmPersonAddText0A(const uint16_t * name, const uint16_t * text);
void GmPersonAddText0B(const uint16_t * name, const uint16_t * text);
void GmPersonAddText1A(const uint16_t * name, const uint16_t * text);
void GmPersonAddText1B(const uint16_t * name, const uint16_t * text);

// Opens the match panel over the in-game view.
void GmMatchShow(FrameId view);
// HUD elements of the in-game view, empty frames until they are built.
void GmBundleProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmCinematicEffectsProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The in-game registry's windows of this module, then the notices, dialogues, split dialogs,
// credits and book, empty frames until they are built.
void GmAnnouncementProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void AtnMainProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmDyeProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void FeatBoardProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmFriendsListProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmHairStyleProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmHelpGuideProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmMercenaryRosterProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmNpcProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmSelectMissionProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmTradeProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmVoteProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmAgentDialogueProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmHintProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmNotifyTextProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmUnlockBlurbProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmPromotionProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmQuestCompleteProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmGoldSplitProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmItemSplitProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void CreditsProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void BkMainProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// The overlay flash's create: the frame takes no mouse input and `word` (the procedure's
// parameter word) receives a material over a 4x4 texture of the colour; a null colour asserts.
void GmOverlaySetImage(FrameId frame, uintptr_t * word, const uint32_t * argb);

// Shared pre-create body: on FR_MSG_PRECREATE adds FR_STYLE_CLIP to the frame's style;
// other messages are left to the caller.
void FrPreCreateAddStyle40(const FrameMsg * msg, uintptr_t data);
// Shared pre-create body: on FR_MSG_PRECREATE names the product's tooltip procedure as base.
void FrUseTipBaseProc(const FrameMsg * msg, uintptr_t data);
