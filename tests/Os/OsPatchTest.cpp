/*
 * Exercises the steps of replacing a program file and starting it: building the command line,
 * choosing names beside the target, writing the image past locked or running files, and taking the
 * named mutex. Most tests work in a temporary folder, but those that move or start files use the
 * test program's own folder, because an elevated run is refused elsewhere. Locked files are
 * imitated by handles with a chosen share mode, and other holders of the mutex by threads. Handles
 * must be closed before the contents of an exclusively held file can be compared.
 */
#include "Os/OsPatch.h"
#include "Os/OsCmd.h"
#include "Os/OsPath.h"
#include "Os/OsSystem.h"
#include "Base/rtl/Log.h"
#include "OsTestUtil.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <windows.h>

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file, so a comparison
// with "" does not prove that the file exists.
std::string ReadAll(const std::wstring & path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A handle on the file that shares nothing (as a running writer would hold it).
HANDLE Hold(const std::wstring & path, DWORD share = 0) {
    // OPEN_ALWAYS creates the file when it is not there, so a name can be occupied before anything
    // has been written to it.
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS, 0, nullptr);
}

// The result keeps its trailing separator, because the file name begins just after it. Callers
// append a bare name without adding one.
std::wstring OwnFolder() {
    wchar_t own[OS_PATH_CHARS];
    PathGetExeFile(own, OS_PATH_CHARS);
    return std::wstring(own, size_t(PathFindFileName(own) - own));
}

// One row of the command line test: the line the process was started with, whether "-image" is to
// be added, and the line expected for the new program.
struct LineCase {
    const wchar_t * current;
    bool image;
    const wchar_t * expected;
};

} // namespace

TEST(OsPatch, CommandLineTakesTheCurrentArguments) {
    // Only the program name is replaced. Everything from the first blank after it is carried over
    // as it stands, so the two spaces, the tab and the inner quotes of the sixth row survive, and
    // "-image" goes last.
    const LineCase cases[] = {
        {L"\"C:\\a b\\Ov.exe\" one two", false, L"\"P.exe\" one two"},
        {L"Ov.exe", false, L"\"P.exe\""},
        {L"Ov.exe -x", true, L"\"P.exe\" -x -image"},
        {L"\"Ov.exe", false, L"\"P.exe\""},            // no closing quote: no arguments
        {L"\"Ov.exe\"-x y", false, L"\"P.exe\" y"},    // from the first blank after the quote
        {L"Ov.exe  -a\t\"b c\"", false, L"\"P.exe\"  -a\t\"b c\""},
        {L"", true, L"\"P.exe\" -image"},
    };
    for (const LineCase & c : cases)
        EXPECT_EQ(OsPatchCommandLine(L"P.exe", c.current, c.image), c.expected) << c.current;
}

TEST(OsPatch, NamesBesideTheTarget) {
    // Only a dot after the last separator starts an extension. The one in "d.x" must not, or the
    // second call would cut the path inside the folder name.
    EXPECT_EQ(OsPatchSibling(L"C:\\d.x\\Game.exe", L"tmp"), L"C:\\d.x\\Game.tmp");
    EXPECT_EQ(OsPatchSibling(L"C:\\d.x\\Game", L"tmp"), L"C:\\d.x\\Game.tmp");
    EXPECT_EQ(OsPatchSibling(L"C:\\d\\Game.tmp", L"exe"), L"C:\\d\\Game.exe");
    // The number replaces the extension and is padded to three digits, so 7 gives ".007".
    EXPECT_EQ(OsPatchNumbered(L"C:\\d\\Game.exe", 7), L"C:\\d\\Game.007");
    EXPECT_EQ(OsPatchNumbered(L"C:\\d\\Game.exe", 999), L"C:\\d\\Game.999");
}

