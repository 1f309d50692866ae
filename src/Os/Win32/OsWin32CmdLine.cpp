/*
 * Hands out the system's own wide command line, without a copy.
 */
#include "Os/OsCmdLine.h"

#include <windows.h>

const wchar_t * OsCmdGetLine() {
    return GetCommandLineW();
}
