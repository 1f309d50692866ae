// Expansion of the packed animation chunk (3001) into the bloated one (4001): key times and
// rotations of the bone tracks decoded, sequences rewritten, the sequences of the model's
// animation files combined into one sorted table, and sound effects resolved against it.
#pragma once
#include "Engine/Model/MdlFormat.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One file whose sequences take part in the combined table: entry 0 is the model itself.
struct MdlAnimSource {
    std::wstring             name;  // as the naming file gives it (an encoded archive id stays as it is)
    std::vector<uint32_t>    eventTimes;
    std::vector<uint8_t>     eventKinds;
    std::vector<MdlSequence> sequences;
};

// What an animation file must share with the model to be combined.
struct MdlAnimKey {
    uint32_t modelSignature;
    uint32_t visSignature;
    uint32_t boneCount;
};

// Appends the animation files of the model that fit its key to the list (entry 0 is there).
using MdlAnimGather = std::function<void(const MdlAnimKey & key, std::vector<MdlAnimSource> * list)>;

struct MdlAnimResult {
    uint32_t                   flags = 0;      // the animation flag word (header +28)
    uint32_t                   fileCount = 0;  // animation files combined
    std::vector<uint8_t>       names;          // their names, each zero-terminated UTF-16 (for 4008)
    std::vector<MdlSizeRecord> sizes;          // for 4007
};

// At most this many files take part (their list index is a byte of the sequence records).
constexpr size_t MDL_ANIM_MAX_SOURCES = 256;
// The combined event table ends here: first and end events are bytes.
constexpr size_t MDL_ANIM_MAX_EVENTS = 255;

// 1 on success (a chunk of 4 bytes or less writes nothing), 0 on malformed input (`out` left as
// it was). `gather` may be empty: the model's own sequences only. `modelName` names the model
// in messages.
bool MdlDecompAnimation(const uint8_t * data, const uint8_t * end, std::vector<uint8_t> * out,
                        const wchar_t * modelName, const MdlAnimGather & gather, MdlAnimResult * result);

// The rotation key of three angle codes (v × 2π/65535 − π each), as a quaternion x, y, z, w.
MdlQuat MdlRotationKey(uint16_t x, uint16_t y, uint16_t z);

// The combined sequence and event tables of two or more sources; false when the model's own
// sequences cannot take part (an id of 0 or events outside its table).
bool MdlCombineSkeletons(const std::vector<MdlAnimSource> & list, const wchar_t * modelName,
                         std::vector<MdlSequence> * sequences, std::vector<uint32_t> * times,
                         std::vector<uint8_t> * kinds);

// A model name for messages: an encoded archive id as "%#08x", a path as it is.
std::wstring MdlShowName(const wchar_t * name);
