// Disk files of the file layer: sharing, the write queue and its order, text decoding.
#include "FileTestSupport.h"
#include "Support/TestAssert.h"

#include <mutex>
#include <tuple>

namespace {

std::mutex s_issuedMutex;
std::vector<std::tuple<uint32_t, uint64_t, uint32_t>> s_issued;

void RecordIssue(uint32_t op, uint64_t offset, uint32_t bytes) {
    std::lock_guard<std::mutex> lock(s_issuedMutex);
    s_issued.emplace_back(op, offset, bytes);
}

using Issued = std::vector<std::tuple<uint32_t, uint64_t, uint32_t>>;
constexpr uint64_t NO_TRUNCATION = ~0ull;

class DiskFiles : public FileLayerTest {
protected:
    // The requests a write issues, in order, once they have all completed.
    Issued Write(CExeDiskFile * file, const std::string & bytes, bool ordered) {
        ExeFileWaitIdle();
        s_issued.clear();
        ExeFileTestSetIssueHook(RecordIssue);
        EXPECT_TRUE(ExeFileDiskWrite(file, bytes.data(), uint32_t(bytes.size()), ordered));
        ExeFileWaitIdle();
        ExeFileTestSetIssueHook(nullptr);
        return s_issued;
    }

    CExeDiskFile * Open(const std::wstring & name, uint32_t flags) {
        uint32_t error = 99;
        CExeDiskFile * file = ExeFileDiskOpen(Path(name).c_str(), flags, &error);
        EXPECT_NE(file, nullptr);
        EXPECT_EQ(error, 0u);
        return file;
    }

    static std::string Read(CExeDiskFile * file) {
        uint32_t size = 0;
        const uint8_t * bytes = ExeFileDiskRead(file, &size);
        if (!bytes)
            return "(failed)";
        std::string text(reinterpret_cast<const char *>(bytes), size);
        ExeFileFreeData(bytes);
        return text;
    }
};

TEST_F(DiskFiles, OrderedRewritesPutFlushesBetweenTheParts) {
    const struct {
        size_t before, after;
        bool ordered;
        Issued issued;
    } cases[] = {
        // Growing: the new tail first, a flush, then the old part.
        {100, 150, true, {{EXE_IO_FILE_WRITE, 100, 50}, {EXE_IO_FILE_FLUSH, NO_TRUNCATION, 0}, {EXE_IO_FILE_WRITE, 0, 100}}},
        // Shrinking: the whole, then cut and flushed.
        {150, 50, true, {{EXE_IO_FILE_WRITE, 0, 50}, {EXE_IO_FILE_FLUSH, 50, 0}}},
        {50, 0, true, {{EXE_IO_FILE_FLUSH, 0, 0}}},
        // Same size, from nothing, or not ordered: one write.
        {60, 60, true, {{EXE_IO_FILE_WRITE, 0, 60}}},
        {0, 40, true, {{EXE_IO_FILE_WRITE, 0, 40}}},
        {100, 150, false, {{EXE_IO_FILE_WRITE, 0, 150}}},
        {150, 50, false, {{EXE_IO_FILE_WRITE, 0, 50}}},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " -> " << c.after << (c.ordered ? " ordered" : ""));
        Put(L"o.dat", std::string(c.before, 'a'));
        CExeDiskFile * file = Open(L"o.dat", FILE_OPEN_WRITE);
        EXPECT_EQ(Write(file, std::string(c.after, 'b'), c.ordered), c.issued);
        ExeFileDiskRelease(file);
        ExeFileWaitIdle();
        EXPECT_EQ(Get(L"o.dat"), std::string(c.after, 'b'));
    }
}

TEST_F(DiskFiles, ManyWritesKeepTheirOrder) {
    CExeDiskFile * file = Open(L"q.dat", FILE_OPEN_READ | FILE_OPEN_WRITE);
    std::string last;
    for (uint32_t i = 0; i < 40; ++i) {
        last = Noise(1000 + 37 * (i % 7), i);
        EXPECT_TRUE(ExeFileDiskWrite(file, last.data(), uint32_t(last.size()), i % 2));
        EXPECT_EQ(Read(file), last);  // the contents at once, before the disk has them
    }
    ExeFileDiskRelease(file);
    ExeFileWaitIdle();
    EXPECT_EQ(Get(L"q.dat"), last);
}

