// The input state, kept twice: as the OS input was translated (OS side) and as the events were
// raised (event side, which playback reproduces). One game window, one thread: no lock.
#pragma once
#include "Os/OsInput.h"

#include <bitset>
#include <cstdint>

namespace IEvtInput {

struct CEvtOsInputState {
    std::bitset<OS_KEY_COUNT> keys;
    uint32_t modifiers = 0;     // EVT_MOD_* from key codes 0-2
    uint32_t buttons = 0;
    float lastX = 0.0f;         // last normalised position
    float lastY = 0.0f;
    bool lastKnown = false;     // false: the next absolute move differs whatever its position
    int32_t width = 0;
    int32_t height = 0;
    uint32_t captureMask = 0;   // buttons that own relative mode
    uint32_t imeStatus = 0;
    uint32_t imeLanguage = 0;
};

struct CEvtEventInputState {
    std::bitset<OS_KEY_COUNT> keys;
    uint32_t modifiers = 0;
    float x = 0.0f;
    float y = 0.0f;
    uint32_t buttons = 0;
    int32_t width = 0;
    int32_t height = 0;
};

CEvtOsInputState & OsSide();
CEvtEventInputState & EventSide();

#ifdef OV_DEV
// Test seam: both sides back to their start.
void DevResetState();
#endif

} // namespace IEvtInput
