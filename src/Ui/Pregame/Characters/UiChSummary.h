// The character summary: the decoded form of the up to 64 bytes the account service keeps with
// each character (appearance, campaign, level, professions, equipment components, where the
// character is), read by the pre-game screens and sent back when the live character changed.
#pragma once
#include "Base/rtl/Array.h"

#include <cstdint>
#include <vector>

struct UiChSummaryEntry {
    uint32_t id, value, extra;
    bool operator==(const UiChSummaryEntry &) const = default;
};

struct UiChSummary {
    uint32_t appearance;
    uint32_t campaign;
    uint32_t location[4];
    std::vector<UiChSummaryEntry> components;
    uint32_t level;
    uint32_t map;
    uint32_t code;
    uint32_t group;
    uint32_t secondaryProfession;
    uint32_t extra;
};

// The code of a summary that names none: the bytes "bwen" in memory order.
constexpr uint32_t UI_CH_SUMMARY_NO_CODE = 0x6E657762;

void UiChSummaryInit(UiChSummary * summary);
// Data of `length` bytes: 8 the appearance word alone, a single zero byte none, else the
// versioned record (older versions upgraded: *converted). False, and the summary reset, when
// it is not readable.
bool UiChSummarySet(UiChSummary * summary, uint32_t length, const uint8_t * data, bool * converted);
// Component n; false, and zeros, past the end.
bool UiChSummaryGetEntry(const UiChSummary * summary, uint32_t index, uint32_t * id, uint32_t * value,
                         uint32_t * extra);
// The profession (appearance field 3).
uint32_t UiChSummaryGetField3(const UiChSummary * summary);
bool     UiChSummaryHasLocation(const UiChSummary * summary);

// What the live character shows; true when anything differed (the caller then sends the
// summary). The extra flag alone is no change.
struct UiChSummaryValues {
    uint32_t group;
    bool     storeLocation;
    uint32_t map;
    uint32_t code;
    uint32_t location[4];
    uint32_t appearance;
    uint32_t campaign;
    uint32_t count;
    const uint32_t * ids;
    const uint32_t * values;
    const uint32_t * extras;
    uint32_t secondaryProfession;
    uint32_t level;
    uint32_t extra;
};
bool UiChSummaryUpdate(UiChSummary * summary, const UiChSummaryValues & values);
// Appends the summary as a version-6 record.
void UiChSummaryPublish(const UiChSummary * summary, TArray<uint8_t> * bytes);
