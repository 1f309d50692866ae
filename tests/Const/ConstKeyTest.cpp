// Key action names, key names and the default key map.
#include "Const/Const.h"
#include "Const/ConstKey.h"
#include "ConstTestWords.h"
#include "Os/OsInput.h"
#include "Support/TestAssert.h"
#include "Support/TestContext.h"
#include "Text/Text.h"

#include <cctype>
#include <vector>

namespace {

// The text buffers live in the thread's context.
class ConstKey : public testing::Test {
    CTestPropContext m_context;
};

const auto Copy = ConstTestWords;

Words Id(TextId id) {
    return Copy(TextEncodeId(id));
}

// The parameters are pairs of a tag and a value, ended by 0: tag 1 carries the first number and
// tag 2 the second. A second number of 0 means there is none, whereas a first number of 0 is still
// passed on.
Words Numbered(TextId id, uint32_t first, uint32_t second = 0) {
    if (!second)
        return Copy(TextEncodeIdParams(id, 1u, first, 0u));
    return Copy(TextEncodeIdParams(id, 1u, first, 2u, second, 0u));
}

// The short names as runs of one id.
struct NameRun {
    TextId   id;
    // Consecutive actions that share the id. The runs are in action order from 128, so 1417
    // belongs to action 128 and the four of 1421 to actions 129 to 132. Inserting or moving a run
    // shifts every action after it.
    uint32_t times;
};
const NameRun SHORT_NAMES[] = {
    {1417, 1}, {1421, 4}, {1435, 1}, {1437, 1}, {1439, 1}, {1441, 1}, {1475, 1}, {1449, 1}, {1451, 1},
    {1453, 1}, {1459, 1}, {1463, 1}, {50552, 1}, {1471, 1}, {1479, 1}, {1481, 1}, {1483, 1}, {1477, 1},
    {1493, 1}, {1495, 8}, {1497, 1}, {1499, 1}, {1501, 1}, {1505, 1}, {1509, 1}, {1511, 1}, {1513, 8},
    {1515, 1}, {1519, 1}, {1473, 1}, {1419, 1}, {1431, 1}, {1517, 1}, {1425, 1}, {1427, 1}, {1429, 2},
    {1455, 1}, {1423, 1}, {1503, 1}, {1445, 1}, {1447, 1}, {1507, 1}, {1485, 1}, {1465, 1}, {1469, 1},
    {1461, 1}, {1433, 1}, {1443, 1}, {1457, 1}, {1487, 1}, {1489, 1}, {1491, 1}, {1495, 4}, {31096, 1},
    {31425, 1}, {36702, 1}, {36634, 1}, {36636, 1}, {36638, 1}, {31094, 1}, {50556, 1}, {50558, 1},
    {50560, 1}, {50562, 1}, {50564, 1}, {50544, 1}, {50546, 1}, {50548, 1}, {50550, 1}, {50554, 1},
    {52274, 1}, {56225, 1}, {56227, 1}, {56229, 1}, {58777, 1}, {61669, 1}, {61671, 1}, {61673, 1},
    {59881, 1}, {69100, 1}, {80955, 24}, {88055, 1}, {93721, 1}, {93723, 1}, {93725, 1}, {93727, 1},
    {100288, 1}, {100290, 1}, {100292, 1}, {100294, 1}, {80955, 32}, {93713, 1}, {93715, 1}, {93717, 1},
    {93719, 1},
};

// The numbers of an action of a numbered family: {first, count, number of the first, second}.
const uint32_t FAMILIES[][4] = {
    {129, 4, 1, 0}, {150, 8, 1, 0}, {198, 4, 9, 0}, {164, 8, 1, 0}, {180, 2, 1, 0}, {229, 8, 1, 1},
    {237, 8, 1, 2}, {245, 8, 1, 3}, {262, 8, 1, 4}, {270, 8, 1, 5}, {278, 8, 1, 6}, {286, 8, 1, 7},
};

TEST_F(ConstKey, AllActionNames) {
    std::vector<TextId> shortNames;
    for (const NameRun & run : SHORT_NAMES)
        shortNames.insert(shortNames.end(), run.times, run.id);
    // 170 is the number of actions from 128 to 297. The check comes before the loop because the
    // loop indexes by action - 128.
    ASSERT_EQ(shortNames.size(), 170u);
    for (uint32_t action = 128; action <= 297; ++action) {
        const TextId shortName = shortNames[action - 128];
        // A long name's id follows its short name's, except for action 202, whose two ids are
        // unrelated: 31096 short and 31424 long.
        const TextId longName = action == 202 ? 31424 : shortName + 1;
        uint32_t first = 0, second = 0;
        for (const auto & family : FAMILIES) {
            if (action >= family[0] && action < family[0] + family[1]) {
                // Action 240 is in the family that starts at 237 and numbers from 1, so its first
                // number is 1 + 240 - 237 = 4 and its second is 2. Families number from 1 or
                // higher, so a first number of 0 afterwards means that the action belongs to none.
                first = family[2] + action - family[0];
                second = family[3];
            }
        }
        const Words expectedLong = first ? Numbered(longName, first, second) : Id(longName);
        const Words expectedShort = first ? Numbered(shortName, first, second) : Id(shortName);
        EXPECT_EQ(Copy(ConstGetKeyActionName(action)), expectedLong) << action;
        EXPECT_EQ(Copy(ConstGetKeyText(action)), expectedShort) << action;
        TextRecycleBuffers();
    }
}

TEST_F(ConstKey, DocumentedNames) {
    EXPECT_EQ(Copy(ConstGetKeyActionName(240)), Numbered(80956, 4, 2));
    EXPECT_EQ(Copy(ConstGetKeyActionName(199)), Numbered(1496, 10));
    EXPECT_EQ(Copy(ConstGetKeyActionName(202)), Id(31424));
    EXPECT_EQ(Copy(ConstGetKeyText(202)), Id(31096));
    EXPECT_EQ(Copy(ConstGetKeyText(35)), Numbered(1553, 4));
    // Slots 95 and 100 share text 1584 and show the slot less 95, which gives 0 and 5. The 0 for
    // slot 95 is a real number in the text, not a missing one.
    EXPECT_EQ(Copy(ConstGetKeyText(100)), Numbered(1584, 5));
    EXPECT_EQ(Copy(ConstGetKeyText(109)), Numbered(1587, 3));
    EXPECT_EQ(Copy(ConstGetKeyText(95)), Numbered(1584, 0));
    EXPECT_EQ(Copy(ConstGetKeyText(105)), Id(1585));
    EXPECT_EQ(Copy(ConstGetKeyText(106)), Id(1586));
    TextRecycleBuffers();
}

// With the secured-string mask installed as at start-up, no key's or action's name is one the
// client may not encode (it would show id 0's text in its place).
TEST_F(ConstKey, NoNameIsSecured) {
    TextSetSecureStrings(CONST_SECURE_STRING_IDS, ConstGetSecureStringMask());
    // A secured id is shown as id 0, so the first unit of id 0's encoding is the sign to look for
    // in every name.
    const uint16_t none = Id(0).front();
    for (uint32_t code = 0; code <= CONST_KEY_ACTION_LAST; ++code) {
        // Codes between the last slot and the first action have no name, so they would tell
        // nothing about the mask.
        if (code >= CONST_KEY_SLOTS && code < CONST_KEY_ACTION_FIRST)
            continue;
        EXPECT_NE(Copy(ConstGetKeyText(code)).front(), none) << code;
        // Key slots have a key text but no action name, and ConstGetKeyActionName asserts below
        // the first action.
        if (code >= CONST_KEY_ACTION_FIRST) {
            EXPECT_NE(Copy(ConstGetKeyActionName(code)).front(), none) << code;
        }
        TextRecycleBuffers();
    }
}

// Slots outside 91..106 with a printable character on the US layout show that character.
TEST_F(ConstKey, SlotsOfTheUsLayout) {
    size_t typed = 0;
    for (uint32_t slot = 0; slot < 117; ++slot) {
        const uint32_t ch = OsInputMapUsKey(slot);
        // Leaves out control characters, space and delete, which have no visible character, and
        // slots 91 to 106, which have names of their own.
        const bool printable = ch > 32 && ch != 127 && (slot < 91 || slot > 106);
        if (!printable)
            continue;
        ++typed;
        const wchar_t text[] = {wchar_t(ch), 0};
        // Text 8 takes the character as a string parameter with tag 7, so these keys need no text
        // id each.
        EXPECT_EQ(Copy(ConstGetKeyText(slot)), Copy(TextEncodeIdParams(8, 7u, text, 0u))) << slot;
        TextRecycleBuffers();
    }
    // Slots 65 to 90 must be letters, so at least 26 slots get past the filter above; the count
    // that follows shows that the loop really compared them.
    for (uint32_t slot = 65; slot <= 90; ++slot)
        EXPECT_TRUE(std::isalpha(int(OsInputMapUsKey(slot)))) << slot;
    EXPECT_GE(typed, 26u);
    EXPECT_EQ(Copy(ConstGetKeyText(116)), Id(1));
}

TEST_F(ConstKey, CodesOfNoActionAnswerNoText) {
    CTestAssertCatcher catcher;
    // The codes lie in the gap between slots and actions and past action 297. For the same kind of
    // code the two functions differ: ConstGetKeyText answers TEXT_ID_NONE, while
    // ConstGetKeyActionName asserts.
    for (uint32_t code : {117u, 127u, 298u, 306u, 0xFFFFFFFFu})
        EXPECT_EQ(Copy(ConstGetKeyText(code)), Id(TEXT_ID_NONE)) << code;
    EXPECT_ASSERTS(ConstGetKeyActionName(127));
    EXPECT_ASSERTS(ConstGetKeyActionName(298));
    TextRecycleBuffers();
}

TEST_F(ConstKey, DefaultMap) {
    // The index is the slot and the value a code: 128 and up is an action, and a lower value is a
    // key slot. Some slots stand for themselves, such as 48 and 91, and many hold 116. Two slots
    // may share an action: 20 and 105 both hold 136, and 113 and 115 both hold 187.
    const uint32_t expected[117] = {
    137, 148, 208, 160, 147, 5, 6, 7, 8, 175, 158, 11, 12, 149, 195, 192,
    174, 161, 190, 19, 136, 128, 149, 23, 24, 25, 26, 27, 172, 162, 163, 173,
    129, 130, 131, 132, 178, 179, 180, 181, 184, 228, 141, 135, 116, 116, 116, 116,
    48, 164, 165, 166, 167, 168, 169, 170, 171, 57, 116, 116, 116, 116, 116, 116,
    116, 162, 194, 147, 163, 146, 160, 186, 138, 139, 218, 143, 142, 140, 185, 189,
    191, 145, 183, 172, 159, 182, 188, 173, 177, 253, 144, 91, 92, 93, 94, 95,
    96, 97, 98, 99, 100, 101, 102, 103, 104, 136, 106, 116, 116, 116, 110, 111,
    116, 187, 116, 187, 116,
    };
    const uint32_t * map = ConstGetDefaultKeyMap();
    for (uint32_t slot = 0; slot < 117; ++slot)
        EXPECT_EQ(map[slot], expected[slot]) << slot;
}

} // namespace
