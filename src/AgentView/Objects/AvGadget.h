// The Objects folder: gadget and item views.
// Gadget views of the agent view: agents of kind 2 showing a gadget's model.
#pragma once
#include <cstdint>

void AvCreateGadgetView(uint32_t agent, uint32_t gadget);
void AvDestroyGadgetView(uint32_t agent);
void AvGadgetPlayLaunch(uint32_t agent);
void AvGadgetPlayActivate(uint32_t agent, uint32_t flags);
void AvGadgetPlayIdle(uint32_t agent, uint32_t flags);
// The second view state on or off.
void AvGadgetSetState(uint32_t agent, uint32_t on);
void AvGadgetSetColor(uint32_t agent, uint32_t value);
void AvGadgetSetEmblem(uint32_t agent, uint32_t teamKey);
// The flags word of the view's gadget record (0 without a view or record).
uint32_t AvGadgetGetFlags(uint32_t agent);
