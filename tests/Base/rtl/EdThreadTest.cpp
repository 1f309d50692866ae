/*
 * Checks how threads are captured and written to a report: the section for the calling thread, a
 * procedure run on a stack of its own, and the deadlock report over several threads. The first
 * test reads its text from a CTestReport, while the deadlock test has to read the crash log file.
 * That test uses live CBusyThread objects, whose counters show whether they run again afterwards.
 */
#include "Base/rtl/EdError.h"
#include "Base/rtl/EdReport.h"
#include "EdTestSupport.h"
#include "Exe/ExeThread.h"

#include <cwchar>
#include <string>
#include <thread>


TEST(EdThread, SectionOfTheCurrentThread) {
    OsCrashContext context;
    OsCrashCaptureCallerContext(&context);
    OsCrashRegisters registers{};
    OsCrashGetRegisters(&context, &registers);
    // The context is this function's own: its stack pointer lies just below a local.
    EXPECT_LT(registers.sp, reinterpret_cast<uintptr_t>(&context) + sizeof(context) + 4096);
    // Allows one page of 4096 bytes either way around the local, enough to tell this function's
    // frame from a context taken elsewhere.
    EXPECT_GE(registers.sp + 4096, reinterpret_cast<uintptr_t>(&context));

    CTestReport report;
    OsCrashSymbols * symbols = OsCrashSymInitialize();
    EdReportThread(report.Get(), symbols, OsCrashCurrentThread(), L"Main", &context, true);
    OsCrashSymCleanup(symbols);
    std::string text = report.Text();
    // A search backwards from position 0 can match only there, so this checks how the text begins.
    EXPECT_EQ(text.rfind("*--> MainThread 0xfffffffe <--*\r\n", 0), 0u) << text;
#if defined(__x86_64__)
    EXPECT_NE(text.find("\r\nrip="), std::string::npos);
    EXPECT_NE(text.find(" r15="), std::string::npos);
#else
    EXPECT_NE(text.find("\r\neip="), std::string::npos);
#endif
    for (const char * header : {"*--> Code <--*\r\n", "*--> Trace <--*\r\n", "*--> Stack <--*\r\n"})
        EXPECT_EQ(EdTestCount(text, header), 1u) << header;
    // Code: six lines around the instruction pointer; stack: 64 lines of the test's stack.
    size_t code = text.find("*--> Code <--*"), trace = text.find("*--> Trace <--*"),
           stack = text.find("*--> Stack <--*");
    // One line end for the heading, six for the code lines and one for the blank line that closes
    // the section.
    EXPECT_EQ(EdTestCount(text.substr(code, trace - code), "\r\n"), 1u + 6u + 1u);
    EXPECT_EQ(EdTestCount(text.substr(stack), "\r\n"), 1u + 64u + 1u);
    // The walk goes from this test through the test framework into the program's start.
    EXPECT_GE(EdTestCount(text.substr(trace, stack - trace), "Pc:"), 4u) << text.substr(trace, stack - trace);
}

TEST(EdThread, FreshStack) {
    struct Call {
        uintptr_t callerLocal;
        uintptr_t local;
    } call{reinterpret_cast<uintptr_t>(&call), 0};
    // The second round shows that the caller can go on, and call again, after the first return.
    for (int i = 0; i < 2; ++i) {
        // Cleared each round, so an address left by the first cannot pass for the second.
        call.local = 0;
        OsCrashRunOnFreshStack(64 * 1024, [](void * argument) {
            auto * c = static_cast<Call *>(argument);
            // The address of the procedure's own local tells which stack it runs on.
            c->local = reinterpret_cast<uintptr_t>(&c);
        }, &call);
        ASSERT_NE(call.local, 0u);
        uintptr_t distance =
            call.local > call.callerLocal ? call.local - call.callerLocal : call.callerLocal - call.local;
        // The distance must exceed 1 MiB, while a plain nested call would put its local close to
        // the caller's.
        EXPECT_GT(distance, uintptr_t(1) << 20) << "the procedure ran on the caller's stack";
    }
}

TEST(EdThread, RoutineDeadlockCheckGoesToTheCrashLogOnly) {
    EdTestDataFolder();
    CBusyThread one(L"WorkerOne"), two(L"WorkerTwo");
    ExeThreadRec self{};
    self.id = OsCrashCurrentThreadId();
    self.handle = OsCrashCurrentThread();
    std::wcscpy(self.name, L"Test");
    // The calling thread is in the list too, yet it must get no section: "TestThread" is expected
    // zero times below.
    ExeThreadRec * threads[] = {one.Record(), &self, two.Record()};
    // The log may already hold reports, so only the text past this size is judged.
    size_t before = EdTestReadCrashLog().size();

    EdReportDeadlock(threads, 3, nullptr);

    std::string added = EdTestReadCrashLog().substr(before);
    EXPECT_EQ(added.rfind("*--> Crash <--*\r\nCheck Deadlock\r\n", 0), 0u) << added.substr(0, 200);
    EXPECT_EQ(EdTestCount(added, "*--> System <--*"), 1u);
    EXPECT_EQ(EdTestCount(added, "*--> WorkerOneThread 0x"), 1u);
    EXPECT_EQ(EdTestCount(added, "*--> WorkerTwoThread 0x"), 1u);
    EXPECT_LT(added.find("WorkerOneThread"), added.find("WorkerTwoThread"));
    EXPECT_EQ(EdTestCount(added, "TestThread"), 0u);
    EXPECT_EQ(EdTestCount(added, "*--> Stack <--*"), 2u);
    EXPECT_EQ(EdTestCount(added, "THIS ONE IS DEADLOCKED"), 0u);
    EXPECT_FALSE(EdIsCrashed());
    // Both threads were let go again.
    for (CBusyThread * thread : {&one, &two}) {
        uint64_t count = thread->Count();
        // A thread that was still suspended would keep this loop waiting and hang the test instead
        // of failing an expectation.
        while (thread->Count() == count)
            std::this_thread::yield();
    }
}
