// The animation slots and the weapon stances: each slot's family keys and play rules, each
// stance's letter and fallback order.
#include "AgentView/Character/AvCharAnim.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"

namespace IAvCharAnimTables {

// Fills a key field that has no family. The rows marked as given explicitly have it in both
// fields, so their sequence has to come with the call.
constexpr uint32_t NONE = AV_SEQ_NO_ID;
constexpr uint32_t ID_BASE = 0x20000000;

// Slot: key 1, key 2, priority, own stance first, bits while playing, bits set on entry, keeps
// 0x20, play flags.
constexpr AvCharSlotInfo SLOTS[AV_CHAR_SLOTS] = {
    {0x33E48DF5, NONE, 0, false, 0, 0, false, 0},  // 0
    {0x33E48D3C, NONE, 0, false, 0, 0, false, 0},  // 1
    {0x33E46F23, NONE, 0, false, 0, 0, false, 0},  // 2
    {0x3712868A, NONE, 1, false, 0, 0, true, 0},  // 3
    {0x372F7BDC, NONE, 16, false, 0, 0, false, 4},  // 4
    {0x370D234D, 0x33E3FEA7, 16, false, 0, 0, false, 4},  // 5
    {0x33E46E31, NONE, 16, false, 0, 0, false, 4},  // 6
    {0x37128598, NONE, 17, false, 0, 0, true, 4},  // 7
    {0x31B7057B, NONE, 24, false, 0, 0, false, 4},  // 8
    {0x372F7CCE, NONE, 24, false, 0, 0, false, 4},  // 9
    {0x300025FB, NONE, 24, false, 0, 0, false, 4},  // 10
    {0x370D243F, NONE, 24, false, 0, 0, false, 4},  // 11
    {NONE, NONE, 32, false, 0x2, 0, false, 4},  // 12, given explicitly
    {NONE, NONE, 32, false, 0x2, 0, false, 0},  // 13, given explicitly
    {0x3001CE8E, NONE, 48, false, 0, 0, false, 4},  // 14
    {0x30022D0D, NONE, 48, false, 0, 0, false, 4},  // 15
    {0x33BBD495, NONE, 48, false, 0, 0, false, 4},  // 16
    {0x365BE353, NONE, 64, false, 0x8, 0, false, 0},  // 17
    {0x337428C9, NONE, 64, false, 0x8, 0, false, 0},  // 18
    {0x3712C1C2, NONE, 64, false, 0x8, 0, false, 0},  // 19
    {0x372C6088, NONE, 64, false, 0x8, 0, false, 0},  // 20
    {0x365BD0E4, NONE, 64, false, 0x8, 0, false, 0},  // 21
    {0x37136D6F, NONE, 64, false, 0x8, 0, false, 0},  // 22
    {0x372D0C35, NONE, 64, false, 0x8, 0, false, 0},  // 23
    {0x365BEA51, NONE, 64, false, 0x8, 0, false, 0},  // 24
    {0x304ED229, NONE, 64, false, 0x8, 0, false, 0},  // 25
    {0x304FEF53, NONE, 64, false, 0x8, 0, false, 0},  // 26
    {0x371386DC, NONE, 64, false, 0x8, 0, false, 0},  // 27
    {0x372D25A2, NONE, 64, false, 0x8, 0, false, 0},  // 28
    {0x35A3BF31, 0, 64, false, 0x8, 0, false, 0},  // 29
    {0x365BF223, 0x37316AC3, 64, false, 0x8, 0, false, 0},  // 30
    {0x36FF1A97, NONE, 64, false, 0x8, 0, false, 0},  // 31
    {0x304FEF10, NONE, 64, false, 0x8, 0, false, 0},  // 32
    {0x35B1C59C, NONE, 80, false, 0, 0, false, 4},  // 33
    {0x33D7112B, 0x300F0B66, 80, false, 0x400, 0, false, 4},  // 34
    {0x3712868A, NONE, 272, false, 0, 0x20, false, 0},  // 35
    {0x30321B82, NONE, 272, false, 0x1, 0, false, 0},  // 36
    {0x3158BD67, NONE, 272, false, 0x1, 0, false, 0},  // 37
    {0x36557AF2, NONE, 272, false, 0x1, 0, false, 0},  // 38
    {0x3719E6E0, NONE, 272, false, 0x1, 0, false, 0},  // 39
    {0x305EA15B, NONE, 272, false, 0, 0, false, 0},  // 40
    {0x337C96C1, NONE, 288, false, 0, 0x20, false, 4},  // 41
    {0x3001DCFE, NONE, 288, false, 0, 0x20, false, 4},  // 42
    {0x3011E7B1, NONE, 288, false, 0, 0x20, false, 4},  // 43
    {0x34D2901F, NONE, 288, true, 0, 0x20, false, 4},  // 44
    {NONE, NONE, 288, false, 0, 0, false, 4},  // 45, given explicitly
    {0x34249693, NONE, 288, false, 0x1, 0, false, 4},  // 46
    {0x35621277, NONE, 288, false, 0x1, 0, false, 4},  // 47
    {0x30398267, NONE, 288, false, 0x1, 0, false, 4},  // 48
    {0x3160244C, NONE, 288, false, 0x1, 0, false, 4},  // 49
    {0x305009BE, NONE, 288, false, 0x1, 0, false, 4},  // 50
    {0x3176ABA3, NONE, 288, false, 0x1, 0, false, 4},  // 51
    {0x37306E37, 0x30500FF1, 288, false, 0x1, 0, false, 4},  // 52
    {0x338019B5, NONE, 384, false, 0, 0, false, 4},  // 53
    {0x36738A6D, NONE, 384, false, 0, 0, false, 4},  // 54
    {0x338019B5, 0x36D2D133, 512, false, 0x410, 0, false, 4},  // 55
    {0x3001EFF5, NONE, 513, false, 0x410, 0, false, 4},  // 56
    {0x33E47BF0, NONE, 512, false, 0x410, 0, false, 0},  // 57
    {0x33D7112B, 0x300F0B66, 513, false, 0x410, 0, false, 4},  // 58
    {NONE, NONE, 768, false, 0, 0, false, 4},  // 59, given explicitly
    {NONE, NONE, 768, false, 0, 0, false, 0},  // 60, given explicitly
    {0x30213BC4, NONE, 1280, false, 0, 0, false, 7},  // 61
    {0x30213BC4, NONE, 1280, false, 0x400, 0, false, 4},  // 62
};

// The letter goes into the sequence id; the order holds indexes into STANCES, not letters.
struct Stance {
    char letter;
    std::array<uint8_t, AV_CHAR_STANCE_ORDER> order;
};

// A stance's number is its position here, and each order starts with that same number, so a stance
// comes before its substitutes. For 'h' (3) the order runs h, b, w, s, d, u, c, r. Stances 6, 10
// and 11 stand in no order but their own. A row put in the middle would shift the numbers the
// orders refer to.
constexpr Stance STANCES[AV_CHAR_STANCES] = {
    {'u', {0, 1, 9, 5, 3, 4, 8, 7}}, {'s', {1, 9, 5, 0, 3, 4, 8, 7}}, {'w', {2, 1, 9, 5, 0, 3, 4, 7}},
    {'h', {3, 4, 2, 1, 9, 0, 8, 7}}, {'b', {4, 1, 2, 9, 0, 3, 8, 7}}, {'t', {5, 1, 7, 8, 0, 4, 3, 9}},
    {'p', {6, 3, 4, 0, 1, 8, 7, 9}}, {'r', {7, 1, 2, 8, 9, 0, 4, 3}}, {'c', {8, 7, 1, 2, 9, 0, 3, 4}},
    {'d', {9, 1, 2, 5, 0, 3, 8, 4}}, {'y', {10, 3, 8, 2, 1, 0, 7, 9}}, {'a', {11, 5, 1, 8, 2, 7, 3, 9}},
};

// a-j 0-9, l-u 10-19, w-y 20-22: k and v are skipped.
constexpr uint32_t LetterCode(char c) {
    // The remaining letters give the 23 codes 0 to 22. A skipped letter must not be used in the
    // table: 'k' becomes -1 + 10 = 9, the code of 'j', and 'v' becomes 19, the code of 'u'.
    return c <= 'j' ? uint32_t(c - 'a') : c <= 'u' ? uint32_t(c - 'l') + 10 : uint32_t(c - 'w') + 20;
}

} // namespace IAvCharAnimTables

