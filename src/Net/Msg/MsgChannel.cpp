/*
 * Keeps the registry of message channels, each a pair of tables indexed by message code.
 * Registering a group finds or creates the channel, grows its tables and fills in the slots;
 * unregistering clears them again. Connections take a reference through MsgChannelAcquire and then
 * look codes up without the lock, which is why tables may change only while the registry holds the
 * sole reference.
 */
#include "Base/rtl/EdError.h"
#include "Net/Msg/MsgInternal.h"
#include "Os/OsCritSect.h"

namespace IMsgChannel {

// The registry and its lock; channels still registered at exit are released with it.
struct Registry {
    COsCritSect lock;
    TArray<CMsgChannel *> channels{8};

    ~Registry() {
        // Drops only the registry's reference; a channel that a connection still holds lives until
        // that connection releases it.
        for (CMsgChannel * channel : channels)
            MsgChannelRelease(channel);
    }
};

Registry & TheRegistry() {
    // Constructed on the first call, so registration works however early in the run it happens.
    static Registry s_registry;
    return s_registry;
}

// Under the lock.
CMsgChannel * Find(int32_t number, uint32_t side, size_t * index) {
    TArray<CMsgChannel *> & channels = TheRegistry().channels;
    for (size_t i = 0; i < channels.Count(); ++i) {
        if (channels[i]->number == number && channels[i]->side == side) {
            if (index)
                *index = i;
            return channels[i];
        }
    }
    return nullptr;
}

// Under the lock: find or create; no connection may use it yet.
CMsgChannel * Get(int32_t number, uint32_t side) {
    CMsgChannel * channel = Find(number, side, nullptr);
    if (!channel) {
        channel = new CMsgChannel;
        channel->number = number;
        channel->side = side;
        TheRegistry().channels.Push(channel);
    }
    // A count of 1 is the registry's own reference. With a connection open, growing a table could
    // move it under a lookup that takes no lock.
    ASSERTMSG(channel->refs == 1, "protocol registered while a connection uses its channel");
    return channel;
}

// Grows a table to cover the highest code of the entries, zeroing new entries.
template <class Entry>
void Cover(TArray<Entry> & table, const Entry entries[], size_t count) {
    // Codes are indexes, so a highest code of 40 needs 41 slots. An empty list still covers slot
    // 0.
    size_t highest = 0;
    for (size_t i = 0; i < count; ++i) {
        ASSERT(entries[i].fieldCount && entries[i].format);
        highest = std::max<size_t>(highest, entries[i].format[0]);
    }
    const size_t old = table.Count();
    if (highest + 1 > old) {
        table.Reserve(highest + 1);
        // Only the new tail is zeroed, because earlier slots may belong to other groups. A
        // fieldCount of 0 marks a slot as free.
        MemZero(table.Data() + old, (highest + 1 - old) * sizeof(Entry));
    }
}

// Clears the slots the entries hold; whether any slot stays filled.
template <class Entry>
bool Clear(TArray<Entry> & table, const Entry entries[], size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const size_t code = entries[i].format[0];
        // Compares the format's address, not its contents: callers must pass the same format
        // arrays they registered, and a slot held by another format stays.
        if (code < table.Count() && table[code].format == entries[i].format)
            MemZero(&table[code], sizeof(Entry));
    }
    for (const Entry & slot : table)
        if (slot.fieldCount)
            return true;
    return false;
}

// Under the lock: takes the channel out of the registry and drops the registry's reference.
void Remove(CMsgChannel * channel, size_t index) {
    TArray<CMsgChannel *> & channels = TheRegistry().channels;
    // The last channel fills the gap. Order does not matter to Find, but the index must come from
    // a Find under the same hold of the lock.
    channels[index] = channels[channels.Count() - 1];
    channels.Pop();
    MsgChannelRelease(channel);
}

} // namespace IMsgChannel

