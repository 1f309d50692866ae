// The command-line options that start-up reads, by the option store's slot numbers.
// A small reader of its own until the full option store is built.
#pragma once
#include <cstdint>

enum : unsigned {
    MAIN_ARG_DIAG = 3,
    MAIN_ARG_DSOUND = 4,
    MAIN_ARG_LOCAL_SERVERS = 11,    // no option name
    MAIN_ARG_LODFULL = 12,
    MAIN_ARG_MUTE = 15,
    MAIN_ARG_START_FLAG_0 = 16,     // no option name
    MAIN_ARG_DOWNLOADS_OFF = 17,    // no option name
    MAIN_ARG_NOSOUND = 19,
    MAIN_ARG_START_FLAG_1 = 24,     // no option name
    MAIN_ARG_MCE = 25,
    MAIN_ARG_SNDASIO = 28,
    MAIN_ARG_SNDFASTBUF = 29,
    MAIN_ARG_SNDWINMM = 30,
    MAIN_ARG_EXIT = 38,
    MAIN_ARG_AUTHSRV = 40,
    MAIN_ARG_CHARACTER = 41,
    MAIN_ARG_EMAIL = 42,
    MAIN_ARG_PASSWORD = 45,
    MAIN_ARG_PLAYBACK_PATH = 46,    // no option name
    MAIN_ARG_PORTAL = 49,
    MAIN_ARG_RECORD_PATH = 50,      // no option name
};

constexpr unsigned MAIN_ARG_FLAGS = 39;         // slots 0-38
constexpr unsigned MAIN_ARG_STRINGS_FIRST = 39; // slots 39-50
constexpr unsigned MAIN_ARG_STRINGS = 12;
constexpr unsigned MAIN_ARG_STRING_CHARS = 260;

// Reads the options of a command line (program path first); a second call does nothing.
void MainArgParse(const wchar_t commandLine[]);
uint32_t        MainArgGetFlag(unsigned slot);
const wchar_t * MainArgGetString(unsigned slot);
void            MainArgSetFlag(unsigned slot, uint32_t value);
void            MainArgSetString(unsigned slot, const wchar_t text[]);

// An option table for MainArgParseTable; names match without regard to case.
enum MainArgKind : uint32_t {
    MAIN_ARG_KIND_FLAG,
    MAIN_ARG_KIND_STRING,
    MAIN_ARG_KIND_NUMBER,
};

struct MainArgOption {
    const wchar_t * name;
    MainArgKind kind;
    unsigned slot;
};

// Receives each option found with its value text ("1" or "0" for flags).
using MainArgStore = void (*)(const MainArgOption & option, const wchar_t value[]);
// Reads "-name", "/name", "-name value", "-name=value", "-name:value", "-flag+" and "-flag-";
// options of other tables and stray words are passed over.
void MainArgParseTable(const wchar_t commandLine[], const MainArgOption table[], unsigned count, MainArgStore store);

#ifdef OV_DEV
// Test seam: forgets every value and allows another parse.
void MainArgReset();
#endif
