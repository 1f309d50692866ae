// The message of the day's entries: the file's sections that apply to the player, the seasonal
// windows holding the current time and this week's rotations.
#include "Ui/Pregame/Login/UiMotd.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Time.h"
#include "Base/rtl/TokenTable.h"
#include "Os/OsTime.h"

#include <cwctype>
#include <iterator>

namespace IUiMotd {
namespace {

// Decides which announcements a player sees and in what order. UiMotdCollect walks the profile's
// sections, then the seasonal table, then the two rotation tables, appending to one vector.
// Sections are filtered by comparing their parsed flag bits with the player's mask, so FLAG_TOKENS
// and UiMotdPlayerMask must agree on the layout: languages in the low 16 bits, locations above
// them. Sections supply strings, while table rows supply text ids.
constexpr wchar_t FILTER_SECTION[] = L"ChatFilter";
constexpr uint32_t LOCATION_BIT = 0x10000;
constexpr int32_t  LAST_REGION = 15;
constexpr uint32_t LANGUAGE_BITS = 16;

constexpr Token FLAG_TOKENS[] = {
    {L"LangEnglish", 0x1},     {L"LangKorean", 0x2},      {L"LangFrench", 0x4},    {L"LangGerman", 0x8},
    {L"LangItalian", 0x10},    {L"LangSpanish", 0x20},    {L"LangCHT", 0x40},      {L"LangCHS", 0x80},
    {L"LangJPN", 0x100},       {L"LangPolish", 0x200},    {L"LangRussian", 0x400}, {L"LocAmerica", 0x10000},
    {L"LocKorea", 0x20000},    {L"LocEurope", 0x40000},   {L"LocCHT", 0x80000},    {L"LocJPN", 0x100000},
    {L"LocCHS", 0x200000},     {L"LocCHN", 0x400000},
};
static_assert(std::size(FLAG_TOKENS) == 18);

const TokenTable & Tokens() {
    // Built on the first lookup and kept for the rest of the run, as a local static is initialised
    // once.
    static const TokenTable table = [] {
        TokenTable t;
        TokenTableInit(&t, std::size(FLAG_TOKENS), FLAG_TOKENS);
        return t;
    }();
    return table;
}

struct Moment {
    int32_t month, day, hour, minute;
};
struct Season {
    Moment start, end;
    bool   endsNextYear;
    TextId header, body;
};
// The length is fixed by UI_MOTD_SEASONS, so a missing row would be zero-filled without a compile
// error. Windows may overlap: on 16 April the rows starting on 3 and 15 April both apply, listed
// in row order. The row that ends next year has a companion from 1 January with the same texts,
// because after New Year its own window is computed from the new year and starts in December
// again.
constexpr Season SEASONS[UI_MOTD_SEASONS] = {
    {{1, 24, 20, 0}, {2, 7, 20, 0}, false, 99835, 99836},    {{6, 20, 19, 0}, {7, 4, 19, 0}, false, 99845, 99846},
    {{10, 11, 19, 0}, {11, 2, 20, 0}, false, 99855, 99856}, {{12, 12, 20, 0}, {1, 2, 20, 0}, true, 99859, 99860},
    {{1, 1, 0, 0}, {1, 2, 20, 0}, false, 99859, 99860},     {{3, 7, 19, 0}, {3, 21, 19, 0}, false, 99837, 99838},
    {{4, 1, 7, 0}, {4, 2, 7, 0}, false, 99839, 99840},      {{4, 3, 19, 0}, {4, 17, 19, 0}, false, 99841, 99842},
    {{4, 15, 19, 0}, {5, 6, 19, 0}, false, 99843, 99844},   {{7, 17, 19, 0}, {7, 31, 19, 0}, false, 99847, 99848},
    {{8, 18, 19, 0}, {9, 1, 19, 0}, false, 99849, 99850},   {{9, 6, 19, 0}, {9, 20, 19, 0}, false, 99851, 99852},
    {{10, 1, 7, 0}, {11, 1, 8, 0}, false, 99853, 99854},    {{11, 14, 20, 0}, {11, 28, 20, 0}, false, 99857, 99858},
};

struct Rotation {
    uint32_t value;
    TextId   header, body;
};
constexpr Rotation ROTATION_A[] = {
    {24, 100075, 100076}, {12, 100069, 100070},  {25, 100073, 100074},  {23, 100081, 100082}, {128, 100085, 100086},
    {129, 100079, 100080}, {130, 100071, 100072}, {131, 100077, 100078}, {132, 100083, 100084},
};
constexpr Rotation ROTATION_B[] = {
    {28, 100057, 100058}, {9, 100065, 100066}, {14, 100063, 100064},
    {92, 100067, 100068}, {6, 100059, 100060}, {30, 100061, 100062},
};

uint32_t Seconds(int32_t year, const Moment & m) {
    const OsDateTime date{year, m.month, m.day, 0, m.hour, m.minute, 0};
    return TimeFileTimeToSeconds(OsTimeToFileTime(&date));
}

template <size_t N>
void AddRotation(const Rotation (&rows)[N], uint32_t value, std::vector<UiMotdEntryDesc> * out) {
    // A value without a row adds nothing.
    for (const Rotation & row : rows) {
        if (row.value == value) {
            out->push_back({{}, {}, row.header, row.body, false});
            return;
        }
    }
}

bool IsFilterSection(const wchar_t name[]) {
    const wchar_t * a = name;
    const wchar_t * b = FILTER_SECTION;
    for (; *a && *b; ++a, ++b)
        if (std::towlower(*a) != std::towlower(*b))
            return false;
    // True only if both strings ended together, so a longer name such as ChatFilter2 is not taken
    // for the filter section.
    return *a == *b;
}

// The section's entry when it applies to the player; a section with an unknown token is left out.
void AddSection(HProfile profile, const wchar_t section[], uint32_t mask, std::vector<UiMotdEntryDesc> * out) {
    uint32_t exact = 0, partial = 0;
    std::wstring unknown;
    const wchar_t * exactText = ProfileGetString(profile, section, L"exact", L"", 0);
    const wchar_t * partialText = ProfileGetString(profile, section, L"partial", L"", 0);
    // The test stops at the first failure, so the log names the first unknown token, with exact
    // checked before partial.
    if (!UiMotdParseFlags(exactText, &exact, &unknown) || !UiMotdParseFlags(partialText, &partial, &unknown)) {
        LogPrintW(2, L"Unknown flag token '%ls' in MotD file", unknown.c_str());
        return;
    }
    // Exact needs all of its bits in the mask, partial at least one. Language 2 in region 2 gives
    // mask 0x40004: exact "LangFrench LocKorea" (0x20004) fails, but the same tokens as partial
    // pass through the language bit. Empty lists give 0 and filter nothing.
    if ((exact & mask) != exact || (partial && !(partial & mask)))
        return;
    UiMotdEntryDesc entry;
    entry.header = ProfileGetString(profile, section, L"header", L"", 0);
    entry.body = ProfileGetString(profile, section, L"text", L"", 0);
    out->push_back(std::move(entry));
}

} // namespace
} // namespace IUiMotd