void MsgRegisterProtocol(int32_t channel, uint32_t side, const MsgOutEntry outgoing[], size_t outCount,
                         const MsgInEntry incoming[], size_t inCount) {
    using namespace IMsgChannel;
    ASSERT(outgoing || !outCount);
    ASSERT(incoming || !inCount);
    COsLock hold(TheRegistry().lock);
    CMsgChannel * c = Get(channel, side);
    const uint32_t outLimit = MsgOutgoingLimit(channel, side);
    Cover(c->outgoing, outgoing, outCount);
    for (size_t i = 0; i < outCount; ++i) {
        MsgOutEntry & slot = c->outgoing[outgoing[i].format[0]];
        // Groups share one code space per channel and side, so a code may be taken only once
        // across all of them.
        ASSERTMSG(!slot.fieldCount, "message code registered twice");
        slot = outgoing[i];
        ASSERT(MsgFormatMaxSize(slot.format, slot.fieldCount, outLimit) <= MSG_RECORD_MAX_BYTES);
    }
    const uint32_t inLimit = MsgIncomingLimit(channel, side);
    Cover(c->incoming, incoming, inCount);
    for (size_t i = 0; i < inCount; ++i) {
        MsgInEntry & slot = c->incoming[incoming[i].format[0]];
        ASSERTMSG(!slot.fieldCount, "message code registered twice");
        ASSERT(incoming[i].handler);
        slot = incoming[i];
        const uint32_t size = MsgFormatMaxSize(slot.format, slot.fieldCount, inLimit);
        ASSERT(size <= MSG_RECORD_MAX_BYTES);
        // MsgConnCreate sizes its record buffer from this value, so it has to cover every incoming
        // format before a connection opens.
        c->maxInSize = std::max(c->maxInSize, size);
    }
}

void MsgUnregisterProtocol(int32_t channel, uint32_t side) {
    using namespace IMsgChannel;
    COsLock hold(TheRegistry().lock);
    size_t index = 0;
    // Open connections are allowed here, unlike in MsgUnregisterGroup: they keep the channel
    // object through their own references, while new lookups no longer find it. An unknown channel
    // is ignored.
    if (CMsgChannel * found = Find(channel, side, &index))
        Remove(found, index);
}

void MsgUnregisterGroup(int32_t channel, uint32_t side, const MsgOutEntry outgoing[], size_t outCount,
                        const MsgInEntry incoming[], size_t inCount) {
    using namespace IMsgChannel;
    COsLock hold(TheRegistry().lock);
    size_t index = 0;
    CMsgChannel * c = Find(channel, side, &index);
    if (!c)
        return;
    ASSERTMSG(c->refs == 1, "protocol unregistered while a connection uses its channel");
    // Both tables are cleared before either result is tested; joining the calls with || would skip
    // the incoming table whenever outgoing codes remain.
    const bool outLeft = Clear(c->outgoing, outgoing, outCount);
    const bool inLeft = Clear(c->incoming, incoming, inCount);
    if (!outLeft && !inLeft) {
        Remove(c, index);
        return;
    }
    // The largest record left sizes the connections opened from now on.
    const uint32_t inLimit = MsgIncomingLimit(channel, side);
    // Starts again from the bare code word, since a running maximum cannot shrink when its largest
    // format leaves.
    c->maxInSize = 4;
    for (const MsgInEntry & slot : c->incoming)
        if (slot.fieldCount)
            c->maxInSize = std::max(c->maxInSize, MsgFormatMaxSize(slot.format, slot.fieldCount, inLimit));
}

CMsgChannel * MsgChannelAcquire(int32_t channel, uint32_t side) {
    using namespace IMsgChannel;
    // Finding the channel and counting the reference happen under one lock, so Remove cannot drop
    // the registry's reference in between.
    COsLock hold(TheRegistry().lock);
    CMsgChannel * found = Find(channel, side, nullptr);
    if (found)
        ++found->refs;
    return found;
}

void MsgChannelRelease(CMsgChannel * channel) {
    ASSERT(channel && channel->refs > 0);
    // Needs no lock: the atomic decrement gives 0 to exactly one caller, and that one deletes.
    if (--channel->refs == 0)
        delete channel;
}

const MsgOutEntry * MsgChannelFindOut(const CMsgChannel * channel, uint32_t code) {
    // A code past the table's end and an empty slot inside it both mean unregistered. The pointer
    // returned below points into the table and is good only until the table changes.
    if (code >= channel->outgoing.Count() || !channel->outgoing[code].fieldCount)
        return nullptr;
    return &channel->outgoing[code];
}

const MsgInEntry * MsgChannelFindIn(const CMsgChannel * channel, uint32_t code) {
    if (code >= channel->incoming.Count() || !channel->incoming[code].fieldCount)
        return nullptr;
    return &channel->incoming[code];
}
