// Script code objects: the string table and byte code of a script file, and the folder its
// strings are named relative to.
#include "Base/rtl/File.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Riff.h"
#include "Base/rtl/Str.h"
#include "Engine/Sound/SndScriptImp.h"

namespace ISndScript {

// Turns a script container into a code object: a pool of characters, a table of string offsets and
// the byte code. Scripts refer to strings by their index in that table. Whether the script's own
// name is an archive name or a path is settled here, and SndScriptResolveFile later uses it to
// turn strings into file names.
constexpr uint32_t CODE_KEY = HandleKey("scod");
constexpr uint32_t CHUNK_STRINGS = 1;
constexpr uint32_t CHUNK_CODE = 2;
constexpr uint8_t  OP_END = 10;

CCode * GetCode(HSndScriptCode code) {
    auto * object = static_cast<CCode *>(HandleGetObject(code, CODE_KEY));
    ASSERT(object);
    return object;
}

} // namespace ISndScript

HSndScriptCode SndScriptLoadCode(const wchar_t name[], HRiff riff) {
    using namespace ISndScript;
    ASSERT(name);
    auto * code = new CCode;
    code->archive = FileNameToId(name) != 0;
    if (!code->archive)
        PathRemoveFilename(code->folder, name, SND_SCRIPT_NAME_CHARS);

    size_t size = 0;
    if (const auto * bytes = static_cast<const uint8_t *>(RiffFindChunk(riff, CHUNK_STRINGS, &size))) {
        // Units are stored low byte first; an odd last byte is dropped.
        code->pool.resize(size / 2);
        for (size_t i = 0; i < size / 2; ++i)
            code->pool[i] = wchar_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
        RiffReleaseChunk(riff, CHUNK_STRINGS);
    }
    // The added 0 ends the last string even if the file left it open, so the scan below cannot
    // leave the pool. Units a, b, 0, c become a, b, 0, c, 0 with strings at offsets 0 and 3.
    code->pool.push_back(0);
    for (size_t at = 0; at < code->pool.size();) {
        code->strings.push_back(uint32_t(at));
        while (code->pool[at])
            ++at;
        ++at;
    }

    if (const auto * bytes = static_cast<const uint8_t *>(RiffFindChunk(riff, CHUNK_CODE, &size))) {
        code->code.assign(bytes, bytes + size);
        // Code that does not end itself runs into this instruction. Without a code chunk the
        // vector stays empty and a run stops at once.
        code->code.push_back(OP_END);
        RiffReleaseChunk(riff, CHUNK_CODE);
    }
    return HandleCreate(code, "HSndScriptCode", CODE_KEY, nullptr, nullptr);
}

#ifdef OV_DEV
uint32_t SndDevScriptStrings(HSndScriptCode code) {
    return uint32_t(ISndScript::GetCode(code)->strings.size());
}

const wchar_t * SndDevScriptString(HSndScriptCode code, uint32_t string) {
    const ISndScript::CCode * object = ISndScript::GetCode(code);
    return string < object->strings.size() ? &object->pool[object->strings[string]] : nullptr;
}

size_t SndDevScriptCodeSize(HSndScriptCode code) {
    return ISndScript::GetCode(code)->code.size();
}
#endif
