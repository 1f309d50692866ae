// Decoding blobs of the account and character groups into the preferences, nothing marked.
// Blobs come from servers: every field is checked against the record it lies in.
#include "App/PrApiState.h"
#include "App/PrConst.h"
#include "App/PrData.h"
#include "App/PrDataBlob.h"
#include "Base/rtl/BitIo.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"

namespace IPrData {

struct WindowReset {
    uint16_t version;
    PrefWindowId window;
};

// Windows whose layout changed after a version: blobs of that version get their defaults.
const WindowReset WINDOW_RESETS[] = {{4, 18}, {4, 56}, {5, 7}, {6, 73}, {7, 55}};

const char * GroupName(uint32_t group) {
    return group == PREF_GROUP_ACCOUNT ? "account" : "character";
}

// The payload is a byte count n, then n bytes saying which bits are present and n bytes with their
// states. Absent bits keep the current preference.
bool Numbers(uint32_t group, PrefBlobReader * reader) {
    const uint32_t n = reader->Get8();
    const uint8_t * present = reader->Take(n);
    const uint8_t * on = reader->Take(n);
    if (reader->failed)
        return false;
    for (uint32_t bit = 0; bit < 8 * n; ++bit) {
        if (!PrefBitTest(present, bit))
            continue;
        // A bit that is unknown or belongs to another group is passed over without failing the
        // record.
        const uint32_t id = PrConstFindNumber(bit);
        if (id < PREF_NUMBER_COUNT && PrConstNumber(id).group == group)
            PrefStoreNumber(id, PrefBitTest(on, bit) ? 1 : 0, false);
    }
    return true;
}

// Key maps: 16-bit entries ('K') or byte entries ('k'); a character blob's map is read and dropped.
bool Keys(uint32_t group, PrefBlobReader * reader, bool wide) {
    uint32_t map[PREF_KEY_SLOTS];
    // Starting from the current map means that slots not named in the record keep their action.
    MemCopy(map, PrefGetKeyMap(), sizeof(map));
    const uint32_t count = wide ? reader->Get16() : reader->Get8();
    bool good = !reader->failed;
    for (uint32_t i = 0; good && i < count; ++i) {
        const uint32_t slot = wide ? reader->Get16() : reader->Get8();
        const uint32_t action = wide ? reader->Get16() : reader->Get8();
        // A slot outside the map ends the loop before it can be used as an index.
        good = !reader->failed && slot < PREF_KEY_SLOTS;
        if (good)
            map[slot] = action;
    }
    // Runs even after a bad entry, so the entries read before it take effect although the function
    // then returns false.
    if (group == PREF_GROUP_ACCOUNT)
        PrefStoreKeyMap(map, false);
    return good;
}

bool Strings(uint32_t group, PrefBlobReader * reader) {
    // The texts carry no ids, so they are matched to the group's strings purely by table order.
    for (uint32_t id = PrConstNextString(group, 0); id < PREF_STRING_COUNT; id = PrConstNextString(group, id + 1)) {
        const uint32_t n = reader->Get8();
        // The whole text is taken, even if only part of it fits below, so the next count is read
        // from the right place.
        const uint8_t * units = reader->Take(2 * size_t(n));
        if (reader->failed)
            return false;
        // A count of 0 keeps the current string. An empty string is sent with count 1, for its
        // terminator, and does replace it.
        if (!n)
            continue;
        wchar_t text[PREF_STRING_CHARS] = {};
        // Stops one short of the buffer, whose zero fill then supplies the terminator for texts
        // that are too long or lack one.
        for (uint32_t i = 0; i < n && i < PREF_STRING_CHARS - 1; ++i)
            text[i] = wchar_t(units[2 * i] | units[2 * i + 1] << 8);
        PrefStoreString(id, text, false);
    }
    return true;
}

bool Values(uint32_t group, PrefBlobReader * reader) {
    const uint32_t n = reader->Get8();
    const uint8_t * bits = reader->Take(n);
    if (reader->failed)
        return false;
    BitReader stream;
    // After the bit set the values are packed without byte alignment, so the rest of the record is
    // read as one bit stream.
    BitReaderInit(&stream, reader->cur, reader->Left());
    for (uint32_t stored = 0; stored < 8 * n; ++stored) {
        if (!PrefBitTest(bits, stored))
            continue;
        // The 2-bit class gives the width of the value: 0 to 3 mean 4, 8, 16 and 32 bits. The
        // value is read before its id is looked up, because even an unknown one has to be consumed
        // to reach the next.
        const uint32_t sizeClass = BitReaderRead(&stream, 2);
        const uint32_t code = BitReaderRead(&stream, 4u << sizeClass);
        if (stream.error)
            return false;
        const uint32_t id = PrConstFindValue(stored);
        if (id < PREF_VALUE_COUNT && PrConstValue(id).group == group)
            PrefStoreValueFromStored(id, code, false);
    }
    return true;
}

bool Windows(uint32_t group, PrefBlobReader * reader) {
    const uint32_t n = reader->Get8();
    const uint8_t * bits = reader->Take(n);
    if (reader->failed)
        return false;
    for (uint32_t stored = 0; stored < 8 * n; ++stored) {
        if (!PrefBitTest(bits, stored))
            continue;
        PrefWindowPlacement placement;
        // Decoded before the lookup for the same reason: an entry's size depends on its own flags,
        // so an unknown window must still be read through.
        if (!PrefDecodeWindowEntry(reader, &placement))
            return false;
        const uint32_t id = PrConstFindWindow(stored);
        if (id < PREF_WINDOW_COUNT && PrConstWindow(id).group == group)
            PrefStoreWindow(id, placement, false);
    }
    return true;
}

// One record's payload; false stops the whole decoding.
bool Record(uint32_t group, uint8_t tag, PrefBlobReader * reader) {
    switch (tag) {
    case PREF_TAG_NUMBERS:
        return Numbers(group, reader);
    case PREF_TAG_KEYS:
        return Keys(group, reader, true);
    case PREF_TAG_KEYS_BYTES:
        return Keys(group, reader, false);
    case PREF_TAG_STRINGS:
        return Strings(group, reader);
    case PREF_TAG_VALUES:
        return Values(group, reader);
    case PREF_TAG_WINDOWS:
        return Windows(group, reader);
    }
    // An unknown tag is no error; the caller has already stepped over its payload.
    return true;
}

// The records of a current-version blob; true when all of them decoded.
bool Records(uint32_t group, const uint8_t * data, size_t size) {
    // Skips the version; the caller makes sure that at least those two bytes exist, or the size
    // would wrap around.
    PrefBlobReader blob(data + 2, size - 2);
    while (blob.Left()) {
        if (!blob.Has(PREF_RECORD_HEAD))
            return false;
        const uint8_t tag = blob.Get8();
        const uint16_t length = blob.Get16();
        const uint8_t * payload = blob.Take(length);
        if (!payload)
            return false;
        // A reader of its own keeps a damaged record from running into the next one. Bytes that a
        // record leaves unread do no harm, as the outer reader already stands after the payload.
        PrefBlobReader record(payload, length);
        if (!Record(group, tag, &record))
            return false;
    }
    return true;
}

} // namespace IPrData

