/*
 * Keeps sections of keys with indexed text values behind handles, and serves them as text or
 * numbers. Loading only queues a text on the profile; the next call that sets, looks up,
 * enumerates or writes parses the queue, so format errors show up then and not at load time. The
 * parser stores what it finds through ProfileSetValue, just as callers do. Reads pass through
 * ProfileFindKey and ProfileGetRaw, and stored text comes back as a pointer into the profile's own
 * strings.
 */
#include "Base/rtl/Profile.h"

#include "Base/rtl/Log.h"
#include "Base/rtl/ProfileInternal.h"
#include "Base/rtl/Str.h"

namespace IProfile {

// Must ignore case exactly as NameEqual does: names that compare equal have to hash alike, or the
// map would miss them.
size_t NameHash::operator()(const std::wstring & name) const {
    return StrHashIW(name.c_str());
}

bool NameEqual::operator()(const std::wstring & a, const std::wstring & b) const {
    return !StrCmpIW(a.c_str(), b.c_str());
}

CProfile * GetProfile(HProfile profile) {
    // Profile handles carry no access key, so the object's type is checked.
    auto * object = dynamic_cast<CProfile *>(HandleGetObject(profile, HANDLE_KEY_ANY));
    ASSERT(object);
    return object;
}

// Holds the profile while enumerating it.
class CEnum : public CRefCounted {
public:
    explicit CEnum(CProfile * profile) : m_profile(profile) { m_profile->AddRef(); }
    ~CEnum() override { m_profile->Release(); }

    CProfile * m_profile;
    bool       m_keys = false;       // a key enumerator
    // The pointer survives the adding of sections, since the list holds them by unique_ptr and
    // growing it moves only those pointers.
    Section *  m_section = nullptr;  // its section, null when missing
    // An index stays usable when the list grows during the enumeration, where a vector iterator
    // would not.
    size_t     m_next = 0;
};

CEnum * GetEnum(HandleRec * enumerator) {
    auto * object = dynamic_cast<CEnum *>(HandleGetObject(enumerator, HANDLE_KEY_ANY));
    ASSERT(object);
    return object;
}

// Indexed by the typeIndex of the typed getters, which pass 0, 1 and 2 in this order.
const wchar_t * kTypeNames[] = {L"integer", L"unsigned integer", L"float"};

bool IsBlank(wchar_t ch) {
    return ch == ' ' || (ch >= 9 && ch <= 13);
}

// The value as text for a typed getter: null when missing, or when it is not a number (logged).
// `parse` converts and sets its end pointer.
template <class T, class Parse>
T GetNumber(HProfile profile, const wchar_t section[], const wchar_t key[], T defaultValue, uint32_t index,
            uint32_t typeIndex, Parse parse) {
    const wchar_t * text = ProfileGetRaw(profile, section, key, index);
    if (!text)
        return defaultValue;
    const wchar_t * end = text;
    T value = parse(text, &end);
    // An end still at the start means that nothing was converted. A parse of "12abc" that stops at
    // the "a" gives 12 and only logs the rest.
    if (end == text) {
        LogPrintW(LOG_LEVEL_ERROR, L"The profile string [%ls]:%ls:'%ls' is not a valid %ls.", section, key, text,
                  kTypeNames[typeIndex]);
        return defaultValue;
    }
    while (IsBlank(*end))
        ++end;
    if (*end)
        LogPrintW(LOG_LEVEL_INFO, L"The profile string [%ls]:%ls:'%ls' contains trailing non-whitespace characters.",
                  section, key, text);
    return value;
}

}  // namespace IProfile

using namespace IProfile;

HProfile ProfileCreate() {
    return HandleCreate(new CProfile, "HProfile", HANDLE_KEY_ANY, nullptr, nullptr);
}

bool ProfileLoadFile(HProfile profile, const wchar_t path[]) {
    CProfile * object = GetProfile(profile);
    ASSERT(path);
    if (!object || !path)
        return false;
    std::vector<wchar_t> text;
    if (!ReadTextFile(path, &text))
        return false;
    // The text is not checked here: one without the U+FEFF mark still counts as loaded, and
    // ProfileParseText logs and skips it later.
    object->pending.push_back(std::move(text));
    return true;
}

void ProfileLoadText(HProfile profile, const wchar_t text[], size_t chars) {
    CProfile * object = GetProfile(profile);
    ASSERT(text || !chars);
    if (object)
        object->pending.emplace_back(text, text + chars);
}

void ProfileLoadPending(HProfile profile) {
    CProfile * object = GetProfile(profile);
    if (!object)
        return;
    // Parsing sets values through the public calls, which come back here: take the queue first.
    std::vector<std::vector<wchar_t>> pending;
    pending.swap(object->pending);
    for (const std::vector<wchar_t> & text : pending)
        ProfileParseText(profile, text.data(), text.size());
}

void ProfileSetValue(HProfile profile, const wchar_t section[], const wchar_t key[], const wchar_t value[],
                     uint32_t index) {
    CProfile * object = GetProfile(profile);
    ASSERT(section);
    if (!object || !section)
        return;
    // Texts queued earlier go in first so that this newer value wins: a queued k=1 followed by a
    // set to 2 leaves 2.
    ProfileLoadPending(profile);
    Section * sectionRec = object->sections.FindOrAdd(section);
    if (!key)
        return;
    ProfKey * keyRec = sectionRec->keys.FindOrAdd(key);
    if (!value)
        return;
    // Setting index 2 on a new key leaves 0 and 1 unset. The list does not shrink here, so a text
    // k=x parsed after k=a,b,c replaces only index 0 and leaves b and c.
    if (index >= keyRec->values.size())
        keyRec->values.resize(size_t(index) + 1);
    keyRec->values[index] = std::wstring(value);
}

