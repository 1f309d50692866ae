#include "Support/TestAssert.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Support/TestText.h"

#include <cstdio>
#include <cstdlib>

namespace {
[[noreturn]] void ThrowAssertion(const char expression[], const char file[], int line) {
    throw TestAssertion{expression ? expression : "", file ? file : "", line};
}

void PrintLine(uint32_t, const wchar_t text[]) {
    std::fprintf(stderr, "<%s>", TestNarrow(text).c_str());
}

[[noreturn]] void PrintAssertion(const char expression[], const char[], int) {
    std::fprintf(stderr, "assert %s", expression);
    std::fflush(stderr);
    std::_Exit(3);
}
} // namespace

void TestPrintLogAndExitOnAssert() {
    LogAddHandler(PrintLine);
    EdSetAssertHandler(PrintAssertion);
}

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
