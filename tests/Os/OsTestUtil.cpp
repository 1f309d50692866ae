/*
 * Implements scope objects for the OS tests: a randomly named scratch folder and a forced Windows
 * 9x flag, both undone on destruction.
 */
#include "OsTestUtil.h"
#include "Os/OsStr.h"

#include <cwctype>
#include <fstream>
#include <random>

CTestFolder::CTestFolder() {
    std::random_device random;
    m_path = std::filesystem::temp_directory_path() / ("ovtest-" + std::to_string(random()));
    std::filesystem::create_directories(m_path);
}

CTestFolder::~CTestFolder() {
    // With an error code remove_all reports failure instead of throwing, which a destructor must
    // not do.
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
}

void CTestFolder::WriteFile(const std::wstring & name, const std::string & bytes) const {
    std::ofstream file(m_path / name, std::ios::binary);
    file << bytes;
}

CWin9xMode::CWin9xMode(bool win9x) {
    OsForceWin9x(win9x);
}

CWin9xMode::~CWin9xMode() {
    // Returns to the detected mode, not to the previously forced one.
    OsDetectWin9x();
}

std::wstring TestLower(std::wstring text) {
    for (wchar_t & ch : text)
        ch = wchar_t(std::towlower(ch));
    return text;
}
