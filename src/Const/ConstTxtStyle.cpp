// Text styles.
#include "Const/ConstData.h"
#include "Base/rtl/EdError.h"

const ConstTextStyle * ConstGetTextStyle(uint32_t style) {
    // Style numbers start at 0, so CONST_TEXT_STYLES itself already asserts.
    ASSERT(style < CONST_TEXT_STYLES);
    return &IConst::TEXT_STYLES[style];
}
