/*
 * Opens an archive lying in the same folder as the case file that an environment variable names,
 * and makes it the default archive until it is closed.
 */
#include "Support/TestCaseArchive.h"
#include "Base/rtl/Handle.h"
#include "Support/TestCaseFile.h"

#include <gtest/gtest.h>

#include <filesystem>

HArchive TestOpenCaseArchive(const char envVar[], const char name[]) {
    const char * cases = TestCaseFilePath(envVar);
    if (!cases)
        return nullptr;
    const std::wstring path = (std::filesystem::path(cases).parent_path() / name).wstring();
    uint32_t error = 0;
    HArchive archive = FileOpenArchive(path.c_str(), FILE_OPEN_READ | FILE_OPEN_READONLY, &error, nullptr);
    EXPECT_NE(archive, nullptr) << error;
    if (archive)
        FileSetDefaultArchive(archive);
    return archive;
}

void TestCloseCaseArchive(HArchive archive) {
    if (!archive)
        return;
    // The default is cleared first, so that it does not name a closed archive.
    FileSetDefaultArchive(nullptr);
    HandleClose(archive);
}
