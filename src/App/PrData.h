// Stored preference data: the local group as profile text in the archive file "Prefs", and
// the account and character groups as versioned binary blobs kept by the servers.
#pragma once
#include "App/PrApi.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Profile.h"

#include <cstdint>

constexpr uint32_t PREF_FILE_ID = 3;
constexpr uint16_t PREF_BLOB_VERSION_ACCOUNT = 8;
constexpr uint16_t PREF_BLOB_VERSION_CHARACTER = 5;
constexpr uint32_t PREF_BLOB_MAX_BYTES = 2048;

// The "Prefs" file of the default archive: written whole; read with the current values as
// fallbacks, nothing marked changed. A missing file leaves every value as it is.
void PrefWriteFile();
void PrefReadFile();
// The same keys through a profile in memory.
void PrefFileBuild(HProfile profile);
void PrefFileApply(HProfile profile);

// The group's blob: version, then records 'f', 'K' (account only), 's', 'v' and 'w'.
void PrefEncodeBlob(uint32_t group, TArray<uint8_t> * out);
// Encodes the group and hands it to the server that keeps it.
void PrefUpload(uint32_t group);
// Applies a blob of the group, nothing marked changed; true when it decoded completely.
bool PrefDecodeBlob(uint32_t group, uint32_t length, const void * data);
// Upgrades an older blob of the group to the current version; false when no chain reaches it.
bool PrefUpgradeBlob(uint32_t group, uint32_t length, const void * data, TArray<uint8_t> * out);
