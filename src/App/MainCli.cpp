/*
 * Builds the start record from three sources, the option store, the preferences and the keyboard,
 * and later clears the password from such a record. Everything is sampled at the moment of the
 * call, so options and preferences must hold their final values by then. Filling also takes the
 * password out of the option store, which makes it a one-time step.
 */
#include "App/MainSlots.h"
#include "App/Param.h"
#include "App/MainStartParams.h"
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"
#include "Os/OsKeyState.h"

#include <cwchar>

namespace IMainCli {

// Copies with truncation; the terminator always fits.
void CopyText(wchar_t out[], size_t chars, const wchar_t text[]) {
    ASSERT(text);
    // chars must be at least 1, since chars - 1 would wrap around at 0.
    std::wcsncpy(out, text, chars - 1);
    out[chars - 1] = 0;
}

} // namespace IMainCli

void MainCliFillStartParams(MainStartParams * params) {
    ASSERT(params);
    *params = MainStartParams{};
    // The record was just reset to its defaults, so these bits are only ever added, and values
    // from an earlier fill do not survive.
    if (ParamGetFlag(MAIN_SLOT_START_FLAG_0))
        params->flags |= MAIN_START_FLAG_0;
    if (ParamGetFlag(MAIN_SLOT_START_FLAG_1))
        params->flags |= MAIN_START_FLAG_1;
    params->soundEax = PrefGetNumber(PREF_NUMBER_SOUND_EAX);
    params->soundOptimizeStereo = PrefGetNumber(PREF_NUMBER_SOUND_OPTIMIZE_STEREO);
    params->postProcess = PrefGetNumber(PREF_NUMBER_POST_PROCESS);
    params->soundGlobalFocus = PrefGetNumber(PREF_NUMBER_SOUND_GLOBAL_FOCUS);
    params->soundHardware3d = PrefGetNumber(PREF_NUMBER_SOUND_HARDWARE_3D);
    params->reflections = uint32_t(PrefGetEnum(PREF_ENUM_REFLECTIONS));
    params->shadowQuality = uint32_t(PrefGetEnum(PREF_ENUM_SHADOW_QUALITY));
    params->terrainQuality = uint32_t(PrefGetEnum(PREF_ENUM_TERRAIN_QUALITY));
    params->textureLod = PrefGetValue(PREF_VALUE_TEXTURE_LOD);
    params->noLod = PrefGetNumber(PREF_NUMBER_NO_LOD);
    params->volMaster = PrefGetValue(PREF_VALUE_VOL_MASTER);
    params->volMusic = PrefGetValue(PREF_VALUE_VOL_MUSIC);
    params->volBackground = PrefGetValue(PREF_VALUE_VOL_BACKGROUND);
    params->volDialog = PrefGetValue(PREF_VALUE_VOL_DIALOG);
    params->volEffect = PrefGetValue(PREF_VALUE_VOL_EFFECT);
    params->volUi = PrefGetValue(PREF_VALUE_VOL_UI);
    params->soundQuality = PrefGetValue(PREF_VALUE_SOUND_QUALITY);
    // The options come first; the stored texts fill in when they are empty.
    const wchar_t * email = ParamGetString(PARAM_EMAIL);
    const wchar_t * character = ParamGetString(PARAM_CHARACTER);
    // Only the first character is tested: an option given as an empty text counts as not given and
    // the preference is used.
    IMainCli::CopyText(params->email, MAIN_START_TEXT_CHARS, email[0] ? email : PrefGetString(PREF_STRING_EMAIL));
    // The start record takes the password over; the option store keeps no trace of it.
    IMainCli::CopyText(params->password, MAIN_START_TEXT_CHARS, ParamGetString(PARAM_PASSWORD));
    // Must follow the copy above, which reads the password from the option store. The password has
    // no preference to fall back on, so without the option it is empty.
    ParamWipeString(PARAM_PASSWORD);
    IMainCli::CopyText(params->characterName, MAIN_START_NAME_CHARS,
                       character[0] ? character : PrefGetString(PREF_STRING_SECURITY_CHARACTER_NAME));
    params->keyChordHeld = OsKeyAltControlShiftHeld() ? 1 : 0;
}

void MainCliClearPassword(MainStartParams * params) {
    ASSERT(params);
    // The size covers the whole array rather than the text up to its terminator; the other fields
    // of the record stay usable.
    MemWipe(params->password, sizeof(params->password));
}
