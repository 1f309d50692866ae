// Item tables: dyes, item-name parts, craft recipes, item types, books and preview equipment.
#include "Const/ConstData.h"
#include "Base/rtl/EdError.h"

namespace IConstItem {

// Indexed by dye. The last three ids break the run that starts at 2156, so a text cannot be
// computed from the dye number.
const TextId DYE_TEXTS[CONST_DYES] = {
    2156, 2157, 2158, 2159, 2160, 2161, 2162, 2163, 2164, 2165, 2166, 53231, 53649, 92318,
};

} // namespace IConstItem

TextId ConstGetDyeColorText(uint32_t dye) {
    ASSERT(dye < CONST_DYES);
    return IConstItem::DYE_TEXTS[dye];
}

const uint8_t * ConstGetDyeColorValue(uint32_t dye, uint32_t shade) {
    ASSERT(dye < CONST_DYES);
    ASSERT(shade < CONST_DYE_SHADES);
    return IConst::DYE_VALUES[dye][shade];
}

TextId ConstGetItemNameText(uint32_t part) {
    ASSERT(part < CONST_ITEM_NAME_PARTS);
    return IConst::ITEM_NAME_TEXTS[part];
}

// A separate, shorter table: a part number valid for ConstGetItemNameText can be out of range
// here.
TextId ConstGetItemNameText2(uint32_t part) {
    ASSERT(part < CONST_ITEM_NAME_PARTS2);
    return IConst::ITEM_NAME_TEXTS2[part];
}

const ConstCraftRecipe * ConstGetCraftRecipe(uint32_t recipe) {
    ASSERT(recipe < CONST_CRAFT_RECIPES);
    return &IConst::CRAFT_RECIPES[recipe];
}

const ConstItemTypeInfo * ConstGetItemTypeInfo(uint32_t itemType) {
    ASSERT(itemType < CONST_ITEM_TYPES);
    return &IConst::ITEM_TYPES[itemType];
}

// Unused rows are returned like any other; callers recognise them by an id of CONST_BOOKS.
const ConstBook * ConstGetBookInfo(uint32_t book) {
    ASSERT(book < CONST_BOOKS);
    return &IConst::BOOKS[book];
}

// Outfits count from 1 but table rows from 0, so outfit 1 reads row 0. Outfit 0 would wrap to a
// huge index, which is why the assert checks the lower bound too.
FileId ConstGetPreviewEquipment(uint32_t outfit, uint32_t profession, uint32_t part, uint32_t * value) {
    ASSERT(outfit >= 1 && outfit <= CONST_PREVIEW_OUTFITS);
    ASSERT(profession < CONST_PROFESSIONS);
    ASSERT(part < CONST_PREVIEW_PARTS);
    const ConstPreviewEquipment & row = IConst::PREVIEW_EQUIPMENT[outfit - 1][profession][part];
    if (value)
        *value = row.value;
    return row.model;
}
