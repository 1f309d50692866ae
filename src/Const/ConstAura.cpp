// Auras.
#include "Const/ConstData.h"
#include "Base/rtl/EdError.h"

// Hands out a pointer into the shared aura table, index asserted.
const ConstAura * ConstGetAura(uint32_t aura) {
    ASSERT(aura < CONST_AURAS);
    return &IConst::AURAS[aura];
}
