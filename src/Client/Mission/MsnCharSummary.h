// The character summary of the selection screen: 28 numbers in a compact versioned record.
// Version 6 is written; versions 3 to 5 are read by upgrading them step by step.
#pragma once
#include "Base/rtl/Array.h"

#include <cstddef>
#include <cstdint>

constexpr uint32_t MSN_CHAR_SUMMARY_VALUES = 28;
constexpr uint32_t MSN_CHAR_SUMMARY_ENTRIES = 5;
constexpr uint32_t MSN_CHAR_SUMMARY_VERSION = 6;

// s6 counts the entries; s7-s11, s12-s16 and s17-s21 are their first, second and third values.
struct MsnCharSummary {
    uint32_t s[MSN_CHAR_SUMMARY_VALUES];
};

// False for a record that is short, of an unknown version or holds more than five entries;
// nothing past `size` is read. `upgraded` tells whether the record was of an older version.
bool MsnCharSummaryDecode(size_t size, const void * record, MsnCharSummary * summary, bool * upgraded);
// Appends one version-6 record; each value is cut to its field's width.
void MsnCharSummaryEncode(const MsnCharSummary * summary, TArray<uint8_t> * bytes);