TEST_F(DiskFiles, SharedByPathAndRefusedWhileOpen) {
    Put(L"s.dat", "shared");
    CExeDiskFile * first = Open(L"s.dat", FILE_OPEN_READ);
    std::wstring other = Path(L"S.DAT");
    uint32_t error = 99;
    CExeDiskFile * second = ExeFileDiskOpen(other.c_str(), FILE_OPEN_READ, &error);
    EXPECT_EQ(second, first);
    EXPECT_EQ(Read(second), "shared");
    EXPECT_NE(ExeFileDiskGetWriteTime(first), 0u);

    EXPECT_FALSE(ExeFileDiskDelete(Path(L"s.dat").c_str(), &error));
    EXPECT_EQ(error, uint32_t(EXE_FILE_ERROR_IN_USE));
    // The path is a disk file: no archive opens on it.
    EXPECT_EQ(ExeFileOpenArchive(Path(L"s.dat").c_str(), FILE_OPEN_READ, &error, nullptr), nullptr);
    EXPECT_EQ(error, uint32_t(EXE_FILE_ERROR_IN_USE));
    ExeFileDiskRelease(second);
    ExeFileDiskRelease(first);
    EXPECT_TRUE(ExeFileDiskDelete(Path(L"s.dat").c_str(), &error));
    EXPECT_FALSE(ExeFileDiskDelete(Path(L"s.dat").c_str(), &error));
    EXPECT_EQ(error, uint32_t(EXE_FILE_ERROR_DELETE));
}

TEST_F(DiskFiles, TextDecoding) {
    const struct {
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {std::string("\xFF\xFE" "a\0b\0", 6), u"\xFEFF" u"ab"},              // as it is
        {std::string("\xFE\xFF\0a\0b", 6), u"\xFEFF" u"ab"},                 // swapped
        {std::string("\xFE\xFF\x12\x34\x56\x78", 6), u"\xFEFF\x1234\x5678"},  // the unit 0xFFFE first
        {"abc", u"\xFEFF" u"abc"},                                           // ANSI behind a mark
        {"a", u"\xFEFF" u"a"},
        {"", u"\xFEFF"},
    };
    for (const auto & c : cases) {
        Put(L"t.txt", c.bytes);
        CExeDiskFile * file = Open(L"t.txt", FILE_OPEN_READ);
        uint32_t size = 0;
        const uint8_t * bytes = ExeFileDiskRead(file, &size);
        ASSERT_NE(bytes, nullptr);
        uint32_t textSize = 0;
        const wchar_t * text = ExeFileDecodeText(bytes, size, &textSize);
        const std::u16string expected = c.text;
        ASSERT_EQ(textSize, expected.size() * 2);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(text), expected.size()), expected);
        EXPECT_EQ(text[textSize / 2], 0);
        ExeFileFreeData(text);
        ExeFileDiskRelease(file);
    }
}

TEST_F(DiskFiles, QueueLimitMakesWritersWait) {
    // With the limit far below one write, every writer waits for the one before it.
    // Each call then returns with its own write issued (nothing else being in flight), where
    // without the wait the later writes would still sit in the file's queue.
    ExeFileSetQueueLimit(1);
    CExeDiskFile * file = Open(L"l.dat", FILE_OPEN_WRITE);
    const std::string bytes = Noise(1 << 20);
    ExeFileWaitIdle();
    {
        std::lock_guard<std::mutex> lock(s_issuedMutex);
        s_issued.clear();
    }
    ExeFileTestSetIssueHook(RecordIssue);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(ExeFileDiskWrite(file, bytes.data(), uint32_t(bytes.size()), false));
        std::lock_guard<std::mutex> lock(s_issuedMutex);
        EXPECT_EQ(s_issued.size(), i + 1) << "after write " << i;
    }
    ExeFileTestSetIssueHook(nullptr);
    ExeFileSetQueueLimit(0);
    ExeFileDiskRelease(file);
    ExeFileWaitIdle();
    EXPECT_EQ(Get(L"l.dat"), bytes);
}

} // namespace
