// Helpers of the OS tests: scratch folders and the forced Windows 9x mode.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// A fresh folder under the system's temporary folder, removed with everything in it.
class CTestFolder {
public:
    CTestFolder();
    ~CTestFolder();
    CTestFolder(const CTestFolder &) = delete;
    CTestFolder & operator=(const CTestFolder &) = delete;
    const std::filesystem::path & Path() const { return m_path; }
    // The folder's path with name appended (with a '\' between).
    std::wstring operator/(const std::wstring & name) const { return (m_path / name).wstring(); }
    // Creates a file with the given bytes.
    void WriteFile(const std::wstring & name, const std::string & bytes = "x") const;
private:
    std::filesystem::path m_path;
};

// The wrappers take their "A" branch while an object lives.
class CWin9xMode {
public:
    explicit CWin9xMode(bool win9x);
    ~CWin9xMode();
    CWin9xMode(const CWin9xMode &) = delete;
    CWin9xMode & operator=(const CWin9xMode &) = delete;
};

// A test that runs once with the wide calls and once with the Windows 9x branch.
class COsModeTest : public ::testing::TestWithParam<bool> {
protected:
    CWin9xMode m_mode{GetParam()};
};
#define OS_MODE_TESTS(suite)                                                   \
    INSTANTIATE_TEST_SUITE_P(Modes, suite, ::testing::Values(false, true),     \
                             [](const auto & info) { return info.param ? "Win9x" : "Wide"; })

// ASCII lower case, for comparing file names.
std::wstring TestLower(std::wstring text);
