/*
 * Runs a console program with its output and error streams piped and copies what it prints into a
 * report while it runs. DiagExecCapture blocks its caller and uses one reader thread per pipe;
 * DiagExecStart puts that same work on another thread and returns the handle. The report and the
 * cancel event are borrowed, so both must outlive the run.
 */
#include "App/DiagExec.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Exe/ExeThreadList.h"
#include "Os/OsExec.h"
#include "Os/OsStrFile.h"

#include <memory>
#include <string>
#include <vector>

namespace IDiagExec {

constexpr uint32_t READ_BYTES = 8192;
constexpr uint32_t TERMINATED_CODE = 1;

struct Reader {
    OsHandle pipe;
    CDiagReport * report;
};

uint32_t ReaderProc(ExeThreadRec * thread) {
    const auto * reader = reinterpret_cast<const Reader *>(thread->param);
    std::vector<char> block(READ_BYTES);
    std::string pending;
    while (uint32_t bytes = OsExecReadPipe(reader->pipe, block.data(), READ_BYTES))
        DiagExecTakeLines(pending, block.data(), bytes, READ_BYTES, reader->report);
    // A last line without its line feed.
    reader->report->Append(pending);
    return 0;
}

struct Job {
    // A copy, so the caller's text may go as soon as DiagExecStart returns.
    std::string commandLine;
    CDiagReport * report;
    OsHandle cancelEvent;
};

uint32_t ExecProc(ExeThreadRec * thread) {
    // Takes over the job that DiagExecStart allocated and deletes it when the capture ends.
    std::unique_ptr<Job> job(reinterpret_cast<Job *>(thread->param));
    DiagExecCapture(job->commandLine.c_str(), job->report, job->cancelEvent);
    return 0;
}

} // namespace IDiagExec

void DiagExecTakeLines(std::string & pending, const char data[], size_t bytes, size_t blockBytes,
                       CDiagReport * report) {
    pending.append(data, bytes);
    // A full block is passed on whole, even if it ends inside a line, which keeps `pending` from
    // growing during heavy output.
    if (bytes == blockBytes) {
        report->Append(pending);
        pending.clear();
        return;
    }
    // With "ab" pending and "c\nde" arriving, "abc\n" is reported and "de" waits.
    size_t end = pending.rfind('\n');
    if (end == std::string::npos)
        return;
    report->Append(pending.data(), end + 1);
    pending.erase(0, end + 1);
}

std::string DiagSystemCommand(const char program[], const char arguments[]) {
    wchar_t folder[OS_PATH_CHARS];
    if (!OsGetSystemFolder(folder, OS_PATH_CHARS))
        folder[0] = 0;
    // The quotes keep a folder name with spaces in one piece.
    std::string command = "\"";
    command.append(DiagAnsi(folder)).append("\\").append(program).append(".exe\" ").append(arguments);
    return command;
}

void DiagExecCapture(const char commandLine[], CDiagReport * report, OsHandle cancelEvent) {
    using namespace IDiagExec;
    report->Printf("*--> %s <--*\n", commandLine);
    wchar_t wide[1024];
    OsToWide(wide, commandLine, 1024);
    OsPipedProcess process{};
    const char * failedStep = "";
    uint32_t error = 0;
    if (!OsExecStartPiped(wide, &process, &failedStep, &error)) {
        report->Printf("%s() failed %u\n%s\n", failedStep, unsigned(error), DiagErrorText(error).c_str());
        return;
    }
    // Both pipes are read at once, because a program blocks when a pipe nobody reads fills up. The
    // readers point into this array, so they must end before it goes out of scope.
    Reader readers[2] = {{process.output, report}, {process.error, report}};
    OsHandle threads[2] = {};
    for (unsigned i = 0; i < 2; ++i)
        threads[i] = ExeThreadCreate(ReaderProc, reinterpret_cast<uintptr_t>(&readers[i]), L"Reader");
    const OsHandle waits[2] = {process.process, cancelEvent};
    uint32_t which = OsWaitAny(waits, 2, OS_WAIT_INFINITE);
    // Index 0 means the program ended by itself; 1 is the cancel event, and other results are a
    // failed wait. In the last two cases it is ended here.
    if (which != 0) {
        if (which != 1)
            report->Printf("'%s' failed to end\n", commandLine);
        OsExecTerminate(process.process, TERMINATED_CODE);
        OsThreadWait(process.process, OS_WAIT_INFINITE);
    }
    // Joining first puts the exit code after the last output line and leaves no reader on a pipe
    // when it is closed.
    for (OsHandle thread : threads)
        ExeThreadWaitClose(thread);
    uint32_t code = 0;
    if (OsExecExitCode(process.process, &code) && code != 0)
        report->Printf("'%s' exit code %d\n", commandLine, int(code));
    OsHandleClose(process.output);
    OsHandleClose(process.error);
    OsHandleClose(process.process);
}

OsHandle DiagExecStart(const char commandLine[], CDiagReport * report, OsHandle cancelEvent) {
    auto * job = new IDiagExec::Job{commandLine, report, cancelEvent};
    // A thread that cannot start is a fatal assertion of ExeThreadCreate.
    return ExeThreadCreate(IDiagExec::ExecProc, reinterpret_cast<uintptr_t>(job), L"Exec");
}
