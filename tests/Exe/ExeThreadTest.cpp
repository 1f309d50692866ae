/*
 * Checks the process-wide settings of ExeThread: a data folder that can be set only once, and the
 * program id. Because that state lasts for the whole process, the folder test has to make the
 * first ExeSetDataFolder call.
 */
#include "Exe/ExeThread.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

TEST(ExeThread, DataFolderIsSetOnceAndCreated) {
    auto base = std::filesystem::temp_directory_path() / "ov-test-Exe";
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    auto first = base / "first", second = base / "second";
    ExeSetDataFolder(first.wstring().c_str());
    // Ignored because a folder is already set; not even the directory is created.
    ExeSetDataFolder(second.wstring().c_str());
    EXPECT_TRUE(std::filesystem::is_directory(first));
    EXPECT_FALSE(std::filesystem::exists(second));
    wchar_t out[EXE_PATH_CHARS];
    ExeGetDataFolder(EXE_PATH_CHARS, out);
    EXPECT_EQ(std::wstring(out), first.wstring());
    // A short buffer gets the start of the folder.
    wchar_t shortOut[4] = {L'x', L'x', L'x', L'x'};
    // Room for 4 gives 3 characters and the terminator.
    ExeGetDataFolder(4, shortOut);
    EXPECT_EQ(std::wstring(shortOut), first.wstring().substr(0, 3));
    // A size of 0 must leave the buffer untouched, so the earlier text is still there.
    ExeGetDataFolder(0, shortOut);
    EXPECT_EQ(std::wstring(shortOut), first.wstring().substr(0, 3));
    std::filesystem::remove_all(base);
}

TEST(ExeThread, AppInfo) {
    EXPECT_EQ(ExeGetProgramId(), 0u);
    ExeSetAppInfo(std::string(300, 'n').c_str(), 42);
    EXPECT_EQ(ExeGetProgramId(), 42u);
}
