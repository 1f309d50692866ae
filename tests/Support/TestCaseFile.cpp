/*
 * Finds a case file through the environment, splits its lines into fields and decodes text fields.
 * A variable that is set but empty counts as not set.
 */
#include "Support/TestCaseFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

const char * TestCaseFilePath(const char envVar[]) {
    const char * path = std::getenv(envVar);
    return path && *path ? path : nullptr;
}

std::vector<TestCase> TestReadCases(const char path[], std::initializer_list<const char *> kinds) {
    std::vector<TestCase> cases;
    std::ifstream file(path);
    EXPECT_TRUE(file) << path;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream in(line);
        TestCase fields;
        for (std::string field; in >> field;)
            fields.push_back(field);
        for (const char * kind : kinds) {
            // A blank line has no fields, so the emptiness test must come before fields[0].
            if (!fields.empty() && fields[0] == kind) {
                cases.push_back(std::move(fields));
                // The fields have just been moved away, so the loop must not look at them again.
                break;
            }
        }
    }
    return cases;
}

std::wstring TestParseHexText(const std::string & field) {
    std::wstring text;
    if (field == "-")
        return text;
    // "41,AC00" gives the two units 0x41 and 0xAC00; a unit that is not hexadecimal makes stoul
    // throw.
    std::stringstream in(field);
    for (std::string unit; std::getline(in, unit, ',');)
        text.push_back(wchar_t(std::stoul(unit, nullptr, 16)));
    return text;
}
