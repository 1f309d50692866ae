// Feats.
#include "Const/ConstData.h"
#include "Base/rtl/EdError.h"

// Feat ids are row indices, running from 0 to CONST_FEATS - 1.
const ConstFeat * ConstGetFeat(uint32_t feat) {
    ASSERT(feat < CONST_FEATS);
    return &IConst::FEATS[feat];
}
