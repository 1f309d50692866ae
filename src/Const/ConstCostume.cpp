// Full costumes: per profession column the models of their parts, and the single-model costumes.
#include "Const/ConstData.h"
#include "Base/rtl/EdError.h"

namespace IConstCostume {

// Looks up costumes in two separately numbered sets, one with a model per part and one with a
// single model. Costume numbers start at 1 and table rows at 0, so lookups subtract 1 and the
// searches can return 0 for no match.
constexpr uint32_t SLOT_KIND = 44;
constexpr uint32_t SLOT_KIND_ROWS = 21;   // costumes 22 and 23 have none

} // namespace IConstCostume

uint32_t ConstGetCostumeSlot(uint32_t costume) {
    ASSERT(costume >= 1 && costume <= CONST_COSTUMES);
    // Costume 21 answers 44, costume 22 answers 0.
    return costume <= IConstCostume::SLOT_KIND_ROWS ? IConstCostume::SLOT_KIND : 0;
}

FileId ConstGetCostumePiece(uint32_t costume, uint32_t part, uint32_t column) {
    ASSERT(costume >= 1 && costume <= CONST_COSTUMES);
    ASSERT(part < CONST_COSTUME_PARTS);
    ASSERT(column < CONST_COSTUME_COLUMNS);
    return IConst::COSTUME_PIECES[costume - 1][part][column];
}

uint32_t ConstFindCostume(FileId key, uint32_t column) {
    ASSERT(column < CONST_COSTUME_COLUMNS);
    for (uint32_t costume = 1; costume <= CONST_COSTUMES; ++costume) {
        // Only part 0 identifies a costume. If two share that model in a column, the lower number
        // wins.
        if (IConst::COSTUME_PIECES[costume - 1][0][column] == key)
            return costume;
    }
    return 0;
}

uint32_t ConstGetCostumeValue(uint32_t costume) {
    ASSERT(costume >= 1 && costume <= CONST_COSTUMES2);
    // Numbers here belong to the second set; those not listed fall through to 44.
    switch (costume) {
    case 12: return 41;
    case 49: return 43;
    case 50: return 42;
    }
    return IConstCostume::SLOT_KIND;
}

FileId ConstGetCostumeValue2(uint32_t costume, uint32_t column) {
    ASSERT(costume >= 1 && costume <= CONST_COSTUMES2);
    ASSERT(column < CONST_COSTUME_COLUMNS);
    return IConst::COSTUME_MODELS2[costume - 1][column];
}

// The result is a number of the second set and must not be passed to the part lookups.
uint32_t ConstFindCostume2(FileId key, uint32_t column) {
    ASSERT(column < CONST_COSTUME_COLUMNS);
    for (uint32_t costume = 1; costume <= CONST_COSTUMES2; ++costume) {
        if (IConst::COSTUME_MODELS2[costume - 1][column] == key)
            return costume;
    }
    return 0;
}
