// The model-effects data file: its layout, the read with its header check, the check of
// everything inside that the effects code follows (the file may come from a download), and the
// conversion of the stage codes to the renderer's values. Offsets are self-relative: the target
// is the position of the field plus its value.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

constexpr uint32_t QMET_VERSION = 1;
constexpr uint32_t QMET_FLAG_BY_ID = 0x1;  // textures and materials are archive ids, not names

struct QmetFileHeader {
    char     magic[4];  // "QMET"
    uint32_t version;
    uint32_t size;      // below the number of bytes read
};
static_assert(sizeof(QmetFileHeader) == 12);

struct QmetHeader {
    QmetFileHeader file;
    uint32_t flags;
    uint32_t keyCount;
    int32_t  keys;            // keyCount keys, ascending
    uint32_t reserved24;
    int32_t  entries;         // keyCount offsets to effect entries
    uint32_t materialCount;
    int32_t  materials;       // materialCount ids or name offsets, ascending
    int32_t  records;         // keyCount offsets to materialCount material records each
    uint32_t constantNameCount;
    int32_t  constantNames;   // offsets to 8-bit names
    uint32_t textureCount;
    int32_t  textures;        // ids or name offsets
    uint32_t colourCount;
    int32_t  colours;         // ARGB words
    uint32_t vectorCount;
    int32_t  vectors;         // four floats each
};
static_assert(sizeof(QmetHeader) == 76);
static_assert(offsetof(QmetHeader, flags) == 12 && offsetof(QmetHeader, keys) == 20);
static_assert(offsetof(QmetHeader, entries) == 28 && offsetof(QmetHeader, materials) == 36);
static_assert(offsetof(QmetHeader, records) == 40 && offsetof(QmetHeader, constantNames) == 48);
static_assert(offsetof(QmetHeader, textures) == 56 && offsetof(QmetHeader, colours) == 64);
static_assert(offsetof(QmetHeader, vectors) == 72);

// Effect entry flags.
enum : uint32_t {
    QMET_ENTRY_TINT      = 0x1,
    QMET_ENTRY_PROJECTED = 0x2,
};

// The stages an effect appends to a geoset material; each array holds stageCount words.
struct QmetEntry {
    uint32_t flags;
    uint32_t stageCount;
    int32_t  ops;
    int32_t  textureKinds;    // QMET_TEXTURE_*
    int32_t  textureIndexes;
    int32_t  stageFlags;
    int32_t  sources;
};
static_assert(sizeof(QmetEntry) == 28);

enum : uint32_t {
    QMET_TEXTURE_COLOUR = 0,
    QMET_TEXTURE_FILE   = 1,
    QMET_TEXTURE_NONE   = 2,
};

// One per compiled material for every key.
struct QmetMaterialRecord {
    uint32_t material;        // id, or name offset; 0 or an empty name = none
    uint32_t textureCount;
    int32_t  textureKinds;    // QMET_SOURCE_FILE_TEXTURE or QMET_SOURCE_STAGE
    int32_t  textureIndexes;
    uint32_t constantCount;
    int32_t  constantNames;   // name indexes of fixed constants
    int32_t  constantKinds;   // QMET_SOURCE_FIXED or QMET_SOURCE_NAMED
    int32_t  constantValues;  // vector index, or index among the material's named constants
};
static_assert(sizeof(QmetMaterialRecord) == 32);

enum : uint32_t {
    QMET_SOURCE_FILE_TEXTURE = 1,
    QMET_SOURCE_STAGE        = 2,
    QMET_SOURCE_FIXED        = 3,
    QMET_SOURCE_NAMED        = 4,
};

// Reads a value at a byte position; the data need not be aligned.
template <typename T>
T QmetGet(const uint8_t * data, size_t pos) {
    T value;
    std::memcpy(&value, data + pos, sizeof(T));
    return value;
}

// The target position of the offset field at `pos`.
inline size_t QmetTarget(const uint8_t * data, size_t pos) {
    return size_t(int64_t(pos) + QmetGet<int32_t>(data, pos));
}

// Appends the file's bytes to `bytes`; 1 with `*data` at their start when the header holds
// (magic, version 1, a size word below the length), else 0 and null.
bool ModelEffectsRead(const wchar_t * path, std::vector<uint8_t> * bytes, uint8_t ** data);
bool QmetCheckHeader(const uint8_t * data, size_t size);
// The index of `value` among `count` ascending words at `at`, or -1.
int32_t QmetFindWord(const uint8_t * data, size_t at, uint32_t count, uint32_t value);
// Every offset, count, order, kind and index the effects code follows lies inside the data or its
// tables; with `byIdOnly` the file must name its textures and materials by archive id.
bool QmetVerify(const uint8_t * data, size_t size, bool byIdOnly);
// The stage operations, flags and coordinate sources of every entry, in place (verified data;
// verify again after: arrays that overlap the file's structure change it).
void ModelEffectsConvertCodes(uint8_t * data);
