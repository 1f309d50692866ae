// What the pet commander window and its mode buttons say to each other: a button asks through a
// child notification, the window writes the answer into the notification's data.
#pragma once
#include <cstdint>

enum : uint32_t {
    GM_PET_ASK_PET = 6,      // the pet
    GM_PET_ASK_MODE = 7,     // value 1 while drawing: 0 when a target is pending, else the mode
    GM_PET_ASK_PENDING = 8,  // the pending target
    GM_PET_SET_PENDING = 9,  // value: the new pending target; no answer
};

struct GmPetCmdAnswer {
    uint32_t answered;
    uint32_t value;
};
