/*
 * Keeps a chunk image as an index from id to bytes, behind a handle. RiffOpen checks the header
 * and has Index point each chunk into the image, copied or borrowed, while RiffCreate starts with
 * no chunks. RiffBeginChunk and RiffEndChunk bracket a write into the chunk's own buffer, and
 * RiffFindChunk and RiffReleaseChunk bracket a read. The two kinds of access exclude each other
 * through the chunk's writing flag and read count. A running total follows each change of data, so
 * the size of the serialized image is known before it is built.
 */
#include "Base/rtl/Riff.h"

#include "Base/rtl/Log.h"

#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace IRiff {

constexpr uint32_t RIFF_KEY = HandleKey("riff");

// Reads byte by byte because the fields have no alignment: the first chunk header already starts
// at offset 5.
uint32_t ReadU32(const uint8_t * at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Least significant byte first, the order ReadU32 expects: RIFF_MAGIC goes out as 7a 6b 76 77.
void AppendU32(TArray<uint8_t> * bytes, uint32_t value) {
    uint8_t * at = bytes->Append(4);
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

// A size of 0 means no data: such a chunk keeps its place in the index, but RiffFindChunk reports
// it as absent and RiffSerialize leaves it out.
struct Chunk {
    uint32_t        id = 0;
    bool            writing = false;
    uint32_t        reads = 0;
    // Points into the container's image or at this chunk's own buffer, so it is valid only while
    // that storage stays unchanged.
    const uint8_t * data = nullptr;
    size_t          size = 0;
    TArray<uint8_t> buffer;  // the bytes of a chunk written here
};

class CContainer : public CRefCounted {
public:
    uint8_t                             type = 0;
    uint32_t                            flags = 0;
    // Size of the image RiffSerialize would append; it starts at the bare header and only SetData
    // changes it.
    size_t                              total = RIFF_HEADER_BYTES;
    std::vector<uint8_t>                owned;  // the image, unless borrowed
    std::vector<std::unique_ptr<Chunk>> chunks;  // in the order their ids first appeared
    std::unordered_map<uint32_t, Chunk *> byId;

    Chunk * Find(uint32_t id) const {
        auto found = byId.find(id);
        return found == byId.end() ? nullptr : found->second;
    }

    Chunk * FindOrAdd(uint32_t id) {
        if (Chunk * chunk = Find(id))
            return chunk;
        // Each chunk has its own allocation, so the pointers in byId and the buffers handed out by
        // RiffBeginChunk survive growth of the vector.
        chunks.push_back(std::make_unique<Chunk>());
        chunks.back()->id = id;
        byId.emplace(id, chunks.back().get());
        return chunks.back().get();
    }

    // A chunk's bytes leave the total when they are replaced.
    void SetData(Chunk * chunk, const uint8_t * data, size_t size) {
        // Empty chunks were never counted, header included. Giving a new container a 10-byte chunk
        // raises the total from 5 to 23, and clearing that chunk brings it back to 5.
        if (chunk->size)
            total -= chunk->size + RIFF_CHUNK_HEADER_BYTES;
        chunk->data = data;
        chunk->size = size;
        if (size)
            total += size + RIFF_CHUNK_HEADER_BYTES;
    }
};

CContainer * Get(HRiff riff) {
    auto * object = static_cast<CContainer *>(HandleGetObject(riff, RIFF_KEY));
    ASSERT(object);
    return object;
}

// Needs size >= RIFF_HEADER_BYTES, which RiffGetType has checked, or the unsigned size - at would
// wrap. It cannot wrap later, since at moves only by lengths that fit: in a 20-byte image the
// first chunk's data starts at 13 and may hold at most 7 bytes. Fewer than 8 bytes left at the end
// are ignored.
void Index(CContainer * container, const uint8_t * image, size_t size) {
    size_t at = RIFF_HEADER_BYTES;
    while (size - at >= RIFF_CHUNK_HEADER_BYTES) {
        uint32_t id = ReadU32(image + at);
        uint32_t chunkSize = ReadU32(image + at + 4);
        at += RIFF_CHUNK_HEADER_BYTES;
        // The chunks before one cut short stay usable.
        if (chunkSize > size - at) {
            LogPrintA(LOG_LEVEL_ERROR, "Riff: Chunk %u of %u bytes runs past the end of the image", id, chunkSize);
            return;
        }
        // A repeated id takes the later bytes but keeps its first position; a repeat of zero bytes
        // leaves the earlier data in place.
        if (!chunkSize)
            LogPrintA(LOG_LEVEL_INFO, "Riff: Discarding zero byte chunk %u", id);
        else
            container->SetData(container->FindOrAdd(id), image + at, chunkSize);
        at += chunkSize;
    }
}

}  // namespace IRiff

uint8_t RiffGetType(size_t size, const void * image) {
    // The length is checked before any byte is read. A type byte of 0 also gives 0, so RiffOpen
    // rejects it like a bad magic.
    if (!image || size < RIFF_HEADER_BYTES)
        return 0;
    auto * bytes = static_cast<const uint8_t *>(image);
    if (IRiff::ReadU32(bytes) != RIFF_MAGIC || bytes[4] > RIFF_TYPE_MAX)
        return 0;
    return bytes[4];
}

HRiff RiffCreate(uint8_t type) {
    ASSERT(type >= 1 && type <= RIFF_TYPE_MAX);
    auto * container = new IRiff::CContainer;
    container->type = type;
    container->flags = RIFF_OPEN_WRITE;
    return HandleCreate(container, "HRiff", IRiff::RIFF_KEY, nullptr, nullptr);
}

HRiff RiffOpen(uint32_t flags, size_t size, const void * image) {
    using namespace IRiff;
    ASSERT(image || !size);
    // Images come from the archive and from servers: bad ones fail, they never assert.
    uint8_t type = RiffGetType(size, image);
    if (!type) {
        LogPrintA(LOG_LEVEL_ERROR, "Riff: Invalid image header (%zu bytes)", size);
        return nullptr;
    }
    auto * bytes = static_cast<const uint8_t *>(image);
    auto * container = new CContainer;
    container->type = type;
    container->flags = flags;
    if (!(flags & RIFF_OPEN_BORROW)) {
        // Index must run on the copy, not on the caller's bytes, because the chunks keep pointers
        // into whatever it is given. The vector must not be resized afterwards.
        container->owned.assign(bytes, bytes + size);
        bytes = container->owned.data();
    }
    Index(container, bytes, size);
    return HandleCreate(container, "HRiff", RIFF_KEY, nullptr, nullptr);
}

uint8_t RiffGetTypeOf(HRiff riff) {
    IRiff::CContainer * container = IRiff::Get(riff);
    return container ? container->type : 0;
}

size_t RiffGetTotalSize(HRiff riff) {
    IRiff::CContainer * container = IRiff::Get(riff);
    return container ? container->total : 0;
}

void RiffSerialize(HRiff riff, TArray<uint8_t> * bytes) {
    using namespace IRiff;
    CContainer * container = Get(riff);
    ASSERT(bytes);
    if (!container || !bytes)
        return;
    size_t start = bytes->Count();
    AppendU32(bytes, RIFF_MAGIC);
    bytes->Push(container->type);
    for (const auto & chunk : container->chunks) {
        ASSERT(!chunk->writing);
        if (!chunk->size)
            continue;
        AppendU32(bytes, chunk->id);
        AppendU32(bytes, uint32_t(chunk->size));
        bytes->Append(chunk->data, chunk->size);
    }
    // Only the bytes added here are compared, as the array may already hold other data. A mismatch
    // means the total and the chunks have drifted apart.
    ASSERT(bytes->Count() - start == container->total);
}

const void * RiffFindChunk(HRiff riff, uint32_t id, size_t * size) {
    IRiff::CContainer * container = IRiff::Get(riff);
    ASSERT(size);
    if (!container || !size)
        return nullptr;
    *size = 0;
    IRiff::Chunk * chunk = container->Find(id);
    if (!chunk)
        return nullptr;
    ASSERT(!chunk->writing);
    if (chunk->writing || !chunk->size)
        return nullptr;
    // While the count is above 0, RiffBeginChunk refuses to rewrite the chunk, which keeps the
    // returned pointer usable.
    ++chunk->reads;
    *size = chunk->size;
    return chunk->data;
}

void RiffReleaseChunk(HRiff riff, uint32_t id) {
    IRiff::CContainer * container = IRiff::Get(riff);
    IRiff::Chunk * chunk = container ? container->Find(id) : nullptr;
    ASSERT(chunk && !chunk->writing && chunk->reads);
    if (chunk && chunk->reads)
        --chunk->reads;
}

TArray<uint8_t> * RiffBeginChunk(HRiff riff, uint32_t id) {
    using namespace IRiff;
    CContainer * container = Get(riff);
    if (!container)
        return nullptr;
    ASSERT(container->flags & (RIFF_OPEN_WRITE | RIFF_OPEN_APPEND));
    Chunk * chunk = container->Find(id);
    if (chunk) {
        // RIFF_OPEN_APPEND wins even when RIFF_OPEN_WRITE is set too: any id already in the index
        // is refused, including one added through this handle.
        bool frozen = container->flags & RIFF_OPEN_APPEND;
        ASSERT(!frozen && !chunk->writing && !chunk->reads);
        if (frozen || chunk->writing || chunk->reads)
            return nullptr;
        // Drops the old bytes from the total before the buffer they may live in is emptied.
        container->SetData(chunk, nullptr, 0);
    } else {
        chunk = container->FindOrAdd(id);
    }
    chunk->writing = true;
    chunk->buffer.Truncate(0);
    return &chunk->buffer;
}

void RiffEndChunk(HRiff riff, uint32_t id) {
    IRiff::CContainer * container = IRiff::Get(riff);
    IRiff::Chunk * chunk = container ? container->Find(id) : nullptr;
    ASSERT(chunk && chunk->writing);
    if (!chunk || !chunk->writing)
        return;
    // Sizes are 32-bit in the image.
    ASSERT(chunk->buffer.Count() <= UINT32_MAX);
    chunk->writing = false;
    // The address is taken only now because appending may have moved the buffer. Appending after
    // this point would leave data and size stale. An empty buffer leaves the chunk without data.
    container->SetData(chunk, chunk->buffer.Data(), chunk->buffer.Count());
}

const wchar_t * BufReadStringW(const uint8_t ** cursor, const uint8_t * end) {
    ASSERT(cursor && *cursor && end);
    const uint8_t * start = *cursor;
    // Steps in whole 2-byte units, so a zero pair across two units does not end the text: 41 00 00
    // 42 00 00 stops at offset 4 and moves the cursor by 6. A single odd byte at the end is not
    // read.
    for (const uint8_t * at = start; end - at >= 2; at += 2) {
        if (!at[0] && !at[1]) {
            *cursor = at + 2;
            return reinterpret_cast<const wchar_t *>(start);
        }
    }
    return nullptr;
}

const char * BufReadStringA(const uint8_t ** cursor, const uint8_t * end) {
    ASSERT(cursor && *cursor && end);
    const uint8_t * start = *cursor;
    // Without this test a start beyond end would turn into a huge length for memchr.
    if (start >= end)
        return nullptr;
    auto * zero = static_cast<const uint8_t *>(std::memchr(start, 0, size_t(end - start)));
    if (!zero)
        return nullptr;
    *cursor = zero + 1;
    return reinterpret_cast<const char *>(start);
}
