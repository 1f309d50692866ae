// Files exchanged with tools/terrain_codec.py: its records in, results out, inputs at a guard page.
#pragma once
#include "Os/OsMemGuard.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// The script's records; a read past the end marks the input bad and reads nothing.
class CInput {
public:
    explicit CInput(std::string bytes) : m_bytes(std::move(bytes)) {}
    bool Good() const { return m_good; }
    uint32_t U32() {
        uint32_t v = 0;
        if (Take(4))
            std::memcpy(&v, m_bytes.data() + m_at - 4, 4);
        return v;
    }
    std::vector<uint8_t> Bytes(size_t n) {
        if (!Take(n))
            return {};
        return std::vector<uint8_t>(m_bytes.begin() + ptrdiff_t(m_at - n), m_bytes.begin() + ptrdiff_t(m_at));
    }

private:
    bool Take(size_t n) {
        m_good = m_good && n <= m_bytes.size() - m_at;
        if (m_good)
            m_at += n;
        return m_good;
    }
    std::string m_bytes;
    size_t m_at = 0;
    bool m_good = true;
};

class COutput {
public:
    explicit COutput(const std::string & path) : m_file(path, std::ios::binary) {}
    void U8(uint8_t v) { m_file.put(char(v)); }
    void U32(uint32_t v) { m_file.write(reinterpret_cast<const char *>(&v), 4); }
    void Bytes(const void * data, size_t n) { m_file.write(static_cast<const char *>(data), std::streamsize(n)); }

private:
    std::ofstream m_file;
};

inline std::string Folder() {
    const char * env = std::getenv("OV_TRN_DIR");
    return env ? env : "";
}

// A copy of the bytes whose end is a no-access page.
class CGuarded {
public:
    explicit CGuarded(const std::vector<uint8_t> & bytes) : m_block(static_cast<uint8_t *>(OsGuardedAlloc(bytes.size()))) {
        if (!bytes.empty())
            std::memcpy(m_block, bytes.data(), bytes.size());
    }
    ~CGuarded() { OsGuardedFree(m_block); }
    CGuarded(const CGuarded &) = delete;
    CGuarded & operator=(const CGuarded &) = delete;
    uint8_t * Data() const { return m_block; }

private:
    uint8_t * m_block;
};
