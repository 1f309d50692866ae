// The explored area of the current map: a bit grid that arrives run-length coded in blocks
// (messages 139 and 138) and grows by the 3 x 3 cells around the player (message 140).
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliInternal.h"
#include "Client/CliRecord.h"

#include <algorithm>

namespace ICharCliExplore {

// Decodes run-length coded blocks into one bit per map cell, row by row in 32-bit words, and later
// sets single cells in the same grid. CharCliOnExploreGridBegin checks the size and either builds
// an empty grid at once or opens a reception. CharCliOnExploreGridData gathers bytes until the
// announced count is reached, then builds the grid and closes the reception. Until that moment the
// previous grid stays in use.
constexpr uint32_t GROUP_ROWS = 16;
// A byte of 255 adds to the run and lets the next byte add more: 255, 10 is 265, and exactly 255
// is coded as 255, 0.
constexpr uint8_t RUN_CONTINUES = 255;

// Places the runs of one block into a group's words: bits in order from bit 0 of the first
// word; a word is written only when complete; bits past the group are dropped.
class CRunWriter {
public:
    CRunWriter(uint32_t * words, size_t count) : m_words(words), m_count(count) {}

    void Put(uint64_t length, bool set) {
        while (length && m_index < m_count) {
            // Whole words are filled only on a word boundary, as pending bits in m_word must go
            // out first. A run of 70 from bit 0 fills two words and leaves 6 bits pending.
            if (m_bits == 0 && length >= 32) {
                const uint64_t whole = std::min<uint64_t>(length / 32, m_count - m_index);
                std::fill_n(m_words + m_index, whole, set ? 0xFFFFFFFFu : 0u);
                m_index += size_t(whole);
                length -= whole * 32;
                continue;
            }
            if (set)
                m_word |= 1u << m_bits;
            --length;
            if (++m_bits == 32) {
                m_words[m_index++] = m_word;
                m_word = 0;
                m_bits = 0;
            }
        }
    }

private:
    uint32_t * m_words;
    size_t     m_count;
    size_t     m_index = 0;
    uint32_t   m_word = 0;
    uint32_t   m_bits = 0;
};

// Runs alternate between clear and set, starting with clear. Later runs cannot be empty, so they
// are coded one short; the first may be 0. The bytes 0, 4, 26 give no clear, 5 set and 27 clear
// cells, the word 0x1F.
void DecodeBlock(const uint8_t * at, const uint8_t * end, uint32_t * words, size_t count) {
    CRunWriter writer(words, count);
    bool set = false;
    bool first = true;
    while (at < end) {
        uint64_t length = 0;
        uint8_t byte;
        do {
            byte = *at++;
            length += byte;
        } while (byte == RUN_CONTINUES && at < end);
        writer.Put(first ? length : length + 1, set);
        first = false;
        set = !set;
    }
}

void Build(CharCliExploreGrid * grid, uint32_t width, uint32_t height, const std::vector<uint8_t> & bytes) {
    grid->width = width;
    grid->height = height;
    grid->words.assign(size_t(uint64_t(width) * height / 32), 0);
    // Exact only because the width is a multiple of 32: width 64 gives 32 words for 16 rows.
    const size_t groupWords = size_t(width) * GROUP_ROWS / 32;
    size_t offset = 0;
    for (uint32_t g = 0; g < height / GROUP_ROWS && offset + 2 <= bytes.size(); ++g) {
        const size_t length = bytes[offset] | size_t(bytes[offset + 1]) << 8;
        // A block whose stated length runs past the data is cut at its end; groups that got no
        // block keep the zeros assigned above.
        const size_t end = std::min(offset + 2 + length, bytes.size());
        DecodeBlock(bytes.data() + offset + 2, bytes.data() + end, grid->words.data() + g * groupWords, groupWords);
        offset = end;
    }
}

void EndReception(CharCliExploreReception * reception) {
    *reception = {};
}

} // namespace ICharCliExplore

using namespace ICharCliExplore;

