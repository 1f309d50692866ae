// Texts of the observer screens and of observable match kinds.
#include "Const/ConstAccount.h"
#include "Base/rtl/EdError.h"

#include <iterator>

namespace IConstObserve {

// Index order is the contract with callers: 0-6 are consecutive ids, 7-9 are not, so the ids are
// listed out.
const TextId TEXTS[] = {2663, 2664, 2665, 2666, 2667, 2668, 2669, 65454, 69103, 69104};
// The ids run downward as the kind rises: kind 15 gives 59961 and kind 19 gives 59957.
const TextId KINDS_15[] = {59961, 59960, 59959, 59958, 59957};   // kinds 15-19
const TextId KINDS_20[] = {59966, 59965, 59964, 59963, 59962};   // kinds 20-24
const TextId KINDS_100[] = {2697, 2698, 31743};                  // kinds 100-102

} // namespace IConstObserve

TextId ConstGetObserveText(uint32_t index) {
    ASSERT(index < std::size(IConstObserve::TEXTS));
    return IConstObserve::TEXTS[index];
}

TextId ConstGetObserveKindText(uint32_t kind) {
    // These ids are consecutive: kind 1 gives 2684, kind 13 gives 2696.
    if (kind >= 1 && kind <= 13)
        return 2684 + kind - 1;
    if (kind == 14)
        return 34457;
    if (kind >= 15 && kind <= 19)
        return IConstObserve::KINDS_15[kind - 15];
    if (kind >= 20 && kind <= 24)
        return IConstObserve::KINDS_20[kind - 20];
    if (kind >= 100 && kind <= 102)
        return IConstObserve::KINDS_100[kind - 100];
    // Kind 0, 25-99 and anything above 102 end here without an assert.
    return CONST_TEXT_NONE;
}