uint32_t UiMotdPlayerMask(uint32_t language, int32_t region) {
    using namespace IUiMotd;
    // A language of 16 or more would shift into the location bits, so it contributes no bit.
    uint32_t mask = language < LANGUAGE_BITS ? 1u << language : 0;
    if (region == -1)
        region = 0;
    if (region >= 0 && region <= LAST_REGION) {
        // Region 2 gives 0x10000 << 2 = 0x40000, the LocEurope bit; region 15 reaches the top bit
        // of the 32.
        mask |= LOCATION_BIT << region;
    } else {
        static bool logged = false;
        if (!logged)
            LogPrintA(2, "MotD: region %d has no location flag", region);
        logged = true;
    }
    return mask;
}

bool UiMotdParseFlags(const wchar_t text[], uint32_t * mask, std::wstring * unknown) {
    ASSERT(text && mask && unknown);
    *mask = 0;
    const wchar_t * p = text;
    while (*p) {
        if (*p == L' ' || *p == L'\t') {
            ++p;
            continue;
        }
        const wchar_t * end = p;
        while (*end && *end != L' ' && *end != L'\t')
            ++end;
        const std::wstring token(p, end);
        int32_t value = 0;
        // On failure the mask keeps the bits of the tokens before this one, so callers must go by
        // the return value.
        if (!TokenTableFind(&IUiMotd::Tokens(), token.c_str(), &value)) {
            *unknown = token;
            return false;
        }
        *mask |= uint32_t(value);
        p = end;
    }
    return true;
}

void UiMotdSeasonWindow(uint32_t n, uint32_t now, uint32_t * start, uint32_t * end) {
    using namespace IUiMotd;
    ASSERT(n < UI_MOTD_SEASONS && start && end);
    OsDateTime today{};
    OsTimeFileTimeToRecord(&today, TimeSecondsToFileTime(now));
    const Season & season = SEASONS[n];
    *start = Seconds(today.year, season.start);
    *end = Seconds(today.year + (season.endsNextYear ? 1 : 0), season.end);
}

std::vector<UiMotdEntryDesc> UiMotdCollect(const UiMotdInputs & in) {
    using namespace IUiMotd;
    std::vector<UiMotdEntryDesc> entries;
    if (in.profile) {
        HProfSectionEnum sections = ProfileSectionEnumCreate(in.profile);
        while (const wchar_t * section = ProfileSectionEnumNext(sections))
            if (!IsFilterSection(section))
                AddSection(in.profile, section, in.mask, &entries);
        HandleClose(sections);
    }
    for (uint32_t n = 0; n < UI_MOTD_SEASONS; ++n) {
        uint32_t start = 0, end = 0;
        UiMotdSeasonWindow(n, in.now, &start, &end);
        if (start < in.now && in.now < end)
            entries.push_back({{}, {}, SEASONS[n].header, SEASONS[n].body, false});
    }
    AddRotation(ROTATION_A, in.rotationA, &entries);
    AddRotation(ROTATION_B, in.rotationB, &entries);
    // The list is empty when no section applies, no window is open and no rotation matches;
    // front() would then be undefined.
    if (!entries.empty())
        entries.front().expanded = true;
    return entries;
}
