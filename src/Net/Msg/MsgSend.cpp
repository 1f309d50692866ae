#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Prop.h"
#include "Net/Msg/MsgInternal.h"
#include "Net/Msg/MsgPerf.h"

#include <cstdio>

namespace IMsgSend {

// A record that does not match its format is a fault of the caller's table or record.
[[noreturn]] void DefErr(uint32_t code) {
    char text[32];
    std::snprintf(text, sizeof text, "MsgDefErr: %u", code & ~MSG_CODE_BATCHED);
    FATAL(text);
}

// Reads a caller's record: a byte record laid out like the decoded records, or a word record.
class CRecordReader {
public:
    CRecordReader(const void * record, size_t size, bool words, uint32_t code)
        : m_p(static_cast<const uint8_t *>(record)), m_end(m_p + size), m_words(words), m_code(code) {}

    // A 32-bit value of a slot that is one word in a word record.
    uint32_t Value() {
        uint32_t value;
        if (m_words) {
            value = uint32_t(*reinterpret_cast<const uintptr_t *>(Take(sizeof(uintptr_t))));
        } else {
            MemCopy(&value, Take(4), 4);
        }
        return value;
    }

    // Bytes inline in a byte record, behind a pointer word in a word record; `slot` is the
    // room a byte record keeps for them.
    const uint8_t * Bytes(size_t slot) {
        if (!m_words)
            return Take(slot);
        return *reinterpret_cast<const uint8_t * const *>(Take(sizeof(uintptr_t)));
    }

    // A UTF-16 string of fewer than n units: inline in a slot of n units, or behind a pointer.
    const uint8_t * String(uint32_t n, uint32_t * units) {
        const uint8_t * s = m_words ? Bytes(0) : Take(size_t(n) * 2);
        uint32_t length = 0;
        for (;; ++length) {
            if (length == n)
                FATAL("message string too long");
            uint16_t unit;
            MemCopy(&unit, s + size_t(length) * 2, 2);
            if (!unit)
                break;
        }
        *units = length;
        return s;
    }

    const uint8_t * Position() const { return m_p; }
    void MoveTo(const uint8_t * p) {
        if (p > m_end)
            DefErr(m_code);
        m_p = p;
    }
    bool AtEnd() const { return m_p == m_end; }
    bool Words() const { return m_words; }

private:
    const uint8_t * Take(size_t bytes) {
        if (size_t(m_end - m_p) < bytes)
            DefErr(m_code);
        const uint8_t * at = m_p;
        m_p += bytes;
        return at;
    }

