// Case files written by the model scripts in tools/: one case per line, fields separated by
// spaces, the first field naming the kind of case.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

using TestCase = std::vector<std::string>;

// The path in the environment variable, or null when the test runs without its script.
const char * TestCaseFilePath(const char envVar[]);
// Every case of the file, in order, whose kind is one of `kinds`.
std::vector<TestCase> TestReadCases(const char path[], std::initializer_list<const char *> kinds);

// A text written as comma-separated hexadecimal UTF-16 units ("-" for the empty text).
std::wstring TestParseHexText(const std::string & field);
