// File handles over disk files; archive calls without an archive.
#include "Base/rtl/File.h"
#include "Exe/ExeFile.h"
#include "Support/TestAssert.h"
#include "Support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

// The test framework builds a new fixture for each test, so files put by one test go into that
// test's own CTestFolder.
class FileHandles : public ::testing::Test {
protected:
    std::wstring Path(const std::wstring & name) const { return m_temp.Path(name); }
    void Put(const std::wstring & name, const std::string & bytes) const { m_temp.Put(name, bytes); }
    std::string Get(const std::wstring & name) const { return m_temp.Get(name); }

    HFile Open(const std::wstring & name, uint32_t flags) const {
        // Starts at a value other than 0, so a successful open has to clear it.
        uint32_t error = 99;
        HFile file = FileOpen(Path(name).c_str(), flags, &error);
        EXPECT_NE(file, nullptr);
        EXPECT_EQ(error, 0u);
        return file;
    }

    // The whole contents through a handle open for reading.
    static std::string Read(HFile file) {
        uint32_t size = 0;
        const uint8_t * bytes = FileRead(file, &size);
        if (!bytes)
            return "(failed)";
        // Two zero bytes follow the contents without being counted in the size, so the data can be
        // used as a terminated string of narrow or 16-bit characters.
        EXPECT_EQ(bytes[size], 0);
        EXPECT_EQ(bytes[size + 1], 0);
        std::string text(reinterpret_cast<const char *>(bytes), size);
        // The bytes are copied into the string first, as they belong to the file and may not be
        // used after this call.
        FileFreeData(file, bytes);
        return text;
    }

    CTestFolder m_temp{"ovfile-"};
    // Refers into m_temp and so has to be declared after it, because members are initialized in
    // the order of declaration.
    const std::filesystem::path & m_folder = m_temp.Folder();
};

TEST_F(FileHandles, WriteThenRead) {
    HFile file = Open(L"a.txt", FILE_OPEN_WRITE);
    EXPECT_TRUE(FileWrite(file, "hello", 5));
    EXPECT_NE(FileGetObject(file), nullptr);
    EXPECT_NE(FileGetWriteTime(file), 0u);
    HandleClose(file);
    // Closing the handle does not mean the bytes are on disk. The wait is needed before the file
    // is looked at by other means than a handle.
    ExeFileWaitIdle();
    EXPECT_EQ(Get(L"a.txt"), "hello");

    // Handles of one path share its file; each read is one use until freed.
    HFile first = Open(L"a.txt", FILE_OPEN_READ | FILE_OPEN_WRITE);
    HFile second = Open(L"a.txt", FILE_OPEN_READ);
    EXPECT_EQ(FileGetObject(first), FileGetObject(second));
    EXPECT_EQ(Read(second), "hello");
    EXPECT_TRUE(FileIsComplete(second));  // a read waits for the contents
    EXPECT_TRUE(FileWrite(first, "bye", 3));
    // No wait is needed here: the write through the first handle is seen at once through the
    // second, as both use one file object.
    EXPECT_EQ(Read(second), "bye");
    HandleClose(second);
    HandleClose(first);
    ExeFileWaitIdle();
    EXPECT_EQ(Get(L"a.txt"), "bye");

    // Opening for writing as well creates the file, and its empty contents count as a successful
    // read. With reading alone a missing file is an error.
    HFile empty = Open(L"empty.txt", FILE_OPEN_READ | FILE_OPEN_WRITE);
    EXPECT_EQ(Read(empty), "");
    HandleClose(empty);
}

TEST_F(FileHandles, RewritesLeaveNoOldBytes) {
    // The lengths go 100, 150, 50, 70, so a file that was not cut would show an old b or a behind
    // the last d.
    for (uint32_t flags : {uint32_t(FILE_OPEN_WRITE), uint32_t(FILE_OPEN_WRITE | FILE_OPEN_ORDERED)}) {
        SCOPED_TRACE(flags);
        Put(L"r.dat", std::string(100, 'a'));
        HFile file = Open(L"r.dat", flags);
        EXPECT_TRUE(FileWrite(file, std::string(150, 'b').data(), 150));
        EXPECT_TRUE(FileWrite(file, std::string(50, 'c').data(), 50));
        if (flags & FILE_OPEN_ORDERED) {
            // An ordered rewrite is cut to its length before anything after it is written.
            ExeFileWaitIdle();
            EXPECT_EQ(std::filesystem::file_size(m_folder / "r.dat"), 50u);
        }
        EXPECT_TRUE(FileWrite(file, std::string(70, 'd').data(), 70));
        HandleClose(file);
        ExeFileWaitIdle();
        EXPECT_EQ(Get(L"r.dat"), std::string(70, 'd'));
    }
}

