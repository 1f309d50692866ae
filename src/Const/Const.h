// Constant tables: the built-in texts and masks the lower subsystems read.
#pragma once
#include <cstdint>

constexpr uint32_t CONST_EMBEDDED_TEXTS = 72;
constexpr uint32_t CONST_TEXT_INSTALLER = 27;        // ids 27-41: the installer's fifteen texts
constexpr uint32_t CONST_TEXT_CRASH_REPORTER = 42;  // ids 42-51: the crash reporter's ten texts
constexpr uint32_t CONST_TEXT_ALERT_TITLE     = 52;  // the alert dialogs' window title
constexpr uint32_t CONST_TEXT_ALERT_YES       = 53;
constexpr uint32_t CONST_TEXT_ALERT_NO        = 54;
constexpr uint32_t CONST_TEXT_ALERT_OK        = 55;

// The built-in text of that id (0-71) in the current language and territory.
const char *      ConstGetEmbeddedText(uint32_t id);
// One bit per text-string id that the client must never encode, in 32-bit words.
const uint32_t *  ConstGetSecureStringMask();
// The default key map: 117 key actions, entry i = the action of key slot i.
const uint32_t *  ConstGetDefaultKeyMap();