    const uint8_t * m_p;
    const uint8_t * m_end;
    bool m_words;
    uint32_t m_code;
};

void AppendValue(CMsgConn * conn, uint32_t value, size_t bytes) {
    uint8_t le[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    MsgConnAppend(conn, bytes, le);
}

// Serialises the fields of one format after its code word.
void WriteFields(CMsgConn * conn, const MsgOutEntry & entry, CRecordReader & in, uint32_t code) {
    const uint32_t * format = entry.format;
    uint32_t arrayBytes = 0, arraySlot = 0;
    uint32_t groupFirst = 0, groupLeft = 0, groupCount = 0;
    const uint8_t * groupStart = nullptr;
    uint32_t i = 1;
    while (i < entry.fieldCount) {
        const uint32_t desc = format[i];
        const uint32_t n = MsgDescSize(desc);
        switch (MsgDescType(desc)) {
        case MSG_FIELD_RAW32:
        case MSG_FIELD_DWORD: AppendValue(conn, in.Value(), 4); break;
        case MSG_FIELD_DWORD2:
        case MSG_FIELD_DWORD3:
            for (uint32_t k = 0; k < MsgDescType(desc); ++k)
                AppendValue(conn, in.Value(), 4);
            break;
        case MSG_FIELD_INT:
        case MSG_FIELD_INT2: AppendValue(conn, in.Value(), n); break;
        case MSG_FIELD_BLOB:
        case MSG_FIELD_BLOB2: MsgConnAppend(conn, n, in.Bytes(n)); break;
        case MSG_FIELD_COUNT: {
            const uint32_t count = in.Value();
            ASSERTMSG(count <= n, "message count above its maximum");
            AppendValue(conn, count, 2);
            arrayBytes = count << MsgDescShift(desc);
            arraySlot = n << MsgDescShift(desc);
            break;
        }
        case MSG_FIELD_ARRAY:
        case MSG_FIELD_ARRAY2: MsgConnAppend(conn, arrayBytes, in.Bytes(arraySlot)); break;
        case MSG_FIELD_STRING: {
            uint32_t units = 0;
            const uint8_t * s = in.String(n, &units);
            AppendValue(conn, units, 2);
            MsgConnAppend(conn, size_t(units) * 2, s);
            break;
        }
        case MSG_FIELD_GROUP: {
            groupCount = in.Value();
            ASSERTMSG(groupCount <= n, "message group count above its maximum");
            AppendValue(conn, groupCount, 1);
            // With no elements the message ends here; the rest of the record is not looked at.
            if (!groupCount)
                return;
            groupFirst = i + 1;
            groupLeft = groupCount;
            groupStart = in.Position();
            break;
        }
        default: FATAL("message field type above 12");
        }
        if (++i == entry.fieldCount && groupFirst && --groupLeft)
            i = groupFirst;
    }
    // A byte record keeps room for the group's maximum of elements.
    if (groupFirst && !in.Words()) {
        const size_t element = size_t(in.Position() - groupStart) / groupCount;
        in.MoveTo(groupStart + element * MsgDescSize(format[groupFirst - 1]));
    }
    if (!in.AtEnd())
        DefErr(code);
}

// Encrypts the pending bytes into a buffer of its own and hands them to the socket; the bytes sent.
uint32_t Seal(CMsgConn * conn) {
    ASSERT(conn->keyState == MSG_KEY_ENCRYPTED);
    uint8_t sealed[MSG_OUT_BUFFER_BYTES];
    const uint32_t bytes = conn->outPos;
    MsgRc4Crypt(&conn->sendState, bytes, conn->out, sealed);
    MsgSocketSend(conn, sealed, bytes);
    conn->outPos = 0;
    return bytes;
}

// Sent traffic, headers included, in the statistics when the thread is interactive.
void CountSent(uint32_t bytes) {
    if (PropIsInteractive())
        MsgPerfAdd(MSG_PERF_SENT, bytes);
}

void Send(CMsgConn * conn, const void * record, size_t size, bool words, bool newBatch) {
    ASSERT(conn && record);
    if (newBatch)
        conn->batch = false;
    if (conn->keyState != MSG_KEY_ENCRYPTED || !conn->sendEnabled)
        return;
    const uint32_t code = words ? uint32_t(*static_cast<const uintptr_t *>(record))
                                : *static_cast<const uint32_t *>(record);
    const MsgOutEntry * entry = MsgChannelFindOut(conn->channel, code);
    ASSERTMSG(entry, "unknown outgoing message code");
    AppendValue(conn, (code & 0xFFFF) | (conn->batch ? MSG_CODE_BATCHED : 0), 2);
    conn->batch = true;
    const size_t codeSize = words ? sizeof(uintptr_t) : 4;
    CRecordReader in(static_cast<const uint8_t *>(record) + codeSize, size - codeSize, words, code);
    WriteFields(conn, *entry, in, code);
    if (conn->flushList)
        ListLinkTail(&conn->flushList->members, conn);
}

} // namespace IMsgSend

void MsgSend(CMsgConn * conn, uint32_t size, const void * record) {
    const uint32_t bytes = size & ~MSG_SEND_NEW_BATCH;
    ASSERT(bytes >= 4);
    IMsgSend::Send(conn, record, bytes, false, size & MSG_SEND_NEW_BATCH);
}

void MsgSendEx(CMsgConn * conn, const uintptr_t record[], uint32_t words) {
    const uint32_t count = words & ~MSG_SEND_NEW_BATCH;
    ASSERT(count >= 1);
    IMsgSend::Send(conn, record, size_t(count) * sizeof(uintptr_t), true, words & MSG_SEND_NEW_BATCH);
}

void MsgConnAppend(CMsgConn * conn, size_t bytes, const void * data) {
    ASSERT(conn && (data || !bytes));
    auto * p = static_cast<const uint8_t *>(data);
    // The buffers this fills are counted together at the end: one count reads the clock, which
    // costs about a twentieth of a buffer's encryption where that takes a system call.
    uint32_t sent = 0;
    while (bytes) {
        const size_t take = std::min<size_t>(bytes, MSG_OUT_BUFFER_BYTES - conn->outPos);
        MemCopy(conn->out + conn->outPos, p, take);
        conn->outPos += uint32_t(take);
        p += take;
        bytes -= take;
        if (conn->outPos == MSG_OUT_BUFFER_BYTES)
            sent += IMsgSend::Seal(conn) + MSG_PERF_HEADER_BYTES;
    }
    if (sent)
        IMsgSend::CountSent(sent);
}

void MsgConnFlush(CMsgConn * conn) {
    ASSERT(conn);
    IMsgSend::CountSent(IMsgSend::Seal(conn) + MSG_PERF_HEADER_BYTES);
}

void MsgConnFlushIfPending(CMsgConn * conn) {
    ASSERT(conn);
    if (conn->outPos)
        MsgConnFlush(conn);
}
