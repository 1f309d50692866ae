// Connection layer: the services the preferences call.
#pragma once
#include "Net/Game/Auth/GcAccount.h"

#include <cstdint>

constexpr uint32_t GC_PREFS_MAX_BYTES = 2048;

// Uploads the account preference blob (at most 2,048 bytes) to the authentication server.
int32_t GcUploadPrefs(uint32_t size, const void * bytes);
// The language when the territory has it as a district language, else 0.
uint32_t GcGetDistrictLanguage(int32_t territory, uint32_t language);

#ifdef OV_DEV
// Test seams: sees every upload (null: none); sets the account territory.
using GcTestUploadHook = void (*)(uint32_t size, const void * bytes);
void GcTestSetUploadHook(GcTestUploadHook hook);
void GcTestSetAccountTerritory(int32_t territory);
#endif
