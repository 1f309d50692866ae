// The mission client's feat lists: one list per (category, selector), cached and asked for at most
// once a minute.
#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

enum : uint32_t {
    UI_MSG_MISSION_FEAT_LIST = 0x10000084,   // {category, selector}
};

constexpr uint32_t MSCLI_FEAT_NAMES = 8;

namespace MissionClient {

struct FeatEntry {
    uint32_t              category;
    uint32_t              value;
    uint32_t              selector;
    uint32_t              index;
    uint32_t              number;
    const wchar_t *       text;
    uint32_t              nameCount;
    const wchar_t *       names[MSCLI_FEAT_NAMES];   // null after the last
    std::vector<wchar_t>  buffer;                    // the text and the names
};

struct FeatList {
    uint32_t                                category;
    uint32_t                                selector;
    std::vector<std::unique_ptr<FeatEntry>> entries;   // by index; gaps are null
    uint32_t                                completionTime = 0;   // ms clock, 0 = never
    bool                                    closed = false;
};

// Keyed by selector | category << 16.
using FeatLists = std::unordered_map<uint32_t, std::unique_ptr<FeatList>>;

} // namespace MissionClient

// Null without such a list, past its end or in a gap.
const MissionClient::FeatEntry * MsCliFeatGetEntry(uint32_t category, uint32_t selector, uint32_t index);
// Sends request 147 unless the list was completed less than a minute ago; then only announces it.
void                             MsCliFeatRequest(uint32_t category, uint32_t selector);
