/*
 * Translates between virtual keys and key codes in both directions from one table of pairs. While
 * the program starts, the table is copied twice into a single constant object, one copy ordered by
 * virtual key and one by key code, and each lookup is a binary search in its copy. Lookups
 * therefore belong after static initialisation. The test for typing keys does not use the table,
 * only ranges and a short list of codes.
 */
#include "Os/OsInputKeys.h"
#include "Os/OsInput.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace IOsInputKeys {

struct Row {
    uint32_t vkey;
    uint32_t code;
};

constexpr uint32_t X = OS_VKEY_EXTENDED;

// A virtual key may stand in one row only, since the lookup by virtual key expects a single match.
// A code may repeat, and then row order matters: 0x5C comes first with 0x2E and then with 0x6E, so
// the reverse lookup gives 0x2E.
constexpr Row TABLE[] = {
    // Letters and digits keep their virtual keys.
    {'A', 0x41}, {'B', 0x42}, {'C', 0x43}, {'D', 0x44}, {'E', 0x45}, {'F', 0x46}, {'G', 0x47},
    {'H', 0x48}, {'I', 0x49}, {'J', 0x4A}, {'K', 0x4B}, {'L', 0x4C}, {'M', 0x4D}, {'N', 0x4E},
    {'O', 0x4F}, {'P', 0x50}, {'Q', 0x51}, {'R', 0x52}, {'S', 0x53}, {'T', 0x54}, {'U', 0x55},
    {'V', 0x56}, {'W', 0x57}, {'X', 0x58}, {'Y', 0x59}, {'Z', 0x5A},
    {'0', 0x30}, {'1', 0x31}, {'2', 0x32}, {'3', 0x33}, {'4', 0x34},
    {'5', 0x35}, {'6', 0x36}, {'7', 0x37}, {'8', 0x38}, {'9', 0x39},
    // Numeric pad digits.
    {0x60, 0x5F}, {0x61, 0x60}, {0x62, 0x61}, {0x63, 0x62}, {0x64, 0x63},
    {0x65, 0x64}, {0x66, 0x65}, {0x67, 0x66}, {0x68, 0x67}, {0x69, 0x68},
    // F1-F12.
    {0x70, 0x20}, {0x71, 0x21}, {0x72, 0x22}, {0x73, 0x23}, {0x74, 0x24}, {0x75, 0x25},
    {0x76, 0x26}, {0x77, 0x27}, {0x78, 0x28}, {0x79, 0x29}, {0x7A, 0x2A}, {0x7B, 0x2B},
    // Modifiers and punctuation.
    {0x12, OS_KEY_ALT}, {0x11, OS_KEY_CTRL}, {0x10, OS_KEY_SHIFT},
    {0xDE, 0x03}, {0xDC, 0x04}, {0x14, OS_KEY_CAPS_LOCK},
    {0xBC, 0x06}, {0xBD, 0x07}, {0xBB, 0x08}, {0x1B, 0x09},
    {0xDB, 0x0A}, {0xBE, 0x0C}, {0xDD, 0x0D}, {0xBA, 0x0E},
    {0xBF, 0x0F}, {0xC0, 0x11}, {0x08, 0x12},
    {0x0D, OS_KEY_ENTER}, {0x20, OS_KEY_SPACE}, {0x09, 0x16},
    // The numeric pad without Num Lock reads as its digits.
    {0x2D, 0x5F}, {0x23, 0x60}, {0x28, 0x61}, {0x22, 0x62}, {0x25, 0x63},
    {0x0C, 0x64}, {0x27, 0x65}, {0x24, 0x66}, {0x26, 0x67}, {0x21, 0x68},
    {0x2E, 0x5C}, {0x6E, 0x5C},
    {0x6B, 0x5B}, {0x6F, 0x5D}, {0x6A, 0x5E}, {0x6D, 0x6A},
    {0x15, 0x70}, {0x19, 0x71},
    // Extended keys: the separate editing and arrow keys, and the right-hand modifiers.
    {X | 0x2E, 0x13}, {X | 0x23, 0x17}, {X | 0x24, 0x18}, {X | 0x2D, 0x19}, {X | 0x22, 0x1A}, {X | 0x21, 0x1B},
    {X | 0x28, 0x1C}, {X | 0x25, 0x1D}, {X | 0x27, OS_KEY_RIGHT}, {X | 0x26, 0x1F},
    {X | 0x90, 0x0B}, {X | 0xBF, 0x5D}, {X | 0x0D, 0x69},
    {X | 0x12, 0x72}, {X | 0x11, 0x73},
};
// Adding or removing a row means changing this number too.
static_assert(std::size(TABLE) == 111);

struct Sorted {
    std::array<Row, std::size(TABLE)> byVirtual;
    std::array<Row, std::size(TABLE)> byCode;
    Sorted() {
        std::copy(std::begin(TABLE), std::end(TABLE), byVirtual.begin());
        std::copy(std::begin(TABLE), std::end(TABLE), byCode.begin());
        // An unstable sort is enough here because no virtual key repeats.
        std::sort(byVirtual.begin(), byVirtual.end(), [](const Row & a, const Row & b) { return a.vkey < b.vkey; });
        // Several rows share a code (pad digits with and without Num Lock): keep table order among them.
        std::stable_sort(byCode.begin(), byCode.end(), [](const Row & a, const Row & b) { return a.code < b.code; });
    }
};

const Sorted s_sorted;

} // namespace IOsInputKeys

// The extended bit is part of the search key, with no fallback to the plain form: 0x0D gives
// OS_KEY_ENTER, 0x0D with bit 31 gives 0x69, and 'A' with bit 31 gives OS_KEY_OTHER.
uint32_t OsInputKeyFromVirtual(uint32_t vkey) {
    const auto & rows = IOsInputKeys::s_sorted.byVirtual;
    auto it = std::lower_bound(rows.begin(), rows.end(), vkey,
                               [](const IOsInputKeys::Row & row, uint32_t key) { return row.vkey < key; });
    return it != rows.end() && it->vkey == vkey ? it->code : uint32_t(OS_KEY_OTHER);
}

bool OsInputVirtualFromKey(uint32_t code, uint32_t * vkey) {
    const auto & rows = IOsInputKeys::s_sorted.byCode;
    // The search stops at the first row not below the code, so an unlisted code lands on a larger
    // neighbour or past the end; *vkey is then left as it was.
    auto it = std::lower_bound(rows.begin(), rows.end(), code,
                               [](const IOsInputKeys::Row & row, uint32_t key) { return row.code < key; });
    if (it == rows.end() || it->code != code)
        return false;
    *vkey = it->vkey;
    return true;
}

bool OsInputKeyTypes(uint32_t code) {
    constexpr uint32_t PUNCTUATION[] = {0x03, 0x04, 0x06, 0x07, 0x08, 0x0A, 0x0C, 0x0D, 0x0E, 0x0F, 0x11,
                                        OS_KEY_SPACE, 0x6A};
    // The range up to 0x68 takes in the pad's signs and digits. It stops before 0x69, the extended
    // 0x0D, so 0x6A has to be listed by itself.
    return (code >= 0x30 && code <= 0x39) || (code >= 0x41 && code <= 0x5A) || (code >= 0x5B && code <= 0x68) ||
           std::find(std::begin(PUNCTUATION), std::end(PUNCTUATION), code) != std::end(PUNCTUATION);
}
