// CRC-32 of byte buffers (reflected polynomial 0xEDB88320, the common CRC-32).
#pragma once
#include <cstddef>
#include <cstdint>

// CRC of the buffer continuing from `previous` (0 to start a new checksum).
uint32_t CrcUpdate(uint32_t previous, const void * buffer, size_t length);

#ifdef OV_DEV
// Test seam: whether the carry-less-multiply path may run (false forces the table path).
// Returns whether the processor has that path at all.
bool CrcTestUseFolding(bool use);
#endif
