/*
 * Fills the caller's buffer with random bytes from the system generator.
 */
#include "Os/OsSystem.h"

#include <windows.h>
#include <ntsecapi.h>

bool OsGenRandom(void * buffer, uint32_t bytes) {
    return RtlGenRandom(buffer, bytes) != FALSE;
}
