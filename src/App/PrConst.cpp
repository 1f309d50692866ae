// Clamp rules of the value preferences.
#include "App/PrConst.h"
#include "Os/OsLocale.h"

namespace IPrConst {

constexpr uint32_t LANGUAGE_LAST = 10;
constexpr uint32_t LANGUAGE_EXTRA = 17;
constexpr uint32_t AUDIO_LANGUAGE_LAST = 5;

// The test applies to the requested language and to the fallback.
bool AudioLanguageKept(uint32_t value) {
    return value <= AUDIO_LANGUAGE_LAST || value == OS_LANGUAGE_CHINESE_SIMPLIFIED;
}

} // namespace IPrConst

// With limits 1 and 5, both 0 and 9 become 1.
uint32_t PrConstClampRange(const PrefValueDef & def, uint32_t value) {
    // Above the upper bound also gives the lower bound: stored data relies on it.
    return value < def.low || value > def.high ? def.low : value;
}

uint32_t PrConstClampLanguage(const PrefValueDef &, uint32_t value) {
    uint32_t language = value <= IPrConst::LANGUAGE_LAST || value == IPrConst::LANGUAGE_EXTRA ? value
                                                                                               : OsGetUserLanguage();
    // Applied last, so it covers the requested value and the user's language alike: Simplified
    // Chinese becomes English either way.
    return language == OS_LANGUAGE_CHINESE_SIMPLIFIED ? OS_LANGUAGE_ENGLISH : language;
}

// Unlike the text rule, this one keeps Simplified Chinese. The user's language must pass the same
// test before it can replace a refused value; otherwise English is used.
uint32_t PrConstClampAudioLanguage(const PrefValueDef &, uint32_t value) {
    if (IPrConst::AudioLanguageKept(value))
        return value;
    const uint32_t user = OsGetUserLanguage();
    return IPrConst::AudioLanguageKept(user) ? user : OS_LANGUAGE_ENGLISH;
}
