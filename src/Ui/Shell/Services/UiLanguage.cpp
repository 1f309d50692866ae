/*
 * Keeps two languages each for text and audio, the selected one and a temporary override, and
 * decides which languages the screen, map and territory allow at the moment. A selection is stored
 * in the preferences and passed on to the systems that depend on it; an override changes only what
 * is in effect and is later taken back. UiSetLanguage does not ask whether a language is allowed,
 * while UiTrySetLanguage and the overrides go through UiCheckLanguage first. The start defaults
 * come from the system's user language by the same check. The string files are registered here
 * too, with a callback that downloads them.
 */
#include "Ui/Shell/Services/UiLanguage.h"
#include "Ui/Shell/Services/UiPrefs.h"
#include "Ui/Shell/Services/UiServices.h"
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/InText.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Url.h"
#include "Client/Mission/MsCli.h"
#include "Const/Const.h"
#include "Engine/Frame/Frame.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Download/Dn.h"
#include "Os/OsLocale.h"
#include "Text/TextDecode.h"

namespace IUiLanguage {

// Language 7 has no string files of its own and is spoken only in territories 5 and 6.
constexpr int32_t REGIONAL = 7;
constexpr int32_t ENGLISH = 0;
// The last language tried when the system's own is not allowed.
constexpr int32_t LAST_START_CHOICE = 10;
constexpr int32_t STORE_LANGUAGE = 6;
// The store screen refuses language 6 and everything from this one up: 10 passes, 11 does not.
constexpr int32_t FIRST_STORE_REFUSED = 11;
constexpr uint32_t STRING_FILES = 99;
constexpr int32_t FILE_LANGUAGES[] = {0, 1, 2, 3, 4, 5, 6, 8, 17, 7, 9, 10};
// Display-mode flags of the frames' language switch.
constexpr uint32_t DISPLAY_OVERRIDE = 2;
constexpr uint32_t DISPLAY_OVERRIDE_ENGLISH = 3;

// `selected` is the lasting choice; `override`, unless it is NONE, hides it without changing it.
struct Choice {
    int32_t selected = UI_LANGUAGE_NONE;
    int32_t override = UI_LANGUAGE_NONE;
};
Choice s_choices[UI_LANGUAGE_KINDS];

bool IsLanguage(int32_t language) {
    return language >= 0 && language < UI_LANGUAGE_COUNT;
}

bool IsRegionalTerritory(int32_t territory) {
    return territory == 5 || territory == 6;
}

// Text excludes only the regional language, audio depends on the language library, and any other
// kind is refused.
bool IsSupported(int32_t language, uint32_t kind) {
    if (!IsLanguage(language))
        return false;
    if (kind == UI_LANGUAGE_TEXT)
        return language != REGIONAL;
    return kind == UI_LANGUAGE_AUDIO && LangIsSupported(uint32_t(language));
}

// Returns 0 so that a check can refuse and give its reason in one statement; the reason pointer
// may be null.
int Refuse(uint32_t * reason, UiLanguageRefusal why) {
    if (reason)
        *reason = why;
    return 0;
}

// The part of a language change that shows. It leaves out the preference and the network, address
// and mission settings, which follow the selection only.
void ShowText(int32_t language, uint32_t displayFlags) {
    TextSetLanguage(uint32_t(language));
    FrSetDisplayMode(uint32_t(language), displayFlags);
}

} // namespace IUiLanguage

