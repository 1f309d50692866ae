/*
 * Checks two decoders of variable-length differences, one for 32-bit and one for 16-bit values,
 * and the key-time expansion built on the first. A table of byte strings drives both decoders and
 * compares the result, the value and the exact log lines. The cursor carries the reading position
 * from code to code, so the later tests decode whole runs from one cursor. The last test passes
 * arguments that break the first decoder's precondition and expects an assertion.
 */
#include "Engine/Model/MdlDecomp.h"
#include "Support/TestAssert.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// In both codes the first byte holds a continue bit, a sign bit (0x40) and six bits of value, and
// later bytes add seven bits each. The sign works in opposite ways: set, it adds for DeltaDelta
// and subtracts for Signed.
enum class Code { DeltaDelta, Signed };

// previous is cut to 16 bits for Signed, value counts only when result is true, and lines is the
// complete expected log in order.
struct DecodeCase {
    std::vector<uint8_t> bytes;
    Code code;
    uint32_t previous;
    uint32_t beforePrevious;  // delta-delta only
    bool result;
    uint32_t value;
    std::vector<std::string> lines;
};

const char DD[] = "ExpandUnsignedDeltaDeltaVLEToDword() parse error lvl";
const char SD[] = "ExpandSignedDeltaVLEToWord() parse error lvl";

std::string Level(const char * prefix, int level) {
    return std::string(prefix) + "(" + std::to_string(level) + ")";
}

TEST(MdlDecomp, CodeTable) {
    // DeltaDelta continues the last step: 0x45 after 4 and 10 gives 10 + 6 + 5 = 21. With 0x0B it
    // gives 10 + 6 - 11 = 5, below the previous 10, and fails. Empty input fails silently for
    // DeltaDelta but logs level 0 for Signed.
    const DecodeCase cases[] = {
        {{0x45}, Code::DeltaDelta, 10, 4, true, 21, {}},
        {{0x45}, Code::Signed, 10, 0, true, 5, {}},
        {{0xC0, 0x01}, Code::DeltaDelta, 0, 0, true, 64, {}},
        // A clear sign subtracts: below zero wraps to a large value, which still passes.
        {{0x80, 0x01}, Code::DeltaDelta, 0, 0, true, 0u - 64, {}},
        {{0x80, 0x01}, Code::Signed, 100, 0, true, 164, {}},
        {{0xC0, 0x80, 0x80, 0x80, 0x1F}, Code::DeltaDelta, 0, 0, true, 0xF8000000, {}},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x1F}, Code::DeltaDelta, 0, 0, true, 0xFFFFFFFF, {}},
        {{0xBF, 0xFF, 0x07}, Code::Signed, 0, 0, true, 0xFFFF, {}},
        {{0x41}, Code::Signed, 0, 0, true, 0xFFFF, {}},
        {{0x01}, Code::Signed, 0xFFFF, 0, true, 0, {}},
        {{}, Code::DeltaDelta, 0, 0, false, 0, {}},
        {{0x80}, Code::DeltaDelta, 0, 0, false, 0, {Level(DD, 0)}},
        {{0x80, 0x80}, Code::DeltaDelta, 0, 0, false, 0, {Level(DD, 1)}},
        {{0x80, 0x80, 0x80}, Code::DeltaDelta, 0, 0, false, 0, {Level(DD, 2)}},
        {{0x80, 0x80, 0x80, 0x80}, Code::DeltaDelta, 0, 0, false, 0, {Level(DD, 3)}},
        {{0x80, 0x80, 0x80, 0x80, 0x20}, Code::DeltaDelta, 0, 0, false, 0, {Level(DD, 4)}},
        {{0x0B}, Code::DeltaDelta, 10, 4, false, 0,
         {"ExpandUnsignedDeltaDeltaVLEToDword() decomp error 5 10 4 11", Level(DD, 5)}},
        {{}, Code::Signed, 0, 0, false, 0, {Level(SD, 0)}},
        {{0x80}, Code::Signed, 0, 0, false, 0, {Level(SD, 1)}},
        {{0x80, 0x80}, Code::Signed, 0, 0, false, 0, {Level(SD, 2)}},
        {{0x80, 0x80, 0x08}, Code::Signed, 0, 0, false, 0, {Level(SD, 3)}},
    };
    int index = 0;
    for (const DecodeCase & c : cases) {
        SCOPED_TRACE(index++);
        CTestLogLines log;
        CMdlCursor cursor(c.bytes.data(), c.bytes.size());
        // A marker value shows whether a failing decoder wrote to its output.
        uint32_t value = 0xdeadbeef;
        bool result;
        if (c.code == Code::DeltaDelta) {
            result = ExpandUnsignedDeltaDeltaVLEToDword(cursor, &value, c.previous, c.beforePrevious);
        } else {
            uint16_t word = 0xbeef;
            result = ExpandSignedDeltaVLEToWord(cursor, &word, static_cast<uint16_t>(c.previous));
            value = result ? word : 0xdeadbeef;
        }
        EXPECT_EQ(result, c.result);
        if (c.result) {
            EXPECT_EQ(value, c.value);
            EXPECT_TRUE(cursor.AtEnd());
        } else {
            EXPECT_EQ(value, 0xdeadbeefu);
        }
        EXPECT_EQ(log.Lines(), c.lines);
    }
}

// The next code starts right after the last byte of the one before.
TEST(MdlDecomp, KeyTimesFollowEachOther) {
    // 10; then 10 + 10 + 0 = 20; then 20 + 10 - 5 = 25; the two-byte code adds 64 to 25 + 5.
    const uint8_t bytes[] = {0x4A, 0x40, 0x05, 0xC0, 0x01};
    CMdlCursor cursor(bytes, sizeof bytes);
    uint32_t times[4];
    ASSERT_TRUE(MdlExpandKeyTimes(cursor, 4, times));
    EXPECT_EQ(times[0], 10u);
    EXPECT_EQ(times[1], 20u);
    EXPECT_EQ(times[2], 25u);
    EXPECT_EQ(times[3], 25u + 5 + 64);
    EXPECT_TRUE(cursor.AtEnd());
}

TEST(MdlDecomp, KeyTimesFailAsAWhole) {
    CTestLogLines log;
    const uint8_t decreasing[] = {0x4A, 0x4A, 0x1F};  // 10, 30, then 50 - 31
    CMdlCursor cursor(decreasing, sizeof decreasing);
    uint32_t times[3];
    EXPECT_FALSE(MdlExpandKeyTimes(cursor, 3, times));
    const uint8_t shortRun[] = {0x4A};
    CMdlCursor shortCursor(shortRun, sizeof shortRun);
    EXPECT_FALSE(MdlExpandKeyTimes(shortCursor, 2, times));
    // The falling time logs two lines and running out of bytes logs none, as in the code table.
    EXPECT_EQ(log.Lines().size(), 2u);
}

// Only the key-time expansion calls the decoder, and it never passes a falling pair.
TEST(MdlDecomp, FallingPreviousValuesAreACallerError) {
    const uint8_t bytes[] = {0x40};
    CMdlCursor cursor(bytes, sizeof bytes);
    uint32_t value;
    EXPECT_ASSERTS(ExpandUnsignedDeltaDeltaVLEToDword(cursor, &value, 3, 4));
}

}  // namespace
