// Encoding the account and character groups as blobs, and handing them to their servers.
#include "App/PrConst.h"
#include "App/PrData.h"
#include "App/PrDataBlob.h"
#include "Base/rtl/BitIo.h"
#include "Base/rtl/EdError.h"
#include "Client/Character/CharCli.h"
#include "Const/Const.h"
#include "Net/Game/Auth/GcPrefs.h"

#include <algorithm>
#include <cwchar>

namespace IPrData {

// Enough for stored numbers up to 255; PutNumbers, PutValues and PutWindows size their local bit
// sets by it.
constexpr uint32_t SET_BYTES_MAX = 32;


// Bit-set bytes for the highest stored number among the group's definitions: whole 32-bit words.
uint32_t SetBytes(uint32_t group, uint32_t count, uint32_t (*next)(uint32_t, uint32_t), uint32_t (*stored)(uint32_t)) {
    uint32_t highest = 0;
    // Tells an empty group, which needs no bytes, from one whose highest stored number is 0, which
    // needs four.
    bool any = false;
    for (uint32_t id = next(group, 0); id < count; id = next(group, id + 1)) {
        highest = std::max(highest, stored(id));
        any = true;
    }
    // A highest number of 31 gives 4 bytes and 32 gives 8. The account numbers reach bit 101, so
    // their sets take 16 bytes.
    const uint32_t n = any ? 4 * (highest / 32 + 1) : 0;
    ASSERT(n <= SET_BYTES_MAX);
    return n;
}

// This and the next two functions give SetBytes one signature for reading the stored number from
// three different tables.
uint32_t NumberBit(uint32_t id) {
    return PrConstNumber(id).storedBit;
}

uint32_t ValueStored(uint32_t id) {
    return PrConstValue(id).storedId;
}

uint32_t WindowStored(uint32_t id) {
    return PrConstWindow(id).storedId;
}

// The stored characters: the length byte counts the terminator, so 254 at most.
constexpr size_t STRING_STORED_CHARS = 254;

void PutNumbers(uint32_t group, TArray<uint8_t> * out) {
    const uint32_t n = SetBytes(group, PREF_NUMBER_COUNT, PrConstNextNumber, NumberBit);
    uint8_t present[SET_BYTES_MAX] = {};
    uint8_t on[SET_BYTES_MAX] = {};
    for (uint32_t id = PrConstNextNumber(group, 0); id < PREF_NUMBER_COUNT; id = PrConstNextNumber(group, id + 1)) {
        const uint32_t bit = PrConstNumber(id).storedBit;
        // Marks the preference as present whatever its value, so that one switched off is sent as
        // off and not left out.
        present[bit / 8] |= uint8_t(1u << (bit % 8));
        if (PrefGetNumber(id))
            on[bit / 8] |= uint8_t(1u << (bit % 8));
    }
    const size_t start = PrefBlobBeginRecord(out, PREF_TAG_NUMBERS);
    PrefBlobPut8(out, n);
    PrefBlobPutBytes(out, present, n);
    PrefBlobPutBytes(out, on, n);
    PrefBlobEndRecord(out, start);
}

void PutKeys(TArray<uint8_t> * out) {
    const uint32_t * defaults = ConstGetDefaultKeyMap();
    const uint32_t * map = PrefGetKeyMap();
    const size_t start = PrefBlobBeginRecord(out, PREF_TAG_KEYS);
    // The number of changed slots is known only after the loop, so two bytes are reserved here and
    // filled in by index afterwards.
    const size_t countAt = out->Count();
    PrefBlobPut16(out, 0);
    uint32_t count = 0;
    for (uint32_t slot = 0; slot < PREF_KEY_SLOTS; ++slot) {
        if (map[slot] == defaults[slot])
            continue;
        // Entries hold 16 bits, and a larger action would lose its upper bits.
        ASSERTMSG(map[slot] <= 0xFFFF, "Key action out of range");
        PrefBlobPut16(out, slot);
        PrefBlobPut16(out, map[slot]);
        ++count;
    }
    (*out)[countAt] = uint8_t(count);
    (*out)[countAt + 1] = uint8_t(count >> 8);
    PrefBlobEndRecord(out, start);
}

void PutStrings(uint32_t group, TArray<uint8_t> * out) {
    const size_t start = PrefBlobBeginRecord(out, PREF_TAG_STRINGS);
    for (uint32_t id = PrConstNextString(group, 0); id < PREF_STRING_COUNT; id = PrConstNextString(group, id + 1)) {
        const wchar_t * text = PrefGetString(id);
        // Longer texts are cut to 254 characters, which keeps the count with the terminator within
        // one byte.
        const size_t chars = std::min(std::wcslen(text), STRING_STORED_CHARS);
        // The text "ab" is written as 03, then 61 00 62 00 and the terminator 00 00. An empty text
        // gives count 1, which the decoder tells apart from 0.
        PrefBlobPut8(out, uint32_t(chars + 1));
        for (size_t i = 0; i < chars; ++i)
            PrefBlobPut16(out, uint16_t(text[i]));
        PrefBlobPut16(out, 0);
    }
    PrefBlobEndRecord(out, start);
}

// The size class of a value: 4, 8, 16 or 32 bits.
uint32_t SizeClass(uint32_t value) {
    // Finds the bit length, at least 1; the limit of 32 avoids a shift by the full width, which is
    // undefined. The class keeps one bit spare below 32 bits: 7 goes into 4 bits, but 8 has length
    // 4 and takes 8 bits, and 128 takes 16.
    uint32_t length = 1;
    while (length < 32 && (value >> length))
        ++length;
    return length >= 16 ? 3 : length >= 8 ? 2 : length >= 4 ? 1 : 0;
}

void PutValues(uint32_t group, TArray<uint8_t> * out) {
    const uint32_t n = SetBytes(group, PREF_VALUE_COUNT, PrConstNextValue, ValueStored);
    uint8_t bits[SET_BYTES_MAX] = {};
    for (uint32_t id = PrConstNextValue(group, 0); id < PREF_VALUE_COUNT; id = PrConstNextValue(group, id + 1))
        bits[ValueStored(id) / 8] |= uint8_t(1u << (ValueStored(id) % 8));
    const size_t start = PrefBlobBeginRecord(out, PREF_TAG_VALUES);
    PrefBlobPut8(out, n);
    PrefBlobPutBytes(out, bits, n);
    BitWriter writer;
    BitWriterInit(&writer, out);
    // Values follow in order of stored number, not of table row, because the decoder has only the
    // bit set to tell which value comes next.
    for (uint32_t stored = 0; stored < 8 * n; ++stored) {
        if (!PrefBitTest(bits, stored))
            continue;
        const uint32_t value = PrefGetValueStored(PrConstFindValue(stored));
        const uint32_t sizeClass = SizeClass(value);
        BitWriterWrite(&writer, 2, sizeClass);
        BitWriterWrite(&writer, 4u << sizeClass, value);
    }
    // The last bits must reach the array before the record is closed, since its length is taken
    // from the array's size.
    BitWriterFlush(&writer);
    PrefBlobEndRecord(out, start);
}

// Windows shown where they have always been need no entry.
bool Listed(uint32_t id) {
    PrefWindowPlacement placement;
    PrefGetWindow(id, &placement);
    const uint32_t both = PREF_WINDOW_VISIBLE | PREF_WINDOW_DEFAULT;
    // An entry is left out only when both flags are set, so a hidden window is listed even at its
    // default place.
    return (placement.flags & both) != both;
}

void PutWindows(uint32_t group, TArray<uint8_t> * out) {
    // Sized by all windows of the group, listed or not, so the set's length does not vary with the
    // placements.
    const uint32_t n = SetBytes(group, PREF_WINDOW_COUNT, PrConstNextWindow, WindowStored);
    uint8_t bits[SET_BYTES_MAX] = {};
    for (uint32_t id = PrConstNextWindow(group, 0); id < PREF_WINDOW_COUNT; id = PrConstNextWindow(group, id + 1))
        if (Listed(id))
            bits[WindowStored(id) / 8] |= uint8_t(1u << (WindowStored(id) % 8));
    const size_t start = PrefBlobBeginRecord(out, PREF_TAG_WINDOWS);
    PrefBlobPut8(out, n);
    PrefBlobPutBytes(out, bits, n);
    // Entries follow in order of stored number, as Windows in the decoder expects, and their sizes
    // vary with the pair forms.
    for (uint32_t stored = 0; stored < 8 * n; ++stored) {
        if (!PrefBitTest(bits, stored))
            continue;
        PrefWindowPlacement placement;
        PrefGetWindow(PrConstFindWindow(stored), &placement);
        PrefEncodeWindowEntry(placement, out);
    }
    PrefBlobEndRecord(out, start);
}

} // namespace IPrData

