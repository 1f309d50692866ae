// Titles.
#include "Const/ConstData.h"
#include "Base/rtl/EdError.h"

const ConstTitle * ConstGetTitle(uint32_t title) {
    // Title numbers start at 0, so CONST_TITLES itself already asserts.
    ASSERT(title < CONST_TITLES);
    return &IConst::TITLES[title];
}
