// Shared by the Win32 crash files: the stack a report left when it moved to a fresh one.
#pragma once

namespace IOsCrash {

// While alive on a thread whose report runs on a fresh stack, the thread's recorded stack bounds
// name the stack it left, so that a minidump holds the overflowed stack and not the reporter's.
// Elsewhere it changes nothing.
class CLeftStackBounds {
public:
    CLeftStackBounds();
    ~CLeftStackBounds();
    CLeftStackBounds(const CLeftStackBounds &) = delete;
    CLeftStackBounds & operator=(const CLeftStackBounds &) = delete;
private:
    void * m_base = nullptr;
    void * m_limit = nullptr;
};

} // namespace IOsCrash