// Checks the version, upgrades older blobs, then applies the records one by one. A false result
// does not mean that nothing changed: records applied before the failure stay applied.
bool PrefDecodeBlob(uint32_t group, uint32_t length, const void * data) {
    ASSERT(group == PREF_GROUP_ACCOUNT || group == PREF_GROUP_CHARACTER);
    ASSERT(data || !length);
    const uint16_t current = group == PREF_GROUP_ACCOUNT ? PREF_BLOB_VERSION_ACCOUNT : PREF_BLOB_VERSION_CHARACTER;
    if (length < 2 || !data) {
        LogPrintA(LOG_LEVEL_INFO, "Pref: %s blob of %u bytes: no stored preferences", IPrData::GroupName(group), length);
        return false;
    }
    const auto * bytes = static_cast<const uint8_t *>(data);
    const uint16_t version = uint16_t(bytes[0] | bytes[1] << 8);
    if (version > current) {
        LogPrintA(LOG_LEVEL_INFO, "Pref: %s blob of version %u is newer than %u: no stored preferences",
                  IPrData::GroupName(group), version, current);
        return false;
    }
    // Declared outside the branch because the byte pointer may refer to its contents until the
    // records are read.
    TArray<uint8_t> upgraded(256);
    size_t size = length;
    if (version < current) {
        if (!PrefUpgradeBlob(group, length, data, &upgraded)) {
            LogPrintA(LOG_LEVEL_INFO, "Pref: %s blob of version %u cannot be upgraded: no stored preferences",
                      IPrData::GroupName(group), version);
            return false;
        }
        bytes = upgraded.Data();
        size = upgraded.Count();
        ASSERT(size >= 2 && uint16_t(bytes[0] | bytes[1] << 8) == current);
    }
    if (!IPrData::Records(group, bytes, size))
        return false;
    // Comes after the records so that the defaults replace the placements just decoded. The
    // comparison uses the version the blob arrived with, not the upgraded one: an account blob of
    // version 4 resets windows 18 and 56, and one of version 8 resets none.
    if (group == PREF_GROUP_ACCOUNT) {
        for (const IPrData::WindowReset & reset : IPrData::WINDOW_RESETS) {
            if (reset.version != version)
                continue;
            PrefWindowPlacement placement;
            PrefDefaultWindow(reset.window, &placement);
            PrefStoreWindow(reset.window, placement, false);
        }
    }
    return true;
}
