// Profiles: sections, keys and indexed values from UTF-16 ini-like text files, typed getters,
// and the text written back.
#pragma once
#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"

#include <cstdint>

using HProfile = HandleRec *;
using HProfKeyEnum = HandleRec *;
using HProfSectionEnum = HandleRec *;

struct ProfKey;  // a key and its values, owned by the profile

HProfile ProfileCreate();
// Reads the file and queues it for parsing at the next query; false when it cannot be read.
bool ProfileLoadFile(HProfile profile, const wchar_t path[]);
// Parses the queued texts in the order they were added.
void ProfileLoadPending(HProfile profile);
// Queues a text already in memory (starting with U+FEFF), as a loaded file would be.
void ProfileLoadText(HProfile profile, const wchar_t text[], size_t chars);
bool ProfileSaveFile(HProfile profile, const wchar_t path[]);

// A null key creates only the section; a null value only section and key.
void ProfileSetValue(HProfile profile, const wchar_t section[], const wchar_t key[], const wchar_t value[],
                     uint32_t index);
void ProfileSetString(HProfile profile, const wchar_t section[], const wchar_t key[], const wchar_t value[],
                      uint32_t index);
void ProfileSetInt(HProfile profile, const wchar_t section[], const wchar_t key[], uint32_t number, uint32_t index);

// Null when the section, key or index is missing. Valid until the value is set again.
const wchar_t * ProfileGetRaw(HProfile profile, const wchar_t section[], const wchar_t key[], uint32_t index);
const wchar_t * ProfileGetString(HProfile profile, const wchar_t section[], const wchar_t key[],
                                 const wchar_t defaultValue[], uint32_t index);
int32_t  ProfileGetInt(HProfile profile, const wchar_t section[], const wchar_t key[], int32_t defaultValue,
                       uint32_t index);
uint32_t ProfileGetUnsigned(HProfile profile, const wchar_t section[], const wchar_t key[], uint32_t defaultValue,
                            uint32_t index);
float    ProfileGetFloat(HProfile profile, const wchar_t section[], const wchar_t key[], float defaultValue,
                         uint32_t index);

const ProfKey * ProfileFindKey(HProfile profile, const wchar_t section[], const wchar_t key[]);
uint32_t        ProfKeyGetValueCount(const ProfKey * key);

// Names in order of creation, then null. An enumerator keeps the profile alive.
HProfSectionEnum ProfileSectionEnumCreate(HProfile profile);
const wchar_t *  ProfileSectionEnumNext(HProfSectionEnum enumerator);
HProfKeyEnum     ProfileKeyEnumCreate(HProfile profile, const wchar_t section[]);
const wchar_t *  ProfileKeyEnumNext(HProfKeyEnum enumerator);

// U+FEFF, then every section with its keys. Values that would not read back as written are quoted.
void ProfileWriteText(HProfile profile, TArray<wchar_t> * text);
// The parser, over one text (the first character must be U+FEFF).
void ProfileParseText(HProfile profile, const wchar_t text[], size_t chars);
