// A new archive in a temporary folder, the default archive for the object's life.
#pragma once
#include "Base/rtl/File.h"
#include "Support/TestFolder.h"

#include <string>

class CTestDefaultArchive {
public:
    explicit CTestDefaultArchive(const char prefix[]);
    ~CTestDefaultArchive();
    CTestDefaultArchive(const CTestDefaultArchive &) = delete;
    CTestDefaultArchive & operator=(const CTestDefaultArchive &) = delete;

    // Writes stream 0 of a file whole; a write that fails fails the test.
    void Put(uint32_t id, const std::string & bytes) const;
    // Puts the content generator's map file (under `contentRoot`, a Unix path) and answers its id.
    uint32_t PutGeneratedMap(const char contentRoot[]) const;

private:
    CTestFolder m_folder;
    HArchive    m_archive;
};
