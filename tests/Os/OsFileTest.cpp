// The Win32 file back end on real files: open modes and result classes, transfers now and on
// the workers, zero-filled short reads, the truncate-and-flush rule and completion order.
#include "Exe/ExeIo.h"
#include "Exe/ExeTestSupport.h"
#include "Os/OsIo.h"
#include "Os/OsPath.h"
#include "Os/OsThread.h"
#include "OsTestUtil.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace {

const ExeIoBackend & Backend() {
    return OsIoBackend();
}

// What a callback was told, copied out of the request so that a test can check it after the
// callback has returned.
struct Completion {
    uint32_t op;
    uintptr_t userWord;
    uint32_t requestId;
    uint32_t result;
    bool waitForbidden;
};

// Guards g_completions, which the workers' callbacks fill while the test thread reads it.
std::mutex g_lock;
std::vector<Completion> g_completions;
// Slow write callbacks let the other worker finish the next request meanwhile.
bool g_slowWrites;

// The sleep comes before the lock is taken, so another worker could record its completion
// meanwhile and a wrong order would show. Files opened with this callback must carry the user word
// 0x5EED if their requests notify.
void Record(ExeIoFile *, uint32_t op, void * request, uintptr_t * userData) {
    const auto * r = static_cast<const ExeIoFileRequest *>(request);
    if (g_slowWrites && op == EXE_IO_FILE_WRITE)
        OsSleep(100);
    std::lock_guard<std::mutex> hold(g_lock);
    EXPECT_EQ(*userData, 0x5EEDu);
    g_completions.push_back({op, r->userWord, r->requestId, r->result, ExeIoIsWaitForbidden()});
}

// A callback that stays in the worker until the test lets it go.
OsHandle g_entered;
OsHandle g_release;

// Sets g_entered to tell the test that the callback has begun. The wait has a limit, so a test
// that never sets g_release gets a failure instead of a hang.
void Hold(ExeIoFile *, uint32_t, void *, uintptr_t *) {
    OsEventSet(g_entered);
    EXPECT_TRUE(OsEventWait(g_release, 20000));
}

// Returns a copy made under the lock, so a test can walk it while workers may still add records.
std::vector<Completion> Completions() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_completions;
}

class OsFile : public ::testing::Test {
protected:
    // Each test gets a fresh ten-byte rw.dat, in which a byte's digit is its offset. The
    // slow-write switch is cleared here because RequestsCompleteInQueueOrder leaves it set.
    void SetUp() override {
        ExeIoStart();
        std::lock_guard<std::mutex> hold(g_lock);
        g_completions.clear();
        g_slowWrites = false;
        m_folder.WriteFile(L"rw.dat", "0123456789");
        std::filesystem::create_directory(m_folder.Path() / "dir");
    }

    std::wstring Path(const std::wstring & name) const { return m_folder / name; }

    // Calls the back end directly. The result and the returned file are separate answers: a file
    // may be open although the result is not EXE_IO_OK.
    ExeIoFile * Open(const std::wstring & name, uint32_t mode, uint32_t * result, uint64_t * size = nullptr,
                     uint64_t * time = nullptr) const {
        return Backend().fileOpen(Path(name).c_str(), Record, result, mode, 0x5EED, size, time);
    }

    // Read in binary mode, so that no line end or control character is translated. Close the file
    // first: a handle open for writing shares nothing, and a stream that fails to open gives an
    // empty string here.
    std::string Contents(const std::wstring & name) const {
        std::ifstream file(m_folder.Path() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    CTestFolder m_folder;
};

TEST_F(OsFile, OpenModesAndResultClasses) {
    constexpr uint32_t NONE = 0, CREATE = EXE_IO_OPEN_CREATE, EXISTING = EXE_IO_OPEN_EXISTING,
                       READONLY = EXE_IO_OPEN_READONLY;
    struct {
        const wchar_t * name;
        uint32_t mode;
        bool opens;
        uint32_t result;
    } const cases[] = {
        {L"rw.dat", NONE, true, EXE_IO_OK},
        {L"rw.dat", CREATE, true, EXE_IO_OK},
        {L"rw.dat", EXISTING, true, EXE_IO_OK},
        {L"rw.dat", READONLY, true, EXE_IO_ACCESS_DENIED},  // open, but not for writing
        {L"none.dat", NONE, false, EXE_IO_NOT_FOUND},
        {L"none.dat", EXISTING, false, EXE_IO_NOT_FOUND},
        {L"none.dat", CREATE | EXISTING, false, EXE_IO_NOT_FOUND},
        {L"none.dat", READONLY, false, EXE_IO_NOT_FOUND},
        {L"new.dat", CREATE, true, EXE_IO_OK},
        {L"nofolder\\x.dat", NONE, false, EXE_IO_BAD_PATH},
        {L"nofolder\\x.dat", CREATE, false, EXE_IO_BAD_PATH},
        {L"dir", NONE, false, EXE_IO_NOT_FOUND},
        {L"dir", CREATE, false, EXE_IO_NOT_FOUND},
        {L"dir", READONLY, false, EXE_IO_NOT_FOUND},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + wcslen(c.name)) << " mode " << c.mode);
        // A start value that shows up in the check if the open leaves the result unwritten.
        uint32_t result = 99;
        ExeIoFile * file = Open(c.name, c.mode, &result);
        EXPECT_EQ(file != nullptr, c.opens);
        EXPECT_EQ(result, c.result);
        // Closing with -1 keeps the file's size; a position of 0 or more would cut the file there.
        if (file)
            Backend().fileClose(file, -1);
    }
    EXPECT_TRUE(PathFileExists(Path(L"new.dat").c_str()));

