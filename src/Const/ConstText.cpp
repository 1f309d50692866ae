// String-file lists and the secured-string mask.
#include "Const/ConstData.h"
#include "Base/rtl/EdError.h"

const wchar_t * const * ConstGetLanguageFiles(uint32_t language) {
    // The range check matters because the row is handed out as a bare pointer without a length.
    ASSERT(language < CONST_LANGUAGES);
    return IConst::LANGUAGE_FILES[language];
}

const uint32_t * ConstGetSecureStringMask() {
    return IConst::SECURE_MASK;
}
