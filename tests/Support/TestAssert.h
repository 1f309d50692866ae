// Lets tests observe the program's fatal assertions without ending the process.
#pragma once
#include <gtest/gtest.h>
#include <functional>
#include <string>

struct TestAssertion {
    std::string expression;
    std::string file;
    int line;
};

// Installs a handler that throws TestAssertion for the life of the object.
class CTestAssertCatcher {
public:
    CTestAssertCatcher();
    ~CTestAssertCatcher();
};

// Runs a statement that must fail an assertion; yields the TestAssertion.
TestAssertion TestCatchAssert(const std::function<void()> & statement);

// For death tests: from now on log lines go to stderr as "<text>" and an assertion writes
// "assert <expression>" there and ends the process with exit code 3.
void TestPrintLogAndExitOnAssert();

#define EXPECT_ASSERTS(statement)                                               \
    do {                                                                        \
        CTestAssertCatcher catcher_;                                            \
        bool asserted_ = false;                                                 \
        try { statement; } catch (const TestAssertion &) { asserted_ = true; }  \
        EXPECT_TRUE(asserted_) << "expected an assertion: " #statement;         \
    } while (0)
