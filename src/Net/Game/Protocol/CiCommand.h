// The cinematic command table: for each command number of a cinematic script, the list of
// arguments the interpreter reads from the script bytes after the command.
#pragma once
#include <cstdint>

constexpr uint32_t CI_COMMANDS = 95;
constexpr uint32_t CI_ARG_END = 24;

enum ECiArgEncoding : uint32_t {
    CI_ARG_BYTE  = 0,
    CI_ARG_WORD  = 1,
    CI_ARG_DWORD = 2,
    CI_ARG_TEXT  = 3,
    CI_ARG_DWORD_B = 4,
    CI_ARG_NONE  = 5,   // the end element's
};

// One argument: its position, the command slot (0-23) it fills and how it is read.
struct CiCommandArg {
    uint32_t position;
    uint32_t slot;
    uint32_t encoding;
};
static_assert(sizeof(CiCommandArg) == 12);

// The lists end with {CI_ARG_END, CI_ARG_END, CI_ARG_NONE}; null for a command without a list.
extern const CiCommandArg * const CiCommandTable[CI_COMMANDS];

// The command's list, or null without one. Script bytes come from the server: a number
// beyond the table is logged and answers null, and the interpreter ends the script there.
const CiCommandArg * CiCommandGet(uint32_t command);
