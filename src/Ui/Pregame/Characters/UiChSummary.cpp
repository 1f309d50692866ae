/*
 * Converts between the bytes stored for a character and UiChSummary, and merges the live
 * character's values into it. UiChSummaryInit comes first; UiChSummarySet then fills the summary
 * from bytes, UiChSummaryUpdate replaces values and reports a difference, and UiChSummaryPublish
 * turns the result back into bytes. The full record passes through the flat word array of
 * MsnCharSummary in both directions, so reading and writing have to agree on the places named by
 * the enum below.
 */
#include "Ui/Pregame/Characters/UiChSummary.h"

#include "Base/rtl/EdError.h"
#include "Client/Character/CharCli.h"
#include "Client/Mission/MsnCharSummary.h"
#include "Const/ConstMission.h"
#include "Const/ConstTypes.h"

#include <algorithm>
#include <cstring>

namespace IUiChSummary {
namespace {

constexpr uint32_t SHORT_FORM = 8;
constexpr uint32_t APPEARANCE_PROFESSION = 3;
// Maps up to this one may keep the location out of the summary by their flag.
constexpr uint32_t LAST_FLAGGED_MAP = 876;
constexpr uint32_t MAP_FLAG_NO_LOCATION = 0x400;
static_assert(LAST_FLAGGED_MAP < CONST_MAP_NONE);

// The places of the decoded record's values.
enum : uint32_t {
    // The location takes places 2 to 5. Ids, values and extras lie in three runs of five, 7 to 11,
    // 12 to 16 and 17 to 21, so component 2 is read from 9, 14 and 19.
    S_APPEARANCE = 0, S_CAMPAIGN = 1, S_LOCATION = 2, S_COUNT = 6, S_IDS = 7, S_VALUES = 12, S_EXTRAS = 17,
    S_LEVEL = 22, S_MAP = 23, S_CODE = 24, S_GROUP = 25, S_SECONDARY = 26, S_EXTRA = 27,
};

void Reset(UiChSummary * s) {
    s->appearance = 0;
    s->campaign = 1;
    s->level = 0;
    s->map = 0;
    s->code = UI_CH_SUMMARY_NO_CODE;
    s->secondaryProfession = 0;
    std::memset(s->location, 0, sizeof s->location);
}

void NoPlace(UiChSummary * s) {
    s->map = 0;
    s->code = UI_CH_SUMMARY_NO_CODE;
    std::memset(s->location, 0, sizeof s->location);
}

bool KeepsLocation(uint32_t map) {
    // The range is tested first: a map above 876 keeps its location without a table lookup.
    return map > LAST_FLAGGED_MAP || !(ConstGetMission(map)->flags & MAP_FLAG_NO_LOCATION);
}

} // namespace
} // namespace IUiChSummary

void UiChSummaryInit(UiChSummary * summary) {
    ASSERT(summary);
    *summary = {};
    summary->components.reserve(MSN_CHAR_SUMMARY_ENTRIES);
    // The assignment above empties the components, group and extra, which Reset leaves alone;
    // Reset then gives campaign 1 and the no-code value in place of zeros.
    IUiChSummary::Reset(summary);
}

bool UiChSummarySet(UiChSummary * summary, uint32_t length, const uint8_t * data, bool * converted) {
    using namespace IUiChSummary;
    ASSERT(summary && (data || !length));
    if (converted)
        *converted = false;
    if (length == SHORT_FORM) {
        // The appearance word is the first four of the eight bytes; the other four are not read.
        // Campaign, level and components keep what they held.
        std::memcpy(&summary->appearance, data, sizeof summary->appearance);
        NoPlace(summary);
        return true;
    }
    // The length is tested before the byte, so empty data goes on to the decoder instead of being
    // read here.
    if (length == 1 && data[0] == 0) {
        summary->appearance = 0;
        NoPlace(summary);
        return true;
    }
    MsnCharSummary record{};
    bool upgraded = false;
    if (!MsnCharSummaryDecode(length, data, &record, &upgraded)) {
        Reset(summary);
        return false;
    }
    if (converted)
        *converted = upgraded;
    const uint32_t * s = record.s;
    summary->appearance = s[S_APPEARANCE];
    summary->campaign = s[S_CAMPAIGN];
    std::copy_n(s + S_LOCATION, 4, summary->location);
    summary->components.clear();
    for (uint32_t i = 0; i < s[S_COUNT]; ++i)
        summary->components.push_back({s[S_IDS + i], s[S_VALUES + i], s[S_EXTRAS + i]});
    summary->level = s[S_LEVEL];
    summary->map = s[S_MAP];
    summary->code = s[S_CODE];
    summary->group = s[S_GROUP];
    summary->secondaryProfession = s[S_SECONDARY];
    summary->extra = s[S_EXTRA];
    return true;
}

