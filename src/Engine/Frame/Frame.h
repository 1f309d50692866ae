// UI frame framework: the services the event system's callers use.
#pragma once
#include <cstdint>

struct HandleRec;

// Layout record of a frame: flags and four values.
struct FrPlacement {
    uint32_t flags;
    float values[4];
};

// Attaches the graphics device to the event system and hooks the framework's handlers.
int FrInitialize(HandleRec * device);
// Hands a message and its record to every frame that subscribed to it.
void FrBroadcastMessage(uint32_t message, const void * record, uint32_t flags);
// Replaces the 117-entry key-to-action table and tells the frames.
void FrSetKeyBindings(uint32_t count, const uint32_t entries[]);

#ifdef OV_DEV
// Test seam: sees every broadcast (null: none).
using FrTestBroadcastHook = void (*)(uint32_t message, const void * record);
void FrTestSetBroadcastHook(FrTestBroadcastHook hook);
#endif
