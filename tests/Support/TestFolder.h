// A temporary folder for one test, removed with everything in it afterwards.
#pragma once
#include <filesystem>
#include <string>

// The bytes of a file, whole; empty when it cannot be read.
std::string TestReadFile(const std::filesystem::path & path);

class CTestFolder {
public:
    explicit CTestFolder(const char prefix[]);
    ~CTestFolder();
    CTestFolder(const CTestFolder &) = delete;
    CTestFolder & operator=(const CTestFolder &) = delete;

    const std::filesystem::path & Folder() const { return m_folder; }
    std::wstring Path(const std::wstring & name) const { return (m_folder / name).wstring(); }
    // Writes or reads a file of the folder whole; a write that fails fails the test.
    void        Put(const std::wstring & name, const std::string & bytes) const;
    std::string Get(const std::wstring & name) const;

private:
    std::filesystem::path m_folder;
};
