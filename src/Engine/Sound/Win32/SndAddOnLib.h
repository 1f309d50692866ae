// Loading an installed add-on library by its full UTF-16 path.
#pragma once
#include "Os/OsStr.h"

// Null on failure; the library's own dependencies are looked for in its folder first.
OsModule SndAddOnLibLoad(const wchar_t path[]);
