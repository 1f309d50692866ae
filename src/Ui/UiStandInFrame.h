// The frame procedures of windows not built yet: an empty frame that logs (level 0) its creation
// parameter (a word, or a pointer for records) and the commands it is sent (messages 70 and up),
// then behaves as a plain frame. It draws nothing, so it takes no mouse input either: a click
// there reaches what lies under it.
#pragma once
#include "Base/rtl/Log.h"
#include "Engine/Frame/Frame.h"

inline void UiStandInFrame(const char name[], const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    constexpr uint32_t FIRST_COMMAND = 70;
    if (msg->message == FR_MSG_CREATE) {
        LogPrintA(0, "%s created (parameter %llu)", name,
                  static_cast<unsigned long long>(*reinterpret_cast<const uintptr_t *>(data)));
        FrSetMouseFlags(msg->frame, 0, ~0u);
    } else if (msg->message >= FIRST_COMMAND && msg->message < 0x10000000)
        LogPrintA(0, "%s message %u", name, msg->message);
    FrDefaultProc(msg, data, result);
}

// The same for a window the in-game registry dresses as a dialog: it keeps its mouse input, so
// that its title bar moves it and its close button closes it.
inline void UiStandInDialog(const char name[], const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame(name, msg, data, result);
    if (msg->message == FR_MSG_CREATE)
        FrSetMouseFlags(msg->frame, FR_MOUSE_BUTTON0 | FR_MOUSE_HOVER, 0);
}
