// The combat sound events of the music logic: a pool of records, each in the list of its
// category (oldest first, at most four) and found by its agent (one event per agent).
#include "AgentView/Sound/AvMusic.h"
#include "Base/rtl/EdError.h"

#include <array>

namespace IAvMusicEvents {

constexpr uint32_t PER_CATEGORY = 4;
constexpr uint32_t NONE = AV_MUSIC_EVENTS;

struct Event {
    AgentId  agent;
    uint32_t category;
    float    expiry;
    uint32_t next;  // in the category list or the free list
    uint32_t prev;
};

struct Category {
    uint32_t head = NONE;
    uint32_t tail = NONE;
    uint32_t count = 0;
};

std::array<Event, AV_MUSIC_EVENTS>             s_events;
std::array<Category, AV_MUSIC_EVENT_CATEGORIES> s_categories;
uint32_t                                       s_free = NONE;
uint32_t                                       s_freeCount = 0;

void Remove(uint32_t i) {
    Event & e = s_events[i];
    Category & c = s_categories[e.category];
    ASSERT(c.count);
    (e.prev == NONE ? c.head : s_events[e.prev].next) = e.next;
    (e.next == NONE ? c.tail : s_events[e.next].prev) = e.prev;
    --c.count;
    e.agent = 0;
    e.next = s_free;
    s_free = i;
    ++s_freeCount;
}

} // namespace IAvMusicEvents

void AvMusicEventsReset() {
    using namespace IAvMusicEvents;
    s_categories = {};
    s_free = NONE;
    for (uint32_t i = AV_MUSIC_EVENTS; i-- > 0;) {
        s_events[i] = {0, 0, 0.0f, s_free, NONE};
        s_free = i;
    }
    s_freeCount = AV_MUSIC_EVENTS;
}

void AvMusicEventsAdd(AgentId agent, uint32_t category, float expiry) {
    using namespace IAvMusicEvents;
    ASSERT(category < AV_MUSIC_EVENT_CATEGORIES);
    if (s_categories[category].count >= PER_CATEGORY)
        Remove(s_categories[category].head);
    AvMusicEventsRemoveAgent(agent);
    // A full pool takes no more.
    if (s_free == NONE)
        return;
    const uint32_t i = s_free;
    s_free = s_events[i].next;
    --s_freeCount;
    Category & c = s_categories[category];
    s_events[i] = {agent, category, expiry, NONE, c.tail};
    (c.tail == NONE ? c.head : s_events[c.tail].next) = i;
    c.tail = i;
    ++c.count;
}

void AvMusicEventsRemoveAgent(AgentId agent) {
    using namespace IAvMusicEvents;
    for (const Category & c : s_categories) {
        for (uint32_t i = c.head; i != NONE; i = s_events[i].next) {
            if (s_events[i].agent == agent) {
                Remove(i);
                return;
            }
        }
    }
}

void AvMusicEventsExpire(float clock) {
    using namespace IAvMusicEvents;
    for (Category & c : s_categories) {
        while (c.head != NONE && s_events[c.head].expiry <= clock)
            Remove(c.head);
    }
}

bool AvMusicEventsAnyIn(uint32_t firstCategory) {
    for (uint32_t c = firstCategory; c < AV_MUSIC_EVENT_CATEGORIES; ++c) {
        if (IAvMusicEvents::s_categories[c].count)
            return true;
    }
    return false;
}

uint32_t AvMusicEventsFree() {
    return IAvMusicEvents::s_freeCount;
}

uint32_t AvMusicEventsCount(uint32_t category) {
    ASSERT(category < AV_MUSIC_EVENT_CATEGORIES);
    return IAvMusicEvents::s_categories[category].count;
}
