#include "Support/TestAssert.h"
#include "Base/rtl/EdError.h"

namespace {
[[noreturn]] void ThrowAssertion(const char expression[], const char file[], int line) {
    throw TestAssertion{expression ? expression : "", file ? file : "", line};
}
} // namespace

CTestAssertCatcher::CTestAssertCatcher() {
    EdSetAssertHandler(ThrowAssertion);
}

CTestAssertCatcher::~CTestAssertCatcher() {
    EdSetAssertHandler(nullptr);
}

TestAssertion TestCatchAssert(const std::function<void()> & statement) {
    CTestAssertCatcher catcher;
    try {
        statement();
    } catch (const TestAssertion & assertion) {
        return assertion;
    }
    ADD_FAILURE() << "expected an assertion";
    return {};
}
