/*
 * Allocates, resizes, frees and checks image buffers whose level table, optional palette and
 * pixels share one heap block. A Layout, made from format, size and level count, drives both the
 * filling of a table and its validation, so the two must agree on order and rounding. The table's
 * capacity is stored nowhere: it is worked out from the distance between the table and the
 * smallest level, which directly follows the table and palette. Cube buffers put six face pointers
 * before six equal regions, each with its own table.
 */
#include "Engine/Image/ImgMem.h"
#include "Engine/Image/ImgCalc.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"

#include <algorithm>
#include <bit>

namespace IImgMem {

constexpr size_t kSlot = sizeof(ImgBuffer);
// Validation allows this much slack beyond the layout (heaps round blocks up).
constexpr size_t kSlack = 4096;

struct Layout {
    uint32_t bitsPerPixel;
    ImgSize  block;
    ImgSize  size;
    uint32_t levels;
};

// `unit` must be a power of two for the mask to work: 13 bytes with unit 4 give 16.
size_t RoundUp(uint64_t bytes, size_t unit) {
    return size_t((bytes + unit - 1) & ~uint64_t(unit - 1));
}

Layout MakeLayout(uint32_t bitsPerPixel, ImgSize block, ImgSize size, uint32_t levels) {
    ASSERT(std::has_single_bit(block.width) && std::has_single_bit(block.height));
    uint32_t most = ImgCalcMaxLevels(size);
    // The count is settled here once and is at least 1, so later code may read level `levels - 1`.
    uint32_t count = levels && levels < most ? levels : most;
    ASSERT(count >= 1);
    return {bitsPerPixel, block, size, count};
}

Layout FormatLayout(ImgFormat format, ImgSize size, uint32_t levels) {
    return MakeLayout(ImgFmtBitsPerPixel(format), ImgFmtGetBlockSize(format), size, levels);
}

size_t LevelBytes(const Layout & layout, uint32_t level) {
    return RoundUp(ImgCalcLevelBytes(layout.bitsPerPixel, layout.block, layout.size, level), 4);
}

size_t PixelBytes(const Layout & layout) {
    size_t total = 0;
    for (uint32_t n = 0; n < layout.levels; ++n)
        total += LevelBytes(layout, n);
    return total;
}

// Three levels get 12 entries, ten get 15. At least five stay null, which ends the count in
// ImgMemLevelCount and leaves room to add levels in place.
size_t Entries(const Layout & layout) {
    return std::max<size_t>(layout.levels + IMG_MEM_SPARE_ENTRIES, IMG_MEM_MIN_ENTRIES);
}

// Fills a table of `capacity` entries whose levels start `dataOffset` bytes into the region.
void FillTable(ImgBuffer * table, size_t capacity, size_t dataOffset, const Layout & layout) {
    // Counting down puts the smallest level first: with data at offset 96 and levels of 64, 16 and
    // 4 bytes, level 2 starts at 96, level 1 at 100 and level 0 at 116.
    uint8_t * at = reinterpret_cast<uint8_t *>(table) + dataOffset;
    for (uint32_t n = layout.levels; n-- > 0;) {
        table[n] = at;
        at += LevelBytes(layout, n);
    }
    for (size_t n = layout.levels; n < capacity; ++n)
        table[n] = nullptr;
}

// Lays out one region (a buffer or a face) and returns its size.
size_t RegionBytes(const Layout & layout) {
    return kSlot * Entries(layout) + PixelBytes(layout);
}

// The table capacity in entries that a region's level L - 1 implies, or 0 when that pointer
// lies outside the region.
size_t Capacity(const ImgBuffer * table, uint32_t levels, size_t regionBytes) {
    // The smallest level starts where table and palette end, so its distance from the start gives
    // their size in slots. A remainder lost in the division shows up later as a mismatch in
    // TableMatches.
    const uint8_t * start = reinterpret_cast<const uint8_t *>(table);
    const uint8_t * smallest = table[levels - 1];
    if (smallest < start || smallest >= start + regionBytes)
        return 0;
    return size_t(smallest - start) / kSlot;
}

// Level pointers where the layout puts them and zero entries up to the capacity.
bool TableMatches(const ImgBuffer * table, size_t capacity, size_t dataOffset, const Layout & layout) {
    // Has to walk exactly as FillTable does, or well-formed buffers would be refused.
    const uint8_t * at = reinterpret_cast<const uint8_t *>(table) + dataOffset;
    for (uint32_t n = layout.levels; n-- > 0;) {
        if (table[n] != at)
            return false;
        at += LevelBytes(layout, n);
    }
    for (size_t n = layout.levels; n < capacity; ++n) {
        if (table[n])
            return false;
    }
    return true;
}

ImgBuffer * Alloc(const Layout & layout, bool palette) {
    size_t table = kSlot * Entries(layout) + (palette ? IMG_PALETTE_BYTES : 0);
    auto buffer = static_cast<ImgBuffer *>(ALLOC(table + PixelBytes(layout), 0));
    FillTable(buffer, Entries(layout), table, layout);
    return buffer;
}

} // namespace IImgMem

