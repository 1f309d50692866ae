// Skin and hair colours offered at character creation: rows of the colour lists by race and
// profession, the same for both sexes.
#include "Const/ConstData.h"
#include "Base/rtl/EdError.h"

namespace IConstColorSkin {

// Finds the run of colours offered for a race and profession. A row gives a start and a length in
// one long colour list; the getter applies it to the list of the requested sex and returns a
// pointer to the first colour with the count.
struct Row {
    uint16_t first;
    uint16_t count;
};

// Rows not listed are empty.
const Row SKIN_ROWS[CONST_RACES][CONST_PROFESSIONS] = {
    {{}, {0, 8}, {8, 7}, {15, 7}, {22, 7}, {29, 6}, {35, 9}},
    {{}, {44, 7}, {51, 7}, {58, 6}, {64, 6}, {70, 6}, {76, 6}, {82, 6}, {88, 7}},
    {{}, {95, 8}, {103, 8}, {111, 8}, {119, 8}, {127, 8}, {135, 8}, {}, {}, {143, 8}, {151, 8}},
    {{}, {159, 2}},
};

// Rows run on without gaps, each starting where the last filled one ended; the final one ends at
// 243, the list's length. Changing a count shifts every later start.
const Row HAIR_ROWS[CONST_RACES][CONST_PROFESSIONS] = {
    {{}, {0, 8}, {8, 7}, {15, 5}, {20, 11}, {31, 8}, {39, 10}},
    {{}, {49, 8}, {57, 8}, {65, 5}, {70, 11}, {81, 8}, {89, 10}, {99, 7}, {106, 7}},
    {{}, {113, 16}, {129, 16}, {145, 16}, {161, 16}, {177, 16}, {193, 16}, {}, {}, {209, 16}, {225, 16}},
    {{}, {241, 2}},
};

constexpr uint32_t SEXES = 2;

// Sex is only checked here; the callers use it to choose the list.
const Row & Find(const Row (&rows)[CONST_RACES][CONST_PROFESSIONS], uint32_t race, uint32_t sex, uint32_t profession) {
    ASSERT(race < CONST_RACES);
    ASSERT(sex < SEXES);
    ASSERT(profession < CONST_PROFESSIONS);
    return rows[race][profession];
}

} // namespace IConstColorSkin

using namespace IConstColorSkin;

const uint8_t * ConstGetSkinColor(uint32_t race, uint32_t sex, uint32_t profession, uint32_t * count) {
    const Row & row = Find(SKIN_ROWS, race, sex, profession);
    *count = row.count;
    // An empty row yields the start of the list with count 0, not null, so callers must go by the
    // count.
    return IConst::SKIN_COLORS[sex][row.first];
}

const uint8_t * ConstGetHairColor(uint32_t race, uint32_t sex, uint32_t profession, uint32_t * count) {
    const Row & row = Find(HAIR_ROWS, race, sex, profession);
    *count = row.count;
    return IConst::HAIR_COLORS[sex][row.first];
}

// Takes a position in the whole list: choice 2 of race 1, profession 1 is colour 46.
uint32_t ConstGetSkinColorFlags(uint32_t color) {
    ASSERT(color < CONST_SKIN_COLORS);
    return IConst::SKIN_COLOR_FLAGS[color];
}

uint32_t ConstGetHairColorFlags(uint32_t color) {
    ASSERT(color < CONST_HAIR_COLORS);
    return IConst::HAIR_COLOR_FLAGS[color];
}
