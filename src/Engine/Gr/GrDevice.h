// Graphics core: the device services the application shell and the event system call.
#pragma once
#include <cstdint>

struct HandleRec;
struct HWND__;

enum : uint32_t {
    GR_DISPLAY_FULLSCREEN = 0,
    GR_DISPLAY_WINDOWED   = 2,
    GR_DISPLAY_NO_DEVICE  = 3,
};

// Display mode of the graphics device (device 0: the current one).
uint32_t GrDeviceGetDisplayMode(uint32_t device);
// Applies pending device changes; 0 on failure.
int      GrDeviceValidate(HandleRec * device);
// Non-zero when a default graphics device exists.
int      GrDeviceExists();
// The game window of the device (device 0: the current one).
HWND__ * GrDeviceGetWindow(uint32_t device);
// Adapter description of a back end (0: the chosen one); outs given are zeroed first.
bool     GrDeviceEnumAdapter(uint32_t backEnd, uint32_t adapter, uint32_t nameChars, wchar_t name[], uint32_t * caps,
                             uint64_t * videoMemory);
// Option 0-25 of the device (0: the current one) in the current display mode.
uint32_t GrDeviceGetOption(uint32_t device, uint32_t option);
