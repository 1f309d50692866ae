// The archive survives its writer being killed: a child process of this program writes and
// commits streams in a loop, noting each id once its commit is on the disk; the parent kills it
// at random moments, reopens the archive and reads back every noted stream.
#include "Base/rtl/Crc.h"
#include "FileTestSupport.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

constexpr uint32_t ROUNDS = 50;
constexpr uint32_t IDS_PER_ROUND = 1000000;
constexpr uint32_t SEED = 20261214;

std::string Payload(uint32_t id) {
    const size_t size = 1 + (id * 7919u) % 40000;
    return id % 3 ? FileLayerTest::Text(size, id) : FileLayerTest::Noise(size, id);
}

std::wstring Env(const wchar_t name[]) {
    wchar_t value[MAX_PATH] = {};
    GetEnvironmentVariableW(name, value, MAX_PATH);
    return value;
}

std::set<uint32_t> ReadNoted(const std::wstring & path) {
    std::set<uint32_t> ids;
    if (FILE * log = _wfopen(path.c_str(), L"r")) {
        unsigned id = 0;
        while (std::fscanf(log, "%u", &id) == 1)
            ids.insert(id);
        std::fclose(log);
    }
    return ids;
}

class KillLoop : public FileLayerTest {};

// The child: started by the parent below with its paths in the environment.
TEST(KillLoopChild, DISABLED_Child) {
    const std::wstring archivePath = Env(L"OV_KILL_ARCHIVE");
    const std::wstring logPath = Env(L"OV_KILL_LOG");
    const uint32_t first = uint32_t(std::wcstoul(Env(L"OV_KILL_FIRST").c_str(), nullptr, 10));
    ASSERT_FALSE(archivePath.empty());
    uint32_t error = 0;
    CExeFile * file = ExeFileOpenArchive(archivePath.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    ASSERT_NE(file, nullptr);
    FILE * log = _wfopen(logPath.c_str(), L"a");
    ASSERT_NE(log, nullptr);
    for (uint32_t id = first; id < first + IDS_PER_ROUND; ++id) {
        const std::string bytes = Payload(id);
        bool opened = false;
        ExeFileStreamWrite(file, id, 0, bytes.data(), uint32_t(bytes.size()), id % 2 ? uint32_t(EXE_FILE_WRITE_RAW) : 0u,
                           &opened);
        ExeFileStreamRelease(file, id, 0, &opened);
        if (id % 5 == 0)
            ExeFileDeleteId(file, id - 4);  // deletes free space for reuse
        ASSERT_TRUE(ExeFileArchiveWaitCommit(file));
        std::fprintf(log, "%u\n", id);
        std::fflush(log);
    }
}

TEST_F(KillLoop, DISABLED_CommittedStreamsSurviveTerminateProcess) {
    std::printf("kill loop seed %u\n", SEED);
    std::mt19937 random(SEED);
    wchar_t program[MAX_PATH];
    ASSERT_TRUE(GetModuleFileNameW(nullptr, program, MAX_PATH));
    const std::wstring archivePath = Path(L"kill.dat"), logPath = Path(L"kill.log");
    SetEnvironmentVariableW(L"OV_KILL_ARCHIVE", archivePath.c_str());
    SetEnvironmentVariableW(L"OV_KILL_LOG", logPath.c_str());
    std::set<uint32_t> kept;  // committed and not deleted
    size_t notedBefore = 0;
    for (uint32_t round = 0; round < ROUNDS; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        SetEnvironmentVariableW(L"OV_KILL_FIRST", std::to_wstring(round * IDS_PER_ROUND + 1).c_str());
        std::wstring command = L"\"" + std::wstring(program) +
                               L"\" --gtest_filter=KillLoopChild.DISABLED_Child --gtest_also_run_disabled_tests";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;  // no output of the child's
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &process));
        // Kill it at a random moment once it has begun to commit (or after a while at most).
        const DWORD start = GetTickCount();
        while (ReadNoted(logPath).size() == notedBefore && GetTickCount() - start < 5000 &&
               WaitForSingleObject(process.hProcess, 5) == WAIT_TIMEOUT) {
        }
        Sleep(random() % 60);
        TerminateProcess(process.hProcess, 9);
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);

        const std::set<uint32_t> noted = ReadNoted(logPath);
        notedBefore = noted.size();
        for (uint32_t id : noted) {
            // Ids the child deletes later may be gone with a commit it did not live to note.
            if (id > round * IDS_PER_ROUND && id % 5 != 1)
                kept.insert(id);
        }
        CExeFile * file = OpenArchive(L"kill.dat");
        ASSERT_NE(file, nullptr);
        for (uint32_t id : kept) {
            const std::string bytes = ReadStream(file, id);
            const std::string expected = Payload(id);
            ASSERT_EQ(CrcUpdate(0, bytes.data(), bytes.size()), CrcUpdate(0, expected.data(), expected.size()))
                << "id " << id;
        }
        Close(file);
    }
    std::printf("kill loop: %zu streams kept\n", kept.size());
    EXPECT_GT(kept.size(), size_t(ROUNDS));
}

} // namespace
