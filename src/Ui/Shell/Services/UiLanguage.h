// The text and audio languages: which may be chosen now, the choice applied to every module that
// depends on it and kept in the preferences, and a temporary override of either.
#pragma once
#include <cstdint>

enum UiLanguageKind : uint32_t { UI_LANGUAGE_TEXT = 0, UI_LANGUAGE_AUDIO = 1, UI_LANGUAGE_KINDS = 2 };

constexpr int32_t UI_LANGUAGE_COUNT = 18;  // 0-17
constexpr int32_t UI_LANGUAGE_NONE = -1;

// Why UiCheckLanguage refused.
enum UiLanguageRefusal : uint32_t {
    UI_LANGUAGE_REFUSED_NONE = 0,
    UI_LANGUAGE_REFUSED_TERRITORY = 1,    // language 7 only in territories 5 and 6
    UI_LANGUAGE_REFUSED_UNSUPPORTED = 2,  // not one of this kind
    UI_LANGUAGE_REFUSED_STORE = 3,        // not while the in-game store shows
    UI_LANGUAGE_REFUSED_ACCOUNT = 4,      // not for an account of territory 5 or 6
};

// 1 when the language may be chosen now; the reason (optional) is written either way.
int     UiCheckLanguage(int32_t language, uint32_t kind, uint32_t * reason);
// UiSetLanguage when the check passes: 1, else 0.
int     UiTrySetLanguage(int32_t language, uint32_t kind, uint32_t * reason);
// Selects and applies the language, ending an override of the kind; nothing when it is the
// selected one already.
void    UiSetLanguage(int32_t language, uint32_t kind);
// The selected language (UI_LANGUAGE_NONE before the first choice), not the override.
int32_t UiGetLanguage(uint32_t kind);
int32_t UiGetEffectiveLanguage(uint32_t kind);
// Overrides with `first`, or with `second` when `first` is in effect already; nothing when the
// check refuses.
void    UiOverrideLanguage(int32_t first, int32_t second, uint32_t kind);
// Back to the selected language, when it is still acceptable.
void    UiEndLanguageOverride(uint32_t kind);
void    UiApplyLanguages();
void    UiReapplyLanguage();
// Language 0 while the peek key is held (the default text language when 0 shows already).
void    UiBeginLanguagePeek();
int32_t UiGetDefaultTextLanguage();
int32_t UiGetDefaultAudioLanguage();
void    UiResetLanguages();
// The text system's string-file lists and the fetch of missing files.
void    UiSetupLanguageFiles();
void    UiFetchTextFile(uint32_t fileId);

#ifdef OV_DEV
// Test seam: forgets the choices and overrides.
void    UiLanguageTestReset();
#endif