int UiCheckLanguage(int32_t language, uint32_t kind, uint32_t * reason) {
    using namespace IUiLanguage;
    if (reason)
        *reason = UI_LANGUAGE_REFUSED_NONE;
    if (!IsSupported(language, kind))
        return Refuse(reason, UI_LANGUAGE_REFUSED_UNSUPPORTED);
    const UiScreenState state = UiGetScreenState();
    // Before login there is no account to go by, so the territory of the installation decides. A
    // refusal in this branch leaves the reason at NONE.
    if (state == UI_SCREEN_LOGIN || state == UI_SCREEN_NONE) {
        if (!IsRegionalTerritory(InGetTerritory()))
            return 1;
        if (kind == UI_LANGUAGE_AUDIO)
            return language == REGIONAL || language == ENGLISH;
        return language == REGIONAL;
    }
    // This map flag lifts the store and account rules below, but not the support test above.
    if (MsCliIsMapFlag3())
        return 1;
    if (state == UI_SCREEN_STORE && (language >= FIRST_STORE_REFUSED || language == STORE_LANGUAGE))
        return Refuse(reason, UI_LANGUAGE_REFUSED_STORE);
    // From here the account's territory counts: in 5 and 6 only the regional language passes, plus
    // English for audio; elsewhere the regional one is refused.
    if (IsRegionalTerritory(GcGetAccountTerritory())) {
        if (language == REGIONAL || (language == ENGLISH && kind == UI_LANGUAGE_AUDIO))
            return 1;
        return Refuse(reason, UI_LANGUAGE_REFUSED_ACCOUNT);
    }
    if (language == REGIONAL)
        return Refuse(reason, UI_LANGUAGE_REFUSED_TERRITORY);
    return 1;
}

int UiTrySetLanguage(int32_t language, uint32_t kind, uint32_t * reason) {
    if (!UiCheckLanguage(language, kind, reason))
        return 0;
    UiSetLanguage(language, kind);
    return 1;
}

void UiSetLanguage(int32_t language, uint32_t kind) {
    using namespace IUiLanguage;
    ASSERT(IsLanguage(language));
    ASSERT(kind < UI_LANGUAGE_KINDS);
    Choice & choice = s_choices[kind];
    // Choosing the selected language again changes nothing, so an override in force stays.
    if (language == choice.selected)
        return;
    choice.selected = language;
    // A new selection ends any override of its kind.
    choice.override = UI_LANGUAGE_NONE;
#ifdef OV_DEV
    LogPrintA(0, "trace ui language %s %d", kind == UI_LANGUAGE_TEXT ? "text" : "audio", language);
#endif
    if (kind == UI_LANGUAGE_TEXT) {
        UiPrefSetValue(PREF_VALUE_LANGUAGE, uint32_t(language));
        TextSetLanguage(uint32_t(language));
        GcSetLanguage(language);
        UrlSetLanguage(uint32_t(language));
        MsCliSetLanguageA(uint32_t(language));
        FrSetDisplayMode(uint32_t(language), 0);
    } else {
        MsCliSetLanguageB(uint32_t(language));
        UiPrefSetValue(PREF_VALUE_LANGUAGE_AUDIO, uint32_t(language));
    }
}

int32_t UiGetLanguage(uint32_t kind) {
    ASSERT(kind < UI_LANGUAGE_KINDS);
    return IUiLanguage::s_choices[kind].selected;
}

int32_t UiGetEffectiveLanguage(uint32_t kind) {
    ASSERT(kind < UI_LANGUAGE_KINDS);
    const IUiLanguage::Choice & choice = IUiLanguage::s_choices[kind];
    return choice.override != UI_LANGUAGE_NONE ? choice.override : choice.selected;
}

// Takes the first language, or the second when the first is already in effect: with 0 in effect,
// (0, 2) gives 2 and (0, 0) does nothing. A language the check refuses leaves all as it was.
void UiOverrideLanguage(int32_t first, int32_t second, uint32_t kind) {
    using namespace IUiLanguage;
    ASSERT(IsLanguage(first) && IsLanguage(second));
    ASSERT(kind < UI_LANGUAGE_KINDS);
    const int32_t current = UiGetEffectiveLanguage(kind);
    int32_t chosen = first;
    if (first == current) {
        if (second == current)
            return;
        chosen = second;
    }
    if (!UiCheckLanguage(chosen, kind, nullptr))
        return;
    s_choices[kind].override = chosen;
    // An audio override is only recorded; it is read through UiGetEffectiveLanguage.
    if (kind == UI_LANGUAGE_TEXT)
        ShowText(chosen, chosen == ENGLISH ? DISPLAY_OVERRIDE_ENGLISH : DISPLAY_OVERRIDE);
}

