// Script contexts: one running script for one playing sound, with the sounds and music it
// started, its play parameters, stack, locals and variables.
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndScriptImp.h"
#include "Engine/Sound/SndSound.h"

#include <algorithm>
#include <utility>

namespace ISndScript {

// Holds the state of one running script and carries out what its instructions and its owner ask
// for. The interpreter collects settings in the play parameters; SndScriptPlayFile and
// SndScriptPlayMusic resolve a string to a file name and start it with them. What was started
// stays in the context as handles, so position, volume and stop requests can reach it until
// Housekeep or CloseAll closes it.
constexpr uint32_t CONTEXT_KEY = HandleKey("sctx");
// Of the flags given at creation only these pass on to what the script plays; the rest are masked
// out.
constexpr uint32_t INHERITED_FLAGS = SND_FLAG_INTERNAL_NO_HANDLE | SND_FLAG_LEVEL_METER | SND_FLAG_MUSIC |
                                     SND_FLAG_PRIORITY;
// Indexed by the 3D mode 0..2; a mode of 1 or 2 needs the range flag as well.
constexpr uint32_t MODE_FLAGS[3] = {0, SND_FLAG_3D | SND_FLAG_RANGE,
                                    SND_FLAG_3D | SND_FLAG_3D_MOVABLE | SND_FLAG_RANGE};

// One generator serves all contexts, so the numbers a script draws depend on what other scripts
// drew before it.
RandMinStd & Random() {
    static RandMinStd s_random{};
    return s_random;
}

// The reference on the code keeps strings and byte code alive after the code handle is closed. The
// starting flags are kept apart because each play instruction returns to them.
CContext::CContext(CCode * script, const Vec3 & position, float range, uint32_t flags) : code(script) {
    code->AddRef();
    params.flags = (flags & INHERITED_FLAGS) | 1;
    params.position = position;
    params.range = range;
    initialFlags = params.flags;
}

CContext::~CContext() {
    CloseAll();
    SndEnvelopeFree(&params.volumeEnv);
    SndEnvelopeFree(&params.pitchEnv);
    SndEnvelopeFree(&params.panEnv);
    code->Release();
}

void CContext::CloseAll() {
    for (HSound sound : sounds)
        HandleClose(sound);
    sounds.clear();
    HandleCloseSafe(music);
    music = nullptr;
}

// A finished sound is replaced by the last one and the index stays, so the moved handle is checked
// too: with A finished in A, B, C the list becomes C, B and C is looked at next.
void CContext::Housekeep() {
    for (size_t i = 0; i < sounds.size();) {
        if (SndIsPlaying(sounds[i])) {
            ++i;
            continue;
        }
        HandleClose(sounds[i]);
        sounds[i] = sounds.back();
        sounds.pop_back();
    }
    if (music && !SndMusicIsPlaying(music)) {
        HandleClose(music);
        music = nullptr;
    }
}

CContext * Get(HSndScriptContext context) {
    auto * object = static_cast<CContext *>(HandleGetObject(context, CONTEXT_KEY));
    ASSERT(object);
    return object;
}

} // namespace ISndScript

HSndScriptContext SndScriptCreateContext(HSndScriptCode code, const Vec3 & position, float range, uint32_t flags) {
    auto * context = new ISndScript::CContext(ISndScript::GetCode(code), position, range, flags);
    return HandleCreate(context, "HSndScriptContext", ISndScript::CONTEXT_KEY, nullptr, nullptr);
}

void SndScriptStop(HSndScriptContext context, uint32_t fadeMs) {
    ISndScript::CContext * object = ISndScript::Get(context);
    // This value lies past any code, so later runs execute nothing until SndScriptReset sets the
    // position to 0.
    object->pc = ISndScript::ENDED;
    // The stop with its fade has to come before CloseAll, which drops the handles needed for it.
    // The fade time is passed to the sounds only; the music handle is just closed.
    for (HSound sound : object->sounds)
        SndStop(sound, fadeMs);
    object->CloseAll();
}

void SndScriptSetPosition(HSndScriptContext context, const Vec3 & position) {
    ISndScript::CContext * object = ISndScript::Get(context);
    // Stored as well, so that sounds the script starts later begin at the new place.
    object->params.position = position;
    for (HSound sound : object->sounds)
        SndSetPosition(sound, position);
}

// Reaches only what is open now; the volume in the play parameters, used for later sounds, is left
// alone.
void SndScriptSetVolume(HSndScriptContext context, float volume) {
    ISndScript::CContext * object = ISndScript::Get(context);
    for (HSound sound : object->sounds)
        SndSetVolume(sound, volume);
    if (object->music)
        SndMusicSetVolume(object->music, volume);
}

// Gives the first level that is not zero in list order, not the highest one; music is not asked.
float SndScriptGetLevel(HSndScriptContext context) {
    for (HSound sound : ISndScript::Get(context)->sounds) {
        if (const float level = SndGetLevel(sound))
            return level;
    }
    return 0.0f;
}

bool SndScriptTakeEnvChanged(HSndScriptContext context) {
    ISndScript::CContext * object = ISndScript::Get(context);
    // Reading clears the mark, so each change is reported once.
    return std::exchange(object->envChanged, false);
}

