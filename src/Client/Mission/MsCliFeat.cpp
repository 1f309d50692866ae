// Feat lists: entries arrive by index until the server closes the list; the next entry for a
// closed list starts it anew.
#include "Client/Mission/MsCliFeat.h"

#include "Base/rtl/Time.h"
#include "Client/Mission/MsCliContext.h"
#include "Engine/Frame/Frame.h"
#include "Net/Game/Protocol/MsMsgSend.h"

using MissionClient::FeatEntry;
using MissionClient::FeatList;
using MissionClient::FeatLists;

namespace IMsCliFeat {

// Collects feat entries per category and selector from the server's messages and answers lookups
// and requests out of that cache. An entry message files a freshly built entry under its index,
// and the closing message stamps the list with the ms clock and broadcasts a notice. A request for
// a list with a recent stamp repeats that notice, and other requests go to the server. The lists
// live in the mission context, so these functions hold no state of their own.
constexpr uint32_t FRESH_MS = 60000;
constexpr uint32_t TEXT_UNITS = 64;
constexpr uint32_t NAME_UNITS = 20;

struct Msg407 {
    uint32_t code, category, value, selector, index, number;
    wchar_t  text[TEXT_UNITS];
    uint32_t nameCount;
    wchar_t  names[MSCLI_FEAT_NAMES][NAME_UNITS];
};
static_assert(sizeof(Msg407) == 476);

struct Msg408 {
    uint32_t code, category, selector;
};

struct ListNotice {
    uint32_t category, selector;
};

FeatLists & Lists() {
    return MsCliGetContext()->feats;
}

// Category 2 with selector 5 gives 0x20005. Pairs stay distinct only while both numbers fit in 16
// bits.
uint32_t Key(uint32_t category, uint32_t selector) {
    return selector | category << 16;
}

FeatList * Find(uint32_t category, uint32_t selector) {
    FeatLists & lists = Lists();
    const auto it = lists.find(Key(category, selector));
    return it != lists.end() ? it->second.get() : nullptr;
}

// Appends the units up to the terminator or the field's end, then a terminator; the start offset.
template <size_t N>
size_t Append(std::vector<wchar_t> * buffer, const wchar_t (&text)[N]) {
    // Returns an offset and not a pointer, because a later append may move the buffer.
    const size_t start = buffer->size();
    for (size_t i = 0; i < N - 1 && text[i]; ++i)
        buffer->push_back(text[i]);
    buffer->push_back(0);
    return start;
}

std::unique_ptr<FeatEntry> Build(const Msg407 & m) {
    auto entry = std::make_unique<FeatEntry>();
    FeatEntry & e = *entry;
    e.category = m.category;
    e.value = m.value;
    e.selector = m.selector;
    e.index = m.index;
    e.number = m.number;
    // The decoder stops at the group's count; what lies past it is an earlier message's.
    e.nameCount = m.nameCount < MSCLI_FEAT_NAMES ? m.nameCount : MSCLI_FEAT_NAMES;
    size_t starts[1 + MSCLI_FEAT_NAMES];
    starts[0] = Append(&e.buffer, m.text);
    for (uint32_t i = 0; i < e.nameCount; ++i)
        starts[1 + i] = Append(&e.buffer, m.names[i]);
    // Pointers are taken only now that the buffer has stopped growing. They point into the entry's
    // own buffer, so a copied entry would still refer to the original's text.
    e.text = e.buffer.data() + starts[0];
    for (uint32_t i = 0; i < MSCLI_FEAT_NAMES; ++i)
        e.names[i] = i < e.nameCount ? e.buffer.data() + starts[1 + i] : nullptr;
    return entry;
}

void Post(uint32_t category, uint32_t selector) {
    const ListNotice notice{category, selector};
    FrBroadcastMessage(UI_MSG_MISSION_FEAT_LIST, &notice, 0);
}

} // namespace IMsCliFeat

using namespace IMsCliFeat;

int MsCliOnFeatList(const void * record, void *) {
    const auto & m = *static_cast<const Msg407 *>(record);
    // The lookup itself creates an empty slot for a new pair, and the list is then allocated into
    // it.
    std::unique_ptr<FeatList> & slot = Lists()[Key(m.category, m.selector)];
    if (!slot)
        slot.reset(new FeatList{m.category, m.selector, {}});
    FeatList & list = *slot;
    if (list.closed) {
        list.entries.clear();
        list.closed = false;
    }
    // Index 3 in an empty list makes four slots, of which 0 to 2 stay null until their entries
    // come.
    if (list.entries.size() <= m.index)
        list.entries.resize(m.index + 1);
    // A repeated index frees the earlier entry, so a pointer from MsCliFeatGetEntry lasts only
    // until its entry is replaced or the list is cleared.
    list.entries[m.index] = Build(m);
    return 1;
}

int MsCliOnFeatListClosed(const void * record, void *) {
    const auto & m = *static_cast<const Msg408 *>(record);
    FeatList * list = Find(m.category, m.selector);
    if (!list)
        return 1;
    // Closed twice with no entry in between means that the new round brought nothing, so the old
    // entries go.
    if (list->closed)
        list->entries.clear();
    list->closed = true;
    const uint32_t now = TimeGetMs();
    // Zero stands for a list never completed, so a clock reading of 0 is stored as 1.
    list->completionTime = now ? now : 1;
    Post(m.category, m.selector);
    return 1;
}

const FeatEntry * MsCliFeatGetEntry(uint32_t category, uint32_t selector, uint32_t index) {
    const FeatList * list = Find(category, selector);
    return list && index < list->entries.size() ? list->entries[index].get() : nullptr;
}

void MsCliFeatRequest(uint32_t category, uint32_t selector) {
    const FeatList * list = Find(category, selector);
    // The signed difference survives the wrap of the ms clock: completed at 0xFFFFFF00 and asked
    // for at 0x100 is an age of 512 ms, still fresh.
    if (list && list->completionTime && int32_t(TimeGetMs() - list->completionTime) < int32_t(FRESH_MS)) {
        Post(category, selector);
        return;
    }
    MsCliSendFeat147(category, selector);
}
