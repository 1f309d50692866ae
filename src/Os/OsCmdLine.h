// The process command line.
#pragma once

// The whole command line in UTF-16, program path first; lives as long as the process.
const wchar_t * OsCmdGetLine();
