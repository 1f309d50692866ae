// Pages of the user agreement.
#include "Const/ConstData.h"
#include "Base/rtl/EdError.h"

const ConstEulaPage * ConstGetEulaPage(uint32_t page) {
    ASSERT(page < CONST_EULA_PAGES);
    const ConstEulaPage * row = &IConst::EULA_PAGES[page];
    // Rows are found by position, so each must carry its own index as page.
    ASSERT(row->page == page);
    return row;
}
