/*
 * Swaps the program's assertion handler for one that throws a TestAssertion, which TestCatchAssert
 * hands back to the test, or for one that prints the expression and exits. The catcher's
 * destructor sets the handler to null, not to the one before it, so catchers must not be nested.
 */
#include "Support/TestAssert.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

#include <cstdio>
#include <cstdlib>

namespace {
[[noreturn]] void ThrowAssertion(const char expression[], const char file[], int line) {
    // Building a std::string from a null pointer is undefined, so null becomes an empty string.
    throw TestAssertion{expression ? expression : "", file ? file : "", line};
}

// Log lines of the tests are ASCII; anything else shows as '?'.
void PrintLine(uint32_t, const wchar_t text[]) {
    std::fputc('<', stderr);
    for (const wchar_t * c = text; *c; ++c)
        std::fputc(*c < 0x80 ? int(*c) : '?', stderr);
    std::fputc('>', stderr);
}

[[noreturn]] void PrintAssertion(const char expression[], const char[], int) {
    std::fprintf(stderr, "assert %s", expression);
    std::fflush(stderr);
    // _Exit runs no exit handlers and need not flush streams, hence the flush before it.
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
