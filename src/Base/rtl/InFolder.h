// The install folder: a sensible default, the folder dialog, and the check that a chosen folder
// can be created and written and that its disk has room. Texts are the installer's (InText.h).
#pragma once
#include "Os/OsStr.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Free space an installation needs, in megabytes of 1,000,000 bytes.
constexpr uint32_t IN_FOLDER_REQUIRED_MB_WIN9X = 2000;
constexpr uint32_t IN_FOLDER_REQUIRED_MB_NT    = 3600;

// The first of: the registered installation's folder, this program's folder (not for the setup
// programs), Program Files or the documents folder with the product folder, the registry's
// Program Files folder with it, "C:\" with it.
void InFolderChooseDefault(size_t size, wchar_t out[]);
// The folder dialog over the main dialog window; inOut: the initial folder, then the chosen one.
bool InFolderRunDialog(size_t size, wchar_t inOut[]);
// Validates a chosen folder; when it is not usable the reason is shown in a message box over
// window (or the main dialog window) and the result is false. Leaves no folder of its own behind.
bool InFolderCheck(OsWindow window, size_t size, const wchar_t path[]);
// The reason InFolderCheck would show (empty when the folder is usable).
std::string InFolderCheckMessage(const wchar_t path[]);
// 0 when the folder exists or was created and a file can be written in it (path then holds the
// full path); 3 for an empty path; else the Windows error of the failing step. The folders it
// created stay; with remove, those of them that are empty are removed again (and no others).
uint32_t InFolderValidate(size_t size, wchar_t path[], bool remove = false);

#ifdef OV_DEV
// Test seams: the free space the check sees (~0: the disk's own), and the running program's path
// the default folder is taken from (null: the real one).
void InFolderSetFreeSpaceForTest(uint64_t bytes);
void InFolderSetProgramForTest(const wchar_t path[]);
#endif
