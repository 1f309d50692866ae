// Map markers (messages 141, 143-145), the map point (103), the location progress bits (149,
// 150, 154), location tags (151-153) and the flag bits (251, 252).
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliInternal.h"
#include "Client/CliRecord.h"

#include <bit>

namespace ICharCliMapInfo {

// Indexes into the context's locationBits. Each A set must sit directly before its B set, because
// CharCliOnProgressBit takes the address of the A set and reaches B as the next element.
enum : uint32_t { SET_1A, SET_1B, SET_2A, SET_2B, SET_5 };

// Flags of CharCliOnProgressBit. FLAG_PAIR_2 picks the pair; the other two carry the new values of
// the A and B bits, so a missing flag clears its bit.
constexpr uint32_t FLAG_SET_A = 0x1;
constexpr uint32_t FLAG_SET_B = 0x2;
constexpr uint32_t FLAG_PAIR_2 = 0x4;

// A bit number from the server; false (logged) past the limit.
bool BitInRange(const char operation[], uint32_t n) {
    if (n < CHARCLI_MAP_LIMIT)
        return true;
    LogPrintA(LOG_LEVEL_ERROR, "%s (bit %u): beyond %u bits, ignored", operation, n, CHARCLI_MAP_LIMIT);
    return false;
}

// Words past the end read as 0, so the arrays can stay short or empty. Bit 37 is bit 5 of word 1.
uint32_t Bit(const std::vector<uint32_t> & bits, uint32_t n) {
    return n / 32 < bits.size() ? bits[n / 32] >> n % 32 & 1 : 0;
}

// Grows the array just far enough, with zeroed new words. n decides the allocation, so callers
// check it with BitInRange first.
void SetBit(std::vector<uint32_t> & bits, uint32_t n) {
    if (bits.size() <= n / 32)
        bits.resize(n / 32 + 1);
    bits[n / 32] |= 1u << n % 32;
}

// Clearing the last word's last bit shortens the array to its last non-zero word.
void ClearBit(std::vector<uint32_t> & bits, uint32_t n) {
    // A bit past the end already reads as clear, so the array need not grow for it.
    if (n / 32 >= bits.size())
        return;
    bits[n / 32] &= ~(1u << n % 32);
    // A loop, since zero words can lie below the cleared one: clearing bit 66 in {1, 0, 4} empties
    // word 2, and both it and word 1 go, leaving {1}.
    while (!bits.empty() && bits.back() == 0)
        bits.pop_back();
}

void ChangeBit(std::vector<uint32_t> & bits, uint32_t n, bool set) {
    set ? SetBit(bits, n) : ClearBit(bits, n);
}

// Entry n when it holds marker n.
CharCliMapMarker * UsedMarker(uint32_t n) {
    // A used entry's number equals its index and 0 marks a free one, so marker 0 is never found.
    // The pointer leads into the vector and holds only until the vector next grows.
    std::vector<CharCliMapMarker> & markers = CharCliGetContext()->mapMarkers;
    return n < markers.size() && markers[n].number == n && n ? &markers[n] : nullptr;
}

void PostMarker(uint32_t n) {
    // The number itself travels in the pointer argument; receivers must cast it back and not
    // dereference it.
    FrBroadcastMessage(UI_MSG_MAP_MARKER_CHANGED, reinterpret_cast<const void *>(uintptr_t(n)), 0);
}

} // namespace ICharCliMapInfo

using namespace ICharCliMapInfo;

void CharCliOnMapMarkerAdd(uint32_t n, const AgPosition * position, uint32_t a, uint32_t b, uint32_t c,
                           const wchar_t * text) {
    CCliCall("CharCliOnMapMarkerAdd").U(n).Pos(position).U(a).U(b).U(c).Text(text);
    // Checked before the resize, because the server's number decides how large the table becomes.
    if (n >= CHARCLI_MAP_LIMIT) {
        LogPrintA(LOG_LEVEL_ERROR, "CharCliOnMapMarkerAdd (marker %u): beyond %u markers, ignored", n, CHARCLI_MAP_LIMIT);
        return;
    }
    std::vector<CharCliMapMarker> & markers = CharCliGetContext()->mapMarkers;
    if (markers.size() <= n)
        markers.resize(size_t(n) + 1);
    // Replaces whatever the entry held. A wstring cannot be built from a null pointer, so a
    // missing text is stored as empty.
    markers[n] = {n, {{position->x, position->y, position->plane, 0}}, a, b, c, text ? text : L""};
    PostMarker(n);
}

