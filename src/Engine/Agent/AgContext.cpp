/*
 * Holds the agent context in a property slot and offers the functions that work on it as a whole:
 * table lookup, contact classes, world bounds, removal of all agents and the passing of time.
 * Other code reaches the context through AgGetContext, which needs the slot to be filled. Time
 * enters through AgAdvanceTime, which updates the tracker first and then runs the display clock.
 * Calls that change the world are mixed into a command hash, and AgMixState feeds a separate state
 * hash.
 */
#include "Engine/Agent/AgContext.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Engine/Agent/AgAgent.h"
#include "Engine/Agent/AgHash.h"
#include "Engine/Agent/AgMap.h"

#include <cmath>

namespace IAgContext {

// The initializer registers the create and destroy functions during static initialization, so no
// explicit setup call is needed.
const bool s_registered = [] {
    PropRegisterSlotCreate(AG_PROP_SLOT, AgContextCreate);
    PropRegisterSlotDestroy(AG_PROP_SLOT, AgContextDestroy);
    return true;
}();

constexpr float WORLD_MARGIN = 1024.0f;

void MixCommand(AgContext * context, uint32_t value) {
    context->commandHash = AgHashMix(context->commandHash, value);
}

// A cell number as a signed 8-bit value; map rectangles beyond its reach keep to its ends.
int8_t CellNumber(float position, int add) {
    const float cell = std::floor(position / AG_CELL_SIZE) + float(add);
    // Limited before the conversion, because an int cannot take every float; the negated test also
    // sends NaN to -128. Cell 130 becomes 127 and is logged.
    const int value = !(cell >= -128.0f) ? -128 : cell > 127.0f ? 127 : int(cell);
    if (float(value) != cell)
        LogPrintA(LOG_LEVEL_ERROR, "Agent grid: cell %.0f of the world bounds kept to %d", double(cell), value);
    return int8_t(value);
}

} // namespace IAgContext

using namespace IAgContext;

void * AgContextCreate() {
    return new AgContext;
}

void AgContextDestroy(void * value) {
    auto * context = static_cast<AgContext *>(value);
    // The agents go before the context, whose clocks they may still be queued in. Entries are
    // cleared one by one so that no deleted pointer stays in the table.
    for (uint32_t table = 2; table-- > 0;) {
        for (CAgent *& agent : context->tables[table].agents) {
            delete agent;
            agent = nullptr;
        }
    }
    delete context;
}

AgContext * AgGetContext() {
    auto * context = static_cast<AgContext *>(PropGetSlot(AG_PROP_SLOT));
    ASSERT(context);
    return context;
}

CAgent * AgTableGet(const AgTable & table, AgentId id) {
    // Tables grow only when an agent is created, so an id past the end is simply absent.
    return id < table.agents.size() ? table.agents[id] : nullptr;
}

uint32_t AgContactClass(const AgTable & table, AgentId id) {
    const size_t word = id / 16;
    // Two bits per id, 16 ids per word: id 37 is in word 2 at shift 10. Ids beyond the stored
    // words have class 0.
    return word < table.contactClasses.size() ? table.contactClasses[word] >> (id % 16 * 2) & 3 : 0;
}

void AgSetContactClass(AgTable & table, AgentId id, uint32_t value) {
    ASSERT(value <= 3);
    const size_t word = id / 16;
    const uint32_t shift = id % 16 * 2;
    if (table.contactClasses.size() <= word)
        table.contactClasses.resize(word + 1);
    // The old two bits are cleared first, otherwise class 1 set over class 2 would read as 3.
    table.contactClasses[word] = (table.contactClasses[word] & ~(3u << shift)) | value << shift;
}

void AgMixState(uint32_t value) {
    AgContext * context = AgGetContext();
    context->stateHash = AgHashMix(context->stateHash, value);
}

void AgRegisterKind(AgentKind kind, AgKindFactoryFn factory) {
    ASSERT(kind >= 1 && kind <= AG_KIND_MAX);
    ASSERT(factory);
    // Registering a kind again replaces its whole entry. The 56 is the approach that
    // AgContactDistance adds between agents of one kind.
    AgGetContext()->kinds[kind] = {factory, 0, 56.0f};
}

