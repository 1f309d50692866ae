// The character client's map knowledge: markers, the explored area, location tags and bits.
#pragma once
#include "Client/Character/CharCliAgentRecords.h"

#include <cstdint>
#include <vector>

struct CharCliMapMarker {
    uint32_t     number = 0;  // 0: a free entry
    AgPosition   position{};
    uint32_t     a = 0, b = 0, c = 0;
    std::wstring text;
};

// The explored area: bit y * width + x of the words is cell (x, y).
struct CharCliExploreGrid {
    uint32_t              width = 0;
    uint32_t              height = 0;
    std::vector<uint32_t> words;
};

// A grid on its way in blocks (message 139, then 138 until `expected` bytes arrived).
struct CharCliExploreReception {
    bool                 awaiting = false;
    uint32_t             width = 0;
    uint32_t             height = 0;
    uint32_t             expected = 0;
    std::vector<uint8_t> bytes;  // received so far
};

struct CharCliLocationTag {
    uint32_t words[4];
};

// Location progress bit sets 1A, 1B, 2A, 2B and 5, in this order.
constexpr uint32_t CHARCLI_LOCATION_SETS = 5;

// Map knowledge.
void     CharCliGetExploreGridSize(uint32_t * width, uint32_t * height);
const std::vector<uint32_t> & CharCliGetExploreGrid();
// {number, position (4 words), A, B, C, text} of the next used marker; false at the end.
bool     CharCliMapMarkerEnum(uint32_t * iterator, const CharCliMapMarker ** out);
bool     CharCliMapMarkerGet(uint32_t n, const CharCliMapMarker ** out);
void     CharCliGetMapPointRecord(AgPosition * out);
uint32_t CharCliLocationGetState1(uint32_t bit);  // 2 * (bit in set 1A) + (bit in set 1B)
uint32_t CharCliLocationGetState2(uint32_t bit);
// Set 0-4: 1A, 1B, 2A, 2B, 5.
const std::vector<uint32_t> & CharCliGetLocationBits(uint32_t set);
const std::vector<uint32_t> & CharCliGetFlagBits251();
