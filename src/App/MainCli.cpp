#include "App/MainSlots.h"
#include "App/Param.h"
#include "App/MainStartParams.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"
#include "Os/OsKeyState.h"

#include <cwchar>

namespace IMainCli {

// Copies with truncation; the terminator always fits.
void CopyText(wchar_t out[], size_t chars, const wchar_t text[]) {
    ASSERT(text);
    std::wcsncpy(out, text, chars - 1);
    out[chars - 1] = 0;
}

} // namespace IMainCli

void MainCliFillStartParams(MainStartParams * params) {
    ASSERT(params);
    *params = MainStartParams{};
    if (ParamGetFlag(MAIN_SLOT_START_FLAG_0))
        params->flags |= MAIN_START_FLAG_0;
    if (ParamGetFlag(MAIN_SLOT_START_FLAG_1))
        params->flags |= MAIN_START_FLAG_1;
    // Preference values and fallbacks join here once the preference store exists;
    // until then they stay 0 and the texts come from the options alone.
    IMainCli::CopyText(params->email, MAIN_START_TEXT_CHARS, ParamGetString(PARAM_EMAIL));
    IMainCli::CopyText(params->password, MAIN_START_TEXT_CHARS, ParamGetString(PARAM_PASSWORD));
    IMainCli::CopyText(params->characterName, MAIN_START_NAME_CHARS, ParamGetString(PARAM_CHARACTER));
    params->keyChordHeld = OsKeyAltControlShiftHeld() ? 1 : 0;
}

void MainCliClearPassword(MainStartParams * params) {
    ASSERT(params);
    MemWipe(params->password, sizeof(params->password));
}
