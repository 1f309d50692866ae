// Inside the blob codec: record tags, bounded byte reading and writing, and the placement
// pairs of window records.
#pragma once
#include "App/PrApi.h"
#include "Base/rtl/Array.h"

#include <cstdint>

enum : uint8_t {
    PREF_TAG_NUMBERS = 'f',
    PREF_TAG_KEYS = 'K',
    PREF_TAG_KEYS_BYTES = 'k',  // read only
    PREF_TAG_STRINGS = 's',
    PREF_TAG_VALUES = 'v',
    PREF_TAG_WINDOWS = 'w',
};

constexpr uint32_t PREF_RECORD_HEAD = 3;  // tag, 16-bit payload length

// Stored window flags: visible, the four anchors, then which pairs are in byte form.
enum : uint8_t {
    PREF_STORED_VISIBLE = 0x01,
    PREF_STORED_ANCHORS = 0x1E,
    PREF_STORED_PAIR1_BYTES = 0x20,
    PREF_STORED_PAIR2_BYTES = 0x40,
};

// Reads little-endian fields; past the end every read gives 0 and sets `failed`.
struct PrefBlobReader {
    const uint8_t * cur;
    const uint8_t * end;
    bool failed;

    PrefBlobReader(const void * data, size_t size)
        : cur(static_cast<const uint8_t *>(data)), end(cur + size), failed(false) {}
    size_t Left() const { return size_t(end - cur); }
    bool Has(size_t bytes) const { return !failed && Left() >= bytes; }
    uint8_t Get8();
    uint16_t Get16();
    // The next `bytes` bytes, or null (and failed).
    const uint8_t * Take(size_t bytes);
};

void PrefBlobPut8(TArray<uint8_t> * out, uint32_t value);
void PrefBlobPut16(TArray<uint8_t> * out, uint32_t value);
void PrefBlobPutBytes(TArray<uint8_t> * out, const uint8_t bytes[], size_t count);
// Starts a record with its length left open; PrefBlobEndRecord fills it in.
size_t PrefBlobBeginRecord(TArray<uint8_t> * out, uint8_t tag);
void   PrefBlobEndRecord(TArray<uint8_t> * out, size_t start);

inline bool PrefBitTest(const uint8_t bits[], uint32_t index) {
    return bits[index / 8] & (1u << (index % 8));
}

// Window entries: stored flags, then the two pairs {coordinate, extent}.
struct PrefStoredPair {
    int32_t coordinate;
    int32_t extent;
};
uint8_t PrefStoredFlagsFrom(uint32_t recordFlags);
uint32_t PrefRecordFlagsFrom(uint8_t storedFlags);
void PrefEncodeWindowEntry(const PrefWindowPlacement & placement, TArray<uint8_t> * out);
// False when the entry runs past the end.
bool PrefDecodeWindowEntry(PrefBlobReader * reader, PrefWindowPlacement * out);
// The bytes an entry with these stored flags takes after the flags byte.
uint32_t PrefWindowPairBytes(uint8_t storedFlags);
