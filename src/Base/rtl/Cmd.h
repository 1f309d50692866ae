// Command parser: turns a command line, or the text of a response file, into typed option
// values by a caller's table of option descriptions.
#pragma once
#include "Base/rtl/Handle.h"

#include <cstdint>
#include <string>

enum : uint32_t {
    // Argument class, bits 0-7: named option, required positional, or (any other value) optional positional.
    CMD_ARG_MASK      = 0xff,
    CMD_ARG_NAMED     = 0,
    CMD_ARG_OPTIONAL  = 1,
    CMD_ARG_REQUIRED  = 2,
    // Value type, bits 8-15.
    CMD_TYPE_MASK     = 0xff00,
    CMD_TYPE_FLAG     = 0x000,
    CMD_TYPE_FLOAT    = 0x100,
    CMD_TYPE_INT      = 0x200,
    CMD_TYPE_STRING   = 0x300,
    CMD_TYPE_UNSIGNED = 0x400,
    // A flag that defaults to 1; naming it sets 0.
    CMD_FLAG_INVERTED = 1u << 17,
    // The name is compared case-sensitively (otherwise ASCII case is ignored).
    CMD_FLAG_CASE     = 1u << 24,
};

// Kinds of parse errors handed to the error callback.
enum : uint32_t {
    CMD_ERROR_ARGUMENT = 0,  // "Invalid argument: %s"
    CMD_ERROR_FILE     = 1,  // "Invalid file: %s"; the value says why
    CMD_ERROR_VALUE    = 2,  // "Argument %s invalid value: %s"
    CMD_ERROR_TOO_FEW  = 3,  // "Too few arguments"
    CMD_ERROR_TOO_MANY = 4,  // "Too many arguments: %s"
};

// Tokens of a command line end at these; double quotes group blanks into one token.
constexpr wchar_t CMD_TOKEN_SEPARATORS[] = L" \"\t\r\n\x1a";
// Response files ("@name") may name further response files up to this depth.
constexpr uint32_t CMD_MAX_FILE_DEPTH = 8;
// Larger response files are refused.
constexpr size_t CMD_MAX_FILE_BYTES = 1 << 20;

// One entry of the caller's option table.
struct CmdOption {
    uint32_t kind;
    const wchar_t * name;  // named options only
    uint32_t slot;         // the caller's number for reading the value
};

// An option's state in a parser.
struct CmdEntry {
    uint32_t kind;
    const wchar_t * name;
    uint32_t slot;
    uint32_t value;        // flag 0/1, integer, unsigned, or the bits of a float
    std::wstring string;   // a string option's value
    uint32_t nameLength;
    bool seen;
};

using HCmdParser = HandleRec *;
constexpr uint32_t CMD_HANDLE_KEY = HandleKey("cmd");

// message: the formatted text; argument and value: its parts ("" when absent).
using CmdErrorProc = void (*)(const wchar_t message[], uint32_t kind, const wchar_t argument[],
                              const wchar_t value[], void * userData);
// A positional token beyond the declared ones; true accepts it.
using CmdExtraArgProc = bool (*)(const wchar_t token[], void * userData);

// Close the parser with HandleClose. A bad table is an assertion.
HCmdParser CmdParserCreate(const CmdOption table[], uint32_t count);
// Parses text (null: the process command line without the program name); true on success.
// Errors reach the caller only through errorProc (may be null) and the result.
bool CmdParse(HCmdParser parser, CmdExtraArgProc extraProc, CmdErrorProc errorProc,
              const wchar_t text[], void * userData);

// The entry of a slot; an unknown slot is an assertion.
const CmdEntry * CmdGetEntry(HCmdParser parser, uint32_t slot);
bool            CmdGetBool(HCmdParser parser, uint32_t slot);
int32_t         CmdGetInt(HCmdParser parser, uint32_t slot);
uint32_t        CmdGetUnsigned(HCmdParser parser, uint32_t slot);
float           CmdGetFloat(HCmdParser parser, uint32_t slot);
const wchar_t * CmdGetString(HCmdParser parser, uint32_t slot);