// Slot numbers are row positions, and AvCharAnimView.cpp names rows by constants, so moving or
// inserting a row means changing those too. Slots can share a key and differ in their rules: 3 and
// 35 both have 0x3712868A, with priorities 1 and 272.
const AvCharSlotInfo & AvCharSlot(uint32_t slot) {
    // AV_CHAR_SLOT_NONE has no row, so callers test for it before they look up the current slot.
    ASSERT(slot < AV_CHAR_SLOTS);
    return IAvCharAnimTables::SLOTS[slot];
}

// The reference points into the constant table and stays valid as long as the program runs.
const std::array<uint8_t, AV_CHAR_STANCE_ORDER> & AvCharStanceOrder(uint32_t stance) {
    ASSERT(stance < AV_CHAR_STANCES);
    return IAvCharAnimTables::STANCES[stance].order;
}

// Puts the stance letter after the key like a last base-23 digit, so one key gives neighbouring
// ids for its stances. With key 0x33E48DF5, stance 0 ('u', code 19) gives 0x8988C116 and stance 1
// ('s', code 17) gives 0x8988C114.
uint32_t AvCharStanceSeqId(uint32_t key, uint32_t stance) {
    using namespace IAvCharAnimTables;
    ASSERT(stance < AV_CHAR_STANCES);
    // 23 times such a key passes 32 bits, so the result relies on unsigned wrap; a wider type
    // would give other ids.
    return 23u * key + LetterCode(STANCES[stance].letter) - ID_BASE;
}