    // A device is no disk file.
    uint32_t result = 99;
    EXPECT_EQ(Backend().fileOpen(L"NUL", Record, &result, NONE, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(result, EXE_IO_NOT_FOUND);
    EXPECT_EQ(Backend().fileOpen(L"\\\\.\\NUL", Record, &result, READONLY, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(result, EXE_IO_NOT_FOUND);

    // While another handle reads the file (sharing reading), it opens for reading only, with
    // the class of the refused write; unless creation was asked for.
    {
        // The share mode allows other readers but no writers. An open that wants to write is
        // refused first and then falls back to reading, which is why a file comes back together
        // with EXE_IO_SHARING.
        OsHandle reader = OsCreateFile(Path(L"rw.dat").c_str(), 0x80000000 /* read */, 1 /* share read */,
                                       nullptr, 3 /* open existing */, 0x80, nullptr);
        ASSERT_NE(reader, OS_INVALID_HANDLE);
        const struct {
            uint32_t mode;
            bool opens;
            uint32_t result;
        } shared[] = {{NONE, true, EXE_IO_SHARING},
                      {EXISTING, true, EXE_IO_SHARING},
                      {CREATE, false, EXE_IO_SHARING},
                      {READONLY, true, EXE_IO_ACCESS_DENIED}};
        for (const auto & c : shared) {
            SCOPED_TRACE(testing::Message() << "shared, mode " << c.mode);
            uint32_t result = 99;
            ExeIoFile * file = Open(L"rw.dat", c.mode, &result);
            EXPECT_EQ(file != nullptr, c.opens);
            EXPECT_EQ(result, c.result);
            if (file)
                Backend().fileClose(file, -1);
        }
        // Must be closed before the next open, which would otherwise get only the read fallback
        // and not hold the file exclusively.
        OsCloseHandle(reader);
    }

    // A file open for writing (no sharing) is refused to a second opener, also for reading.
    ExeIoFile * first = Open(L"rw.dat", NONE, &result);
    ASSERT_NE(first, nullptr);
    // The read fallback does not help here: the first handle shares nothing, so reading is refused
    // as well and no file comes back.
    EXPECT_EQ(Open(L"rw.dat", NONE, &result), nullptr);
    EXPECT_EQ(result, EXE_IO_SHARING);
    Backend().fileClose(first, -1);

    // Creating and opening for reading only contradict each other, so the pair asserts instead of
    // returning a result class.
    EXPECT_ASSERTS(Open(L"rw.dat", CREATE | READONLY, &result));
}

TEST_F(OsFile, SizeTimeAndTheExplicitOpen) {
    uint32_t result;
    uint64_t size = 0, time = 0;
    ExeIoFile * file = Open(L"rw.dat", EXE_IO_OPEN_EXISTING, &result, &size, &time);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(size, 10u);
    EXPECT_NE(time, 0u);
    const uint64_t stamp = 0x01D0000012345678ull;  // a file time in 2014
    // Set through this handle and checked through the next one: the open below must report exactly
    // this stamp. This handle is closed in between, as it would shut the second opener out.
    EXPECT_TRUE(Backend().fileSetTime(file, stamp));
    Backend().fileClose(file, -1);

    // Access, sharing, disposition and attributes as the system takes them (read, share read,
    // open existing, normal).
    file = Backend().fileOpenEx(Path(L"rw.dat").c_str(), Record, &result, 0x80000000, 1, 3, 0x80, 0x5EED, &size,
                                &time);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(result, EXE_IO_OK);
    EXPECT_EQ(time, stamp);
    Backend().fileClose(file, -1);
    EXPECT_EQ(Backend().fileOpenEx(Path(L"none.dat").c_str(), Record, &result, 0x80000000, 1, 3, 0x80, 0, nullptr,
                                   nullptr),
              nullptr);
    EXPECT_EQ(result, EXE_IO_NOT_FOUND);

    void * buffer = Backend().fileAllocBuffer(100);
    ASSERT_NE(buffer, nullptr);
    Backend().fileFreeBuffer(buffer);
}

// A read past the end still counts as EXE_IO_OK, and the rest of the buffer is cleared. From
// offset 4 of ten bytes, a read of 12 gets the six bytes "456789" and six zeros. The buffers are
// filled with 'x' first, so that the zeros can only come from the read.
TEST_F(OsFile, ShortReadsAreZeroFilled) {
    uint32_t result;
    ExeIoFile * file = Open(L"rw.dat", EXE_IO_OPEN_EXISTING, &result);
    ASSERT_NE(file, nullptr);
    char now[12];
    std::memset(now, 'x', sizeof(now));
    // With EXE_IO_REQ_NOW the return value is the result class; the queued read below returns a
    // request id instead, and its result class reaches the callback.
    EXPECT_EQ(ExeIoFileRead(file, now, 4, sizeof(now), EXE_IO_REQ_NOW, 0), EXE_IO_OK);
    EXPECT_EQ(std::string(now, sizeof(now)), std::string("456789") + std::string(6, '\0'));

    char queued[8];
    std::memset(queued, 'x', sizeof(queued));
    // Offset 100 lies wholly past the end: all eight bytes become zeros.
    uint32_t id = ExeIoFileRead(file, queued, 100, sizeof(queued), EXE_IO_REQ_NOTIFY, 7);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(ExeIoWaitRequest(id, 20000), 1);
    EXPECT_EQ(std::string(queued, sizeof(queued)), std::string(8, '\0'));
    // The wait covers the callback too, so its record must already be here.
    auto done = Completions();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].op, EXE_IO_FILE_READ);
    EXPECT_EQ(done[0].userWord, 7u);
    EXPECT_EQ(done[0].requestId, id);
    EXPECT_EQ(done[0].result, EXE_IO_OK);
    EXPECT_TRUE(done[0].waitForbidden);
    ExeIoFileClose(file, -1);
}

TEST_F(OsFile, RequestsCompleteInQueueOrder) {
    uint32_t result;
    ExeIoFile * file = ExeIoFileOpen(Path(L"rw.dat").c_str(), Record, &result, EXE_IO_OPEN_EXISTING, 0x5EED,
                                     nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    // Three writes, unnoticed, then a completion-only request: it calls back after they ran.
    const std::string parts[3] = {"AB", "CD", "EF"};
    // Queued without EXE_IO_REQ_NOTIFY, so these writes leave no completion record. They go to
    // offsets 0, 2 and 4 and turn "0123456789" into "ABCDEF6789". The parts live outside the loop
    // because the bytes must stay valid until a worker has written them.
    for (uint64_t k = 0; k < 3; ++k)
        ExeIoFileWrite(file, parts[k].data(), 2 * k, 2, 0, 0);
    uint32_t id = ExeIoFileQueueDone(file, 1, 42);
    EXPECT_EQ(ExeIoWaitRequest(id, 20000), 1);
    char now[10];
    EXPECT_EQ(ExeIoFileRead(file, now, 0, 10, EXE_IO_REQ_NOW, 0), EXE_IO_OK);
    EXPECT_EQ(std::string(now, 10), "ABCDEF6789");
    // A noticed write with a slow callback, then a read of what it wrote: the read's callback
    // waits for the write's.
    g_slowWrites = true;
    char back[4] = {};
    ExeIoFileWrite(file, "wxyz", 6, 4, EXE_IO_REQ_NOTIFY, 1);
    // Waiting for this request alone is enough: requests of a file complete in order, so the
    // write's callback has ended by the time the read's runs, despite its delay.
    id = ExeIoFileRead(file, back, 6, 4, EXE_IO_REQ_NOTIFY, 2);
    EXPECT_EQ(ExeIoWaitRequest(id, 20000), 1);
    EXPECT_EQ(std::string(back, 4), "wxyz");
    auto done = Completions();
    // One record each for the completion-only request, the noticed write and the read.
    ASSERT_EQ(done.size(), 3u);
    EXPECT_EQ(done[0].op, EXE_IO_FILE_DONE);
    EXPECT_EQ(done[0].userWord, 42u);
    EXPECT_EQ(done[1].op, EXE_IO_FILE_WRITE);
    EXPECT_EQ(done[2].op, EXE_IO_FILE_READ);
    EXPECT_LT(done[1].requestId, done[2].requestId);
    ExeIoFileClose(file, -1);
    EXPECT_EQ(Contents(L"rw.dat"), "ABCDEFwxyz");
}

TEST_F(OsFile, TruncateAndFlush) {
    // A flush at -1 only flushes; at a position it truncates there, or extends with zeros.
    const struct {
        // Signed, because -1 stands for no truncation. The rows build on each other: the third
        // starts from the six bytes the second left and extends them to eight, the last two being
        // zeros.
        int64_t at;
        std::string after;
    } cases[] = {{-1, "0123456789"}, {6, "012345"}, {8, std::string("012345") + std::string(2, '\0')}};
    for (const auto & c : cases) {
        uint32_t result;
        ExeIoFile * file = Open(L"rw.dat", EXE_IO_OPEN_EXISTING, &result);
        ASSERT_NE(file, nullptr);
        uint32_t id = ExeIoFileFlush(file, 1, c.at, 5);
        EXPECT_EQ(ExeIoWaitRequest(id, 20000), 1);
        ExeIoFileClose(file, -1);
        EXPECT_EQ(Contents(L"rw.dat"), c.after);
    }
    auto done = Completions();
    ASSERT_EQ(done.size(), 3u);
    for (const Completion & c : done) {
        EXPECT_EQ(c.op, EXE_IO_FILE_FLUSH);
        EXPECT_EQ(c.result, EXE_IO_OK);
    }
    // Closing truncates the same way.
    uint32_t result;
    ExeIoFile * file = Open(L"rw.dat", EXE_IO_OPEN_EXISTING, &result);
    ASSERT_NE(file, nullptr);
    // The file holds eight bytes at this point; closing at 3 leaves "012".
    ExeIoFileClose(file, 3);
    EXPECT_EQ(Contents(L"rw.dat"), "012");
}

TEST_F(OsFile, FailedTransfersReportTheirClass) {
    uint32_t result;
    // The open itself reports EXE_IO_ACCESS_DENIED in the result, which is expected for this mode;
    // the file is usable for reading.
    ExeIoFile * file = Open(L"rw.dat", EXE_IO_OPEN_READONLY, &result);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ExeIoFileWrite(file, "x", 0, 1, EXE_IO_REQ_NOW, 0), EXE_IO_ACCESS_DENIED);
    uint32_t id = ExeIoFileWrite(file, "x", 0, 1, EXE_IO_REQ_NOTIFY, 9);
    // The wait returns 1 for a failed transfer too: it says that the request is finished, not that
    // it succeeded. The failure is found in the completion's result.
    EXPECT_EQ(ExeIoWaitRequest(id, 20000), 1);
    id = ExeIoFileFlush(file, 1, 2, 10);
    EXPECT_EQ(ExeIoWaitRequest(id, 20000), 1);
    auto done = Completions();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].result, EXE_IO_ACCESS_DENIED);
    // A flush at 2 would have to cut the file, which a read-only handle cannot do. The test
    // requires a failure without fixing its class.
    EXPECT_NE(done[1].result, EXE_IO_OK);
    ExeIoFileClose(file, -1);
    EXPECT_EQ(Contents(L"rw.dat"), "0123456789");
}

