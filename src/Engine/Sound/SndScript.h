// Sound scripts: code objects loaded from script files, and the contexts that run one script for
// one playing sound.
#pragma once
#include "Base/rtl/RtlMath.h"

#include <cstddef>
#include <cstdint>

struct HandleRec;
using HRiff = HandleRec *;
using HSndScriptCode = HandleRec *;
using HSndScriptContext = HandleRec *;

constexpr uint32_t SND_SCRIPT_NAME_CHARS = 260;

// Takes the string table and the byte code out of the container.
HSndScriptCode    SndScriptLoadCode(const wchar_t name[], HRiff riff);
HSndScriptContext SndScriptCreateContext(HSndScriptCode code, const Vec3 & position, float range, uint32_t flags);
// The delay in ms until the next run; 0 once the script has ended and nothing of it plays.
uint32_t SndScriptRun(HSndScriptContext context);
void     SndScriptStop(HSndScriptContext context, uint32_t fadeMs);
void     SndScriptSetPosition(HSndScriptContext context, const Vec3 & position);
void     SndScriptSetVolume(HSndScriptContext context, float volume);
float    SndScriptGetLevel(HSndScriptContext context);
bool     SndScriptTakeEnvChanged(HSndScriptContext context);
int32_t  SndScriptGetEnvIndex(HSndScriptContext context);
void     SndScriptContextSend(HSndScriptContext context, uint32_t key, int32_t value);
void     SndScriptReset(HSndScriptContext context);
void     SndScriptSeedRandom(int32_t seed);
bool     SndScriptResolveFile(HSndScriptContext context, uint32_t string, wchar_t out[SND_SCRIPT_NAME_CHARS]);
bool     SndScriptPlayFile(HSndScriptContext context, uint32_t string);
bool     SndScriptPlayMusic(HSndScriptContext context, uint32_t string);
void     SndScriptSetVariable(HSndScriptContext context, uint32_t key, int32_t value);
int32_t  SndScriptGetVariable(HSndScriptContext context, uint32_t key);

#ifdef OV_DEV
// Test seams: a trace of every instruction, call and run end as 32-bit words (null stops it),
// and a look at a context's and a code object's state.
using SndScriptTraceProc = void (*)(const uint32_t words[], size_t count);
void SndDevScriptSetTrace(SndScriptTraceProc trace);

struct SndScriptDevState {
    uint32_t       pc;
    uint32_t       depth;
    const int32_t * stack;
    const int32_t * locals;
    uint32_t       flags;
    uint32_t       initialFlags;
    int32_t        mode3d;
    uint32_t       sounds;
    bool           music;
    const struct SndPlayParams * params;
};
SndScriptDevState SndDevScriptState(HSndScriptContext context);
uint32_t          SndDevScriptStrings(HSndScriptCode code);
const wchar_t *   SndDevScriptString(HSndScriptCode code, uint32_t string);
size_t            SndDevScriptCodeSize(HSndScriptCode code);
#endif
