// Reading and writing a small disk file whole, for callers that run before the file layer exists.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The file's bytes; false when it cannot be opened or read, or holds more than maxBytes.
bool OsReadWholeFile(const wchar_t path[], size_t maxBytes, std::vector<uint8_t> * bytes);
// Creates or replaces the file with the bytes; false when it cannot be created or written.
bool OsWriteWholeFile(const wchar_t path[], const void * bytes, size_t size);