// Message 139: W and H come in the first two words.
void CharCliOnExploreGridBegin(const uint32_t * size, uint32_t byteCount) {
    CCliCall("CharCliOnExploreGridBegin").Words(size, 2).U(byteCount);
    CharCliContext * context = CharCliGetContext();
    const uint32_t width = size[0], height = size[1];
    // Dropped before the checks, so a refused grid also ends a half-received one.
    EndReception(&context->exploreReception);
    // Rows must start on a word boundary, and the product is taken in 64 bits because 65536 x
    // 65536 would wrap to 0.
    if (width == 0 || width % 32 || uint64_t(width) * height > CHARCLI_EXPLORE_CELL_LIMIT ||
        byteCount > CHARCLI_EXPLORE_BYTE_LIMIT) {
        LogPrintA(LOG_LEVEL_ERROR, "CharCliOnExploreGridBegin (%u x %u, %u bytes): not a grid this client takes, refused",
                  width, height, byteCount);
        return;
    }
    // No data message would follow to complete this grid.
    if (byteCount == 0) {
        Build(&context->exploreGrid, width, height, {});
        return;
    }
    CharCliExploreReception & reception = context->exploreReception;
    reception.awaiting = true;
    reception.width = width;
    reception.height = height;
    reception.expected = byteCount;
    reception.bytes.reserve(byteCount);
}

// Message 138.
void CharCliOnExploreGridData(uint32_t count, const uint32_t * words) {
    CCliCall("CharCliOnExploreGridData").U(count).Words(words, count);
    CharCliContext * context = CharCliGetContext();
    CharCliExploreReception & reception = context->exploreReception;
    if (!reception.awaiting) {
        LogPrintA(LOG_LEVEL_ERROR, "CharCliOnExploreGridData (%u words): no grid awaited, ignored", count);
        return;
    }
    // The last word may carry padding: with 10 bytes expected, 3 words give 12 and 2 are left out.
    const size_t take = std::min<size_t>(size_t(count) * 4, reception.expected - reception.bytes.size());
    const auto * bytes = reinterpret_cast<const uint8_t *>(words);
    reception.bytes.insert(reception.bytes.end(), bytes, bytes + take);
    if (reception.bytes.size() < reception.expected)
        return;
    Build(&context->exploreGrid, reception.width, reception.height, reception.bytes);
    EndReception(&reception);
}

// Message 140: x and y in the two words.
void CharCliOnExploreMark(const uint32_t * point) {
    CCliCall("CharCliOnExploreMark").Words(point, 2);
    CharCliExploreGrid & grid = CharCliGetContext()->exploreGrid;
    if (grid.words.empty())
        return;
    const uint32_t x = point[0], y = point[1];
    if (x >= grid.width || y >= grid.height) {
        LogPrintA(LOG_LEVEL_ERROR, "CharCliOnExploreMark (%u, %u): outside the %u x %u grid, ignored", x, y, grid.width,
                  grid.height);
        return;
    }
    const uint32_t left = x ? x - 1 : 0;
    // Capped before the 1 is taken off: in a grid 32 wide, x = 31 gives min(33, 32) - 1 = 31.
    const uint32_t right = std::min<uint64_t>(uint64_t(x) + 2, grid.width) - 1;
    // At an edge a row is listed twice, which is harmless as bits are only set.
    const uint32_t rows[3] = {y ? y - 1 : 0, y, std::min(y + 1, grid.height - 1)};
    for (uint32_t row : rows) {
        for (uint32_t column = left; column <= right; ++column) {
            const uint64_t bit = uint64_t(row) * grid.width + column;
            grid.words[size_t(bit / 32)] |= 1u << bit % 32;
        }
    }
    FrBroadcastMessage(UI_MSG_MAP_EXPLORED, nullptr, 0);
}

void CharCliGetExploreGridSize(uint32_t * width, uint32_t * height) {
    const CharCliExploreGrid & grid = CharCliGetContext()->exploreGrid;
    *width = grid.width;
    *height = grid.height;
}

// Refers to the live grid, whose words Build replaces; take the size again along with it.
const std::vector<uint32_t> & CharCliGetExploreGrid() {
    return CharCliGetContext()->exploreGrid.words;
}
