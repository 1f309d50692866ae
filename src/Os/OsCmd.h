// The process command line as UTF-16, kept for the whole run.
#pragma once
#include <cstddef>
#ifdef OV_DEV
#include <string>
#endif

// The system's UTF-16 command line, or (where that is empty) the 8-bit one converted.
const wchar_t * OsCmdGetLine();
// Overwrites units [first, first + count) of that line with blanks: a secret read from it stays
// no longer than it is needed. The line keeps its length.
void OsCmdBlank(size_t first, size_t count);

#ifdef OV_DEV
// Test seam: a copy of the line OsCmdGetLine returns from now on (null: the process's own again).
void OsCmdSetLineForTest(const wchar_t line[]);
// Test seam: the choice between the system's two lines (the 8-bit one converted).
std::wstring OsCmdChooseLineForTest(const wchar_t wide[], const char ansi[]);
#endif