TEST(OsPatch, WritesInPiecesTruncatesAndReadsBack) {
    CTestFolder folder;
    std::wstring path = folder / L"Game.tmp";
    std::string big(200000, '\0');
    // i * 7 alone repeats every 256 bytes, so each 64 KiB block would look the same. The second
    // term shifts the pattern by one per block: byte 0 is 0 and byte 65536 is 1. A block written
    // twice or in the wrong place therefore shows up.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + i / 65536);
    ASSERT_TRUE(OsPatchWriteFile(path.c_str(), big.data(), big.size(), 0));
    EXPECT_EQ(ReadAll(path), big);
    // A shorter image leaves no tail of the longer one, also over a read-only file.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(OsPatchWriteFile(path.c_str(), "short", 5, 0));
    EXPECT_EQ(ReadAll(path), "short");
    std::vector<uint8_t> back;
    ASSERT_TRUE(OsPatchReadFile(path.c_str(), &back));
    EXPECT_EQ(std::string(back.begin(), back.end()), "short");
    // A null pointer is valid with a length of zero and must still cut the file to nothing.
    ASSERT_TRUE(OsPatchWriteFile(path.c_str(), nullptr, 0, 0));
    // The vector still holds "short" from the read above, so this also checks that old contents
    // are dropped.
    ASSERT_TRUE(OsPatchReadFile(path.c_str(), &back));
    EXPECT_TRUE(back.empty());
    EXPECT_FALSE(OsPatchReadFile((folder / L"missing.bin").c_str(), &back));
}

TEST(OsPatch, LockedTemporaryNameSendsTheImageToNumberedNames) {
    CTestFolder folder;
    std::wstring target = folder / L"Game.exe";
    folder.WriteFile(L"Game.exe", "old");
    // The handle shares nothing, so the preferred name cannot be opened and the image has to go to
    // the first numbered one.
    HANDLE tmp = Hold(folder / L"Game.tmp");
    ASSERT_NE(tmp, INVALID_HANDLE_VALUE);
    EXPECT_EQ(OsPatchWriteImage(target.c_str(), "new", 3), folder / L"Game.000");
    // With ".000" blocked as well, the search must go on to ".001" instead of giving up.
    HANDLE first = Hold(folder / L"Game.000");
    EXPECT_EQ(OsPatchWriteImage(target.c_str(), "newer", 5), folder / L"Game.001");
    // Both handles shut out every other open, so they have to go before the files are read back.
    CloseHandle(first);
    CloseHandle(tmp);
    EXPECT_EQ(ReadAll(folder / L"Game.001"), "newer");
    EXPECT_EQ(ReadAll(folder / L"Game.tmp"), "");
    // Free again: ".tmp" is the name.
    EXPECT_EQ(OsPatchWriteImage(target.c_str(), "again", 5), folder / L"Game.tmp");
}

// Beside the test program: an elevated run moves files aside only in the program's folder.
TEST(OsPatch, NameInUseIsMovedAside) {
    const std::wstring game = OwnFolder() + L"PatchMoveTest.exe";
    const std::wstring aside = OwnFolder() + L"PatchMoveTest.000";
    std::ofstream(std::filesystem::path(game), std::ios::binary) << "running";
    // A leftover under the aside name must not stop the move; the file moved there takes its
    // place.
    std::ofstream(std::filesystem::path(aside), std::ios::binary) << "stale";
    // A running program can be renamed but not written.
    HANDLE running = Hold(game, FILE_SHARE_READ | FILE_SHARE_DELETE);
    ASSERT_NE(running, INVALID_HANDLE_VALUE);
    // The open handle follows the renamed file, so the write creates a new file under the old
    // name. That is why "running" is found under the aside name afterwards.
    EXPECT_TRUE(OsPatchWriteFile(game.c_str(), "fresh", 5, 0));
    CloseHandle(running);
    EXPECT_EQ(ReadAll(game), "fresh");
    EXPECT_EQ(ReadAll(aside), "running");
    DeleteFileW(game.c_str());
    DeleteFileW(aside.c_str());
}

TEST(OsPatch, SharingViolationsAreRetriedWithinTheTime) {
    CTestFolder folder;
    std::wstring path = folder / L"Game.exe";
    HANDLE held = Hold(path);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // With no time to wait, the open has to fail while the handle is held.
    EXPECT_EQ(OsPatchOpenFile(path.c_str(), true, 0), OS_INVALID_HANDLE);
    // The handle is closed after about 200 ms, well within the 5000 ms allowed below, so the open
    // succeeds only if it keeps trying.
    std::thread release([held] {
        Sleep(200);
        CloseHandle(held);
    });
    OsHandle file = OsPatchOpenFile(path.c_str(), true, 5000);
    release.join();
    EXPECT_NE(file, OS_INVALID_HANDLE);
    OsCloseHandle(file);
}

