// Internals shared by the path services of the Win32 layer.
#pragma once
#include "Os/OsPath.h"

namespace IOsPath {

// Reports a failure at the warning level with a UTF-16 format.
void LogWarning(const wchar_t format[], ...);

// Cuts a path to its drive and folder (the separator kept).
void CutToFolder(wchar_t path[]);

} // namespace IOsPath
