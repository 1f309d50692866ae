// Per-thread property contexts: one slot of module state per module, per thread of work.
#pragma once
#include "Exe/ExeTls.h"

#include <cstdint>

constexpr unsigned PROP_SLOTS = 24;

enum : uint32_t {
    PROP_CONTEXT_INTERACTIVE = 1,  // the thread shows graphics and UI
    PROP_CONTEXT_EMPTY       = 2,  // leave the slots empty: run no constructor
};

using PropSlotCreateProc = void * (*)();
using PropSlotDestroyProc = void (*)(void * value);

// The context pointer that stands for "no context": slots read null, writes assert.
inline PropContext * PropNoContext() {
    return reinterpret_cast<PropContext *>(~uintptr_t(0));
}

// Called from static initialisers; each returns the function it replaces.
PropSlotCreateProc  PropRegisterSlotCreate(unsigned slot, PropSlotCreateProc create);
PropSlotDestroyProc PropRegisterSlotDestroy(unsigned slot, PropSlotDestroyProc destroy);

PropContext * PropContextCreate(uint32_t flags);
void          PropContextDestroy(PropContext * context);
bool          PropIsInteractive();
// A slot of the calling thread's context (the default context when it has none).
void *        PropGetSlot(unsigned slot);
void          PropSetSlot(unsigned slot, void * value);
