// The model loader: the bloated stream of a model name parsed into its shared `ModelFile` and
// `ModelGeometry`, each cached by (kind, name). Every count, offset and index of the streams is
// checked against what it names; a failed check gives its section's result and leaves the
// record empty (the model then draws as the placeholder).
#pragma once
#include "Base/rtl/File.h"
#include "Base/rtl/Riff.h"
#include "Engine/Model/MdlRecords.h"

#include <functional>

// Parse results: 0 success, else the failing section.
enum : uint32_t {
    MDL_LOAD_OK            = 0,
    MDL_LOAD_PART_FILE     = 4,   // 4000: bytes left over; 4001: a part file failed
    MDL_LOAD_FILE_NO_PARTS = 2,   // reported for a part file without sequences
    MDL_LOAD_HEADER        = 3,
    MDL_LOAD_VERSION       = 6,
    MDL_LOAD_SEQUENCES     = 8,
    MDL_LOAD_LINKS         = 9,
    MDL_LOAD_MATERIALS     = 11,
    MDL_LOAD_BONES         = 12,
    MDL_LOAD_TEX_ANIMS     = 13,
    MDL_LOAD_MESHES        = 14,
    MDL_LOAD_CLOUDS        = 15,  // 4000; 4001: scalar tracks
    MDL_LOAD_CLOTH         = 16,
    MDL_LOAD_VISIBILITY    = 17,
    MDL_LOAD_COLOR_TRACKS  = 18,
    MDL_LOAD_SIZES         = 19,
    MDL_LOAD_LIGHTS        = 20,
    MDL_LOAD_EVENTS        = 23,
    MDL_LOAD_SOUNDS        = 25,
    MDL_LOAD_LIGHTNING     = 27,
    MDL_LOAD_VIS_GROUPS    = 28,
    MDL_LOAD_STREAKS       = 29,
    MDL_LOAD_FRAMED        = 30,
    MDL_LOAD_BYTE_TRACKS   = 31,
    MDL_LOAD_FLOAT4_TRACKS = 32,
    MDL_LOAD_DEFORMERS     = 33,
    MDL_LOAD_TRIGGERS      = 34,
};

// The cached records of the name, loading the new ones. With `stream`, the open stream 2 goes
// to the caller (null when nothing was new or it did not open), who closes it.
void ModelLoad(const wchar_t * name, ModelGeometry ** geometry, ModelFile ** file, HFile * stream);
bool ModelIsCached(uint32_t kind, const wchar_t * name);

// Each parse reads its chunk and string tables from the container; the record is emptied and
// the failure logged on a non-zero result.
uint32_t MdlParseFile(ModelFile * file, HRiff riff);
uint32_t MdlParseGeometry(ModelGeometry * geometry, HRiff riff);
// Chunk `id` copied into `data` and parsed by `parse`: 0 when absent, 6 for another format version.
uint32_t MdlParseChunk(HRiff riff, uint32_t id, std::vector<uint8_t> * data, const std::function<uint32_t()> & parse);
// Logs a parse failure and empties the record.
void     MdlLoadFailed(ModelCacheRecord * record, uint32_t result);
// A string table chunk (count, zero-terminated UTF-16 strings); empty when absent or short.
std::vector<std::wstring> MdlReadStringTable(HRiff riff, uint32_t chunk);
