// The objects behind script code and context handles, shared by the loader, the context
// operations and the interpreter.
#pragma once
#include "Base/rtl/Handle.h"
#include "Base/rtl/Rand.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/SndMusic.h"
#include "Engine/Sound/SndScript.h"

#include <cstdint>
#include <initializer_list>
#include <unordered_map>
#include <vector>

namespace ISndScript {

constexpr uint32_t ENDED = 0xFFFFFFFF;
constexpr uint32_t STACK_SIZE = 32;
constexpr uint32_t LOCALS = 32;

class CCode final : public CRefCounted {
public:
    std::vector<uint8_t>  code;     // ends with an appended end instruction when the file had code
    std::vector<wchar_t>  pool;     // the string units and one appended 0
    std::vector<uint32_t> strings;  // offsets into the pool
    wchar_t               folder[SND_SCRIPT_NAME_CHARS] = {};
    bool                  archive = false;  // named by an encoded archive name: plays only those
    bool                  warned = false;
};

class CContext final : public CRefCounted {
public:
    CContext(CCode * script, const Vec3 & position, float range, uint32_t flags);
    ~CContext() override;

    CCode *             code;
    SndPlayParams       params;
    std::vector<HSound> sounds;
    HMusic              music = nullptr;
    bool                envChanged = false;
    int32_t             envIndex = -1;
    uint32_t            initialFlags;
    int32_t             mode3d = 3;
    uint32_t            pc = 0;
    uint32_t            depth = 0;
    int32_t             stack[STACK_SIZE] = {};
    int32_t             locals[LOCALS] = {};
    std::unordered_map<uint32_t, int32_t> vars;

    bool Holds() const { return !sounds.empty() || music; }
    void Housekeep();
    void CloseAll();
};

CCode *    GetCode(HSndScriptCode code);
CContext * Get(HSndScriptContext context);
// The generator all contexts draw from.
RandMinStd & Random();

#ifdef OV_DEV
void Trace(std::initializer_list<uint32_t> words);
void TraceParams(uint32_t tag, uint32_t string, const SndPlayParams & params);
#define SND_SCRIPT_TRACE(...) ISndScript::Trace(__VA_ARGS__)
#define SND_SCRIPT_TRACE_PARAMS(tag, string, params) ISndScript::TraceParams(tag, string, params)
#else
#define SND_SCRIPT_TRACE(...) ((void)0)
#define SND_SCRIPT_TRACE_PARAMS(tag, string, params) ((void)0)
#endif

// Trace tags: one per kind of record.
enum : uint32_t {
    TRACE_STEP = 1,
    TRACE_PLAY = 2,
    TRACE_MUSIC = 3,
    TRACE_VAR_SET = 4,
    TRACE_FADE = 5,
    TRACE_CALLBACK = 6,
    TRACE_MUSIC_STOP = 7,
    TRACE_MUSIC_FADE = 8,
    TRACE_RUN_END = 9,
};

} // namespace ISndScript
