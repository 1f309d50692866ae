// An extended dialog template written into a fixed buffer of 1,024 bytes.
#pragma once
#include <windows.h>

#include <cstring>
#include <cwchar>

class COsDialogTemplate {
public:
    static constexpr size_t BYTES = 1024;

    void Word(WORD value) { Put(&value, sizeof(value)); }
    void Dword(DWORD value) { Put(&value, sizeof(value)); }
    void Text(const wchar_t text[]) { Put(text, (std::wcslen(text) + 1) * sizeof(wchar_t)); }
    void Align() {
        while (m_size % 4 && m_size < BYTES)
            m_bytes[m_size++] = 0;
    }
    // False once anything did not fit (what did not fit was left out).
    bool Fits() const { return m_fits; }
    const DLGTEMPLATE * Get() const { return reinterpret_cast<const DLGTEMPLATE *>(m_bytes); }

private:
    void Put(const void * data, size_t size) {
        if (size > BYTES - m_size) {
            m_fits = false;
            return;
        }
        std::memcpy(m_bytes + m_size, data, size);
        m_size += size;
    }
    alignas(4) unsigned char m_bytes[BYTES];
    size_t m_size = 0;
    bool m_fits = true;
};