void PrefEncodeBlob(uint32_t group, TArray<uint8_t> * out) {
    ASSERT(group == PREF_GROUP_ACCOUNT || group == PREF_GROUP_CHARACTER);
    // The array is emptied first, so what the caller had in it is lost and the version stands at
    // offset 0, where the decoder looks for it.
    out->Truncate(0);
    PrefBlobPut16(out, group == PREF_GROUP_ACCOUNT ? PREF_BLOB_VERSION_ACCOUNT : PREF_BLOB_VERSION_CHARACTER);
    IPrData::PutNumbers(group, out);
    if (group == PREF_GROUP_ACCOUNT)
        IPrData::PutKeys(out);
    IPrData::PutStrings(group, out);
    IPrData::PutValues(group, out);
    IPrData::PutWindows(group, out);
}

void PrefUpload(uint32_t group) {
    TArray<uint8_t> blob(256);
    PrefEncodeBlob(group, &blob);
    // Checked before sending, as the size depends on the data: changed keys, string lengths and
    // listed windows all add bytes.
    ASSERT(blob.Count() <= PREF_BLOB_MAX_BYTES);
    if (group == PREF_GROUP_ACCOUNT)
        GcUploadPrefs(uint32_t(blob.Count()), blob.Data());
    else
        CharCliSendPropRequest75(uint32_t(blob.Count()), blob.Data());
}
