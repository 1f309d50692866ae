// The key table behind OsKeyCode: Windows virtual keys (bit 31 marks the extended form of a
// key) against the program's key codes, searched both ways.
#pragma once
#include <cstdint>

constexpr uint32_t OS_VKEY_EXTENDED = 0x80000000;

// The key code of a virtual key; OS_KEY_OTHER when no row has it.
uint32_t OsInputKeyFromVirtual(uint32_t vkey);
// The virtual key (bit 31 included) of the first row with the key code; false without one.
bool OsInputVirtualFromKey(uint32_t code, uint32_t * vkey);
// Whether the key code types a character (letters, digits, the space bar, punctuation and the
// numeric pad's digits and signs), not a modifier, an editing, moving or function key.
bool OsInputKeyTypes(uint32_t code);
