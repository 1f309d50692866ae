// Reading compiled material images. The bytes come from the archive, so every offset and size
// is checked against the image before it is followed.
#include "Engine/Gr/GrQmat.h"
#include "Base/rtl/Log.h"

#include <bit>

namespace IGrQmat {

// Indexed by byte 3 of the GRMT data, and not in rising order: index 4 gives 7, index 11 gives 9.
constexpr uint32_t SORT_ORDERS[12] = {1, 2, 3, 4, 7, 5, 6, 10, 11, 15, 16, 9};

// Bits 1 and 2 share one result, so 0x2, 0x4 and 0x6 all give 0x80000. Bits from 9 up are dropped.
uint32_t TranslateFlags(uint32_t bits) {
    const uint32_t table[9] = {0x4000, 0x80000, 0x80000, 0x300000, 0x40000000, 0x20000, 0x100000, 0x4000000, 0x400000};
    uint32_t flags = 0;
    for (uint32_t bit = 0; bit < 9; ++bit)
        if (bits & (1u << bit))
            flags |= table[bit];
    return flags;
}

// Operations 0 to 5 keep their number, 6 to 14 move up by one, and 15 fills the gap at 6, so no
// two of the sixteen collide. Larger values become 0.
uint32_t TranslateOp(uint32_t op) {
    if (op >= 16)
        return 0;
    if (op == 15)
        return 6;
    return op >= 6 ? op + 1 : op;
}

// Moves file bit from[i] to mask to[i]; bits not listed, such as 15, 18 and 19, vanish. The steps
// after the loop then remove combinations that cannot stand together, and their order matters
// because one removal can empty a group that a later test looks at.
uint32_t TranslateStageFlags(uint32_t file) {
    const uint8_t from[] = {0, 1, 21, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 20};
    const uint32_t to[] = {0x1,   0x2,   0x4,    0x8,    0x10,   0x20,    0x40,    0x80,   0x100,   0x200,
                           0x400, 0x800, 0x1000, 0x2000, 0x4000, 0x8000, 0x20000, 0x40000, 0x200000};
    uint32_t flags = 0;
    for (size_t i = 0; i < sizeof(from); ++i)
        if (file & (1u << from[i]))
            flags |= to[i];
    if (std::popcount(flags & 0x7u) > 1)
        flags &= ~0x7u;
    if ((flags & 0x28) == 0x28)
        flags &= ~0x28u;
    if ((flags & 0x50) == 0x50)
        flags &= ~0x50u;
    // The groups 0x7 and 0x78 need each other. File bits 0, 2 and 4 give 0x29; 0x28 is cleared as
    // a conflicting pair, 0x1 is left without a partner, and the result is 0.
    if (!(flags & 0x7))
        flags &= ~0x78u;
    if (!(flags & 0x78))
        flags &= ~0x7u;
    return flags;
}

} // namespace IGrQmat

const uint8_t * GrMaterialChunkFind(uint32_t size, const void * image, uint32_t id) {
    // An image needs its 8-byte head and at least one 8-byte chunk head.
    if (size <= 15 || !image)
        return nullptr;
    const auto * bytes = static_cast<const uint8_t *>(image);
    uint32_t pos = 8;
    while (pos < size && size - pos >= 8) {
        uint32_t chunkSize = GrQmatReadU32(bytes + pos + 4);
        // Comparing with the bytes left avoids the wrap that pos + 8 + chunkSize could suffer. It
        // comes before the id test, so a chunk that is returned lies wholly inside the image.
        if (chunkSize > size - pos - 8)
            return nullptr;
        if (GrQmatReadU32(bytes + pos) == id)
            return bytes + pos;
        pos += 8 + chunkSize;
    }
    return nullptr;
}

bool GrMaterialReadParams(uint32_t size, const void * image, GrMaterialParams * params) {
    *params = {};
    // Set before the checks, so a failed read leaves zeros and sort order 2.
    params->sortOrder = 2;
    const uint8_t * chunk = GrMaterialChunkFind(size, image, GR_CHUNK_GRMT);
    // 24 bytes are eight single-byte values followed by four 32-bit masks.
    if (!chunk || GrQmatReadU32(chunk + 4) < 24)
        return false;
    const uint8_t * data = chunk + 8;
    if (data[0] > 8) {
        LogErrorOnceA(0, __FILE_NAME__, __LINE__, "Material texArrayRange %u invalid.", unsigned(data[0]));
        return false;
    }
    if (data[2] > 8) {
        LogErrorOnceA(0, __FILE_NAME__, __LINE__, "Material texTransformRange %u invalid.", unsigned(data[2]));
        return false;
    }
    params->coordSetCount = data[0];
    params->textureCount = data[1];
    params->transformCount = data[2];
    params->sortOrder = data[3] < 12 ? IGrQmat::SORT_ORDERS[data[3]] : 2;
    params->flags = IGrQmat::TranslateFlags(uint32_t(data[4]) | uint32_t(data[5]) << 8);
    params->textureTypes = uint32_t(data[6]) | uint32_t(data[7]) << 8;
    for (uint32_t level = 0; level < 4; ++level)
        params->masks[level] = GrQmatReadU32(data + 8 + 4 * level);
    return true;
}

// All checks come before the first push, so a bad chunk leaves the network empty; a good one gives
// five lists of equal length.
GrNetworkRead GrMaterialReadNetwork(uint32_t size, const void * image, const std::vector<uint32_t> & transformList,
                                    GrStageNetwork * network) {
    *network = {};
    const uint8_t * chunk = GrMaterialChunkFind(size, image, GR_CHUNK_GRSN);
    if (!chunk)
        return GR_NETWORK_NONE;
    uint32_t chunkSize = GrQmatReadU32(chunk + 4);
    const uint8_t * data = chunk + 8;
    // The count and five offsets take 24 bytes.
    if (chunkSize < 24)
        return GR_NETWORK_BAD;
    uint32_t count = GrQmatReadU32(data);
    if (count == 0 || count > chunkSize / 4)
        return GR_NETWORK_BAD;
    // Each array: a self-relative offset from its header field, N entries inside the chunk.
    const uint8_t * arrays[5];
    for (uint32_t a = 0; a < 5; ++a) {
        uint32_t field = 4 + 4 * a;
        // Offsets are signed and count from their own field: 20 stored in the field at 4 gives
        // start 24, just past the header. The 64-bit sum cannot overflow.
        int64_t start = int64_t(field) + int32_t(GrQmatReadU32(data + field));
        if (start < 0 || start + int64_t(count) * 4 > int64_t(chunkSize))
            return GR_NETWORK_BAD;
        arrays[a] = data + start;
    }
    for (uint32_t i = 0; i < count; ++i) {
        auto entry = [&](uint32_t a) { return GrQmatReadU32(arrays[a] + 4 * i); };
        network->ops.push_back(IGrQmat::TranslateOp(entry(0)));
        int32_t coord = int32_t(entry(1));
        // Values from -3 up pass through; anything lower becomes -2.
        network->coordSets.push_back(coord < -3 ? -2 : coord);
        int32_t reference = int32_t(entry(2));
        int32_t transform = -1;
        if (reference != -1) {
            // Only the low byte picks the list entry: 0x102 means entry 2. A position beyond the
            // list ends as -1, just like no reference.
            uint32_t position = uint32_t(reference) & 0xFF;
            if (position < transformList.size())
                transform = int32_t(transformList[position]);
        }
        network->transforms.push_back(transform);
        network->stageFlags.push_back(IGrQmat::TranslateStageFlags(entry(3)));
        network->textures.push_back(int32_t(entry(4)));
    }
    return GR_NETWORK_OK;
}
