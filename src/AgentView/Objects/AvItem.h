// Item views of the agent view: agents of kind 4 showing an item lying in the world.
#pragma once
#include <cstdint>

void AvCreateItemView(uint32_t agent, uint32_t item);
// Not while the item is on its way to its picker.
void AvDestroyItemView(uint32_t agent);
// The view is taken by the picking agent: kept, drawn, until the picker's pick-up event.
void AvItemPickedUp(uint32_t agent, uint32_t picker);
// The picker's pick-up event: its picked-up items go (sound and notice for the player's own).
void AvItemCollect(uint32_t picker);
// Reloads the view's model after the item changed.
void AvItemRefresh(uint32_t agent);
// Shows the view as reserved for the owner agent (0: none).
void AvItemSetOwner(uint32_t agent, uint32_t owner);
// The item agent will be released by the holder agent.
void AvItemExpectRelease(uint32_t item, uint32_t holder);
// The item client's number of the view's item (0 without a view).
uint32_t AvItemGetItemId(uint32_t agent);
// The player changed: every shown item view's name-tag rule again.
void AvItemsRefresh();

#ifdef OV_DEV
#include <string>
// Test seam of the entry points: sees each call as a line "Name(arg, ...)" (null: none).
using AvDevHook = void (*)(const std::string & line);
void AvDevSetHook(AvDevHook hook);
void AvDevCall(const std::string & line);
#endif
