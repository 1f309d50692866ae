// The byte queue behind the input records: one contiguous array reused for the whole run.
// One record may be marked; frame ends age unread records out.
#pragma once
#include "Base/rtl/Array.h"

#include <cstddef>
#include <cstdint>

class COsInputQueue {
public:
    static constexpr uint32_t GROWTH = 4096;

    // Appends a record of n bytes; every record has the size of the first. A marked record
    // replaces the previous mark.
    void Write(uint32_t n, const void * bytes, bool mark);
    // Copies the next unread record to out; false when none is left. Reading the last one
    // empties the queue, so the next write starts at offset 0 again.
    bool Read(uint32_t n, void * out);
    // The frame swap: read records go, and an unread record goes at the second frame end after
    // the one at which it was queued. Each unread record that goes is handed to dropped first.
    // True when the marked record went.
    bool EndFrame(void (*dropped)(void * record));

    size_t Count() const { return m_bytes.Count(); }
    size_t ReadPosition() const { return m_read; }
    ptrdiff_t Mark() const { return m_mark; }

private:
    TArray<uint8_t> m_bytes{GROWTH};
    ptrdiff_t m_mark = -1;
    size_t m_read = 0;
    uint32_t m_recordSize = 0;
    size_t m_frameMarks[2] = {};
    uint32_t m_slot = 0;
};
