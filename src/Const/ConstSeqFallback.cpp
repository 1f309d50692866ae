// Animation sequence fallbacks.
#include "Const/ConstData.h"

const ConstSeqFallback * ConstGetSeqFallbacks() {
    return IConst::SEQ_FALLBACKS;
}
