// A socket's send queue: bytes appended at the back and sent from the front, in order.
#pragma once
#include "Base/rtl/Array.h"

#include <cstddef>
#include <cstdint>

// Bytes already sent are skipped by an offset and dropped only once they make up at least half
// of the buffer, so a long queue sent in many small parts is moved a bounded number of times.
class CW9xSendQueue {
public:
    bool            Empty() const { return m_bytes.Empty(); }
    size_t          Pending() const { return m_bytes.Count() - m_sent; }
    const uint8_t * Front() const { return m_bytes.Data() + m_sent; }
    size_t          Capacity() const { return m_bytes.Capacity(); }

    void Append(const uint8_t * data, size_t count) { m_bytes.Append(data, count); }
    // `count` bytes from the front went out.
    void Consume(size_t count);
    void Free() {
        m_bytes.Free();
        m_sent = 0;
    }

private:
    TArray<uint8_t> m_bytes{256};
    size_t m_sent = 0;
};