// The worker still holds a request it has run while its callback runs: a close then must not
// leave the handle open (without sharing) for the next opener of the file.
TEST_F(OsFile, CloseAfterTheLastRequestRanFreesTheFile) {
    g_entered = OsEventCreate(true, false);
    g_release = OsEventCreate(true, false);
    uint32_t result;
    // The user word can be 0 here because Hold, unlike Record, does not check it.
    ExeIoFile * file = Backend().fileOpen(Path(L"rw.dat").c_str(), Hold, &result, EXE_IO_OPEN_EXISTING, 0,
                                          nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    char bytes[4];
    uint32_t id = ExeIoFileRead(file, bytes, 0, sizeof(bytes), EXE_IO_REQ_NOTIFY, 0);
    // Once the callback has begun, the read itself is over but the worker still holds the request;
    // the close below has to come in just this state.
    ASSERT_TRUE(OsEventWait(g_entered, 20000));
    ExeIoFileClose(file, -1);
    // This open wants write access, and a leftover handle that shares nothing would refuse it.
    // Success therefore shows that the close freed the file while the callback was still running.
    ExeIoFile * again = Open(L"rw.dat", EXE_IO_OPEN_EXISTING, &result);
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(result, EXE_IO_OK);
    if (again)
        ExeIoFileClose(again, -1);
    OsEventSet(g_release);
    // Only possible after g_release is set, since the request is not finished until Hold returns.
    // The wait also has to come before the events are closed and the buffer goes out of scope.
    EXPECT_EQ(ExeIoWaitRequest(id, 20000), 1);
    EXPECT_EQ(std::string(bytes, sizeof(bytes)), "0123");
    OsHandleClose(g_entered);
    OsHandleClose(g_release);
}

}  // namespace
