// The account state as the authentication connection's files fill it.
#pragma once
#include "Net/Game/Auth/GcAccount.h"

#include <vector>

namespace IGcAccount {

// What the server may grow; more is logged and dropped.
constexpr size_t MAX_CHARACTERS = 256;
constexpr size_t MAX_CONTACTS = 1024;

struct State {
    wchar_t  email[GC_EMAIL_UNITS] = {};
    wchar_t  characterName[GC_NAME_UNITS] = {};
    wchar_t  secondName[GC_NAME_UNITS] = {};
    int32_t  accountTerritory = 0;
    int32_t  territory = 0;
    uint32_t accountType = 0;
    uint32_t status = 0;
    uint8_t  accountId[GC_RECORD_BYTES] = {};
    uint8_t  characterRecord[GC_RECORD_BYTES] = {};
    uint32_t renames = 0;
    uint32_t extraSlots = 0;
    uint32_t renamesGranted = 0;
    uint32_t serverLoad = 0;
    uint32_t sessionValue = 0;
    std::vector<GcCharacterEntry> characters;
    std::vector<GcContactRecord>  contacts;
    std::vector<uint8_t>          prefs;
    int32_t                       prefsState = -1;
};

State & TheState();
// What a new login starts without: the chosen character, the contacts, the server's blob.
void    ClearLogin();
// Everything (logout).
void    Clear();
// Copies a text into a field of `units` units, cut to fit with its terminator.
void    CopyText(wchar_t * to, uint32_t units, const wchar_t * from);
// Text headed for a field of `units` units keeps room for its terminator; null counts as empty.
bool    Fits(const wchar_t text[], uint32_t units);
GcCharacterEntry * FindCharacter(const wchar_t name[]);
// Adds the character, or updates the one of its name, with its record and data (cut to the
// field); logged and dropped when the list is full.
void               StoreCharacter(const wchar_t name[], const uint8_t record[GC_RECORD_BYTES], uint32_t length,
                                  const uint8_t data[]);

} // namespace IGcAccount