ImgBuffer * ImgMemAlloc(ImgFormat format, ImgSize size, uint32_t levels, uint32_t ** palette) {
    bool withPalette = false;
    if (palette) {
        withPalette = ImgFmtGetFlags(format) & IMG_FMT_PALETTE;
        *palette = nullptr;
    }
    IImgMem::Layout layout = IImgMem::FormatLayout(format, size, levels);
    ImgBuffer * buffer = IImgMem::Alloc(layout, withPalette);
    // The palette lies between the table and the smallest level; the level table holds no pointer
    // to it, so the caller gets its address here.
    if (withPalette)
        *palette = reinterpret_cast<uint32_t *>(buffer + IImgMem::Entries(layout));
    return buffer;
}

ImgBuffer ** ImgMemAllocLevelTable(ImgFormat format, ImgSize size, uint32_t levels) {
    using namespace IImgMem;
    ASSERT(!(ImgFmtGetFlags(format) & IMG_FMT_PALETTE));
    Layout layout = FormatLayout(format, size, levels);
    // Faces start on pointer boundaries (a no-op where pointers take 4 bytes).
    size_t face = RoundUp(RegionBytes(layout), kSlot);
    auto faces = static_cast<ImgBuffer **>(ALLOC(IMG_MEM_FACES * kSlot + IMG_MEM_FACES * face, 0));
    auto base = reinterpret_cast<uint8_t *>(faces) + IMG_MEM_FACES * kSlot;
    // Each face has its own null-ended table and can be read like a single buffer, but all six
    // share one heap block and are freed together through `faces`.
    for (size_t k = 0; k < IMG_MEM_FACES; ++k) {
        faces[k] = reinterpret_cast<ImgBuffer *>(base + k * face);
        FillTable(faces[k], Entries(layout), kSlot * Entries(layout), layout);
    }
    return faces;
}

void ImgMemFree(void * buffer) {
    FREE(buffer);
}

uint32_t ImgMemLevelCount(const ImgBuffer * buffer) {
    uint32_t n = 0;
    while (buffer[n])
        ++n;
    return n;
}

// `size` and `levels` describe the result. Levels are matched from the small end: going from 3 to
// 4 makes old level 0 the new level 1 and leaves the new level 0 for the caller to fill; going
// from 4 to 3 drops old level 0. The caller must go on with the returned pointer, as the old block
// may have been freed.
ImgBuffer * ImgMemResizeLevels(ImgBuffer * buffer, uint32_t bitsPerPixel, ImgSize block, ImgSize size,
                               uint32_t levels) {
    using namespace IImgMem;
    Layout layout = MakeLayout(bitsPerPixel, block, size, levels);
    ASSERT(buffer[0]);
    uint32_t old = ImgMemLevelCount(buffer);
    if (layout.levels == old)
        return buffer;

    // The buffer must hold no palette, because its bytes would be counted as table entries.
    size_t capacity = size_t(buffer[old - 1] - reinterpret_cast<uint8_t *>(buffer)) / kSlot;
    // One entry beyond the levels is needed for the null that ends the table.
    if (capacity >= layout.levels + 1) {
        // With the capacity unchanged, the kept levels stay at their addresses and only the large
        // end grows or is cut off, so refilling the table is enough. If this fails, the old block
        // is still read for the copy below.
        if (REALLOC(buffer, kSlot * capacity + PixelBytes(layout), MEM_FLAG_INPLACE)) {
            FillTable(buffer, capacity, kSlot * capacity, layout);
            return buffer;
        }
    }
    ImgBuffer * fresh = Alloc(layout, false);
    int32_t shift = int32_t(layout.levels) - int32_t(old);
    for (uint32_t n = 0; n < layout.levels; ++n) {
        int32_t from = int32_t(n) - shift;
        if (from >= 0 && from < int32_t(old))
            MemCopy(fresh[n], buffer[from], ImgCalcLevelBytes(bitsPerPixel, block, size, n));
    }
    FREE(buffer);
    return fresh;
}

