// COM helpers of the Win32 layer: COM for a scope, and an owning interface pointer.
#pragma once
#include <objbase.h>

// COM for this thread while the object lives.
class COsComScope {
public:
    COsComScope() : m_ok(SUCCEEDED(CoInitialize(nullptr))) {}
    ~COsComScope() {
        if (m_ok)
            CoUninitialize();
    }
    COsComScope(const COsComScope &) = delete;
    COsComScope & operator=(const COsComScope &) = delete;

private:
    bool m_ok;
};

template <class Interface>
class COsComPtr {
public:
    COsComPtr() = default;
    ~COsComPtr() {
        if (m_p)
            m_p->Release();
    }
    COsComPtr(const COsComPtr &) = delete;
    COsComPtr & operator=(const COsComPtr &) = delete;
    Interface * operator->() const { return m_p; }
    Interface * Get() const { return m_p; }
    void ** Out() { return reinterpret_cast<void **>(&m_p); }
    Interface ** Address() { return &m_p; }

private:
    Interface * m_p = nullptr;
};
