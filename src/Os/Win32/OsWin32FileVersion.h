// The fixed version record of a file's version resource (version.dll loaded at run time).
#pragma once
#include <windows.h>

// False when the file has no readable version block, or one larger than 8,192 bytes.
bool OsWin32FileVersion(const char file[], VS_FIXEDFILEINFO * info);
