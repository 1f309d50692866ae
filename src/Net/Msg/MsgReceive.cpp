/*
 * Turns received bytes into decoded records and hands them to the message handlers. MsgReceive
 * first feeds key packets to MsgKeyPacketDispatch until the connection is encrypted, then decrypts
 * the rest and passes it to MsgParse. Messages may be cut at any byte, so the parser keeps its
 * place in conn->parse and the half-built record in conn->record, and goes on from there at the
 * next receive. A failure clears receiveEnabled, after which later calls return 0 at once.
 */
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Prop.h"
#include "Net/Msg/MsgInternal.h"
#include "Net/Msg/MsgPerf.h"

namespace IMsgReceive {

struct Reader {
    const uint8_t * p;
    const uint8_t * end;
};

enum Step {
    STEP_MORE,   // every byte is used; the read goes on with the next receive
    STEP_FIELD,  // the field is complete
    STEP_END,    // the message is complete (a group of 0)
    STEP_FAIL,
};

// Moves bytes toward a read of `need` bytes at dst; true once it is complete.
bool ReadInto(MsgParseState & s, Reader & r, uint8_t * dst, uint32_t need) {
    // s.done carries the progress across receives: with 3 of 4 bytes at hand it stays at 3, and
    // the next call takes one more. Until the read completes the caller must come back with the
    // same dst and need. A need of 0 completes at once, even without input.
    const uint32_t take = uint32_t(std::min<size_t>(need - s.done, size_t(r.end - r.p)));
    MemCopy(dst + s.done, r.p, take);
    r.p += take;
    s.done += take;
    if (s.done < need)
        return false;
    s.done = 0;
    return true;
}

uint32_t Le16(const uint8_t * p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

void StoreWord(uint8_t * record, MsgParseState & s, uint32_t value) {
    MemCopy(record + s.writePos, &value, 4);
    s.writePos += 4;
}

// Decodes (the rest of) the current field into the record.
Step Field(MsgParseState & s, Reader & r, uint8_t * record) {
    // What n means depends on the type: bytes for INT and BLOB, the largest count for COUNT and
    // GROUP, UTF-16 units including the terminator for STRING.
    const uint32_t desc = s.entry->format[s.desc];
    const uint32_t n = MsgDescSize(desc);
    const uint32_t code = Le16(record);
    uint8_t * slot = record + s.writePos;
    switch (MsgDescType(desc)) {
    case MSG_FIELD_RAW32:
    case MSG_FIELD_DWORD:
    case MSG_FIELD_DWORD2:
    case MSG_FIELD_DWORD3: {
        const uint32_t bytes = MsgDescType(desc) == MSG_FIELD_DWORD3   ? 12
                               : MsgDescType(desc) == MSG_FIELD_DWORD2 ? 8
                                                                       : 4;
        if (!ReadInto(s, r, slot, bytes))
            return STEP_MORE;
        s.writePos += bytes;
        return STEP_FIELD;
    }
    case MSG_FIELD_INT:
    case MSG_FIELD_INT2:
        // A short integer fills the low bytes of its word. Clearing the word again on a resumed
        // read would lose the bytes already there.
        if (!s.done)
            MemZero(slot, 4);
        if (!ReadInto(s, r, slot, n))
            return STEP_MORE;
        s.writePos += 4;
        return STEP_FIELD;
    case MSG_FIELD_BLOB:
    case MSG_FIELD_BLOB2:
        if (!ReadInto(s, r, slot, n))
            return STEP_MORE;
        s.writePos += n;
        return STEP_FIELD;
    case MSG_FIELD_COUNT: {
        if (!ReadInto(s, r, s.scratch, 2))
            return STEP_MORE;
        const uint32_t count = Le16(s.scratch);
        if (count > n) {
            LogPrintA(LOG_LEVEL_ERROR, "Msg: count %u above %u in message %u", count, n, code);
            return STEP_FAIL;
        }
        StoreWord(record, s, count);
        // The count decides what is read, the maximum decides the room kept: 3 of at most 8
        // elements with a shift of 2 read 12 bytes and move on by 32. Fields behind the array thus
        // keep fixed offsets.
        s.arrayBytes = count << MsgDescShift(desc);
        s.arraySlot = n << MsgDescShift(desc);
        return STEP_FIELD;
    }
    case MSG_FIELD_ARRAY:
    case MSG_FIELD_ARRAY2:
        if (!ReadInto(s, r, slot, s.arrayBytes))
            return STEP_MORE;
        s.writePos += s.arraySlot;
        return STEP_FIELD;
    case MSG_FIELD_STRING:
        // UINT32_MAX means the length is still to be read. A 16-bit length cannot take that value,
        // so a resumed string does not read its length twice.
        if (s.stringUnits == UINT32_MAX) {
            if (!ReadInto(s, r, s.scratch, 2))
                return STEP_MORE;
            s.stringUnits = Le16(s.scratch);
            // The terminator needs a unit of its own: a slot of 20 takes 19 units at most.
            if (s.stringUnits >= n) {
                LogPrintA(LOG_LEVEL_ERROR, "Msg: string of %u units in a slot of %u in message %u",
                          s.stringUnits, n, code);
                return STEP_FAIL;
            }
        }
        if (!ReadInto(s, r, slot, s.stringUnits * 2))
            return STEP_MORE;
        MemZero(slot + s.stringUnits * 2, 2);
        s.stringUnits = UINT32_MAX;
        s.writePos += n * 2;
        return STEP_FIELD;
    case MSG_FIELD_GROUP: {
        if (!ReadInto(s, r, s.scratch, 1))
            return STEP_MORE;
        const uint32_t count = s.scratch[0];
        if (count > n) {
            LogPrintA(LOG_LEVEL_ERROR, "Msg: group of %u above %u in message %u", count, n, code);
            return STEP_FAIL;
        }
        StoreWord(record, s, count);
        if (!count)
            return STEP_END;
        // Field 0 is the code, so a group's first field is above 0, and groupFirst 0 can stand for
        // no group.
        s.groupFirst = s.desc + 1;
        s.groupLeft = count;
        return STEP_FIELD;
    }
    default:
        // Registration checked every format.
        FATAL("message field type above 12");
    }
}

} // namespace IMsgReceive

int MsgParse(CMsgConn * conn, const uint8_t * data, size_t length, void * user) {
    using namespace IMsgReceive;
    MsgParseState & s = conn->parse;
    Reader r{data, data + length};
    auto * record = reinterpret_cast<uint8_t *>(conn->record.Data());
    for (;;) {
        if (!s.entry) {
            // Running out of input here is no error. A lone first byte of the code waits in
            // s.scratch.
            if (r.p == r.end || !ReadInto(s, r, s.scratch, 2))
                return 1;
            const uint32_t code = Le16(s.scratch);
            s.entry = MsgChannelFindIn(conn->channel, code);
            // The stream carries no message length, so an unknown message cannot be skipped and
            // parsing has to stop.
            if (!s.entry) {
                LogPrintA(LOG_LEVEL_ERROR, "Msg: unknown message code %u", code);
                return 0;
            }
            s.writePos = 0;
            StoreWord(record, s, code);
            s.desc = 1;
            s.groupFirst = s.groupLeft = 0;
            s.stringUnits = UINT32_MAX;
        }
        // A format with the code alone has a fieldCount of 1 and is complete here without reading
        // a field.
        bool complete = s.desc >= s.entry->fieldCount;
        if (!complete) {
            const Step step = Field(s, r, record);
            if (step == STEP_MORE)
                return 1;
            if (step == STEP_FAIL)
                return 0;
            complete = step == STEP_END;
            // At the end of the format a group starts over until groupLeft reaches 0: a count of 3
            // runs its fields three times.
            if (!complete && ++s.desc == s.entry->fieldCount) {
                if (s.groupFirst && --s.groupLeft)
                    s.desc = s.groupFirst;
                else
                    complete = true;
            }
        }
        if (complete) {
            const MsgInEntry * entry = s.entry;
            // Cleared before the handler runs, so the parser already expects a new code. The next
            // message overwrites the same record; a handler must copy what it wants to keep.
            s.entry = nullptr;
            if (!entry->handler(record, user)) {
                LogPrintA(LOG_LEVEL_ERROR, "Msg: handler refused message %u", Le16(record));
                return 0;
            }
        }
    }
}

int MsgReceive(CMsgConn * conn, const void * data, size_t length, void * user) {
    ASSERT(conn && (data || !length));
    // Counted before the check below, so bytes arriving after receiving was turned off count too.
    if (PropIsInteractive())
        MsgPerfAdd(MSG_PERF_RECEIVED, uint32_t(length + MSG_PERF_HEADER_BYTES));
    if (!conn->receiveEnabled)
        return 0;
    auto * p = static_cast<const uint8_t *>(data);
    while (conn->keyState != MSG_KEY_ENCRYPTED) {
        if (!length)
            return 1;
        const size_t used = MsgKeyPacketDispatch(conn, p, length, user);
        if (!used) {
            conn->receiveEnabled = false;
            return 0;
        }
        p += used;
        length -= used;
    }
    if (!length)
        return 1;
    conn->plain.Reserve(length);
    // The cipher state moves on by length bytes, so received data must pass through here once and
    // in order. Bytes behind the server key packet in the same receive are decrypted here as well.
    MsgRc4Crypt(&conn->receiveState, length, p, conn->plain.Data());
    if (!MsgParse(conn, conn->plain.Data(), length, user)) {
        conn->receiveEnabled = false;
        return 0;
    }
    return 1;
}
