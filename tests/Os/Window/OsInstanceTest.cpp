/*
 * Checks the single-instance guard and the clipboard, partly against a second process. For that a
 * test starts this same program again with one disabled test selected and hands it a scratch
 * folder through the environment. In the instance test the two sides keep in step with marker
 * files: the child writes "ready" once its window is up, and the parent writes "stop" when it is
 * done. The parent collects the child's exit code before it removes the folder, because the child
 * still looks there for "stop".
 */
#include "Base/rtl/Array.h"
#include "Base/rtl/Clipboard.h"
#include "Os/OsClipboard.h"
#include "Os/OsInstance.h"
#include "Os/OsPath.h"
#include "Os/OsThread.h"
#include "Os/OsWindow.h"
#include "Support/TestAssert.h"

#include <process.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
constexpr char FIRST_TITLE[] = "Instance test first";
// The last two characters lie outside ASCII, so a narrowing on the way through the clipboard would
// show.
constexpr wchar_t PASTED[] = L"From another process \u00e9\u4e2d";

bool HaveDisplay() {
    return std::getenv("DISPLAY") != nullptr;
}

// A scratch folder shared with a child process (named in its environment).
fs::path ChildFolder() {
    // The child has to take this branch: a name built from its own process id would be a different
    // folder. Once StartChild has set the variable, the parent comes this way too and gets the
    // same path as before.
    if (const char * folder = std::getenv("OV_TEST_CHILD_FOLDER"))
        return folder;
    return fs::temp_directory_path() / ("ov_instance_" + std::to_string(_getpid()));
}

bool WaitForFile(const fs::path & path, int seconds = 30) {
    // 30 seconds make 3000 looks, 10 ms apart.
    for (int i = 0; i < seconds * 100 && !fs::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(path);
}

void Touch(const fs::path & path) {
    std::ofstream(path) << "x";
}

// This test program run again with one disabled test; returns the process handle.
intptr_t StartChild(const char test[]) {
    fs::create_directories(ChildFolder());
    std::string variable = "OV_TEST_CHILD_FOLDER=" + ChildFolder().string();
    // Changes this process's own environment, which the spawned child inherits, so it must come
    // before the spawn.
    _putenv(variable.c_str());
    std::wstring filter = L"--gtest_filter=" + std::wstring(test, test + std::strlen(test));
    wchar_t program[260] = {};
    PathGetExeFile(program, 260);
    return _wspawnl(_P_NOWAIT, program, program, L"--gtest_also_run_disabled_tests", filter.c_str(), nullptr);
}

int EndChild(intptr_t child) {
    // Stays a failure value if the wait yields no exit code, so a comparison with 0 fails.
    int code = -1;
    _cwait(&code, child, 0);
    return code;
}

class CPumpWindow : public COsWindow {};

} // namespace

// The first instance: holds the mutex, shows a window with the title and runs until told to stop.
TEST(OsInstanceChild, DISABLED_RunsAsFirstInstance) {
    uint32_t notFound = 9;
    ASSERT_FALSE(OsActivateExistingInstance(FIRST_TITLE, &notFound));
    CPumpWindow window;
    ASSERT_TRUE(OsWindowCreate(&window, FIRST_TITLE, 200, 100, true));
    // The timer keeps messages coming, so a waiting pump returns and the loop can look for "stop".
    // The 30000 / 20 = 1500 turns end the child after about 30 seconds if the parent never writes
    // the file.
    OsWindowSetTimer(&window, 20);
    // Only now, with the window open, may the parent start to look for it.
    Touch(ChildFolder() / "ready");
    for (int i = 0; i < 30000 / 20 && !fs::exists(ChildFolder() / "stop") && OsWindowPump(true); ++i) {
    }
    OsWindowDestroy(&window);
}

TEST(OsInstanceChild, DISABLED_CopiesToClipboard) {
    ASSERT_TRUE(ClipboardWriteText(PASTED));
}

