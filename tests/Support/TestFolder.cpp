#include "Support/TestFolder.h"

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
    std::filesystem::remove_all(m_folder, error);
}

void CTestFolder::Put(const std::wstring & name, const std::string & bytes) const {
    std::ofstream(m_folder / name, std::ios::binary) << bytes;
}

std::string CTestFolder::Get(const std::wstring & name) const {
    std::ifstream file(m_folder / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
