/*
 * Makes a randomly numbered folder under the system's temporary path, reads and writes whole files
 * in it, and deletes it at the end. Files are opened in binary mode, so bytes pass unchanged.
 */
#include "Support/TestFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

CTestFolder::CTestFolder(const char prefix[]) {
    std::random_device random;
    m_folder = std::filesystem::temp_directory_path() / (prefix + std::to_string(random()));
    std::filesystem::create_directories(m_folder);
}

CTestFolder::~CTestFolder() {
    std::error_code error;
    // The overload with an error code reports a failed removal there instead of throwing out of a
    // destructor.
    std::filesystem::remove_all(m_folder, error);
}

void CTestFolder::Put(const std::wstring & name, const std::string & bytes) const {
    std::ofstream file(m_folder / name, std::ios::binary);
    file << bytes;
    // Closing flushes the buffer, so a write error that shows only then is still caught by the
    // test below.
    file.close();
    // A write that did not happen leaves the test reading the file it had before.
    if (!file)
        ADD_FAILURE() << "Cannot write " << (m_folder / name).string();
}

std::string TestReadFile(const std::filesystem::path & path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string CTestFolder::Get(const std::wstring & name) const {
    return TestReadFile(m_folder / name);
}
