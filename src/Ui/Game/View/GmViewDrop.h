// Drags over the world view: the answer it gives each drag type, what a drop does (the compass,
// gold, items, an item onto the locked gadget) and the confirmations of the drop and split dialogs.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

constexpr uint32_t GM_CHILD_DROP_CONFIRM = 91, GM_CHILD_GOLD_SPLIT = 105, GM_CHILD_ITEM_SPLIT = 106;
// An item is dropped at once only this long after the last trade.
constexpr uint32_t GM_TRADE_DROP_DELAY_MS = 60000;

void GmViewOnDragOver(FrameId view, const FrDragTargetRecord & drag);
void GmViewOnDrop(FrameId view, const FrDragTargetRecord & drop);
// An item of the own inventory onto the world: split, confirmed or dropped.
void GmViewDropItem(FrameId view, uint32_t item);
// The drop and split dialogs' answers; false for every other child.
bool GmViewDropOnChildNotify(FrameId view, const FrNotify & note);
