// Skill effects.
#include "Const/ConstData.h"
#include "Base/rtl/EdError.h"

// The effect id is the row index, so CONST_EFFECT_NONE itself is rejected.
const ConstEffect * ConstGetEffect(uint32_t effect) {
    ASSERT(effect < CONST_EFFECT_NONE);
    return &IConst::EFFECTS[effect];
}
