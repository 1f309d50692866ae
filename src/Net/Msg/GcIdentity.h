// Login digests, random bytes for keys and challenges, the client identifier and the
// territory tables shared by the account requests and the key agreement.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t GC_DIGEST_BYTES = 20;
constexpr size_t GC_CLIENT_ID_BYTES = 16;
constexpr uint32_t GC_TERRITORY_COUNT = 7;
// GcTerritoriesCompatible's `other`: any territory of the shared district group.
constexpr int32_t GC_TERRITORY_ANY_SHARED = -2;

// More than six characters.
bool GcPasswordLengthOk(const wchar_t password[]);
// SHA-1 over the password's UTF-16 units (at most 100) followed by the e-mail's (at most 63,
// ASCII letters lower-cased).
void GcPasswordDigest(const wchar_t email[], const wchar_t password[], uint8_t digest[GC_DIGEST_BYTES]);
// SHA-1 over the random word, the server's challenge word and a digest.
void GcChallengeDigest(uint32_t randomWord, uint32_t challengeWord, const uint8_t digest[GC_DIGEST_BYTES],
                       uint8_t out[GC_DIGEST_BYTES]);

// Fills the buffer with unpredictable bytes; its previous contents are mixed in as well.
void GcRandomBytes(size_t length, void * buffer);

// The identifier the authentication server sees, kept in the default archive.
const uint8_t * GcGetClientIdRecord();
void            GcGetClientId(uint8_t out[GC_CLIENT_ID_BYTES]);

bool            GcTerritoriesCompatible(uint32_t territory, int32_t other);
const uint32_t * GcGetTerritoryLanguages(uint32_t territory, uint32_t * count);
uint32_t        GcGetDistrictLanguage(uint32_t territory, uint32_t language);

#ifdef OV_DEV
// Test seam: the next GcGetClientIdRecord reads the stored identifier again.
void GcTestForgetClientId();
#endif
