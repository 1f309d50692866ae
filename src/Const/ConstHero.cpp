// Heroes.
#include "Const/ConstData.h"
#include "Base/rtl/EdError.h"

// The hero id is the row index and must be below CONST_HEROES.
const ConstHero * ConstGetHero(uint32_t hero) {
    ASSERT(hero < CONST_HEROES);
    return &IConst::HEROES[hero];
}