TEST(OsPatch, AFileThatCannotBeReadStaysWhereItIs) {
    CTestFolder folder;
    folder.WriteFile(L"Game.tmp", "image");
    HANDLE held = Hold(folder / L"Game.tmp");
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(OsPatchReadFile((folder / L"Game.tmp").c_str(), &bytes));
    CloseHandle(held);
    EXPECT_EQ(ReadAll(folder / L"Game.tmp"), "image");
    // Moving a blocked file aside belongs to writing. A failed read must not rename anything.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / L"Game.000"));
}

// Once with the wide start and once with the Windows 9x one.
class OsPatchStart : public COsModeTest {};
OS_MODE_TESTS(OsPatchStart);

TEST_P(OsPatchStart, FailuresLogTheProgramButNeverThePassword) {
    // The command line carries a password, which the captured log is searched for at the end.
    OsCmdSetLineForTest(L"\"Ov.exe\" -email a@b.c -password hunter2 -character x");
    LogCapture * capture = LogCaptureOpen(false);
    // The path lies in the program's own folder so that an elevated run gets as far as trying to
    // start it, and fails only because there is no such file.
    std::wstring missing = OwnFolder() + L"no_such_patch_program.exe";
    EXPECT_FALSE(OsPatchExec(missing.c_str(), true));
    std::wstring lines;
    uint32_t level = 0;
    while (const wchar_t * line = LogCaptureNext(capture, &level))
        lines += std::wstring(line) + L"\n";
    LogCaptureClose(capture);
    OsCmdSetLineForTest(nullptr);
    // Both ways of starting a program must have been tried and logged, the second after the first
    // has failed.
    EXPECT_NE(lines.find(L"CreateProcess(" + missing + L") failed"), std::wstring::npos) << lines;
    EXPECT_NE(lines.find(L"WinExec("), std::wstring::npos) << lines;
    EXPECT_EQ(lines.find(L"hunter2"), std::wstring::npos) << lines;
}

TEST(OsPatch, ElevatedRunsTouchOnlyTheProgramFolder) {
    CTestFolder folder;
    std::wstring own = OwnFolder() + L"any.exe";
    std::wstring elsewhere = folder / L"any.exe";
    EXPECT_TRUE(OsPatchMayTouch(own.c_str()));
    std::printf("elevated: %d\n", int(OsProcessIsElevated()));
    // Without elevation every folder is allowed; with it, a folder other than the program's own is
    // refused.
    EXPECT_EQ(OsPatchMayTouch(elsewhere.c_str()), !OsProcessIsElevated());
    if (OsProcessIsElevated()) {
        EXPECT_FALSE(OsPatchExec(elsewhere.c_str(), false));
    }
}

TEST(OsPatch, UserAccessKeepsTheFileUsable) {
    CTestFolder folder;
    folder.WriteFile(L"Game.exe", "x");
    EXPECT_TRUE(OsSetFileUserAccess((folder / L"Game.exe").c_str(), true));
    // The changed access rights must still let this process replace the contents.
    EXPECT_TRUE(OsPatchWriteFile((folder / L"Game.exe").c_str(), "yz", 2, 0));
    EXPECT_EQ(ReadAll(folder / L"Game.exe"), "yz");
}

TEST(OsPatch, TheMutexIsTakenAndReleased) {
    OsPatchLock();
    OsPatchLock();  // one handle per process
    // A mutex belongs to a thread and lets its owner in again at once, so the waits below have to
    // run on other threads to prove anything.
    HANDLE other = OpenMutexA(SYNCHRONIZE, FALSE, "TLR-Mutex-OsPatch");
    ASSERT_NE(other, nullptr);
    // Held by this thread: another thread cannot take it.
    std::thread waiter([other] { EXPECT_EQ(WaitForSingleObject(other, 100), DWORD(WAIT_TIMEOUT)); });
    waiter.join();
    // One unlock has to undo both locks. If this thread still owned the mutex, the taker would
    // time out.
    OsPatchUnlock();
    std::thread taker([other] {
        // Other processes of the same mutex (the cross-process check) may hold it for a while.
        DWORD wait = WaitForSingleObject(other, 10000);
        EXPECT_TRUE(wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) << wait;
        ReleaseMutex(other);
    });
    taker.join();
    CloseHandle(other);
}

