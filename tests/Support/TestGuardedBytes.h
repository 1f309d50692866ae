// Bytes handed to a reader at the very end of a block that touches a no-access page, so that a
// read past them faults instead of passing unnoticed.
#pragma once
#include "Os/OsMemGuard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

class CTestGuardedBytes {
public:
    static constexpr size_t CAPACITY = 256;
    CTestGuardedBytes() : m_block(static_cast<uint8_t *>(OsGuardedAlloc(CAPACITY))) {}
    ~CTestGuardedBytes() { OsGuardedFree(m_block); }
    CTestGuardedBytes(const CTestGuardedBytes &) = delete;
    CTestGuardedBytes & operator=(const CTestGuardedBytes &) = delete;

    // A copy of the bytes ending where the block ends.
    const uint8_t * Place(const std::vector<uint8_t> & bytes) {
        EXPECT_LE(bytes.size(), CAPACITY);
        uint8_t * at = m_block + CAPACITY - bytes.size();
        if (!bytes.empty())
            std::memcpy(at, bytes.data(), bytes.size());
        return at;
    }

private:
    uint8_t * m_block;
};
