// The text fix-up index: tags by the hash of their names.
#include "Const/ConstData.h"

#include <algorithm>

// The binary search lands on the first row of the hash, so the table must be sorted by hash. Rows
// sharing a hash are then tried in table order and the first that fits wins, which makes their
// order matter. Null when none fits.
const ConstFixup * ConstFindLanguageFixup(uint32_t hash, uint32_t language, uint32_t position) {
    const ConstFixup * end = IConst::FIXUPS + CONST_FIXUPS;
    const ConstFixup * row = std::lower_bound(IConst::FIXUPS, end, hash,
                                              [](const ConstFixup & f, uint32_t h) { return f.hash < h; });
    for (; row != end && row->hash == hash; ++row) {
        // The wildcard works from both sides: a row may accept any language, and a caller may ask
        // for any.
        const bool languageFits = row->language == language || row->language == CONST_FIXUP_ANY_LANGUAGE ||
                                  language == CONST_FIXUP_ANY_LANGUAGE;
        const bool positionFits = row->position == position || row->position == CONST_FIXUP_EITHER_POSITION ||
                                  position == CONST_FIXUP_EITHER_POSITION;
        if (languageFits && positionFits)
            return row;
    }
    return nullptr;
}
