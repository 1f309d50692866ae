// Command-line options of the program: parsed once at start-up into a process-wide store of
// numbered slots that every module reads. No module parses the command line itself.
#pragma once
#include <cstdint>

constexpr uint32_t PARAM_FLAG_COUNT   = 39;  // slots 0-38
constexpr uint32_t PARAM_STRING_FIRST = 39;  // slots 39-50
constexpr uint32_t PARAM_STRING_COUNT = 12;
constexpr uint32_t PARAM_NUMBER_FIRST = 51;  // slots 51-54
constexpr uint32_t PARAM_NUMBER_COUNT = 4;
constexpr uint32_t PARAM_SLOT_COUNT   = 55;
constexpr uint32_t PARAM_STRING_CHARS = 260;  // terminator included

// Slots of the named options; the others keep their initial value for the whole run.
enum ParamSlot : uint32_t {
    PARAM_BMP            = 1,
    PARAM_DIAG           = 3,
    PARAM_DSOUND         = 4,
    PARAM_IMAGE          = 5,
    PARAM_DX8            = 6,
    PARAM_NOFQDN         = 8,
    PARAM_FQDN           = 9,
    PARAM_LODFULL        = 12,
    PARAM_MUTE           = 15,
    PARAM_NOSHADERS      = 18,
    PARAM_NOSOUND        = 19,
    PARAM_NOUI           = 20,
    PARAM_OLDFOV         = 21,
    PARAM_PERF           = 22,
    PARAM_OLDAUTH        = 23,
    PARAM_MCE            = 25,
    PARAM_REPAIR         = 26,
    PARAM_RESETMAP       = 27,
    PARAM_SNDASIO        = 28,
    PARAM_SNDFASTBUF     = 29,
    PARAM_SNDWINMM       = 30,
    PARAM_UNINSTALL      = 33,
    PARAM_UPDATE         = 34,
    PARAM_NEWAUTH        = 35,
    PARAM_WINDOWED       = 36,
    PARAM_PREFRESETLOCAL = 37,
    PARAM_EXIT           = 38,

    PARAM_AUTHSRV        = 40,
    PARAM_CHARACTER      = 41,
    PARAM_EMAIL          = 42,
    PARAM_MAP            = 43,
    PARAM_PASSWORD       = 45,  // the account password: never log it
    PARAM_PORTALDLL      = 48,
    PARAM_PORTAL         = 49,

    PARAM_PORT           = 51,
    PARAM_PORTAL_PORT    = 52,  // no option sets it: the portal's built-in port
    PARAM_FPS            = 53,
};

// Parses the process command line; later calls return at once. A malformed command line is
// not reported: the options read before the fault keep their values.
void ParamParse();
// True when the parse met a fault (a bad value, or one that stopped it).
bool ParamHadError();

// A slot outside its kind's range is an assertion.
uint32_t        ParamGetFlag(uint32_t slot);
uint32_t        ParamSetFlag(uint32_t slot, uint32_t value);          // 1 on success
const wchar_t * ParamGetString(uint32_t slot);                        // never null
uint32_t        ParamSetString(uint32_t slot, const wchar_t text[]);  // keeps 259 characters at most
void            ParamWipeString(uint32_t slot);  // zeroes the whole slot; its value leaves the kept command line
uint32_t        ParamGetNumber(uint32_t slot);

#ifdef OV_DEV
struct CmdOption;
// Development builds: options of another table (slots outside the named options') that the
// parse reads past wherever they stand; their owner reads their values. Called before ParamParse.
void ParamDevAcceptOptions(const CmdOption table[], uint32_t count);
// Test seam: back to the initial store, so that ParamParse parses again.
void ParamTestReset();
// Test seam: a number option as if the command line gave it.
void ParamTestSetNumber(uint32_t slot, uint32_t value);
#endif