void AgSetWorldBounds(float xMin, float yMin, float xMax, float yMax) {
    AgContext * context = AgGetContext();
    MixCommand(context, AG_HASH_WORLD_BOUNDS);
    const float widened[4] = {xMin - WORLD_MARGIN, yMin - WORLD_MARGIN, xMax + WORLD_MARGIN, yMax + WORLD_MARGIN};
    for (int i = 0; i < 4; ++i)
        context->bounds[i] = widened[i];
    // The upper ends are exclusive, so they get one cell more: an edge in cell 2 gives 3.
    const int8_t range[4] = {CellNumber(widened[0], 0), CellNumber(widened[1], 0), CellNumber(widened[2], 1),
                             CellNumber(widened[3], 1)};
    for (AgTable & table : context->tables)
        AgGridResize(table, range);
}

void AgSetLargestWorldBounds() {
    // Cell numbers are signed 8-bit: -128 up to 127, the end exclusive, around the widened rectangle.
    constexpr float low = -128.0f * AG_CELL_SIZE + WORLD_MARGIN;
    // The last unit keeps the widened edge just inside cell 126, so the exclusive end is 127 and
    // nothing has to be cut.
    constexpr float high = 127.0f * AG_CELL_SIZE - WORLD_MARGIN - 1.0f;
    AgSetWorldBounds(low, low, high, high);
}

void AgSetConnection(CMsgConn * connection) {
    AgGetContext()->tracker.connection = connection;
}

void AgRemoveAllAgents(uint32_t advance) {
    AgContext * context = AgGetContext();
    MixCommand(context, AG_HASH_REMOVE_ALL);
    if (advance)
        AgAdvanceTime(0);
    // A depth rather than a flag, so nested calls work; it stays raised through the second
    // advance.
    ++context->removeAllDepth;
    for (uint32_t table = 0; table < 2; ++table) {
        // Goes down to id 1, since creation refuses id 0.
        for (AgentId id = AgentId(context->tables[table].agents.size()); id-- > 1;) {
            const CAgent * agent = context->tables[table].agents[id];
            if (agent && !(agent->flags & AG_FLAG_REMOVED))
                AgAgentRemove(table, id);
        }
    }
    if (advance)
        AgAdvanceTime(0);
    ASSERT(context->removeAllDepth > 0);
    --context->removeAllDepth;
}

int32_t AgAdvanceTime(int32_t ms) {
    ASSERT(ms >= 0);
    AgContext * context = AgGetContext();
    MixCommand(context, AG_HASH_ADVANCE_TIME);
    MixCommand(context, uint32_t(ms));
    uint32_t scaled = uint32_t(ms);
    // The tracker may change the span it is handed; the hash above took the caller's own value,
    // and the display clock runs the scaled one.
    AgTrackScaleTime(&scaled);
    AgTrackUpdate();
    AgTimerRun(AG_CLOCK_DISPLAY, scaled);
    return -1;
}

// Answers from the authoritative table, and for a copy marked removed as well, as long as it is in
// the table. AgIsAgentPresent asks the display table and leaves such copies out.
uint32_t AgQueryAgentKind(AgentId id, AgentKind * kind, void ** record) {
    ASSERT(kind && record);
    AgContext * context = AgGetContext();
    const CAgent * agent = AgTableGet(context->tables[AG_CLOCK_AUTH], id);
    if (!agent) {
        *kind = 0;
        *record = nullptr;
        return 0;
    }
    *kind = agent->kind;
    *record = context->events.registry[id].record;
    return 1;
}

uint32_t AgIsAgentPresent(AgentId id) {
    const CAgent * agent = AgTableGet(AgGetContext()->tables[AG_CLOCK_DISPLAY], id);
    return agent && !(agent->flags & AG_FLAG_REMOVED) ? 1 : 0;
}

#ifdef OV_DEV
void AgDevGetHashes(uint32_t * command, uint32_t * state) {
    const AgContext * context = AgGetContext();
    *command = context->commandHash;
    *state = context->stateHash;
}
#endif
