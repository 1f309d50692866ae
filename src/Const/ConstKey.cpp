/*
 * Turns key slots and action codes into encoded display names and supplies the default key map.
 * Codes below CONST_KEY_SLOTS are keys, named by the character they type or from a table of slot
 * ranges. Codes 128 to 297 are actions, named from a text table indexed by code; both the short
 * and the long name pass through EncodeAction, which adds the number of a numbered action. The
 * tables and the map are compile-time constants, so the lookups need no setup.
 */
#include "Const/Const.h"
#include "Const/ConstKey.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Os/OsInput.h"
#include "Text/Text.h"

#include <iterator>

namespace IConstKey {

// Short names of actions 128..297; the long name is the short name + 1.
constexpr TextId kShortNames[] = {
    1417, 1421, 1421, 1421, 1421, 1435, 1437, 1439, 1441, 1475, 1449, 1451,
    1453, 1459, 1463, 50552, 1471, 1479, 1481, 1483, 1477, 1493, 1495, 1495,
    1495, 1495, 1495, 1495, 1495, 1495, 1497, 1499, 1501, 1505, 1509, 1511,
    1513, 1513, 1513, 1513, 1513, 1513, 1513, 1513, 1515, 1519, 1473, 1419,
    1431, 1517, 1425, 1427, 1429, 1429, 1455, 1423, 1503, 1445, 1447, 1507,
    1485, 1465, 1469, 1461, 1433, 1443, 1457, 1487, 1489, 1491, 1495, 1495,
    1495, 1495, 31096, 31425, 36702, 36634, 36636, 36638, 31094, 50556, 50558, 50560,
    50562, 50564, 50544, 50546, 50548, 50550, 50554, 52274, 56225, 56227, 56229, 58777,
    61669, 61671, 61673, 59881, 69100, 80955, 80955, 80955, 80955, 80955, 80955, 80955,
    80955, 80955, 80955, 80955, 80955, 80955, 80955, 80955, 80955, 80955, 80955, 80955,
    80955, 80955, 80955, 80955, 80955, 88055, 93721, 93723, 93725, 93727, 100288, 100290,
    100292, 100294, 80955, 80955, 80955, 80955, 80955, 80955, 80955, 80955, 80955, 80955,
    80955, 80955, 80955, 80955, 80955, 80955, 80955, 80955, 80955, 80955, 80955, 80955,
    80955, 80955, 80955, 80955, 80955, 80955, 80955, 80955, 80955, 80955, 93713, 93715,
    93717, 93719,
};
// Lookups index with the action minus CONST_KEY_ACTION_FIRST, so there must be exactly one entry
// per action: 297 - 128 + 1 = 170.
static_assert(std::size(kShortNames) == CONST_KEY_ACTION_LAST - CONST_KEY_ACTION_FIRST + 1);

constexpr uint32_t kOddAction = 202;  // its long name is no neighbour of its short name
// The short name of action 202 is 31096, so the usual + 1 would give 31097 instead.
constexpr TextId kOddLongName = 31424;

// Numbered actions: codes first..first + count - 1 carry first number .. on as parameter 1, and
// `second` (when not 0) as parameter 2.
struct Family {
    uint32_t first;
    uint32_t count;
    uint32_t number;
    uint32_t second;
};
// The ranges must not overlap, since the first hit is used. {198, 4, 9, 0} continues {150, 8, 1,
// 0}: both share text 1495, and the numbers run on from 8 to 9.
constexpr Family kFamilies[] = {
    {129, 4, 1, 0},   {150, 8, 1, 0},   {198, 4, 9, 0},   {164, 8, 1, 0},   {180, 2, 1, 0},
    {229, 8, 1, 1},   {237, 8, 1, 2},   {245, 8, 1, 3},   {262, 8, 1, 4},   {270, 8, 1, 5},
    {278, 8, 1, 6},   {286, 8, 1, 7},
};

constexpr TextId kTypedKey = 8;  // one literal character as parameter 7
constexpr TextId kUnnamed = 1;

// Tells KeySlotText whether the slot's offset in its range moves the text id, is ignored, or
// becomes a parameter.
enum class Naming { Each, Shared, Numbered };

// Key slots first..last: a text each (text + offset), one shared text, or one text with the
// slot's number from `number` on as parameter 1.
struct KeyName {
    uint32_t first;
    uint32_t last;
    TextId   text;
    Naming   naming;
    uint32_t number;
};
// The ranges cover slots 0 to 116 without a gap; a slot left out could run into the FATAL in
// KeySlotText.
constexpr KeyName kKeyNames[] = {
    {0, 31, 1521, Naming::Each, 0},        {32, 43, 1553, Naming::Numbered, 1},
    {44, 47, kUnnamed, Naming::Shared, 0}, {48, 57, 4, Naming::Shared, 0},
    {58, 64, kUnnamed, Naming::Shared, 0}, {65, 94, 1554, Naming::Each, 0},
    {95, 104, 1584, Naming::Numbered, 0},  {105, 106, 1585, Naming::Each, 0},
    {107, 111, 1587, Naming::Numbered, 1}, {112, 115, 1588, Naming::Each, 0},
    {116, 116, kUnnamed, Naming::Shared, 0},
};

// Slot:action pairs of the default map; the slots of kUnbound hold CONST_KEY_NONE, all others
// their own number.
constexpr uint32_t kDefaultBindings[][2] = {
    {0, 137},   {1, 148},   {2, 208},   {3, 160},   {4, 147},   {9, 175},   {10, 158},  {13, 149},
    {14, 195},  {15, 192},  {16, 174},  {17, 161},  {18, 190},  {20, 136},  {21, 128},  {22, 149},
    {28, 172},  {29, 162},  {30, 163},  {31, 173},  {32, 129},  {33, 130},  {34, 131},  {35, 132},
    {36, 178},  {37, 179},  {38, 180},  {39, 181},  {40, 184},  {41, 228},  {42, 141},  {43, 135},
    {49, 164},  {50, 165},  {51, 166},  {52, 167},  {53, 168},  {54, 169},  {55, 170},  {56, 171},
    {65, 162},  {66, 194},  {67, 147},  {68, 163},  {69, 146},  {70, 160},  {71, 186},  {72, 138},
    {73, 139},  {74, 218},  {75, 143},  {76, 142},  {77, 140},  {78, 185},  {79, 189},  {80, 191},
    {81, 145},  {82, 183},  {83, 172},  {84, 159},  {85, 182},  {86, 188},  {87, 173},  {88, 177},
    {89, 253},  {90, 144},  {105, 136}, {113, 187}, {115, 187},
};
// Inclusive ranges. Slot 116 needs no entry, because its own number already is CONST_KEY_NONE.
constexpr uint32_t kUnbound[][2] = {{44, 47}, {58, 64}, {107, 109}, {112, 112}, {114, 114}};

struct KeyMap {
    uint32_t entries[CONST_KEY_SLOTS];
    // Three passes, each overriding the one before: every slot starts with its own number, unbound
    // slots are then cleared, and the default actions are written last.
    constexpr KeyMap() : entries() {
        for (uint32_t slot = 0; slot < CONST_KEY_SLOTS; ++slot)
            entries[slot] = slot;
        for (const auto & range : kUnbound) {
            for (uint32_t slot = range[0]; slot <= range[1]; ++slot)
                entries[slot] = CONST_KEY_NONE;
        }
        for (const auto & binding : kDefaultBindings)
            entries[binding[0]] = binding[1];
    }
};
// Evaluated at compile time, so a slot outside the array in either table stops the build.
constexpr KeyMap kDefaultMap;

// Null means the action has no number and its name takes no parameters.
const Family * FindFamily(uint32_t action) {
    for (const Family & family : kFamilies) {
        if (action >= family.first && action < family.first + family.count)
            return &family;
    }
    return nullptr;
}

const uint16_t * EncodeAction(TextId name, uint32_t action) {
    const Family * family = FindFamily(action);
    if (!family)
        return TextEncodeId(name);
    // Action 240 lies in the family starting at 237, so its number is 1 + 240 - 237 = 4, with 2 as
    // second parameter.
    const uint32_t number = family->number + action - family->first;
    if (!family->second)
        return TextEncodeIdParams(name, TEXT_PARAM_NUM1, number, TEXT_PARAM_END);
    return TextEncodeIdParams(name, TEXT_PARAM_NUM1, number, TEXT_PARAM_NUM1 + 1, family->second, TEXT_PARAM_END);
}

const uint16_t * KeySlotText(uint32_t slot) {
    // These slots skip the character lookup and always take their names from the table, even where
    // the key would type a character.
    const bool namedOnly = slot >= 91 && slot <= 106;
    if (!namedOnly) {
        const uint32_t ch = OsInputMapUsKey(slot);
        // Control characters, space and delete (127) show nothing when printed, so those keys fall
        // through to the named ranges.
        if (ch > 32 && ch != 127) {
            const wchar_t text[] = {wchar_t(ch), 0};
            return TextEncodeIdParams(kTypedKey, TEXT_PARAM_STR1, text, TEXT_PARAM_END);
        }
    }
    for (const KeyName & name : kKeyNames) {
        if (slot < name.first || slot > name.last)
            continue;
        switch (name.naming) {
        // Slot 66, if it reaches the table, gets text 1554 + 66 - 65 = 1555.
        case Naming::Each: return TextEncodeId(name.text + slot - name.first);
        case Naming::Shared: return TextEncodeId(name.text);
        case Naming::Numbered:
            // Slot 34 gets text 1553 with the number 1 + 34 - 32 = 3.
            return TextEncodeIdParams(name.text, TEXT_PARAM_NUM1, name.number + slot - name.first, TEXT_PARAM_END);
        }
    }
    FATAL("key slot");
}

} // namespace IConstKey