// -1 until the script selects an environment. The number comes from the script unchecked, so the
// caller has to test it against its list.
int32_t SndScriptGetEnvIndex(HSndScriptContext context) {
    return ISndScript::Get(context)->envIndex;
}

void SndScriptContextSend(HSndScriptContext context, uint32_t key, int32_t value) {
    SndScriptSetVariable(context, key, value);
}

// Restarts the script from its first instruction, also after it has ended. Variables, play
// parameters and the chosen environment keep their values.
void SndScriptReset(HSndScriptContext context) {
    ISndScript::CContext * object = ISndScript::Get(context);
    object->CloseAll();
    object->pc = 0;
    object->depth = 0;
    std::fill(std::begin(object->stack), std::end(object->stack), 0);
    std::fill(std::begin(object->locals), std::end(object->locals), 0);
}

void SndScriptSeedRandom(int32_t seed) {
    RandMinStdSeed(&ISndScript::Random(), uint32_t(seed));
}

bool SndScriptResolveFile(HSndScriptContext context, uint32_t string, wchar_t out[SND_SCRIPT_NAME_CHARS]) {
    ISndScript::CCode * code = ISndScript::Get(context)->code;
    // A negative number from the script's stack arrives here as a huge unsigned one and is turned
    // down too.
    if (string >= code->strings.size())
        return false;
    const wchar_t * text = &code->pool[code->strings[string]];
    if (code->archive) {
        // Archive content names archive files only, never local ones.
        if (!FileNameToId(text)) {
            // The mark sits on the code object, so all contexts of one script log this once
            // between them.
            if (!code->warned)
                LogPrintA(LOG_LEVEL_ERROR, "Sound script names a file outside the archive");
            code->warned = true;
            return false;
        }
        StrCopyW(out, text, SND_SCRIPT_NAME_CHARS);
    } else if (code->folder[0]) {
        PathCombine(out, code->folder, text, SND_SCRIPT_NAME_CHARS);
    } else {
        StrCopyW(out, text, SND_SCRIPT_NAME_CHARS);
    }
    return true;
}

bool SndScriptPlayFile(HSndScriptContext context, uint32_t string) {
    using namespace ISndScript;
    CContext * object = Get(context);
    SndPlayParams & params = object->params;
    if ((params.flags & SND_FLAG_CATEGORY_MASK) == SND_CATEGORY_MUSIC) {
        // A file in the music category is opened through the music path, and this flag tells it
        // apart from music started by its own instruction.
        params.flags |= SND_FLAG_MUSIC_FILE;
        return SndScriptPlayMusic(context, string);
    }
    // 3 means the category's 3D mode has not been looked up. The clamp keeps the result a valid
    // index into MODE_FLAGS and, being at most 2, it also prevents a second lookup.
    if (object->mode3d == 3) {
        object->mode3d = std::clamp(SndCategoryFind(params.categoryKey)->Get3DMode(), 0, 2);
        params.flags |= MODE_FLAGS[object->mode3d];
    }
    wchar_t name[SND_SCRIPT_NAME_CHARS];
    if (!SndScriptResolveFile(context, string, name))
        return false;
    SND_SCRIPT_TRACE_PARAMS(TRACE_PLAY, string, params);
    // The engine edits the request it is given; the context's own parameters stay as they are.
    SndPlayParams request = params;
    // A sound that could not be created is simply not kept; the return value only says whether the
    // name was resolved.
    if (HSound sound = SndCreateHandle(name, &request))
        object->sounds.push_back(sound);
    return true;
}

bool SndScriptPlayMusic(HSndScriptContext context, uint32_t string) {
    using namespace ISndScript;
    CContext * object = Get(context);
    wchar_t name[SND_SCRIPT_NAME_CHARS];
    if (!SndScriptResolveFile(context, string, name))
        return false;
    // Changed only after the name was resolved, so a bad string leaves both the category and the
    // music now playing as they were.
    object->params.flags = (object->params.flags & ~SND_FLAG_CATEGORY_MASK) | SND_CATEGORY_MUSIC;
    // A context holds one piece of music at a time; the old handle is closed before its variable
    // is overwritten.
    HandleCloseSafe(object->music);
    SND_SCRIPT_TRACE_PARAMS(TRACE_MUSIC, string, object->params);
    object->music = SndMusicOpen(name, object->params);
    return true;
}

void SndScriptSetVariable(HSndScriptContext context, uint32_t key, int32_t value) {
    ISndScript::Get(context)->vars[key] = value;
}

int32_t SndScriptGetVariable(HSndScriptContext context, uint32_t key) {
    const ISndScript::CContext * object = ISndScript::Get(context);
    // A find rather than operator[], so reading an unknown key gives 0 without adding it.
    const auto found = object->vars.find(key);
    return found == object->vars.end() ? 0 : found->second;
}

#ifdef OV_DEV
// The stack, locals and params pointers lead into the context itself and are valid only while it
// lives.
SndScriptDevState SndDevScriptState(HSndScriptContext context) {
    const ISndScript::CContext * object = ISndScript::Get(context);
    return {object->pc,           object->depth,  object->stack,
            object->locals,       object->params.flags, object->initialFlags,
            object->mode3d,       uint32_t(object->sounds.size()), object->music != nullptr,
            &object->params};
}
#endif
