/*
 * Loads a model-effects file, checks its inner structure, converts its stage codes in place and
 * searches its sorted word tables. ModelEffectsRead looks at the header only; QmetVerify then runs
 * a CVerifier, which goes from the header's arrays down to each key's effect entry and material
 * records. ModelEffectsConvertCodes and QmetFindWord do no bounds checks of their own, so
 * verification has to come before them. The conversion writes into the same bytes, so what was
 * verified before it has to be verified again after it.
 */
#include "Engine/Model/Qmet.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Engine/Model/MdlBytes.h"
#include "Engine/Model/MdlConvert.h"

namespace IQmet {

// Walks the data as the effects code will, refusing anything that would leave it.
class CVerifier {
public:
    // Keeps the pointer without copying, so the bytes must outlive the verifier and stay unchanged
    // while it runs.
    CVerifier(const uint8_t * data, size_t size) : m_data(data), m_size(size) {}

    // Reads without a bounds check: a caller first shows, through Array or a size test, that four
    // bytes at `pos` lie inside the data.
    uint32_t Word(size_t pos) const { return QmetGet<uint32_t>(m_data, pos); }

    // The target of the offset field at `pos` when `count` items of `bytes` each fit behind it.
    bool Array(size_t pos, uint64_t count, uint64_t bytes, size_t * target) const {
        // Summed in signed 64 bits, so an offset pointing before the data shows as a negative
        // position instead of wrapping. A field at 20 that holds 56 gives 76.
        const int64_t at = int64_t(pos) + QmetGet<int32_t>(m_data, pos);
        // Comparing with the bytes left avoids an overflowing sum, and a 32-bit count times these
        // small item sizes fits 64 bits. With 100 bytes and a target of 76, six words (24 bytes)
        // pass and seven (28) fail. A zero count passes even at the very end.
        if (at < 0 || uint64_t(at) > m_size || count * bytes > m_size - uint64_t(at))
            return false;
        *target = size_t(at);
        return true;
    }

    // A zero-terminated name of `unit`-byte characters ending inside the data.
    bool Name(size_t pos, size_t unit, const uint8_t ** start = nullptr) const {
        size_t at;
        // A count of 0 checks only that the start is inside; the length is unknown until the loop
        // finds the terminator.
        if (!Array(pos, 0, 1, &at))
            return false;
        if (start)
            *start = m_data + at;
        // Whole characters only: with two-byte units, a single byte left at the end is not read.
        for (; at + unit <= m_size; at += unit)
            if (unit == 1 ? m_data[at] == 0 : QmetGet<uint16_t>(m_data, at) == 0)
                return true;
        return false;
    }

    // 0 is not an id, which leaves it free to mean "none" in optional references.
    static bool IsId(uint32_t id) { return id >= 1 && id <= FILE_MAX_ID; }

    // `count` words at the offset field, each at most `limit`.
    bool Words(size_t pos, uint32_t count, uint32_t limit, size_t * target) const {
        if (!Array(pos, count, 4, target))
            return false;
        for (uint32_t i = 0; i < count; ++i)
            if (Word(*target + 4 * i) > limit)
                return false;
        return true;
    }

    // Sorted ascending (equal neighbours allowed).
    bool Sorted(size_t at, uint32_t count) const {
        // Starts at the second word, so an empty or one-word table passes. The comparison is
        // unsigned, as in QmetFindWord, so both agree on the order.
        for (uint32_t i = 1; i < count; ++i)
            if (Word(at + 4 * i - 4) > Word(at + 4 * i))
                return false;
        return true;
    }

    // A file reference: an archive id, or an offset to a UTF-16 name.
    bool Reference(size_t pos, bool byId, bool optional, const uint8_t ** name) const {
        *name = nullptr;
        // Where the reference is optional, a zero word means none and is accepted before it is
        // taken as an id or offset. `name` then stays null, as it does for every id.
        const uint32_t value = Word(pos);
        if (byId)
            return (optional && value == 0) || IsId(value);
        return (optional && value == 0) || Name(pos, 2, name);
    }