void CharCliOnMapMarkerRemove(uint32_t n) {
    CCliCall("CharCliOnMapMarkerRemove").U(n);
    // The entry is reset in place and not erased, which would shift later markers away from their
    // indexes. Removing an unused number broadcasts nothing.
    if (CharCliMapMarker * marker = UsedMarker(n)) {
        *marker = {};
        PostMarker(n);
    }
}

void CharCliOnMapMarkerUpdate144(uint32_t n, uint32_t value) {
    CCliCall("CharCliOnMapMarkerUpdate144").U(n).U(value);
    if (CharCliMapMarker * marker = UsedMarker(n)) {
        // Message 144 replaces a and message 145 replaces c; neither touches b or creates a
        // marker.
        marker->a = value;
        PostMarker(n);
    }
}

void CharCliOnMapMarkerUpdate145(uint32_t n, uint32_t value) {
    CCliCall("CharCliOnMapMarkerUpdate145").U(n).U(value);
    if (CharCliMapMarker * marker = UsedMarker(n)) {
        marker->c = value;
        PostMarker(n);
    }
}

// Callers start the iterator at 0 and pass it back unchanged. It is left one past the returned
// entry, so the next call resumes there and skips free entries.
bool CharCliMapMarkerEnum(uint32_t * iterator, const CharCliMapMarker ** out) {
    const std::vector<CharCliMapMarker> & markers = CharCliGetContext()->mapMarkers;
    for (; *iterator < markers.size(); ++*iterator) {
        if (markers[*iterator].number) {
            *out = &markers[(*iterator)++];
            return true;
        }
    }
    *out = nullptr;
    return false;
}

bool CharCliMapMarkerGet(uint32_t n, const CharCliMapMarker ** out) {
    *out = UsedMarker(n);
    return *out != nullptr;
}

void CharCliOnMapPointSet(const AgPosition * point) {
    CCliCall("CharCliOnMapPointSet").Pos(point);
    AgPosition & stored = CharCliGetContext()->mapPoint;
    stored = {{point->x, point->y, point->plane, 0}};
    // The floats go out as their bit patterns, not converted to integers: 1.0 is sent as
    // 0x3F800000.
    const uint32_t payload[] = {std::bit_cast<uint32_t>(stored.x), std::bit_cast<uint32_t>(stored.y), stored.plane, 0};
    FrBroadcastMessage(UI_MSG_MAP_POINT_SET, payload, 0);
}

void CharCliGetMapPointRecord(AgPosition * out) {
    *out = CharCliGetContext()->mapPoint;
}

// The glue passes each set's size in bytes.
void CharCliOnProgressBitsSet(uint32_t size1, const uint32_t * list1, uint32_t size2, const uint32_t * list2,
                              uint32_t size3, const uint32_t * list3, uint32_t size4, const uint32_t * list4,
                              uint32_t size5, const uint32_t * list5) {
    CCliCall("CharCliOnProgressBitsSet")
        .Words(list1, size1 / 4)
        .Words(list2, size2 / 4)
        .Words(list3, size3 / 4)
        .Words(list4, size4 / 4)
        .Words(list5, size5 / 4);
    const uint32_t sizes[] = {size1, size2, size3, size4, size5};
    const uint32_t * lists[] = {list1, list2, list3, list4, list5};
    CharCliContext * context = CharCliGetContext();
    // Each set is replaced whole, its byte size divided by 4 to count words. The single broadcast
    // follows the loop, so receivers see all five sets updated.
    for (uint32_t set = 0; set < CHARCLI_LOCATION_SETS; ++set)
        context->locationBits[set].assign(lists[set], lists[set] + sizes[set] / 4);
    FrBroadcastMessage(UI_MSG_PROGRESS_BITS_CHANGED, nullptr, 0);
}

void CharCliOnProgressBit(uint32_t n, uint32_t flags) {
    CCliCall("CharCliOnProgressBit").U(n).U(flags);
    if (!BitInRange("CharCliOnProgressBit", n))
        return;
    // With flags 5 the second pair is chosen, its A bit is set and its B bit cleared, after which
    // CharCliLocationGetState2 returns 2 for n.
    std::vector<uint32_t> * pair = CharCliGetContext()->locationBits + (flags & FLAG_PAIR_2 ? SET_2A : SET_1A);
    ChangeBit(pair[0], n, flags & FLAG_SET_A);
    ChangeBit(pair[1], n, flags & FLAG_SET_B);
    FrBroadcastMessage(UI_MSG_PROGRESS_BITS_CHANGED, nullptr, 0);
}

