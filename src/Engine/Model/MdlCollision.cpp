/*
 * Reads collision, size, flag and grouped records out of a model's container. The file functions
 * open the container, check its type and pass it to the parsing functions, which take each chunk
 * through a bounds-checked cursor. Record lists are appended to the caller's vectors, and a count
 * is compared with the bytes left before a vector grows.
 */
#include "Engine/Model/MdlCollision.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Model/MdlCursor.h"
#include "Engine/Model/MdlImage.h"

#include <functional>
#include <optional>

namespace IMdlCollision {

constexpr uint8_t  CONTAINER_TYPE = 2;
constexpr uint32_t SIZE_RECORDS_VERSION = 1;
constexpr uint32_t FLAG_WORDS_VERSION = 1;
// Stored 4011 kinds 0-4 as the builders count them.
constexpr uint32_t KIND_MAP[MDL_EXTRA_KIND_COUNT] = {12, 13, 14, 4, 8};

// A chunk held for reading; emptied in the container once read (a removed chunk).
struct CChunk {
    CChunk(HRiff riff, uint32_t id) : chunk(riff, id, true) {
        if (chunk.data)
            in.emplace(chunk.data, chunk.size);
    }

    const CMdlChunk           chunk;
    // Empty when the chunk is missing or has no data, which the readers test before touching the
    // cursor.
    std::optional<CMdlCursor> in;
};

// {version, count, count records}: appended only when the version matches and all records fit.
void ReadCounted(HRiff riff, uint32_t id, uint32_t version, uint32_t minimum, std::vector<MdlCollisionRecord> * out) {
    CChunk chunk(riff, id);
    if (!chunk.in)
        return;
    CMdlCursor & in = *chunk.in;
    uint32_t stored = 0, count = 0;
    if (!in.Read(&stored) || !in.Read(&count) || stored != version || count < minimum ||
        count > in.Left() / sizeof(MdlCollisionRecord))
        return;
    const size_t at = out->size();
    out->resize(at + count);
    in.ReadArray(out->data() + at, count);
}

void WithImage(HFile file, const std::function<void(HRiff)> & use) {
    CMdlImage image(file);
    if (image.Type() != CONTAINER_TYPE)
        return;
    // Opened for writing because reading a chunk also empties it.
    if (HRiff riff = image.Riff(RIFF_OPEN_WRITE))
        use(riff);
}

}  // namespace IMdlCollision

void MdlParseCollision(HRiff riff, uint32_t * a, uint32_t * b, std::vector<MdlCollisionRecord> * collision,
                       std::vector<MdlCollisionRecord> * sizes) {
    using namespace IMdlCollision;
    // Either pointer may be null; it is then aimed at a local word, so the code below can write
    // both. They are zeroed before the chunk is read, so a missing chunk or another version leaves
    // 0.
    if (a || b) {
        uint32_t ignored = 0;
        a = a ? a : &ignored;
        b = b ? b : &ignored;
        *a = *b = 0;
        CChunk chunk(riff, MDL_CHUNK_FLAG_WORDS);
        MdlFlagWords words{};
        if (chunk.in && chunk.in->Read(&words) && words.one == FLAG_WORDS_VERSION) {
            *a = words.animFlags;
            *b = words.geometryFlags;
        }
    }
    if (collision)
        ReadCounted(riff, MDL_CHUNK_COLLISION, MDL_COLLISION_VERSION, 0, collision);
    if (sizes)
        ReadCounted(riff, MDL_CHUNK_SIZE_RECORDS, SIZE_RECORDS_VERSION, 1, sizes);
}

void MdlReadExtraGroups(HRiff riff, std::vector<uint32_t> * kinds, std::vector<uint32_t> * counts,
                        std::vector<MdlCollisionRecord> * records) {
    using namespace IMdlCollision;
    ASSERT(kinds && counts && records);
    CChunk chunk(riff, MDL_CHUNK_RECORD_LIST);
    if (!chunk.in)
        return;
    CMdlCursor & in = *chunk.in;
    uint32_t version = 0, groups = 0;
    if (!in.Read(&version) || !in.Read(&groups) || version != MDL_BLOCK_VERSION)
        return;
    // The group count itself is not compared with the chunk size: a head that cannot be read, or a
    // list longer than what is left, ends the loop. Groups appended before that stay.
    for (uint32_t g = 0; g < groups; ++g) {
        MdlRecordListHead head{};
        if (!in.Read(&head) || head.count > in.Left() / sizeof(MdlCollisionRecord))
            return;
        // The list is copied from content unchecked: an unknown kind is skipped, not trusted.
        if (head.word >= MDL_EXTRA_KIND_COUNT) {
            LogErrorOnceA(LOG_LEVEL_ERROR, __FILE__, __LINE__, "Model: unknown record list kind %u", head.word);
            // The records must still be stepped over, or the next head would be read from the
            // middle of this list.
            in.SkipItems(head.count, sizeof(MdlCollisionRecord));
            continue;
        }
        // The three outputs grow together, and a group's records start after those of the groups
        // before it: with empty vectors and counts 2 and 3, the second group starts at record 2. A
        // stored kind of 3 is handed out as 4.
        kinds->push_back(KIND_MAP[head.word]);
        counts->push_back(head.count);
        const size_t at = records->size();
        records->resize(at + head.count);
        in.ReadArray(records->data() + at, head.count);
    }
}

void ModelParseFile(HFile file, uint32_t * a, uint32_t * b, std::vector<MdlCollisionRecord> * collision,
                    std::vector<MdlCollisionRecord> * sizes) {
    // Without a file the flag words are not even zeroed, and the same holds for a container of
    // another type; callers should set them beforehand.
    if (!file)
        return;
    IMdlCollision::WithImage(file, [&](HRiff riff) { MdlParseCollision(riff, a, b, collision, sizes); });
}

void ModelReadExtraChunk(HFile file, std::vector<uint32_t> * kinds, std::vector<uint32_t> * counts,
                         std::vector<MdlCollisionRecord> * records) {
    ASSERT(kinds && counts && records);
    if (file)
        IMdlCollision::WithImage(file, [&](HRiff riff) { MdlReadExtraGroups(riff, kinds, counts, records); });
}
