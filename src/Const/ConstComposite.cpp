// Composite textures: values by class, region sizes and formats, and the layout rectangles.
#include "Const/ConstData.h"
#include "Base/rtl/EdError.h"

namespace IConstComposite {

// Answers composite texture questions from small fixed tables and finds layout rectangles in the
// generated cells. The lookups are independent of each other and share only constant data.
const uint32_t CLASS_VALUES[CONST_COMPOSITE_CLASSES] = {8, 8, 8, 3, 6, 4, 5, 7, 7, 7, 0, 0, 2, 2, 6, 3, 4, 2, 5, 1};
const uint32_t REGION_SIZES[CONST_COMPOSITE_REGIONS][2] = {{512, 256}, {512, 512}, {256, 128}, {0, 0}, {0, 0}, {0, 0}};
const uint32_t REGION_FORMATS[CONST_COMPOSITE_REGIONS] = {15, 19, 19, 23, 23, 23};

} // namespace IConstComposite

uint32_t ConstGetCompositeValue(uint32_t compositeClass) {
    ASSERT(compositeClass < CONST_COMPOSITE_CLASSES);
    return IConstComposite::CLASS_VALUES[compositeClass];
}

// Points to two numbers, not to a ConstCompositeRect; regions 3-5 hold zeros.
const uint32_t * ConstGetCompositeRect(uint32_t region) {
    ASSERT(region < CONST_COMPOSITE_REGIONS);
    return IConstComposite::REGION_SIZES[region];
}

uint32_t ConstGetCompositeValue2(uint32_t region) {
    ASSERT(region < CONST_COMPOSITE_REGIONS);
    return IConstComposite::REGION_FORMATS[region];
}

const ConstCompositeRect * ConstGetCompositeLayout(uint32_t part, uint32_t side, uint32_t region, uint32_t column,
                                                   uint32_t * count) {
    ASSERT(part < CONST_COMPOSITE_PARTS);
    ASSERT(side < CONST_COMPOSITE_SIDES);
    ASSERT(region < CONST_COMPOSITE_REGIONS);
    ASSERT(column < CONST_COMPOSITE_COLUMNS);
    // One cell stores the rectangles of all its columns in a row. Offsets of 0, 2, 5 would give
    // column 1 three rectangles, starting at the third.
    const IConst::CompositeCell & cell = IConst::COMPOSITE_LAYOUTS[part][side][region];
    *count = cell.offsets[column + 1] - cell.offsets[column];
    // Cells without rectangles have a null pointer, which is passed on instead of being offset.
    return cell.rects ? cell.rects + cell.offsets[column] : nullptr;
}