void ProfileSetString(HProfile profile, const wchar_t section[], const wchar_t key[], const wchar_t value[],
                      uint32_t index) {
    // Null is refused here, whereas ProfileSetValue takes it as a request to create just the
    // section or the key.
    ASSERT(value);
    ASSERT(key);
    if (value && key)
        ProfileSetValue(profile, section, key, value, index);
}

void ProfileSetInt(HProfile profile, const wchar_t section[], const wchar_t key[], uint32_t number, uint32_t index) {
    // The longest number, 4294967295, takes ten digits and the terminator.
    wchar_t text[16];
    StrPrintfW(text, 16, L"%u", unsigned(number));
    ProfileSetString(profile, section, key, text, index);
}

const ProfKey * ProfileFindKey(HProfile profile, const wchar_t section[], const wchar_t key[]) {
    CProfile * object = GetProfile(profile);
    ASSERT(section && key);
    if (!object || !section || !key)
        return nullptr;
    // ProfileGetRaw and the typed getters all come through here, so this one call makes queued
    // texts visible to them.
    ProfileLoadPending(profile);
    const Section * sectionRec = object->sections.Find(section);
    return sectionRec ? sectionRec->keys.Find(key) : nullptr;
}

// The count is one past the highest index set, so it includes unset gaps.
uint32_t ProfKeyGetValueCount(const ProfKey * key) {
    ASSERT(key);
    return key ? uint32_t(key->values.size()) : 0;
}

const wchar_t * ProfileGetRaw(HProfile profile, const wchar_t section[], const wchar_t key[], uint32_t index) {
    const ProfKey * keyRec = ProfileFindKey(profile, section, key);
    // A gap below a higher index counts as missing, while a stored empty string is returned as
    // empty text.
    if (!keyRec || index >= keyRec->values.size() || !keyRec->values[index])
        return nullptr;
    return keyRec->values[index]->c_str();
}

// An empty value counts as missing here, unlike in ProfileGetRaw: for k=,b index 0 gives the
// default and index 1 gives b. The default is returned as the caller's own pointer.
const wchar_t * ProfileGetString(HProfile profile, const wchar_t section[], const wchar_t key[],
                                 const wchar_t defaultValue[], uint32_t index) {
    const wchar_t * text = ProfileGetRaw(profile, section, key, index);
    return text && *text ? text : defaultValue;
}

int32_t ProfileGetInt(HProfile profile, const wchar_t section[], const wchar_t key[], int32_t defaultValue,
                      uint32_t index) {
    return GetNumber(profile, section, key, defaultValue, index, 0,
                     [](const wchar_t * text, const wchar_t ** end) { return StrToIntW(text, end, 0); });
}

uint32_t ProfileGetUnsigned(HProfile profile, const wchar_t section[], const wchar_t key[], uint32_t defaultValue,
                            uint32_t index) {
    return GetNumber(profile, section, key, defaultValue, index, 1,
                     [](const wchar_t * text, const wchar_t ** end) { return StrToUnsignedW(text, end, 0); });
}

float ProfileGetFloat(HProfile profile, const wchar_t section[], const wchar_t key[], float defaultValue,
                      uint32_t index) {
    return GetNumber(profile, section, key, defaultValue, index, 2,
                     [](const wchar_t * text, const wchar_t ** end) { return StrToFloatW(text, end); });
}

HProfSectionEnum ProfileSectionEnumCreate(HProfile profile) {
    CProfile * object = GetProfile(profile);
    if (!object)
        return nullptr;
    // The queue is parsed only here, not in ProfileSectionEnumNext, so a text queued later shows
    // up once some other call has parsed it.
    ProfileLoadPending(profile);
    return HandleCreate(new CEnum(object), "HProfSectionEnum", HANDLE_KEY_ANY, nullptr, nullptr);
}

const wchar_t * ProfileSectionEnumNext(HProfSectionEnum enumerator) {
    CEnum * object = GetEnum(enumerator);
    // Both kinds of enumerator are CEnum objects, so the cast in GetEnum cannot tell them apart
    // and m_keys has to.
    if (!object || object->m_keys)
        return nullptr;
    const auto & items = object->m_profile->sections.items;
    return object->m_next < items.size() ? items[object->m_next++]->name.c_str() : nullptr;
}

HProfKeyEnum ProfileKeyEnumCreate(HProfile profile, const wchar_t section[]) {
    CProfile * object = GetProfile(profile);
    ASSERT(section);
    if (!object || !section)
        return nullptr;
    ProfileLoadPending(profile);
    auto * enumerator = new CEnum(object);
    enumerator->m_keys = true;
    // A missing section still gives an enumerator, which yields no names, even if the section is
    // created afterwards.
    enumerator->m_section = object->sections.Find(section);
    return HandleCreate(enumerator, "HProfKeyEnum", HANDLE_KEY_ANY, nullptr, nullptr);
}

const wchar_t * ProfileKeyEnumNext(HProfKeyEnum enumerator) {
    CEnum * object = GetEnum(enumerator);
    // This also ends the call for a section enumerator, whose m_section stays null.
    if (!object || !object->m_section)
        return nullptr;
    const auto & items = object->m_section->keys.items;
    return object->m_next < items.size() ? items[object->m_next++]->name.c_str() : nullptr;
}
