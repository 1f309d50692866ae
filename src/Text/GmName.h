// Local checks of character names, guild names, guild tags and e-mail addresses before they are
// sent: an echo of the text with every offending character shown as "#", and error bits.
#pragma once
#include <cstdint>

constexpr uint32_t GM_NAME_RULE_SETS = 5;

// Error bits of the name checks.
enum : uint32_t {
    GM_NAME_TOO_LONG    = 0x01,
    GM_NAME_TOO_SHORT   = 0x02,
    GM_NAME_NO_SCRIPT   = 0x04,  // lacks a character of its script, or is empty
    GM_NAME_NO_SPACE    = 0x08,  // rule set 2: a single word, or empty
    GM_NAME_BAD_CHAR    = 0x10,
    GM_NAME_DIGIT       = 0x20,
    GM_NAME_SPACE       = 0x40,
};

// Flag bits of a rule set.
enum : uint32_t {
    GM_NAME_FLAG_NEEDS_SCRIPT = 0x04,
    GM_NAME_FLAG_NO_DIGITS    = 0x20,
    GM_NAME_FLAG_NO_SPACES    = 0x40,
};

// Results of GmNameNormalize and GmEmailIsValid.
constexpr uint32_t GM_RESULT_OK        = 0;
constexpr uint32_t GM_RESULT_MALFORMED = 27;
constexpr uint32_t GM_RESULT_BAD_CHAR  = 28;
constexpr uint32_t GM_RESULT_TOO_LONG  = 30;

// Flags of the e-mail check.
enum : uint32_t {
    GM_EMAIL_NO_DOT     = 0x2,  // "*@*" instead of "*@*.*"
    GM_EMAIL_SEPARATORS = 0x4,  // ";" and backslash (which counts as "@") are allowed
};

// echoSize >= 2 characters including the terminator; ruleSet 0-4.
void GmNameCheckCharacterName(wchar_t echo[], const wchar_t text[], uint32_t echoSize, uint32_t ruleSet,
                              uint32_t * errors, uint32_t * remaining);
void GmNameCheckGuildName(wchar_t echo[], const wchar_t text[], uint32_t echoSize, uint32_t ruleSet,
                          uint32_t * errors, uint32_t * remaining);
void GmNameCheckGuildTag(wchar_t echo[], const wchar_t text[], uint32_t echoSize, uint32_t ruleSet,
                         uint32_t * errors, uint32_t * remaining);

// 0 (and limits 0, 0) for a rule set above 4.
uint32_t GmNameGetCharacterNameFlags(uint32_t ruleSet);
uint32_t GmNameGetGuildNameFlags(uint32_t ruleSet);
uint32_t GmNameGetGuildTagFlags(uint32_t ruleSet);
void     GmNameGetCharacterNameLimits(uint32_t ruleSet, uint32_t * minLength, uint32_t * maxLength);
void     GmNameGetGuildNameLimits(uint32_t ruleSet, uint32_t * minLength, uint32_t * maxLength);
void     GmNameGetGuildTagLimits(uint32_t ruleSet, uint32_t * minLength, uint32_t * maxLength);

// The rule sets a territory offers, in the order the screens try them.
const uint32_t * GmNameGetNameRuleSets(uint32_t territory, uint32_t * count);
const uint32_t * GmNameGetGuildNameRuleSets(uint32_t territory, uint32_t * count);
const uint32_t * GmNameGetGuildTagRuleSets(uint32_t territory, uint32_t * count);

// Trims and folds white space and capitalises every word; 27 when fewer than two characters remain.
uint32_t GmNameNormalize(wchar_t text[]);

// Whether a lower-cased character may appear in an e-mail address.
bool     GmNameIsCharAllowed(wchar_t ch, uint32_t flags);
// 0 valid, 27 malformed, 28 bad character, 30 longer than the echo buffer (echoSize > 0).
uint32_t GmEmailIsValid(wchar_t echo[], const wchar_t address[], uint32_t echoSize, uint32_t flags);
