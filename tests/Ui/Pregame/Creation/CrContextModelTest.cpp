// The random looks of new contexts against tools/creation_model.py, which computes them from the
// generator's tables (it runs this program with its cases in OV_CR_APPEARANCE_CASES).
#include "CrContextSupport.h"
#include "Const/ConstColor.h"
#include "Support/TestCaseFile.h"

namespace {

using CrContextModel = CrContextTest;

TEST_F(CrContextModel, LooksSexAndDyeEqualTheModels) {
    const char * path = TestCaseFilePath("OV_CR_APPEARANCE_CASES");
    if (!path)
        GTEST_SKIP() << "run through tools/creation_model.py";
    const std::vector<TestCase> cases = TestReadCases(path, {"look"});
    ASSERT_FALSE(cases.empty());
    for (const TestCase & c : cases) {
        ASSERT_EQ(c.size(), 5 + CR_APPEARANCES);
        const uint32_t a = uint32_t(std::stoul(c[1])), b = uint32_t(std::stoul(c[2]));
        Create(a, b);
        EXPECT_EQ(CrContextGetSex(m_context), std::stoul(c[3])) << a << " " << b;
        EXPECT_EQ(CrContextGetSlotDye(m_context, 8), ConstGetItemColorSlot(uint32_t(std::stoul(c[4])))) << a;
        for (uint32_t n = 0; n < CR_APPEARANCES; ++n)
            EXPECT_EQ(m_context->appearance[n], std::stoul(c[5 + n])) << a << " " << b << " word " << n;
        CrContextDestroy(m_context);
        m_context = nullptr;
    }
}

} // namespace
