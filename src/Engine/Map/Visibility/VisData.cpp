// VisData: the section load with every block record checked once, and the run decoder that
// raises the visibility tops of a block.
#include "Engine/Map/Visibility/VisData.h"
#include "Base/rtl/Log.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

namespace IVisData {
namespace {

constexpr uint32_t SIGNATURE = 0x44534956;  // "VISD"
constexpr uint32_t VERSION = 0;
constexpr uint32_t NO_RECORD = 0xFFFFFFFF;
constexpr size_t   HEADER = 16;
constexpr size_t   RECORD_HEAD = 8;          // f32 base, f32 step
constexpr double   BLOCK_UNITS = 3072.0;
constexpr double   MAX_BLOCKS = 1 << 16;     // a side; far beyond any map rectangle

uint32_t U32(const uint8_t * at) {
    uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

float F32(const uint8_t * at) {
    float v;
    std::memcpy(&v, at, 4);
    return v;
}

// The byte of each cell (0: unchanged) from the record at `offset`; false when the record's
// head, a run or its bytes leave the block, or a run passes the last cell.
bool Decode(const std::vector<uint8_t> & block, uint32_t offset, std::array<uint8_t, VISDATA_BLOCK_CELLS> * bytes) {
    // The offset is compared with the size first so that the subtraction cannot wrap, and the head
    // must fit before its two floats are read.
    if (offset > block.size() || block.size() - offset < RECORD_HEAD || !std::isfinite(F32(&block[offset])) ||
        !std::isfinite(F32(&block[offset + 4])))
        return false;
    size_t at = offset + RECORD_HEAD;
    // No byte equals -1, so the first one is a single cell. A byte repeating the one before is
    // followed by a count of further cells: 5 5 3 7 sets cell 0 to 5, fills cells 1 to 4 with 5,
    // and sets cell 5 to 7.
    int32_t previous = -1;
    for (uint32_t cell = 0; cell < VISDATA_BLOCK_CELLS;) {
        if (at >= block.size())
            return false;
        const uint8_t v = block[at++];
        if (v != previous) {
            (*bytes)[cell++] = v;
            previous = v;
            continue;
        }
        if (at >= block.size())
            return false;
        const uint32_t extra = block[at++];
        // The sum is the last cell the run fills: from cell 250 a count of 5 ends on 255 and
        // passes, while 6 is refused.
        if (cell + extra >= VISDATA_BLOCK_CELLS)
            return false;
        std::fill_n(bytes->begin() + cell, extra + 1, v);
        cell += extra + 1;
        // After a run the next byte is a single cell again, even if it has the same value.
        previous = -1;
    }
    return true;
}

// A partly covered block counts as a whole one: a side of 7,000 units is 2.28 blocks and gives 3.
uint32_t Blocks(float low, float high) {
    return uint32_t(std::ceil((double(high) - double(low)) / BLOCK_UNITS));
}

bool Fail(const char what[]) {
    LogPrintA(LOG_LEVEL_ERROR, "VisData section dropped: %s", what);
    return false;
}

bool Read(const RectF & rect, size_t size, const uint8_t * data, VisData * out) {
    if (!data || size < HEADER || U32(data) != SIGNATURE || U32(data + 4) != VERSION)
        return Fail("bad header");
    if (!std::isfinite(F32(data + 8)))
        return Fail("height bias");
    const uint32_t d = U32(data + 12);
    // The size is already known to be at least HEADER, so the subtraction cannot wrap.
    if (size - HEADER < d)
        return Fail("short data block");
    const double width = double(rect.maxX) - rect.minX, height = double(rect.maxY) - rect.minY;
    // Written as a negated "in range" test so that a NaN side fails too. The limit also keeps each
    // block count within 65,536, so the conversion in Blocks is in range.
    if (!(width >= 0.0 && height >= 0.0 && width <= MAX_BLOCKS * BLOCK_UNITS && height <= MAX_BLOCKS * BLOCK_UNITS))
        return Fail("map rectangle");
    out->columns = Blocks(rect.minX, rect.maxX);
    out->rows = Blocks(rect.minY, rect.maxY);
    // Needs 64 bits: 65,536 blocks on both sides make a table of 2^34 bytes.
    const uint64_t table = uint64_t(out->columns) * out->rows * 4;
    if (table > d)
        return Fail("short offset table");
    out->block.assign(data + HEADER, data + HEADER + d);
    std::array<uint8_t, VISDATA_BLOCK_CELLS> bytes;
    // The decoded cells are thrown away; the pass only proves that VisDataApply can decode each
    // record later. Offsets count from the start of the data block, table included.
    for (uint64_t i = 0; i < table; i += 4) {
        const uint32_t offset = U32(out->block.data() + i);
        if (offset != NO_RECORD && !Decode(out->block, offset, &bytes))
            return Fail("a block record leaves the data block or its cells");
    }
    return true;
}

} // namespace
} // namespace IVisData

VisData * VisDataLoad(const RectF & rect, size_t size, const uint8_t * data) {
    auto visData = std::make_unique<VisData>();
    if (!IVisData::Read(rect, size, data, visData.get()))
        return nullptr;
    // Set only after the whole section has passed, so a rejected one leaves the earlier bias in
    // force.
    MapVisSetHeightBias(IVisData::F32(data + 8));
    return visData.release();
}

void VisDataDestroy(VisData * visData) {
    delete visData;
}

void VisDataApply(const VisData * visData, uint32_t column, uint32_t row, IMapVis::Bounds cells[]) {
    using namespace IVisData;
    if (column >= visData->columns || row >= visData->rows)
        return;
    // The table runs row by row: with 5 columns, column 2 of row 3 is entry 17, at byte 68.
    const uint32_t offset = U32(visData->block.data() + 4 * (size_t(row) * visData->columns + column));
    std::array<uint8_t, VISDATA_BLOCK_CELLS> bytes;
    // Every record was checked at the load.
    if (offset == NO_RECORD || !Decode(visData->block, offset, &bytes))
        return;
    const float base = F32(visData->block.data() + offset), step = F32(visData->block.data() + offset + 4);
    // Smaller numbers are higher here, so the min raises a top and never lowers it. Base -100,
    // step -8 and byte 5 give -140, which replaces a top of -50 but not one of -200.
    for (uint32_t k = 0; k < VISDATA_BLOCK_CELLS; ++k)
        if (bytes[k])
            cells[k].top = std::min(cells[k].top, float(bytes[k]) * step + base);
}