    // Orders two names by their 16-bit units; a name that is the start of another sorts first,
    // since its terminator is the smaller unit. Has no length limit, so both names must already
    // have passed Name.
    static int CompareNames(const uint8_t * a, const uint8_t * b) {
        for (;; a += 2, b += 2) {
            const uint16_t x = QmetGet<uint16_t>(a, 0), y = QmetGet<uint16_t>(b, 0);
            if (x != y || !x)
                return int(x) - int(y);
        }
    }

    bool Entry(size_t at, uint32_t textures, uint32_t colours) const {
        // `at` comes from an unchecked offset. A negative target has become a huge size_t and
        // fails the first test, which also keeps the subtraction from wrapping.
        if (at > m_size || m_size - at < sizeof(QmetEntry))
            return false;
        const uint32_t stages = Word(at + offsetof(QmetEntry, stageCount));
        size_t ops, kinds, indexes, flags, sources;
        if (!Array(at + offsetof(QmetEntry, ops), stages, 4, &ops) ||
            !Words(at + offsetof(QmetEntry, textureKinds), stages, QMET_TEXTURE_NONE, &kinds) ||
            !Array(at + offsetof(QmetEntry, textureIndexes), stages, 4, &indexes) ||
            !Array(at + offsetof(QmetEntry, stageFlags), stages, 4, &flags) ||
            !Array(at + offsetof(QmetEntry, sources), stages, 4, &sources))
            return false;
        // An index is checked against the table its kind selects; a stage of kind
        // QMET_TEXTURE_NONE uses no table, so its index is free. The coordinate source is
        // converted only to learn whether the code is known, and the result is dropped.
        for (uint32_t i = 0; i < stages; ++i) {
            const uint32_t kind = Word(kinds + 4 * i), index = Word(indexes + 4 * i);
            int32_t source;
            if ((kind == QMET_TEXTURE_COLOUR && index >= colours) || (kind == QMET_TEXTURE_FILE && index >= textures) ||
                !ModelConvertCoordSource(int32_t(Word(sources + 4 * i)), &source))
                return false;
        }
        return true;
    }

    // Reads its fields directly, so the caller must have shown that the whole record at `at` is
    // inside the data.
    bool Record(size_t at, const QmetHeader & h) const {
        const uint8_t * name;
        if (!Reference(at + offsetof(QmetMaterialRecord, material), h.flags & QMET_FLAG_BY_ID, true, &name))
            return false;
        const uint32_t textures = Word(at + offsetof(QmetMaterialRecord, textureCount));
        size_t kinds, indexes;
        if (!Array(at + offsetof(QmetMaterialRecord, textureKinds), textures, 4, &kinds) ||
            !Array(at + offsetof(QmetMaterialRecord, textureIndexes), textures, 4, &indexes))
            return false;
        for (uint32_t i = 0; i < textures; ++i) {
            const uint32_t kind = Word(kinds + 4 * i);
            if (kind != QMET_SOURCE_FILE_TEXTURE && kind != QMET_SOURCE_STAGE)
                return false;
            // Only file textures index the header's texture table; for stage sources just the kind
            // is checked.
            if (kind == QMET_SOURCE_FILE_TEXTURE && Word(indexes + 4 * i) >= h.textureCount)
                return false;
        }
        const uint32_t constants = Word(at + offsetof(QmetMaterialRecord, constantCount));
        size_t names, values;
        if (!Array(at + offsetof(QmetMaterialRecord, constantNames), constants, 4, &names) ||
            !Array(at + offsetof(QmetMaterialRecord, constantKinds), constants, 4, &kinds) ||
            !Array(at + offsetof(QmetMaterialRecord, constantValues), constants, 4, &values))
            return false;
        for (uint32_t i = 0; i < constants; ++i) {
            const uint32_t kind = Word(kinds + 4 * i);
            if (kind != QMET_SOURCE_FIXED && kind != QMET_SOURCE_NAMED)
                return false;
            // A fixed constant pairs a name from the header's table with one of its vectors, so
            // both indexes are bounded here.
            if (kind == QMET_SOURCE_FIXED &&
                (Word(names + 4 * i) >= h.constantNameCount || Word(values + 4 * i) >= h.vectorCount))
                return false;
        }
        return true;
    }