void UiEndLanguageOverride(uint32_t kind) {
    using namespace IUiLanguage;
    ASSERT(kind < UI_LANGUAGE_KINDS);
    Choice & choice = s_choices[kind];
    // The override stays when the selected language is not allowed at the moment, so a later call
    // has to try again.
    if (!IsLanguage(choice.override) || !IsLanguage(choice.selected) ||
        !UiCheckLanguage(choice.selected, kind, nullptr))
        return;
    choice.override = UI_LANGUAGE_NONE;
    if (kind == UI_LANGUAGE_TEXT)
        ShowText(choice.selected, DISPLAY_OVERRIDE);
}

void UiApplyLanguages() {
    UiEndLanguageOverride(UI_LANGUAGE_TEXT);
    UiEndLanguageOverride(UI_LANGUAGE_AUDIO);
}

void UiReapplyLanguage() {
    const int32_t language = UiGetDefaultTextLanguage();
    // The same language twice means there is no alternative: nothing happens when it is already in
    // effect.
    UiOverrideLanguage(language, language, UI_LANGUAGE_TEXT);
}

void UiBeginLanguagePeek() {
    // Shows English, or the default language when English is already in effect.
    // UiEndLanguageOverride for text takes it back.
    UiOverrideLanguage(IUiLanguage::ENGLISH, UiGetDefaultTextLanguage(), UI_LANGUAGE_TEXT);
}

int32_t UiGetDefaultTextLanguage() {
    const int32_t locale = int32_t(OsGetUserLanguage());
    if (UiCheckLanguage(locale, UI_LANGUAGE_TEXT, nullptr))
        return locale;
    for (int32_t language = 0; language <= IUiLanguage::LAST_START_CHOICE; ++language)
        if (UiCheckLanguage(language, UI_LANGUAGE_TEXT, nullptr))
            return language;
    // Nothing passed the check, so the system's language is returned unchecked; callers always get
    // a value.
    return locale;
}

int32_t UiGetDefaultAudioLanguage() {
    // Follows the selected text language, not an override, and falls back to the library's default
    // for it when it has no audio.
    const int32_t text = UiGetLanguage(UI_LANGUAGE_TEXT);
    return LangIsSupported(uint32_t(text)) ? text : int32_t(LangGetDefault(uint32_t(text)));
}

void UiResetLanguages() {
    // Text comes first because the audio default is derived from the text language just selected.
    UiSetLanguage(UiGetDefaultTextLanguage(), UI_LANGUAGE_TEXT);
    UiSetLanguage(UiGetDefaultAudioLanguage(), UI_LANGUAGE_AUDIO);
}

void UiSetupLanguageFiles() {
    // The callback is in place before any file list is registered.
    TextSetFileCallback(UiFetchTextFile, TEXT_STRINGS_PER_FILE);
    for (int32_t language : IUiLanguage::FILE_LANGUAGES)
        TextSetLanguageFiles(uint32_t(language), IUiLanguage::STRING_FILES, ConstGetLanguageFiles(uint32_t(language)));
}

// Asks for a single file at urgent priority, since the text system calls this when it wants that
// file's strings.
void UiFetchTextFile(uint32_t fileId) {
    DnRequestFiles(1, &fileId, DN_REQ_URGENT);
}

#ifdef OV_DEV
// Puts both kinds back to no selection and no override, without touching the preferences or the
// systems already told.
void UiLanguageTestReset() {
    for (IUiLanguage::Choice & choice : IUiLanguage::s_choices)
        choice = {};
}
#endif
