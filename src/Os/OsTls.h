// Thread-local storage slots of the operating system.
#pragma once
#include <cstdint>

// A new slot, null on every thread until set.
uint32_t OsTlsAlloc();
// Reads leave the thread's last system error untouched.
void *   OsTlsGetValue(uint32_t index);
void     OsTlsSetValue(uint32_t index, void * value);
