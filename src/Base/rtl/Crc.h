// CRC-32 of byte buffers (reflected polynomial 0xEDB88320, the common CRC-32).
#pragma once
#include <cstddef>
#include <cstdint>

// CRC of the buffer continuing from `previous` (0 to start a new checksum).
uint32_t CrcUpdate(uint32_t previous, const void * buffer, size_t length);

#ifdef OV_DEV
// The ways CrcUpdate can run, slowest first: table lookups, carry-less multiplication on
// 128-bit registers, and on 512-bit ones.
enum class CrcPath { Tables, Fold, Wide };
// Test seam: run the fastest path the processor has, up to `path`. Returns whether it has `path`.
bool CrcTestUsePath(CrcPath path);
#endif