    // Works from the outside in: each table is bounded before its words are read, and the counts
    // checked here are the limits for the entries and records below.
    bool All(bool byIdOnly) const {
        if (m_size < sizeof(QmetHeader))
            return false;
        QmetHeader h;
        std::memcpy(&h, m_data, sizeof h);
        const bool byId = h.flags & QMET_FLAG_BY_ID;
        if (byIdOnly && !byId)
            return false;
        size_t keys, entries, materials, records, names, textures, colours, vectors;
        // The keys must ascend because a binary search gives wrong answers on unsorted words.
        if (!Array(offsetof(QmetHeader, keys), h.keyCount, 4, &keys) || !Sorted(keys, h.keyCount) ||
            !Array(offsetof(QmetHeader, entries), h.keyCount, 4, &entries) ||
            !Array(offsetof(QmetHeader, materials), h.materialCount, 4, &materials) ||
            !Array(offsetof(QmetHeader, records), h.keyCount, 4, &records) ||
            !Array(offsetof(QmetHeader, constantNames), h.constantNameCount, 4, &names) ||
            !Array(offsetof(QmetHeader, textures), h.textureCount, 4, &textures) ||
            !Array(offsetof(QmetHeader, colours), h.colourCount, 4, &colours) ||
            !Array(offsetof(QmetHeader, vectors), h.vectorCount, 16, &vectors))
            return false;
        for (uint32_t i = 0; i < h.constantNameCount; ++i)
            if (!Name(names + 4 * i, 1))
                return false;
        const uint8_t * name;
        for (uint32_t i = 0; i < h.textureCount; ++i)
            if (!Reference(textures + 4 * i, byId, false, &name))
                return false;
        const uint8_t * previous = nullptr;
        for (uint32_t i = 0; i < h.materialCount; ++i) {
            if (!Reference(materials + 4 * i, byId, false, &name))
                return false;
            // Names are compared with their predecessor as they are read; equal ones pass. Ids
            // leave `name` null and have their order checked after the loop.
            if (!byId && previous && CompareNames(previous, name) > 0)
                return false;
            previous = name;
        }
        if (byId && !Sorted(materials, h.materialCount))
            return false;
        for (uint32_t k = 0; k < h.keyCount; ++k) {
            size_t table;
            // Each key has its own table with one record per material, so with 3 materials 96
            // bytes must fit at the target.
            if (!Entry(QmetTarget(m_data, entries + 4 * k), h.textureCount, h.colourCount) ||
                !Array(records + 4 * k, h.materialCount, sizeof(QmetMaterialRecord), &table))
                return false;
            for (uint32_t m = 0; m < h.materialCount; ++m)
                if (!Record(table + m * sizeof(QmetMaterialRecord), h))
                    return false;
        }
        return true;
    }

private:
    const uint8_t * m_data;
    size_t          m_size;
};

} // namespace IQmet

bool QmetCheckHeader(const uint8_t * data, size_t size) {
    // The length test comes first so that memcmp and the field reads below stay inside the data;
    // it also turns away an empty buffer.
    if (size <= sizeof(QmetFileHeader) || std::memcmp(data, "QMET", 4) != 0)
        return false;
    const uint32_t version = QmetGet<uint32_t>(data, offsetof(QmetFileHeader, version));
    if (version != QMET_VERSION) {
        LogPrintA(LOG_LEVEL_INFO, "Qmet: Incorrect data version %u, current version is %u.", version, QMET_VERSION);
        return false;
    }
    // Strictly below: a 100-byte file may state 99 at most.
    return QmetGet<uint32_t>(data, offsetof(QmetFileHeader, size)) < size;
}