// Three holders: one ends owning the mutex, one waits on it while this thread takes it over
// and starts over with a mutex of its own.
TEST(OsPatch, AnAbandonedMutexIsReleasedBeforeStartingOver) {
    HANDLE kept = nullptr;
    for (int attempt = 0; attempt < 50 && !kept; ++attempt) {
        std::thread owner([&kept] {
            // Ownership is granted only when this call creates the mutex. If it already existed,
            // the thread does not own it and could not abandon it.
            HANDLE mutex = CreateMutexA(nullptr, TRUE, "TLR-Mutex-OsPatch");
            if (GetLastError() == ERROR_ALREADY_EXISTS) {  // another program's turn: try again
                CloseHandle(mutex);
                return;
            }
            // The thread ends without releasing, which makes the mutex abandoned, while the open
            // handle keeps the object alive for the steps below.
            kept = mutex;  // ends owning it
        });
        owner.join();
        if (!kept)
            Sleep(100);
    }
    ASSERT_NE(kept, nullptr);
    // Opened before "kept" is closed; otherwise the last handle would go and the abandoned mutex
    // with it.
    HANDLE other = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, "TLR-Mutex-OsPatch");
    ASSERT_NE(other, nullptr);
    CloseHandle(kept);
    DWORD waited = 0;
    std::thread waiter([other, &waited] {
        Sleep(300);  // until this thread has taken the abandoned mutex
        waited = WaitForSingleObject(other, 5000);
        if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
            ReleaseMutex(other);
        CloseHandle(other);
    });
    // This wait receives the abandoned mutex. It must be released before a new one is made, or
    // this thread would go on owning the old object and the waiter would time out.
    OsPatchLock();
    // Joining before the unlock shows that the old mutex was released while locking, not by the
    // unlock.
    waiter.join();
    // WAIT_ABANDONED would mean that the last owner ended without releasing, so only a plain
    // success will do.
    EXPECT_EQ(waited, DWORD(WAIT_OBJECT_0));
    OsPatchUnlock();
}

TEST(OsPatch, ElevatedWritesMoveNothingAsideOutsideTheProgramFolder) {
    if (!OsProcessIsElevated())
        GTEST_SKIP() << "not elevated";
    CTestFolder folder;
    folder.WriteFile(L"Game.exe", "running");
    folder.WriteFile(L"Game.000", "someone else's");
    // The share mode forbids writing but allows renaming, so only the folder rule can keep the
    // file from being moved aside.
    HANDLE running = Hold(folder / L"Game.exe", FILE_SHARE_READ | FILE_SHARE_DELETE);
    EXPECT_FALSE(OsPatchWriteFile((folder / L"Game.exe").c_str(), "fresh", 5, 0));
    CloseHandle(running);
    EXPECT_EQ(ReadAll(folder / L"Game.000"), "someone else's");
    EXPECT_EQ(ReadAll(folder / L"Game.exe"), "running");
}

TEST(OsPatch, AnImageThatCannotStartIsFatal) {
    const std::wstring target = OwnFolder() + L"PatchFatalTest.exe";
    std::ofstream(std::filesystem::path(target), std::ios::binary) << "not a program";
    // The fatal error is caught as a value, so the test goes on and can look at its text.
    TestAssertion failure = TestCatchAssert([&] { OsPatchRun(nullptr, 0, target.c_str(), false); });
    // The failure cuts the run short, so the lock is released here for the tests that follow.
    OsPatchUnlock();
    DeleteFileW(target.c_str());
    // Position 0 means that the message begins with this text; the next check wants the file name
    // directly before the closing quote.
    EXPECT_EQ(failure.expression.find("Unable to execute patch file '"), 0u) << failure.expression;
    EXPECT_NE(failure.expression.find("PatchFatalTest.exe'"), std::string::npos) << failure.expression;
}
