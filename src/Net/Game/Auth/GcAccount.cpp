// The account state kept by the connection layer.
#include "Net/Game/Auth/GcAccountInternal.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace IGcAccount {

// Keeps the account in one static State, built on first use, and hands out values from it or
// pointers into it. Text and id getters return addresses inside that object, so their contents
// change in place under a caller that holds on to them. List entries and the preference blob live
// in vectors, so pointers to them end when the vector grows or is cleared. FindCharacter is the
// shared search by name behind StoreCharacter, the public lookup and the test seams. No lock is
// taken here, so callers must keep reads and changes from overlapping.
State & TheState() {
    static State state;
    return state;
}

// The e-mail, second name, account id, territories and grants stay as they were. Entries obtained
// earlier from GcGetCharacter or GcGetContact are invalid afterwards.
void ClearLogin() {
    State & s = TheState();
    std::memset(s.characterName, 0, sizeof s.characterName);
    std::memset(s.characterRecord, 0, sizeof s.characterRecord);
    s.characters.clear();
    s.contacts.clear();
    s.prefs.clear();
    s.prefsState = -1;
}

// Assigning a fresh State takes each field back to its default initialiser, so a new field needs
// no line here. The grant drops to 0 while the rename count survives, so GcGetRenamesLeft gives 0
// until a new grant is stored.
void Clear() {
    const uint32_t renames = TheState().renames;
    TheState() = State{};
    TheState().renames = renames;  // counted for the whole run
}

// With 20 units at most 19 characters are copied. The loop stops with n below units, so the memset
// writes at least the terminator and also wipes what a longer earlier text left behind.
void CopyText(wchar_t * to, uint32_t units, const wchar_t * from) {
    ASSERT(units);
    uint32_t n = 0;
    for (; from && n + 1 < units && from[n]; ++n)
        to[n] = from[n];
    std::memset(to + n, 0, (units - n) * sizeof(wchar_t));
}

// The comparison is strict to leave room for the terminator: 19 characters fit 20 units, 20 do
// not.
bool Fits(const wchar_t text[], uint32_t units) {
    return !text || std::wcslen(text) < units;
}

GcCharacterEntry * FindCharacter(const wchar_t name[]) {
    for (GcCharacterEntry & c : TheState().characters)
        if (name && !std::wcsncmp(c.name, name, GC_NAME_UNITS))
            return &c;
    return nullptr;
}

void StoreCharacter(const wchar_t name[], const uint8_t record[GC_RECORD_BYTES], uint32_t length,
                    const uint8_t data[]) {
    GcCharacterEntry * entry = FindCharacter(name);
    if (!entry) {
        std::vector<GcCharacterEntry> & list = TheState().characters;
        // Checked for new names only, so a full list still takes updates of the characters it
        // holds.
        if (list.size() >= MAX_CHARACTERS) {
            LogPrintA(2, "Character list full (%u): entry dropped", unsigned(list.size()));
            return;
        }
        // Growing the vector may move its entries, which invalidates pointers handed out before.
        entry = &list.emplace_back();
        std::memset(entry, 0, sizeof *entry);
        CopyText(entry->name, GC_NAME_UNITS, name);
    }
    std::memcpy(entry->record, record, sizeof entry->record);
    // A length of 100 is stored as 64. For shorter data the memset clears the tail, so an update
    // leaves no bytes of the previous data. The value and playStatus fields are not touched by an
    // update.
    entry->length = std::min<uint32_t>(length, GC_CHARACTER_DATA_BYTES);
    std::memset(entry->data, 0, sizeof entry->data);
    std::memcpy(entry->data, data, entry->length);
}

} // namespace IGcAccount

using IGcAccount::TheState;

const wchar_t * GcGetAccountEmail() {
    return TheState().email;
}

const wchar_t * GcGetLoginCharacterName() {
    return TheState().characterName;
}

const wchar_t * GcGetLoginSecondName() {
    return TheState().secondName;
}

const uint8_t * GcGetAccountId() {
    return TheState().accountId;
}

