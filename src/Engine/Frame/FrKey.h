// Inside the framework: the keyboard focus, the modal stack, key-action registrations, key
// filters and the held keys, and the handlers of the keyboard and input-method events.
#pragma once
#include "Engine/Frame/FrFrame.h"
#include "Engine/Events/Evt.h"

#include <unordered_map>
#include <vector>

namespace IFrame {

constexpr uint32_t KEY_COUNT = 117;
constexpr uint32_t KEY_FLAG_REPEAT = 0x4000;  // the key was already down
constexpr uint32_t KEY_FLAG_STORED = 0x40;    // on every stored registration
constexpr uint32_t KEY_FILTER = ~0u;          // a key filter's action

struct CModal {
    CFrame * frame;
    CFrame * savedFocus;  // null: none
};

struct CKeyState {
    CFrame *                                            focus = nullptr;  // carries state 0x20
    uint32_t                                            focusChanges = 0;
    std::vector<CModal>                                 modals;  // in creation order
    std::unordered_map<uint32_t, TList<CKeyRecord>>     registrations;  // by action
    TList<CKeyRecord>                                   filters{&CKeyRecord::entryLink};  // push order
    std::unordered_map<uint32_t, TList<CKeyDelivery>>   held;  // by key, from first down to up
};

CKeyState & Keys();

// Fresh global keyboard state at start (no frame is left); the key table stays.
void KeyStart();
// The frame got its first procedure: a modal frame takes the focus away.
void KeyCreated(CFrame * frame);
// Destruction: modal pop, focus, registrations, pending actions.
void KeyLeave(CFrame * frame);

// Visible and enabled in its tree, and inside the topmost modal frame unless it has the focus.
bool KeyEligible(const CFrame * frame);
CFrame * KeyFocus();
// Refused (false) for a frame hidden in its tree.
bool KeySetFocus(CFrame * frame);
// Sends FR_MSG_KEY_ACTION_END {action, 0, 0} for each pending action; stops when the frame dies.
void KeyEndPending(CFrame * frame);
uint32_t KeyBinding(uint32_t key);

// The framework's handlers of the keyboard and input-method events.
void KeyEvent(const EvtDispatch * event, const void * data);
void ImeEvent(const EvtDispatch * event, const void * data);
// FR_MSG_IME_STATE to the focus frame (the input mode stores the state).
void ImeState(uint32_t detail, uint32_t state);

} // namespace IFrame
