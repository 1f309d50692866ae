// Decoding encoded texts into display text in the current language, the string files behind it
// and the language table.
#pragma once
#include "Text/Text.h"

#include <cstdint>

constexpr uint32_t TEXT_LANGUAGES = 18;          // language slots 0-17
constexpr uint32_t TEXT_STRINGS_PER_FILE = 1024;  // what the language setup installs

// Asks for a string file that is missing locally (by archive file id).
using TextFileFetchProc = void (*)(uint32_t fileId);
// Receives a finished text, valid only while the callback runs.
using TextDecodeProc = void (*)(uintptr_t param, const wchar_t * text);

struct TextDecodeReq;

void TextSetFileCallback(TextFileFetchProc fetch, uint32_t stringsPerFile);
// Once per language: file i holds ids i * B to (i + 1) * B - 1.
void TextSetLanguageFiles(uint32_t language, uint32_t count, const wchar_t * const names[]);
// Once per frame with the elapsed milliseconds: drops unused strings, loads files, serves texts.
void TextCacheTick(uint32_t ms);

// `text`: a strictly valid string that begins with a segment. The callback may run before this
// returns (everything cached; then the answer is null) or in a later TextCacheTick.
TextDecodeReq * TextDecodeRequest(const uint16_t * text, TextDecodeProc callback, uintptr_t param);
// Every active request of the pair finishes silently.
void TextDecodeCancel(TextDecodeProc callback, uintptr_t param);

void     TextSetLanguage(uint32_t language);
uint32_t TextGetLanguage();
void     TextSetPlayerGender(uint32_t gender);

// The start-up language list: the user's language first (when it has string files), then the rest.
void     LangBuildList();
uint32_t LangGetValue(uint32_t index);
uint32_t LangGetCount();
bool     LangIsSupported(uint32_t language);
uint32_t LangGetDefault(uint32_t language);
TextId   LangGetNameText(uint32_t language);
TextId   LangGetNameText2(uint32_t language);