bool UiChSummaryGetEntry(const UiChSummary * summary, uint32_t index, uint32_t * id, uint32_t * value,
                         uint32_t * extra) {
    ASSERT(summary && id && value);
    const bool inside = index < summary->components.size();
    // Past the end a zeroed entry stands in, so the outputs are written in both cases.
    const UiChSummaryEntry entry = inside ? summary->components[index] : UiChSummaryEntry{};
    *id = entry.id;
    *value = entry.value;
    if (extra)
        *extra = entry.extra;
    return inside;
}

uint32_t UiChSummaryGetField3(const UiChSummary * summary) {
    ASSERT(summary);
    return CharCliAppearanceGetField(IUiChSummary::APPEARANCE_PROFESSION, summary->appearance);
}

bool UiChSummaryHasLocation(const UiChSummary * summary) {
    ASSERT(summary);
    return std::any_of(std::begin(summary->location), std::end(summary->location), [](uint32_t w) { return w; });
}

bool UiChSummaryUpdate(UiChSummary * summary, const UiChSummaryValues & v) {
    using namespace IUiChSummary;
    ASSERT(summary && v.count <= MSN_CHAR_SUMMARY_ENTRIES && (v.count == 0 || (v.ids && v.values && v.extras)));
    std::vector<UiChSummaryEntry> components;
    for (uint32_t i = 0; i < v.count; ++i)
        components.push_back({v.ids[i], v.values[i], v.extras[i]});
    // Without storeLocation the place is left out of the comparison, so a move alone reports no
    // change.
    const bool samePlace = !v.storeLocation || (std::equal(std::begin(v.location), std::end(v.location),
                                                           std::begin(summary->location)) &&
                                                v.map == summary->map && v.code == summary->code);
    if (v.group == summary->group && v.appearance == summary->appearance && v.level == summary->level &&
        v.campaign == summary->campaign && v.secondaryProfession == summary->secondaryProfession && samePlace &&
        components == summary->components)
        return false;
    if (v.storeLocation && KeepsLocation(v.map)) {
        summary->map = v.map;
        std::copy_n(v.location, 4, summary->location);
        summary->code = v.code;
    }
    summary->appearance = v.appearance;
    summary->level = v.level;
    // A non-zero group turns campaign 1 into 0: group 3 with campaign 1 stores 0, group 0 with
    // campaign 1 stores 1.
    summary->campaign = v.group && v.campaign == 1 ? 0 : v.campaign;
    summary->secondaryProfession = v.secondaryProfession;
    summary->group = v.group;
    // Reached just when something else differed, because the early return above does not look at
    // this value.
    summary->extra = v.extra;
    summary->components = std::move(components);
    return true;
}

void UiChSummaryPublish(const UiChSummary * summary, TArray<uint8_t> * bytes) {
    using namespace IUiChSummary;
    ASSERT(summary && bytes);
    // Zeroed, so component places beyond the count reach the encoder as zeros.
    MsnCharSummary record{};
    uint32_t * s = record.s;
    s[S_APPEARANCE] = summary->appearance;
    s[S_CAMPAIGN] = summary->campaign;
    std::copy_n(summary->location, 4, s + S_LOCATION);
    // The clamp holds the loop to MSN_CHAR_SUMMARY_ENTRIES components; a sixth id would land in
    // place 12, on the first value.
    const uint32_t count = uint32_t(std::min<size_t>(summary->components.size(), MSN_CHAR_SUMMARY_ENTRIES));
    s[S_COUNT] = count;
    for (uint32_t i = 0; i < count; ++i) {
        s[S_IDS + i] = summary->components[i].id;
        s[S_VALUES + i] = summary->components[i].value;
        s[S_EXTRAS + i] = summary->components[i].extra;
    }
    s[S_LEVEL] = summary->level;
    s[S_MAP] = summary->map;
    s[S_CODE] = summary->code;
    s[S_GROUP] = summary->group;
    s[S_SECONDARY] = summary->secondaryProfession;
    s[S_EXTRA] = summary->extra;
    MsnCharSummaryEncode(&record, bytes);
}