void CharCliOnMsg154(uint32_t n, uint32_t value) {
    CCliCall("CharCliOnMsg154").U(n).U(value);
    if (!BitInRange("CharCliOnMsg154", n))
        return;
    SetBit(CharCliGetContext()->locationBits[SET_5], n);
    const uint32_t payload[] = {n, value};
    FrBroadcastMessage(UI_MSG_CHAR_BIT154, payload, 0);
}

uint32_t CharCliLocationGetState1(uint32_t bit) {
    const std::vector<uint32_t> * bits = CharCliGetContext()->locationBits;
    return 2 * Bit(bits[SET_1A], bit) + Bit(bits[SET_1B], bit);
}

uint32_t CharCliLocationGetState2(uint32_t bit) {
    const std::vector<uint32_t> * bits = CharCliGetContext()->locationBits;
    return 2 * Bit(bits[SET_2A], bit) + Bit(bits[SET_2B], bit);
}

const std::vector<uint32_t> & CharCliGetLocationBits(uint32_t set) {
    // The set index comes from calling code, not from a message, so a bad one asserts where bad
    // bit numbers are logged and ignored.
    ASSERT(set < CHARCLI_LOCATION_SETS);
    return CharCliGetContext()->locationBits[set];
}

void CharCliOnLocationMsg151(uint32_t f1, uint32_t f2, uint32_t a, uint32_t b, uint32_t c) {
    CCliCall("CharCliOnLocationMsg151").U(f1).U(f2).U(a).U(b).U(c);
    // The entry's last two words are c, then b. It is attached when a or c is nonzero, and lives
    // on the stack, so receivers must copy what they keep.
    const uint32_t entry[4] = {4, a, c, b};
    const bool present = a || c;
    const CharCliLocation151 notice = {0, present ? 1u : 0u, present ? entry : nullptr, f2 & 3, f1 & 3};
    FrBroadcastMessage(UI_MSG_LOCATION151, &notice, 0);
}

void CharCliOnMsg153(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    CCliCall("CharCliOnMsg153").U(a).U(b).U(c).U(d);
    std::vector<CharCliLocationTag> & tags = CharCliGetContext()->locationTags;
    // Tags pile up until message 152 takes them; the limit bounds the list if that message does
    // not come.
    if (tags.size() >= CHARCLI_MAP_LIMIT) {
        LogPrintA(LOG_LEVEL_ERROR, "CharCliOnMsg153 (%u %u %u %u): %u tags wait, dropped", a, b, c, d,
                  CHARCLI_MAP_LIMIT);
        return;
    }
    tags.push_back({{a, b, c, d}});
}

void CharCliOnLocationMsg152(uint32_t value, const wchar_t * data) {
    CCliCall("CharCliOnLocationMsg152").U(value).Text(data);
    std::vector<CharCliLocationTag> & tags = CharCliGetContext()->locationTags;
    // The notice points straight into the waiting list, so the list may be emptied only after the
    // broadcast returns. The next 152 then carries only tags that arrived since.
    const CharCliLocationTags notice = {data, uint32_t(tags.size()), tags.data(), value};
    FrBroadcastMessage(UI_MSG_LOCATION152, &notice, 0);
    tags = {};
}

// The glue passes the size in bytes.
void CharCliOnList2108Set(uint32_t size, const uint32_t * words) {
    CCliCall("CharCliOnList2108Set").U(size).Words(words, size / 4);
    CharCliGetContext()->flagBits.assign(words, words + size / 4);
}

void CharCliOnEffectMsg252(uint32_t n, uint32_t a, uint32_t b) {
    CCliCall("CharCliOnEffectMsg252").U(n).U(a).U(b);
    if (!BitInRange("CharCliOnEffectMsg252", n))
        return;
    SetBit(CharCliGetContext()->flagBits, n);
    // The middle word is 0, so the entry is {4, a, 0, b}, and none is sent when a and b are both
    // 0. The bit is set first, so receivers already find it.
    CharCliPostOptionalEntry(UI_MSG_EFFECT252, a, 0, b);
}

const std::vector<uint32_t> & CharCliGetFlagBits251() {
    return CharCliGetContext()->flagBits;
}
