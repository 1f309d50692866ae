// In-game store: what the game-screen frame calls.
#pragma once
#include "Engine/Frame/Frame.h"

// What the store tells its parent when it closes.
constexpr uint32_t STORE_NOTIFY_CLOSED = 6;

// The store's creation record: the three words of the pre-game screen's request, in order.
struct StoreCreateRecord {
    uint32_t words[3];
};

// The store page (child 4 of the game-screen frame, style 0x40); its parameter points to a
// StoreCreateRecord that only has to live through the creation.
void StoreProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
