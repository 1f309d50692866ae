/*
 * Turns preference fields and window placements into little-endian bytes and back. Writing appends
 * to a growing array: a record is begun with an empty length, filled, then closed so that its
 * length can be patched in. Reading moves a cursor through a bounded range, and the first read
 * that does not fit sets a failure flag that makes later reads fail too, so callers can read
 * several fields and check once. A placement becomes a flags byte and one coordinate and extent
 * pair per axis, in two or four bytes.
 */
#include "App/PrDataBlob.h"
#include "Base/rtl/EdError.h"

#include <cmath>
#include <cstdlib>

uint8_t PrefBlobReader::Get8() {
    if (!Has(1)) {
        failed = true;
        return 0;
    }
    return *cur++;
}

uint16_t PrefBlobReader::Get16() {
    if (!Has(2)) {
        failed = true;
        return 0;
    }
    // The low byte comes first: the bytes 2C 01 give 300.
    const uint16_t value = uint16_t(cur[0] | cur[1] << 8);
    cur += 2;
    return value;
}

// A failed request leaves the cursor where it was. A request for 0 bytes succeeds, unless an
// earlier read failed, and gives the current position.
const uint8_t * PrefBlobReader::Take(size_t bytes) {
    if (!Has(bytes)) {
        failed = true;
        return nullptr;
    }
    const uint8_t * at = cur;
    cur += bytes;
    return at;
}

void PrefBlobPut8(TArray<uint8_t> * out, uint32_t value) {
    out->Push(uint8_t(value));
}

void PrefBlobPut16(TArray<uint8_t> * out, uint32_t value) {
    out->Push(uint8_t(value));
    out->Push(uint8_t(value >> 8));
}

void PrefBlobPutBytes(TArray<uint8_t> * out, const uint8_t bytes[], size_t count) {
    out->Append(bytes, count);
}

// Returns the offset of the payload, not of the tag; PrefBlobEndRecord relies on the length lying
// in the two bytes just before it.
size_t PrefBlobBeginRecord(TArray<uint8_t> * out, uint8_t tag) {
    PrefBlobPut8(out, tag);
    PrefBlobPut16(out, 0);
    return out->Count();
}

void PrefBlobEndRecord(TArray<uint8_t> * out, size_t start) {
    const size_t length = out->Count() - start;
    // The length field has 16 bits; a longer payload would be cut and the reader would look for
    // the next record in the wrong place.
    ASSERT(length <= 0xFFFF);
    (*out)[start - 2] = uint8_t(length);
    (*out)[start - 1] = uint8_t(length >> 8);
}

// The anchors lie one bit higher in a record than in storage. The mask also drops record bit 1,
// which the shift moves to bit 0, where it would otherwise read as visible.
uint8_t PrefStoredFlagsFrom(uint32_t recordFlags) {
    return uint8_t((recordFlags & PREF_WINDOW_VISIBLE) | ((recordFlags >> 1) & PREF_STORED_ANCHORS));
}

// Stored 0x03 becomes 0x05: the visible bit stays and anchor bit 1 moves to bit 2. The two
// pair-size bits are dropped, since they describe only the storage.
uint32_t PrefRecordFlagsFrom(uint8_t storedFlags) {
    return (storedFlags & PREF_STORED_VISIBLE) | uint32_t(storedFlags & PREF_STORED_ANCHORS) << 1;
}

uint32_t PrefWindowPairBytes(uint8_t storedFlags) {
    return (storedFlags & PREF_STORED_PAIR1_BYTES ? 2 : 4) + (storedFlags & PREF_STORED_PAIR2_BYTES ? 2 : 4);
}

