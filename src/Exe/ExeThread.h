// Named threads, and the folder and application facts that logs and reports use.
#pragma once
#include "Base/rtl/List.h"

#include <cstdint>

struct ExeThreadRec;
using ExeThreadProc = uint32_t (*)(ExeThreadRec * thread);

// One named thread; its procedure receives the record and reads its parameter from it.
struct ExeThreadRec {
    CListLink link;  // in the thread list
    ExeThreadProc procedure;
    void * handle;
    uintptr_t param;
    uint32_t id;  // -1 until the thread runs
    wchar_t name[16];
};

constexpr unsigned EXE_PATH_CHARS = 260;
constexpr unsigned EXE_APP_NAME_CHARS = 256;

// The folder for log and report files: the first folder set is kept, and created.
void ExeSetDataFolder(const wchar_t path[]);
// Copies the folder out (at most `size` units); unset, it becomes the program's own folder.
void ExeGetDataFolder(unsigned size, wchar_t out[]);

void     ExeSetAppInfo(const char name[], uint32_t programId);
uint32_t ExeGetProgramId();

// Records that the process is still at work (the crash reporter calls it while reporting).
void ExeThreadMonitorStamp();
