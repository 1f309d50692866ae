// The decoder on hand-built streams: the format's edge cases and every kind of bad data.
#include "Base/compress/CmpApi.h"
#include "Base/rtl/Log.h"
#include "CmpTestStreams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace {

// A log handler receives only a level and a text, so the count has to live outside the test. It is
// reset before each case.
std::atomic<int> g_corruptLines;

void CountCorrupt(uint32_t level, const wchar_t text[]) {
    if (level == LOG_LEVEL_ERROR && std::wstring(text).find(L"CmpDecompress(): corrupt data") != std::wstring::npos)
        ++g_corruptLines;
}

TEST(CmpStream, EdgeCases) {
    LogAddHandler(CountCorrupt);
    for (const CmpEdgeCase & c : CmpEdgeCases()) {
        SCOPED_TRACE(c.name);
        g_corruptLines = 0;
        CmpBytes out(c.outSize + 1, 0xCD);  // one more byte that must stay untouched
        int result = CmpDecompress(out.data(), uint32_t(c.outSize), c.stream.data(), uint32_t(c.stream.size()),
                                   c.nullReference ? nullptr : c.reference.data(),
                                   c.nullReference ? 0 : uint32_t(c.reference.size()));
        EXPECT_EQ(result, c.ok ? 1 : 0);
        // Refusing a stream must log exactly one corrupt-data line, and accepting one must log
        // none.
        EXPECT_EQ(g_corruptLines, c.ok ? 0 : 1);
        EXPECT_EQ(out.back(), 0xCD);
        if (c.ok) {
            // Without the guard byte the buffer has the length of the expected output again.
            out.pop_back();
            EXPECT_TRUE(out == c.expected);
        }
    }
    // Leaving the handler registered would keep it counting during later tests in the same
    // process.
    LogRemoveHandler(CountCorrupt);
}

// With no output wanted, an empty stream is enough and every pointer may be null.
TEST(CmpStream, EmptyOutput) {
    EXPECT_EQ(CmpDecompress(nullptr, 0, nullptr, 0, nullptr, 0), 1);
}

}  // namespace
