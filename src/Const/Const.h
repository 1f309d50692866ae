// Constant tables: the built-in texts and masks the lower subsystems read.
#pragma once
#include <cstdint>

constexpr uint32_t CONST_EMBEDDED_TEXTS = 72;
constexpr uint32_t CONST_EMBEDDED_COLUMNS = 12;       // by language and code page; 11 unused
constexpr uint32_t CONST_TEXT_SITE_MAIN = 38;         // answered by the site settings
constexpr uint32_t CONST_TEXT_SITE_SUPPORT = 39;
constexpr uint32_t CONST_LANGUAGE_FILES = 99;         // string files of a language
constexpr uint32_t CONST_SECURE_STRING_IDS = 100298;
constexpr uint32_t CONST_SECURE_MASK_WORDS = (CONST_SECURE_STRING_IDS + 31) / 32;
constexpr uint32_t CONST_TEXT_INSTALLER = 27;        // ids 27-41: the installer's fifteen texts
constexpr uint32_t CONST_TEXT_CRASH_REPORTER = 42;  // ids 42-51: the crash reporter's ten texts
constexpr uint32_t CONST_TEXT_ALERT_TITLE     = 52;  // the alert dialogs' window title
constexpr uint32_t CONST_TEXT_ALERT_YES       = 53;
constexpr uint32_t CONST_TEXT_ALERT_NO        = 54;
constexpr uint32_t CONST_TEXT_ALERT_OK        = 55;

// The built-in text of that id (0-71) in the current language and territory.
const char *      ConstGetEmbeddedText(uint32_t id);
// The column of the embedded texts for an ANSI code-page group and a user language.
uint32_t          ConstEmbeddedColumn(uint32_t codePageGroup, uint32_t userLanguage);
// The string-file names of a language (0-17); languages 11-16 hold null entries.
const wchar_t * const * ConstGetLanguageFiles(uint32_t language);
// One bit per text-string id that the client must never encode, in 32-bit words.
const uint32_t *  ConstGetSecureStringMask();
// The default key map: 117 key actions, entry i = the action of key slot i.
const uint32_t *  ConstGetDefaultKeyMap();
