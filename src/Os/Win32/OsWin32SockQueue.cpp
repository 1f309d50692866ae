// A socket's send queue.
#include "Os/Win32/OsWin32SockQueue.h"

void CW9xSendQueue::Consume(size_t count) {
    ASSERT(count <= Pending());
    m_sent += count;
    const size_t rest = Pending();
    if (!rest) {
        Free();
    } else if (m_sent >= rest) {
        // With 600 of 1000 bytes sent, the 400 left move to the front, and 400 rounds up to 512.
        m_bytes.Move(0, m_sent, rest);
        m_bytes.Resize((rest + 255) & ~size_t(255), rest);
        m_sent = 0;
    }
}
