/*
 * Runs chains of small upgrade steps over a byte buffer and checks the version reached, the bytes
 * left in the output and the number of step calls. A step copies its input and adds one letter, so
 * the output text shows which steps took effect and in what order. The table holds a null entry
 * and a failing step, which end a chain early in two different ways.
 */
#include "Base/rtl/DataUpgrade.h"
#include "Support/TestAssert.h"

#include <string>

namespace {

std::string Text(const TArray<uint8_t> & array) {
    return std::string(array.begin(), array.end());
}

// Each step appends its version letter; the context counts the calls.
template <char Letter, bool Succeeds = true>
bool Step(size_t size, const void * data, void * context, TArray<uint8_t> * output) {
    ++*static_cast<int *>(context);
    output->Append(static_cast<const uint8_t *>(data), size);
    // The letter is written before a failure is returned, so the chain has to drop the output of a
    // failed step: 4 to 7 must leave "ve", not "vef".
    output->Push(uint8_t(Letter));
    return Succeeds;
}

// The index is the version a step starts from, so entry 1 takes version 1 to 2 and the null entry
// stops a chain at 3.
constexpr DataUpgradeStep kSteps[] = {Step<'a'>, Step<'b'>, Step<'c'>, nullptr, Step<'e'>, Step<'f', false>, Step<'g'>};

} // namespace

TEST(DataUpgrade, RunsStepsInOrder) {
    TArray<uint8_t> output(4);
    // The 'x' is old content that the result must replace, not extend.
    output.Push('x');
    int calls = 0;
    EXPECT_EQ(DataUpgradeChain(2, "01", 0, 3, kSteps, &calls, &output), 3u);
    EXPECT_EQ(Text(output), "01abc");
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(output.Growth(), 4u);  // still the caller's array
    EXPECT_EQ(DataUpgradeChain(2, "01", 1, 3, kSteps, &calls, &output), 3u);
    EXPECT_EQ(Text(output), "01bc");
}

TEST(DataUpgrade, StopsAtFirstMissingOrFailingStep) {
    TArray<uint8_t> output;
    int calls = 0;
    EXPECT_EQ(DataUpgradeChain(1, "v", 1, 7, kSteps, &calls, &output), 3u);  // step 3 is missing
    EXPECT_EQ(Text(output), "vbc");
    EXPECT_EQ(DataUpgradeChain(1, "v", 4, 7, kSteps, &calls, &output), 5u);  // step 5 fails
    EXPECT_EQ(Text(output), "ve");
    EXPECT_EQ(DataUpgradeChain(1, "v", 6, 9, kSteps, &calls, &output), 7u);  // past the table
    EXPECT_EQ(Text(output), "vg");
    calls = 0;
    EXPECT_EQ(DataUpgradeChain(1, "v", 5, 7, kSteps, &calls, &output), 5u);  // first step fails
    EXPECT_EQ(Text(output), "v");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(DataUpgradeChain(1, "w", 2, 2, kSteps, &calls, &output), 2u);  // nothing to do
    EXPECT_EQ(Text(output), "w");
}

TEST(DataUpgrade, InputMayLieInOutput) {
    TArray<uint8_t> output;
    output.Append(reinterpret_cast<const uint8_t *>("data"), 4);
    int calls = 0;
    // The input is the output's own storage, so it has to survive until the first step has read
    // it.
    EXPECT_EQ(DataUpgradeChain(output.Count(), output.Data(), 0, 2, kSteps, &calls, &output), 2u);
    EXPECT_EQ(Text(output), "dataab");
    // Offset 1 of "dataab" gives "at"; with step 3 missing, those two bytes must still move to the
    // front.
    EXPECT_EQ(DataUpgradeChain(2, output.Data() + 1, 3, 4, kSteps, &calls, &output), 3u);
    EXPECT_EQ(Text(output), "at");
}
