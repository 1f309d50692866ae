#include "Exe/ExeThread.h"
#include "Os/OsFolder.h"

#include <atomic>
#include <cstring>

namespace IExeThread {

wchar_t s_dataFolder[EXE_PATH_CHARS];
char s_appName[EXE_APP_NAME_CHARS] = "The application";
std::atomic<uint32_t> s_programId{0};

// Copies at most size - 1 units and terminates (size 0 writes nothing).
void CopyPath(wchar_t dst[], const wchar_t src[], unsigned size) {
    if (!size)
        return;
    unsigned i = 0;
    for (; i + 1 < size && src[i]; ++i)
        dst[i] = src[i];
    dst[i] = 0;
}

} // namespace IExeThread

void ExeSetDataFolder(const wchar_t path[]) {
    using namespace IExeThread;
    if (s_dataFolder[0])
        return;
    CopyPath(s_dataFolder, path, EXE_PATH_CHARS);
    OsFolderCreate(s_dataFolder);
}

void ExeGetDataFolder(unsigned size, wchar_t out[]) {
    using namespace IExeThread;
    if (!s_dataFolder[0]) {
        wchar_t program[EXE_PATH_CHARS] = {};
        OsFolderGetProgramFile(program, EXE_PATH_CHARS);
        wchar_t * name = program;
        for (wchar_t * p = program; *p; ++p)
            if (*p == L'\\' || *p == L'/')
                name = p + 1;
        *name = 0;
        CopyPath(s_dataFolder, program, EXE_PATH_CHARS);
    }
    CopyPath(out, s_dataFolder, size);
}

void ExeSetAppInfo(const char name[], uint32_t programId) {
    using namespace IExeThread;
    std::strncpy(s_appName, name, EXE_APP_NAME_CHARS - 1);
    s_appName[EXE_APP_NAME_CHARS - 1] = 0;
    s_programId = programId;
}

uint32_t ExeGetProgramId() {
    return IExeThread::s_programId;
}
