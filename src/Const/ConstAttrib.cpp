// Attributes, and the attributes of each profession in table order (an index built at start-up).
#include "Const/ConstData.h"
#include "Base/rtl/EdError.h"

#include <algorithm>

namespace IConstAttrib {

// Builds a list of pointers to the attribute table, grouped by profession, so that one
// profession's attributes can be walked without scanning the whole table.
// ConstNextProfessionAttribute steps through that list, while the plain getters index the table
// directly through Row.
struct ByProfession {
    const ConstAttribute * rows[CONST_ATTRIBUTE_NONE];

    ByProfession() {
        for (uint32_t i = 0; i < CONST_ATTRIBUTE_NONE; ++i)
            rows[i] = &IConst::ATTRIBUTES[i];
        // A stable sort is needed to keep table order within a profession, since the comparison
        // looks at nothing else.
        std::stable_sort(rows, rows + CONST_ATTRIBUTE_NONE,
                         [](const ConstAttribute * a, const ConstAttribute * b) { return a->profession < b->profession; });
    }
};

const ByProfession s_index;

const ConstAttribute & Row(uint32_t attribute) {
    ASSERT(attribute < CONST_ATTRIBUTE_NONE);
    return IConst::ATTRIBUTES[attribute];
}

} // namespace IConstAttrib

uint32_t ConstNextProfessionAttribute(uint32_t profession, uint32_t * cursor) {
    const ConstAttribute * const * rows = IConstAttrib::s_index.rows;
    // Zero means "not started" and triggers the search. Even a group starting at row 0 is not
    // searched again, because returning its first attribute moves the cursor to 1. Keep passing
    // the same profession with a cursor.
    if (*cursor == 0) {
        *cursor = (uint32_t)(std::lower_bound(rows, rows + CONST_ATTRIBUTE_NONE, profession,
                                              [](const ConstAttribute * row, uint32_t p) { return row->profession < p; }) -
                             rows);
    }
    // Subtracting the table's start turns the sorted pointer back into the attribute's table
    // index.
    if (*cursor < CONST_ATTRIBUTE_NONE && rows[*cursor]->profession == profession)
        return (uint32_t)(rows[(*cursor)++] - IConst::ATTRIBUTES);
    return CONST_ATTRIBUTE_NONE;
}

uint32_t ConstGetAttributeFlags(uint32_t attribute)      { return IConstAttrib::Row(attribute).flags; }
uint32_t ConstGetAttributeProfession(uint32_t attribute) { return IConstAttrib::Row(attribute).profession; }
TextId   ConstGetAttributeNameText(uint32_t attribute)   { return IConstAttrib::Row(attribute).name; }
TextId   ConstGetAttributeDescText(uint32_t attribute)   { return IConstAttrib::Row(attribute).description; }
