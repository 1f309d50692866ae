// Children for tools/install_check.py, run in a fresh Wine prefix: each installs or uninstalls
// and prints what it did; the script checks the registry, the shortcuts and the files.
#include "App/Inst.h"
#include "Base/rtl/InFolder.h"
#include "InstTestSupport.h"
#include "Os/OsFileRead.h"
#include "Os/OsInstall.h"
#include "Os/OsPath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::wstring Env(const char name[]) {
    const char * value = std::getenv(name);
    if (!value)
        return {};
    wchar_t wide[OS_PATH_CHARS];
    OsToWide(wide, value, OS_PATH_CHARS);
    return wide;
}

bool IsMachineRegistry(const InAction & action) {
    const InActionInfo info = action.Info();
    return (info.kind == InActionKind::RegString || info.kind == InActionKind::RegNumber) &&
           info.target.rfind(L"HKLM\\", 0) == 0;
}

// The machine root refuses everything, as for a user without rights.
bool FailMachineRegistry(const InAction & action) {
    return IsMachineRegistry(action);
}

// A required action fails after the machine scope was chosen.
bool FailUninstallString(const InAction & action) {
    return IsMachineRegistry(action) && action.Info().name == L"UninstallString";
}

void Trace(char op, const InAction & action, bool result) {
    const InActionInfo info = action.Info();
    std::printf("%c %d %d %ls|%ls\n", op, int(result), int(info.kind), info.target.c_str(), info.name.c_str());
}

void Message(const char text[], const char caption[]) {
    std::printf("MESSAGE %s|%s\n", caption, text);
}

} // namespace

// OV_INSTALL_PROGRAM: where the program goes; OV_INSTALL_MODE: machine, user or hardfail.
TEST(InstallChild, DISABLED_Install) {
    InstTestInit();
    const std::wstring program = Env("OV_INSTALL_PROGRAM");
    const std::wstring mode = Env("OV_INSTALL_MODE");
    ASSERT_FALSE(program.empty());
    // The image installed is this test program itself, so the installed copy can uninstall.
    wchar_t self[OS_PATH_CHARS];
    ASSERT_TRUE(PathGetExeFile(self, OS_PATH_CHARS));
    std::vector<uint8_t> image;
    ASSERT_TRUE(OsReadWholeFile(self, 64 << 20, &image));
    if (mode == L"user")
        InDevSetFailHook(FailMachineRegistry);
    else if (mode == L"hardfail")
        InDevSetFailHook(FailUninstallString);
    InDevSetTraceHook(Trace);
    InActionList list;
    InBuildActions(list, program.c_str(), program.c_str(), image.data(), image.size());
    const bool ok = InRunActions(list);
    InDevSetTraceHook(nullptr);
    InDevSetFailHook(nullptr);
    std::printf("INSTALL %d\n", int(ok));
    std::fflush(stdout);
}

// OV_INSTALL_NOT_ADMIN set: the run has no administrator rights (so the user root counts).
TEST(InstallChild, DISABLED_Uninstall) {
    InstTestInit();
    if (!Env("OV_INSTALL_NOT_ADMIN").empty())
        InDevForceAdmin(0);
    OsMessageBoxSetHookForTest(Message);
    InDevSetTraceHook(Trace);
    const bool ok = InUninstall();
    InDevSetTraceHook(nullptr);
    OsMessageBoxSetHookForTest(nullptr);
    wchar_t self[OS_PATH_CHARS];
    PathGetExeFile(self, OS_PATH_CHARS);
    std::printf("UNINSTALL %d\nPROGRAM LEFT %d\n", int(ok), int(PathFileExists(self)));
    std::fflush(stdout);
}

// For tools/folder_dialog_check.py: OV_FOLDER_INITIAL the initial folder, OV_FOLDER_FREE_MB the
// free space the check sees.
TEST(FolderDialogChild, DISABLED_Run) {
    InstTestInit();
    const std::wstring initial = Env("OV_FOLDER_INITIAL");
    const std::wstring free = Env("OV_FOLDER_FREE_MB");
    if (!free.empty())
        InFolderSetFreeSpaceForTest(uint64_t(std::wcstoul(free.c_str(), nullptr, 10)) * 1000000);
    wchar_t folder[OS_PATH_CHARS];
    wcsncpy(folder, initial.c_str(), OS_PATH_CHARS - 1);
    folder[OS_PATH_CHARS - 1] = 0;
    if (InFolderRunDialog(OS_PATH_CHARS, folder))
        std::printf("CHOSEN %ls\n", folder);
    else
        std::printf("CANCELLED\n");
    std::fflush(stdout);
}
