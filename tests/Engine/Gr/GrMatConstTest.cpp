/*
 * Checks the registry that numbers material constants by name and holds a register count for each,
 * along with the lines it logs when two counts disagree. The fixture installs a log handler that
 * gathers lines in s_lines and empties them before each test. Names stay registered between tests,
 * so ids are compared with the first one a test receives and not with fixed numbers.
 */
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrMatConst.h"
#include "Engine/Gr/Support/GrRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::wstring> s_lines;

// The log takes a plain function without a context, so the lines go to a variable outside the
// fixture.
void Collect(uint32_t, const wchar_t text[]) {
    s_lines.push_back(text);
}

class GrMatConst : public testing::Test {
protected:
    GrMatConst() {
        s_lines.clear();
        LogAddHandler(Collect);
    }
    ~GrMatConst() override { LogRemoveHandler(Collect); }
};

} // namespace

// The registry lives for the process: each test uses names of its own.
TEST_F(GrMatConst, IdsInOrderOfFirstRegistrationAndCountConflicts) {
    uint32_t first = GrMatConstGetRegister("testWaterAbsorption");
    EXPECT_EQ(GrMatConstGetRegister("testSkyHazeScale"), first + 1);
    EXPECT_EQ(GrMatConstRegister("testWaterAbsorption", 1), first);
    EXPECT_TRUE(s_lines.empty());

    struct Step {
        uint32_t     registers;
        const wchar_t * line;  // null: nothing logged
    };
    // The steps build on each other. A differing count is logged and the smaller one stays: 4
    // against 1 keeps 1, 0 against 1 keeps 0, and 3 is then compared with 0. The id is the same
    // each time.
    const Step steps[] = {
        {4, L"Constant testWaterAbsorption already specified as 1 registers not 4."},
        {1, nullptr},  // the smaller count was kept
        {0, L"Constant testWaterAbsorption already specified as 1 registers not 0."},
        {0, nullptr},
        {3, L"Constant testWaterAbsorption already specified as 0 registers not 3."},
    };
    for (const Step & step : steps) {
        s_lines.clear();
        EXPECT_EQ(GrMatConstRegister("testWaterAbsorption", step.registers), first);
        if (step.line)
            EXPECT_EQ(s_lines, std::vector<std::wstring>{step.line});
        else
            EXPECT_TRUE(s_lines.empty()) << step.registers;
    }
    EXPECT_STREQ(GrMatConstGetName(first), "testWaterAbsorption");
    EXPECT_STREQ(GrMatConstGetName(first + 1), "testSkyHazeScale");
    // An id that was not given out yields an empty string and not null.
    EXPECT_STREQ(GrMatConstGetName(first + 2), "");
    EXPECT_STREQ(GrMatConstGetName(0xffffffff), "");
}

// Names that differ only in case or length are different constants; many names grow the table.
TEST_F(GrMatConst, ManyNamesKeepTheirIds) {
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i)
        names.push_back("testMany" + std::to_string(i));
    names.push_back("testmany0");
    names.push_back("testMany");
    std::vector<uint32_t> ids;
    for (const std::string & name : names)
        ids.push_back(GrMatConstGetRegister(name.c_str()));
    // Checked once all names are in, so ids handed out before the table grew must still lead to
    // their names.
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(ids[i], ids[0] + i);
        EXPECT_EQ(GrMatConstGetRegister(names[i].c_str()), ids[i]);
        EXPECT_EQ(GrMatConstGetName(ids[i]), names[i]);
    }
}

// The back end reaches the same registry through its table.
TEST_F(GrMatConst, BackEndSlots) {
    CGrRecorder recorder(DDI_BACKEND_DX9);
    HGrDevice device = GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr);
    ASSERT_TRUE(device);
    uint32_t id = recorder.Table().matConstRegister("testShaderOnly", 2);
    EXPECT_EQ(GrMatConstGetRegister("testShaderOnly"), id);
    EXPECT_STREQ(recorder.Table().matConstGetName(id), "testShaderOnly");
    // The name was registered with 2 registers and then fetched without a count; one line is
    // logged for the two calls.
    EXPECT_EQ(s_lines.size(), 1u);
    HandleClose(device);
}