// Unlike ConstGetKeyText, this asserts on a code that is no action, so callers must check codes
// from stored or received data first.
const uint16_t * ConstGetKeyActionName(uint32_t action) {
    ASSERT(action >= CONST_KEY_ACTION_FIRST && action <= CONST_KEY_ACTION_LAST);
    // Long names normally follow their short names: action 128 has 1417 and 1418.
    const TextId name = action == IConstKey::kOddAction
                            ? IConstKey::kOddLongName
                            : IConstKey::kShortNames[action - CONST_KEY_ACTION_FIRST] + 1;
    return IConstKey::EncodeAction(name, action);
}

const uint16_t * ConstGetKeyText(uint32_t code) {
    if (code < CONST_KEY_SLOTS)
        return IConstKey::KeySlotText(code);
    // Slots were handled above, so this catches 117 to 127 and everything above 297 before the
    // table is indexed. Such codes are logged rather than asserted because they arrive as data.
    if (code < CONST_KEY_ACTION_FIRST || code > CONST_KEY_ACTION_LAST) {
        LogErrorOnceA(2, __FILE_NAME__, __LINE__, "key map entry %u names no action", code);
        return TextEncodeId(TEXT_ID_NONE);
    }
    return IConstKey::EncodeAction(IConstKey::kShortNames[code - CONST_KEY_ACTION_FIRST], code);
}

// Points at the shared constant array of CONST_KEY_SLOTS entries, indexed by slot; a caller that
// rebinds keys needs its own copy.
const uint32_t * ConstGetDefaultKeyMap() {
    return IConstKey::kDefaultMap.entries;
}
