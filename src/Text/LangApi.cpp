// The language table: the languages with string files, their name texts, and the start-up list.
#include "Base/rtl/EdError.h"
#include "Os/OsLocale.h"
#include "Text/TextDecode.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace ILang {

struct Language {
    uint32_t language;
    TextId   name;
    TextId   name2;  // the second name, used by party search
};

constexpr Language LANGUAGES[] = {
    {0, 2563, 57796},  {1, 2564, 57797},  {2, 2565, 57798},   {3, 2566, 57799},
    {4, 2567, 57800},  {5, 2568, 57801},  {6, 2569, 57802},   {7, 2570, 57803},
    {8, 57795, 57804}, {9, 44179, 57805}, {10, 58781, 58782}, {17, 2572, 57806},
};
// Twelve entries, and s_list has the same size because the start-up list is only a reordering of
// this table.
constexpr uint32_t COUNT = uint32_t(std::size(LANGUAGES));

std::array<uint32_t, COUNT> s_list;
bool s_built;

// Searches by value because the table position is not the language number: 17 sits at index 11,
// and 11 to 16 have no entry and give null.
const Language * Find(uint32_t language) {
    for (const Language & entry : LANGUAGES)
        if (entry.language == language)
            return &entry;
    return nullptr;
}

} // namespace ILang

void LangBuildList() {
    using namespace ILang;
    const uint32_t user = OsGetUserLanguage();
    // A user language without an entry falls back to 0. With user language 4 the list becomes 4,
    // 0, 1, 2, 3, 5 and so on; skipping the first one in the loop keeps the total at COUNT.
    const uint32_t first = Find(user) ? user : 0;
    uint32_t count = 0;
    s_list[count++] = first;
    for (const Language & entry : LANGUAGES)
        if (entry.language != first)
            s_list[count++] = entry.language;
    s_built = true;
}

uint32_t LangGetValue(uint32_t index) {
    ASSERT(index < ILang::COUNT);
    // The list is built on first use and then kept, so a later change of the system language shows
    // only after another LangBuildList.
    if (!ILang::s_built)
        LangBuildList();
    return ILang::s_list[index];
}

uint32_t LangGetCount() {
    return ILang::COUNT;
}

// Narrower than the table: 6, 8, 9, 10 and 17 have names there but answer false here.
bool LangIsSupported(uint32_t language) {
    return language <= 5 || language == 7;
}

uint32_t LangGetDefault(uint32_t language) {
    if (LangIsSupported(language))
        return language;
    const uint32_t user = OsGetUserLanguage();
    return LangIsSupported(user) ? user : 0;
}

TextId LangGetNameText(uint32_t language) {
    const ILang::Language * entry = ILang::Find(language);
    return entry ? entry->name : TEXT_ID_NONE;
}

TextId LangGetNameText2(uint32_t language) {
    const ILang::Language * entry = ILang::Find(language);
    return entry ? entry->name2 : TEXT_ID_NONE;
}
