// The RC4 stream cipher.
#pragma once
#include <cstddef>
#include <cstdint>

struct CptRc4State {
    uint32_t i;
    uint32_t j;
    uint8_t  s[256];
};

// Runs the key schedule directly over the key bytes.
void CptRc4Init(CptRc4State * state, size_t keyLength, const void * key);
// XORs the key stream into `length` bytes; `output` may equal `input`.
void CptRc4Process(CptRc4State * state, size_t length, const void * input, void * output);
