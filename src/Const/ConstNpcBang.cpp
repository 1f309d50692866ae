// Markers shown above NPCs.
#include "Const/ConstData.h"
#include "Base/rtl/EdError.h"

const ConstNpcBang * ConstGetNpcBang(uint32_t marker) {
    ASSERT(marker < CONST_NPC_BANGS);
    return &IConst::NPC_BANGS[marker];
}
