/*
 * Holds process-wide facts: the data folder, the application name and the program id. The folder
 * is settled once, by the first set or the first read, whichever comes earlier.
 */
#include "Exe/ExeThread.h"
#include "Base/rtl/Str.h"
#include "Os/OsPath.h"

#include <atomic>
#include <cstring>

namespace IExeThread {

wchar_t s_dataFolder[EXE_PATH_CHARS];
char s_appName[EXE_APP_NAME_CHARS] = "The application";
std::atomic<uint32_t> s_programId{0};

} // namespace IExeThread

void ExeSetDataFolder(const wchar_t path[]) {
    using namespace IExeThread;
    if (s_dataFolder[0])
        return;
    StrCopyW(s_dataFolder, path, EXE_PATH_CHARS);
    PathCreateDirectory(s_dataFolder, PATH_CREATE_PARENTS);
}

void ExeGetDataFolder(unsigned size, wchar_t out[]) {
    using namespace IExeThread;
    // Reading an unset folder also fixes it: a later ExeSetDataFolder finds it filled and returns.
    if (!s_dataFolder[0]) {
        wchar_t program[EXE_PATH_CHARS] = {};
        PathGetExeFile(program, EXE_PATH_CHARS);
        // Cutting at the file name keeps the separator: C:\App\Tool.exe leaves C:\App\.
        program[PathFindFileName(program) - program] = 0;
        StrCopyW(s_dataFolder, program, EXE_PATH_CHARS);
    }
    StrCopyW(out, s_dataFolder, size);
}

void ExeSetAppInfo(const char name[], uint32_t programId) {
    using namespace IExeThread;
    std::strncpy(s_appName, name, EXE_APP_NAME_CHARS - 1);
    // strncpy adds no terminator when the name fills all 255 places.
    s_appName[EXE_APP_NAME_CHARS - 1] = 0;
    s_programId = programId;
}

uint32_t ExeGetProgramId() {
    return IExeThread::s_programId;
}