ImgBuffer * ImgMemRemoveLevel(ImgBuffer * buffer, ImgFormat format, ImgSize size, uint32_t levels) {
    ASSERT(!(ImgFmtGetFlags(format) & IMG_FMT_PALETTE));
    return ImgMemResizeLevels(buffer, ImgFmtBitsPerPixel(format), ImgFmtGetBlockSize(format), size, levels);
}

uint32_t ImgMemValidate(ImgBuffer * buffer, ImgFormat format, ImgSize size, uint32_t levels,
                        uint32_t hasPalette) {
    using namespace IImgMem;
    if (!buffer)
        return 0;
    Layout layout = FormatLayout(format, size, levels);
    size_t bytes = MemSize(buffer);
    // The block must be long enough for the table entry that Capacity reads, so this test comes
    // first.
    if (bytes <= kSlot * layout.levels + kSlot)
        return 0;
    size_t palette = hasPalette && (ImgFmtGetFlags(format) & IMG_FMT_PALETTE) ? IMG_PALETTE_BYTES : 0;
    size_t capacity = Capacity(buffer, layout.levels, bytes);
    if (!capacity || capacity * kSlot < palette)
        return 0;
    // Capacity counted the palette too: 12 entries of 8 bytes give (96 + 1024) / 8 = 140, and
    // taking off 128 leaves 12.
    capacity -= palette / kSlot;
    ASSERT(layout.levels < capacity);
    size_t expected = kSlot * capacity + palette + PixelBytes(layout);
    if (expected > bytes || bytes > expected + kSlack)
        return 0;
    return TableMatches(buffer, capacity, kSlot * capacity + palette, layout);
}

uint32_t ImgMemValidateFaces(ImgBuffer ** faces, ImgFormat format, ImgSize size, uint32_t levels) {
    using namespace IImgMem;
    ASSERT(!(ImgFmtGetFlags(format) & IMG_FMT_PALETTE));
    if (!faces)
        return 0;
    Layout layout = FormatLayout(format, size, levels);
    size_t bytes = MemSize(faces);
    constexpr size_t kHead = IMG_MEM_FACES * kSlot;
    if (bytes <= kSlot * layout.levels + kHead + kSlot)
        return 0;
    auto base = reinterpret_cast<uint8_t *>(faces) + kHead;
    // Capacity reads through faces[0], so that pointer is checked before it is followed.
    if (reinterpret_cast<uint8_t *>(faces[0]) != base)
        return 0;
    size_t capacity = Capacity(faces[0], layout.levels, bytes - kHead);
    if (!capacity)
        return 0;
    ASSERT(layout.levels < capacity);
    // The first face's capacity stands for all six, and the rounding has to match
    // ImgMemAllocLevelTable.
    size_t face = RoundUp(kSlot * capacity + PixelBytes(layout), kSlot);
    size_t expected = kHead + IMG_MEM_FACES * face;
    if (expected > bytes || bytes > expected + kSlack)
        return 0;
    for (size_t k = 0; k < IMG_MEM_FACES; ++k) {
        if (reinterpret_cast<uint8_t *>(faces[k]) != base + k * face ||
            !TableMatches(faces[k], capacity, kSlot * capacity, layout))
            return 0;
    }
    return 1;
}