TEST_F(FileHandles, TextInEveryEncoding) {
    struct {
        // Some of the inputs hold zero bytes, so they are built with an explicit length. Without
        // it the string would end at the first zero.
        std::string bytes;
        std::wstring text;
    } const cases[] = {
        {std::string("\xFF\xFE" "a\0b\0", 6), L"\xFEFF" L"ab"},   // UTF-16 in this byte order: as it is
        {std::string("\xFE\xFF\0a\0b", 6), L"\xFEFF" L"ab"},      // the other order: swapped
        {"abc", L"\xFEFF" L"abc"},                                // ANSI: converted behind a mark
        {"", std::wstring(L"\xFEFF", 1)},
    };
    for (const auto & c : cases) {
        Put(L"t.txt", c.bytes);
        HFile file = Open(L"t.txt", FILE_OPEN_READ);
        uint32_t size = 0;
        const wchar_t * text = FileReadText(file, &size);
        ASSERT_NE(text, nullptr);
        // The size is in bytes and includes the mark: "abc" comes back as four characters, size 8,
        // and an empty file as the mark alone, size 2.
        EXPECT_EQ(std::wstring(text, size / 2), c.text);
        EXPECT_EQ(text[size / 2], 0);
        FileFreeData(file, text);
        HandleClose(file);
    }
}

TEST_F(FileHandles, OpenAndDeleteErrors) {
    uint32_t error = 0;
    EXPECT_EQ(FileOpen(Path(L"missing.dat").c_str(), FILE_OPEN_READ, &error), nullptr);
    EXPECT_EQ(error, 2u);
    // A path that is too long has an error of its own and is not reported as a missing file.
    EXPECT_EQ(FileOpen((std::wstring(300, L'x') + L".dat").c_str(), FILE_OPEN_READ, &error), nullptr);
    EXPECT_EQ(error, FILE_ERROR_BAD_PATH);

    Put(L"d.dat", "x");
    HFile file = Open(L"d.dat", FILE_OPEN_READ);
    EXPECT_FALSE(FileDelete(Path(L"d.dat").c_str(), &error));
    EXPECT_EQ(error, 5u);  // in use
    HandleClose(file);
    ExeFileWaitIdle();  // the contents read holds the file until it completes
    EXPECT_TRUE(FileDelete(Path(L"d.dat").c_str(), &error));
    EXPECT_FALSE(FileDelete(Path(L"d.dat").c_str(), &error));
    // Deleting a missing file gives 4, while opening one gives 2.
    EXPECT_EQ(error, 4u);
}

TEST_F(FileHandles, EncodedNamesNeedADefaultArchive) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdStreamToName(1234, 2, name);
    // Set back to 0 before each call, so the code left by one call cannot satisfy the check of the
    // next.
    uint32_t error = 0;
    EXPECT_EQ(FileOpen(name, FILE_OPEN_READ, &error), nullptr);
    EXPECT_EQ(error, FILE_ERROR_NO_ARCHIVE);
    error = 0;
    EXPECT_EQ(FileOpenId(1234, FILE_OPEN_READ, &error), nullptr);
    EXPECT_EQ(error, FILE_ERROR_NO_ARCHIVE);
    error = 0;
    // A null archive stands for the default one, and as none is set the error is the same as for
    // an encoded name.
    EXPECT_EQ(FileOpenStream(nullptr, 1234, 1, FILE_OPEN_READ, &error), nullptr);
    EXPECT_EQ(error, FILE_ERROR_NO_ARCHIVE);
    error = 0;
    EXPECT_FALSE(FileDelete(name, &error));
    EXPECT_EQ(error, FILE_ERROR_NO_ARCHIVE);
    error = 0;
    EXPECT_EQ(FileOpenArchive(name, FILE_OPEN_READ, &error, nullptr), nullptr);
    EXPECT_EQ(error, FILE_ERROR_NO_ARCHIVE);
    // Archive calls without an archive are programming errors.
    FileSetDefaultArchive(nullptr);
    EXPECT_ASSERTS(FileArchiveDelete(nullptr, 1234));
    EXPECT_ASSERTS(FileArchiveExists(nullptr, 1234, 0));
    // Both start at 9 to show that the call clears its outputs even when it asserts.
    uint32_t lowest = 9, highest = 9;
    EXPECT_ASSERTS(FileArchiveGetIdRange(nullptr, 1234, &lowest, &highest));
    EXPECT_EQ(lowest, 0u);
    EXPECT_EQ(highest, 0u);
}

TEST_F(FileHandles, Misuse) {
    Put(L"m.dat", "x");
    HFile readOnly = Open(L"m.dat", FILE_OPEN_READ);
    // Both handles are open on the same path, so the asserts below show that the right to read or
    // write is checked for each handle and not for the file they share.
    HFile writeOnly = Open(L"m.dat", FILE_OPEN_WRITE);
    uint32_t size;
    EXPECT_ASSERTS(FileRead(writeOnly, &size));
    EXPECT_ASSERTS(FileWrite(readOnly, "y", 1));
    // A disk file is no archive.
    EXPECT_ASSERTS(FileArchiveExists(readOnly, 1, 0));
    EXPECT_ASSERTS(FileSetDefaultArchive(readOnly));
    HandleClose(writeOnly);
    HandleClose(readOnly);
}

}  // namespace