TEST(OsInstance, SecondInstanceBringsTheFirstToTheFront) {
    if (!HaveDisplay())
        GTEST_SKIP() << "needs a display";
    fs::remove_all(ChildFolder());
    intptr_t child = StartChild("OsInstanceChild.DISABLED_RunsAsFirstInstance");
    ASSERT_NE(child, -1);
    ASSERT_TRUE(WaitForFile(ChildFolder() / "ready"));
    uint32_t notFound = 9;
    EXPECT_TRUE(OsActivateExistingInstance(FIRST_TITLE, &notFound));
    EXPECT_EQ(notFound, 0u);

    // A window of ours takes the front; the guard gives it back to the first instance.
    CPumpWindow mine;
    ASSERT_TRUE(OsWindowCreate(&mine, "Second instance", 200, 100, true));
    // Our window must really be in front first. Otherwise the first instance might still be there,
    // and the check below would pass without the guard doing anything.
    for (int i = 0; i < 200 && OsWindowGetForeground() != OsWindowGetHandle(&mine); ++i) {
        OsWindowPump(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(OsWindowGetForeground(), OsWindowGetHandle(&mine));
    EXPECT_TRUE(OsActivateExistingInstance(FIRST_TITLE, &notFound));
    EXPECT_EQ(notFound, 0u);
    // The other process takes the activation in its own time.
    wchar_t title[64] = {};
    for (int i = 0; i < 300 && std::wstring(title) != L"Instance test first"; ++i) {
        OsWindowPump(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Cleared on each turn, so a title read earlier does not remain when no window is in
        // front.
        title[0] = 0;
        if (OsWindow foreground = OsWindowGetForeground())
            OsGetWindowText(foreground, title, 64);
    }
    EXPECT_STREQ(title, L"Instance test first");

    Touch(ChildFolder() / "stop");
    EXPECT_EQ(EndChild(child), 0);
    OsWindowDestroy(&mine);
    fs::remove_all(ChildFolder());
}

TEST(OsInstance, AbandonedMutexAndTimeout) {
    // A thread that ends while holding the mutex abandons it: the next caller takes it over.
    bool first = true;
    // The join matters: the thread must have ended before the next call, or the mutex would still
    // be held and not abandoned.
    std::thread([&] {
        uint32_t notFound = 9;
        first = !OsActivateExistingInstance("Instance test abandoned", &notFound);
    }).join();
    EXPECT_TRUE(first);
    uint32_t notFound = 9;
    EXPECT_FALSE(OsActivateExistingInstance("Instance test abandoned", &notFound));
    EXPECT_EQ(notFound, 0u);

    // An instance that holds the mutex but shows no window: found, but not in time.
    OsHandle held = OsEventCreate(true, false);
    OsHandle release = OsEventCreate(true, false);
    // The holder is a separate thread because a Windows mutex lets its owning thread take it
    // again. The "held" event keeps the main thread from asking before the holder owns it.
    std::thread holder([&] {
        uint32_t ignored = 0;
        EXPECT_FALSE(OsActivateExistingInstance("Instance test silent", &ignored));
        OsEventSet(held);
        OsEventWait(release, OS_WAIT_INFINITE);
    });
    OsEventWait(held, OS_WAIT_INFINITE);
    // Shortens the search for a window that will never appear; the longer wait is put back after
    // the check.
    OsInstanceSetWaitForTest(300);
    notFound = 9;
    EXPECT_TRUE(OsActivateExistingInstance("Instance test silent", &notFound));
    EXPECT_EQ(notFound, 1u);
    OsInstanceSetWaitForTest(60000);
    // Must precede the join, since the holder sleeps on this event until it is set.
    OsEventSet(release);
    holder.join();
    OsHandleClose(held);
    OsHandleClose(release);
}

TEST(OsClipboard, CopyAndPaste) {
    if (!HaveDisplay())
        GTEST_SKIP() << "needs a display";
    const std::wstring text = L"Clipboard \u00e9\u4e2d text";
    ASSERT_TRUE(ClipboardWriteText(text.c_str()));
    struct Case {
        size_t maxChars;
        std::wstring expected;
    };
    // The limit and the returned count both include the terminating zero: a limit of 4 gives "Cli"
    // and returns 4, and a limit of 1 leaves room for the zero alone.
    const Case cases[] = {{64, text}, {1, L""}, {4, L"Cli"}, {text.size() + 1, text}};
    for (const Case & c : cases) {
        TArray<wchar_t> pasted;
        EXPECT_EQ(ClipboardReadText(c.maxChars, &pasted), c.expected.size() + 1) << c.maxChars;
        EXPECT_EQ(std::wstring(pasted.Data()), c.expected) << c.maxChars;
    }
    // The output array must come in empty; one that already has an element is an assertion.
    TArray<wchar_t> used;
    *used.Append(1) = L'x';
    EXPECT_ASSERTS(ClipboardReadText(8, &used));

    // Text that another process copied.
    intptr_t child = StartChild("OsInstanceChild.DISABLED_CopiesToClipboard");
    ASSERT_NE(child, -1);
    EXPECT_EQ(EndChild(child), 0);
    // The child has ended by now, so the text has to outlive the process that copied it.
    TArray<wchar_t> pasted;
    ClipboardReadText(64, &pasted);
    EXPECT_EQ(std::wstring(pasted.Data()), PASTED);
    fs::remove_all(ChildFolder());

    // The base library's forwarders reach the same clipboard.
    ASSERT_TRUE(ClipboardCopy(L"forwarded"));
    TArray<wchar_t> forwarded;
    // Nine letters and the terminating zero.
    EXPECT_EQ(ClipboardPaste(64, &forwarded), 10u);
    EXPECT_EQ(std::wstring(forwarded.Data()), L"forwarded");
}