namespace IPrData {

int64_t Round(float value) {
    // Values far outside any screen still give a number; the 16-bit form cuts them.
    if (!(std::fabs(value) < 1e15f))
        return 0;
    return std::llround(value);
}

// One axis from its two record values and its two anchor flags.
PrefStoredPair PairFrom(float first, float second, uint32_t flags, uint32_t anchorFirst, uint32_t anchorSecond) {
    const int64_t a = Round(first);
    const int64_t b = Round(second);
    // With the first side anchored, the values 10 and 110 become coordinate 10 and extent 100. If
    // both anchor flags are set, the first wins here and in ValuesFrom, so both directions agree.
    if (flags & anchorFirst)
        return {int32_t(int16_t(uint16_t(a))), int32_t(uint16_t(b - a))};
    if (flags & anchorSecond)
        return {int32_t(int16_t(uint16_t(b))), int32_t(uint16_t(a - b))};
    // Without an anchor the extent is the sum: 20 and 80 give {20, 100}, and ValuesFrom gets 80
    // back as 100 - 20.
    return {int32_t(int16_t(uint16_t(a))), int32_t(uint16_t(a + b))};
}

// Puts a pair in byte or 16-bit form; true for byte form.
bool PutPair(PrefStoredPair pair, TArray<uint8_t> * out) {
    // A negative 16-bit extent is stored as 0.
    const uint32_t extent = int16_t(uint16_t(pair.extent)) < 0 ? 0 : uint32_t(pair.extent);
    // The pair {-50, 100} fits and is stored as CE 64, while {10, 300} needs 0A 00 2C 01. The
    // caller must record the returned form in the flags byte, as the bytes themselves do not show
    // it.
    if (extent < 255 && std::abs(pair.coordinate) <= 126) {
        PrefBlobPut8(out, uint8_t(int8_t(pair.coordinate)));
        PrefBlobPut8(out, extent);
        return true;
    }
    PrefBlobPut16(out, uint16_t(int16_t(pair.coordinate)));
    PrefBlobPut16(out, extent);
    return false;
}

PrefStoredPair GetPair(PrefBlobReader * reader, bool bytes) {
    if (bytes) {
        // The coordinate is signed and the extent is not: the byte CE reads back as -50, but as an
        // extent it would be 206.
        const int32_t coordinate = int8_t(reader->Get8());
        return {coordinate, reader->Get8()};
    }
    const int32_t coordinate = int16_t(reader->Get16());
    return {coordinate, reader->Get16()};
}

// The inverse of PairFrom: the record's two values of one axis.
void ValuesFrom(PrefStoredPair pair, uint32_t flags, uint32_t anchorFirst, uint32_t anchorSecond, float * first,
                float * second) {
    const int32_t c = pair.coordinate;
    const int32_t e = pair.extent;
    if (flags & anchorFirst) {
        *first = float(c);
        *second = float(c + e);
    } else if (flags & anchorSecond) {
        *second = float(c);
        *first = float(c + e);
    } else {
        *first = float(c);
        *second = float(e - c);
    }
}

} // namespace IPrData

void PrefEncodeWindowEntry(const PrefWindowPlacement & placement, TArray<uint8_t> * out) {
    // The flags byte is written before the pair forms are known, then completed through this
    // index. An index stays valid when the array moves as it grows; a pointer might not.
    const size_t at = out->Count();
    PrefBlobPut8(out, PrefStoredFlagsFrom(placement.flags));
    const PrefStoredPair pair1 = IPrData::PairFrom(placement.h1, placement.h2, placement.flags, PREF_WINDOW_ANCHOR_H1,
                                                   PREF_WINDOW_ANCHOR_H2);
    const PrefStoredPair pair2 = IPrData::PairFrom(placement.v1, placement.v2, placement.flags, PREF_WINDOW_ANCHOR_V1,
                                                   PREF_WINDOW_ANCHOR_V2);
    if (IPrData::PutPair(pair1, out))
        (*out)[at] |= PREF_STORED_PAIR1_BYTES;
    if (IPrData::PutPair(pair2, out))
        (*out)[at] |= PREF_STORED_PAIR2_BYTES;
}

bool PrefDecodeWindowEntry(PrefBlobReader * reader, PrefWindowPlacement * out) {
    const uint8_t stored = reader->Get8();
    const PrefStoredPair pair1 = IPrData::GetPair(reader, stored & PREF_STORED_PAIR1_BYTES);
    const PrefStoredPair pair2 = IPrData::GetPair(reader, stored & PREF_STORED_PAIR2_BYTES);
    // One check covers the flags byte and both pairs, and it comes before the first write to the
    // output, so a cut-off entry leaves the placement untouched.
    if (reader->failed)
        return false;
    out->flags = PrefRecordFlagsFrom(stored);
    IPrData::ValuesFrom(pair1, out->flags, PREF_WINDOW_ANCHOR_H1, PREF_WINDOW_ANCHOR_H2, &out->h1, &out->h2);
    IPrData::ValuesFrom(pair2, out->flags, PREF_WINDOW_ANCHOR_V1, PREF_WINDOW_ANCHOR_V2, &out->v1, &out->v2);
    return true;
}