const uint8_t * GcGetCharacterRecord() {
    return TheState().characterRecord;
}

uint32_t GcGetAccountType() {
    return TheState().accountType;
}

int32_t GcGetAccountTerritory() {
    return TheState().accountTerritory;
}

int32_t GcGetTerritory() {
    return TheState().territory;
}

void GcSetTerritory(int32_t territory) {
    if (territory != -3)
        TheState().territory = territory;
}

uint32_t GcGetAccountStatus() {
    return TheState().status;
}

uint32_t GcGetCharacterCount() {
    return uint32_t(TheState().characters.size());
}

const GcCharacterEntry * GcGetCharacter(uint32_t index) {
    return index < GcGetCharacterCount() ? &TheState().characters[index] : nullptr;
}

const GcCharacterEntry * GcFindCharacter(const wchar_t name[]) {
    return IGcAccount::FindCharacter(name);
}

uint32_t GcGetContactCount() {
    return uint32_t(TheState().contacts.size());
}

const GcContactRecord * GcGetContact(uint32_t index) {
    return index < GcGetContactCount() ? &TheState().contacts[index] : nullptr;
}

const GcContactRecord * GcFindRecordById(const uint8_t id[GC_RECORD_BYTES]) {
    for (const GcContactRecord & c : TheState().contacts)
        if (!std::memcmp(c.id, id, GC_RECORD_BYTES))
            return &c;
    return nullptr;
}

int32_t GcGetPrefsBlobState() {
    return TheState().prefsState;
}

// An empty blob gives size 0 and possibly a null pointer, so go by the size.
const uint8_t * GcGetPrefsBlob(uint32_t * size) {
    *size = uint32_t(TheState().prefs.size());
    return TheState().prefs.data();
}

uint32_t GcGetRenameCount() {
    return TheState().renames;
}

void GcIncRenameCount() {
    ++TheState().renames;
}

uint32_t GcGetExtraCharacterSlots() {
    return TheState().extraSlots;
}

uint32_t GcGetRenamesLeft() {
    const IGcAccount::State & s = IGcAccount::TheState();
    // The values are unsigned: 2 granted and 3 used would wrap to a huge number without the
    // comparison.
    return s.renamesGranted > s.renames ? s.renamesGranted - s.renames : 0;
}

uint32_t GcGetServerLoad() {
    return TheState().serverLoad;
}

void GcSetServerLoad(uint32_t value) {
    TheState().serverLoad = value;
}

void GcSetSessionValue(uint32_t value) {
    TheState().sessionValue = value;
}

uint32_t GcGetSessionValue() {
    return TheState().sessionValue;
}

#ifdef OV_DEV
// Goes through StoreCharacter, so an existing name is updated and its record is zeroed.
void GcTestStoreCharacter(const wchar_t name[], uint32_t length, const uint8_t data[]) {
    const uint8_t record[GC_RECORD_BYTES] = {};
    IGcAccount::StoreCharacter(name, record, length, data);
}

void GcTestClearCharacters() {
    TheState().characters.clear();
}

bool GcTestSetListingMarker(const wchar_t name[], uint32_t marker) {
    GcCharacterEntry * c = IGcAccount::FindCharacter(name);
    if (c)
        c->value = marker;
    return c != nullptr;
}

bool GcTestSetPlayStatus(const wchar_t name[], uint32_t status) {
    GcCharacterEntry * c = IGcAccount::FindCharacter(name);
    if (c)
        c->playStatus = status;
    return c != nullptr;
}

void GcTestSetExtraSlots(uint32_t slots) {
    TheState().extraSlots = slots;
}

void GcTestSetLoginCharacterName(const wchar_t name[]) {
    IGcAccount::CopyText(TheState().characterName, GC_NAME_UNITS, name);
}

void GcTestSetAccountEmail(const wchar_t email[]) {
    IGcAccount::CopyText(TheState().email, GC_EMAIL_UNITS, email);
}

void GcTestSetAccountType(uint32_t type) {
    TheState().accountType = type;
}
#endif