// `*data` points into the vector, so it is valid only until the vector reallocates or is
// destroyed. The vector should be empty on entry, because the header is looked for at its start.
bool ModelEffectsRead(const wchar_t * path, std::vector<uint8_t> * bytes, uint8_t ** data) {
    ASSERT(path && bytes && data);
    if (!path || !bytes || !data)
        return false;
    *data = nullptr;
    uint32_t error = 0;
    HFile file = FileOpen(path, FILE_OPEN_READ, &error);
    if (!file)
        return false;
    uint32_t size = 0;
    // A failed read appends nothing, and the header check below then refuses the empty vector. The
    // read buffer is released once its bytes are copied.
    if (const uint8_t * read = FileRead(file, &size)) {
        MdlAppend(bytes, read, size);
        FileFreeData(file, read);
    }
    HandleClose(file);
    if (!QmetCheckHeader(bytes->data(), bytes->size()))
        return false;
    *data = bytes->data();
    return true;
}

bool QmetVerify(const uint8_t * data, size_t size, bool byIdOnly) {
    return IQmet::CVerifier(data, size).All(byIdOnly);
}

// Takes verified data, as it follows offsets and counts unchecked. A second call would take the
// first call's results as its input.
void ModelEffectsConvertCodes(uint8_t * data) {
    // Every array is located before the first write: a file whose arrays overlap its own
    // structure must not steer the writes (the caller verifies the result again).
    struct Stages {
        // Byte positions in the data, not pointers; each array holds `count` words.
        size_t   ops, flags, sources;
        uint32_t count;
    };
    const auto keys = QmetGet<uint32_t>(data, offsetof(QmetHeader, keyCount));
    const size_t entries = QmetTarget(data, offsetof(QmetHeader, entries));
    std::vector<Stages> all;
    for (uint32_t k = 0; k < keys; ++k) {
        const size_t entry = QmetTarget(data, entries + 4 * k);
        all.push_back({QmetTarget(data, entry + offsetof(QmetEntry, ops)),
                       QmetTarget(data, entry + offsetof(QmetEntry, stageFlags)),
                       QmetTarget(data, entry + offsetof(QmetEntry, sources)),
                       QmetGet<uint32_t>(data, entry + offsetof(QmetEntry, stageCount))});
    }
    for (const Stages & s : all)
        for (uint32_t i = 0; i < s.count; ++i) {
            // All three codes of a stage are read and converted before any is written back.
            const uint32_t op = ModelConvertTextureOp(QmetGet<uint32_t>(data, s.ops + 4 * i));
            const uint32_t flag = ModelConvertStageFlags(QmetGet<uint32_t>(data, s.flags + 4 * i));
            int32_t source = 0;
            ModelConvertCoordSource(QmetGet<int32_t>(data, s.sources + 4 * i), &source);
            // Copied bytewise because the arrays need not be aligned.
            std::memcpy(data + s.ops + 4 * i, &op, 4);
            std::memcpy(data + s.flags + 4 * i, &flag, 4);
            std::memcpy(data + s.sources + 4 * i, &source, 4);
        }
}

// Finds the first of equal words. For 7 in 3, 7, 7, 9 the range 0-4 shrinks to 0-2, 0-1 and then
// 1-1, giving 1.
int32_t QmetFindWord(const uint8_t * data, size_t at, uint32_t count, uint32_t value) {
    uint32_t low = 0, high = count;
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        if (QmetGet<uint32_t>(data, at + 4 * middle) < value)
            low = middle + 1;
        else
            high = middle;
    }
    // `low` is now the first word not below the value, or `count` when all are smaller. For 8 in
    // the same table it stops at 3, where 9 differs, so the result is -1; an empty table gives -1
    // without a read.
    return low < count && QmetGet<uint32_t>(data, at + 4 * low) == value ? int32_t(low) : -1;
}
