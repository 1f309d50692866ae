// Items and trade panels: what the in-game view calls.
#pragma once
#include "Engine/Frame/Frame.h"

// The in-game registry's inventory, vendor, PvP item, template and salvage windows, empty
// dialog frames until they are built.
void InvWindowProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void InvAccountProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void InvAggregateProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void InvAuxProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void InvEquipSetProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void InvUpgradeProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void PvpItemCreateProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void InvSalvageProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void TemplatesCodeProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void TemplatesLoadProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void TemplatesManageProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void TemplatesSaveProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void VnFrameProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// The numeric preference of a bag kind; none (93) for every kind until the bags are built.
constexpr uint32_t VN_KIND_CODE_NONE = 93;
uint32_t VnKindToCode(uint32_t bagKind);
