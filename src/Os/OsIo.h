// The platform's I/O back end: its function table, socket start-up and error classes.
#pragma once
#include <cstdint>

struct ExeIoBackend;

// Starts Windows sockets 1.1 (fatal when unavailable).
void OsIoInitialize();
void OsIoCleanup();
// The table of the platform's back-end functions.
const ExeIoBackend & OsIoBackend();

// Result class of an OS error code, or OS_IO_ERROR_UNEXPECTED.
constexpr uint32_t OS_IO_ERROR_UNEXPECTED = 0xFFFFFFFF;
uint32_t OsIoErrorClass(uint32_t code);
