/*
 * Holds fixed-size records back to back in one byte array, with the read position, the mark and
 * two frame marks as byte offsets into it. Whenever bytes leave the front, these offsets have to
 * shift with them.
 */
#include "Os/OsInputQueue.h"
#include "Base/rtl/EdError.h"

#include <algorithm>

void COsInputQueue::Write(uint32_t n, const void * bytes, bool mark) {
    ASSERT(n && (!m_recordSize || n == m_recordSize));
    ASSERT(bytes);
    m_recordSize = n;
    const size_t offset = m_bytes.Count();
    m_bytes.Append(static_cast<const uint8_t *>(bytes), n);
    if (mark)
        m_mark = ptrdiff_t(offset);
}

bool COsInputQueue::Read(uint32_t n, void * out) {
    ASSERT(n && (!m_recordSize || n == m_recordSize));
    ASSERT(out);
    if (m_bytes.Count() - m_read < n)
        return false;
    MemCopy(out, m_bytes.Data() + m_read, n);
    m_read += n;
    if (m_read == m_bytes.Count()) {
        m_bytes.Truncate(0);
        m_read = 0;
        m_mark = -1;
        m_frameMarks[0] = m_frameMarks[1] = 0;
    }
    return true;
}

bool COsInputQueue::EndFrame(void (*dropped)(void * record)) {
    m_slot ^= 1;
    const size_t count = m_bytes.Count();
    // The slot just flipped to holds the queue's end from two frame ends ago. With 8-byte records,
    // A queued before end 1 and B before end 2, end 3 finds 8 there and drops A, and end 4 drops
    // B.
    const size_t cut = std::max(m_read, m_frameMarks[m_slot]);
    // Stored before the early return, since a later frame end cuts here.
    m_frameMarks[m_slot] = count;
    if (!cut)
        return false;
    if (dropped)
        for (size_t at = m_read; at + m_recordSize <= cut; at += m_recordSize)
            dropped(m_bytes.Data() + at);
    m_bytes.Move(0, cut, count - cut);
    m_bytes.Truncate(count - cut);
    // A marked record that starts at the cut is kept: only one below it went.
    bool markDropped = false;
    if (m_mark >= ptrdiff_t(cut)) {
        m_mark -= ptrdiff_t(cut);
    } else if (m_mark >= 0) {
        m_mark = -1;
        markDropped = true;
    }
    auto drop = [cut](size_t & value) { value = value > cut ? value - cut : 0; };
    drop(m_read);
    drop(m_frameMarks[0]);
    drop(m_frameMarks[1]);
    return markDropped;
}
