// What the text tests share: a thread context of their own, words as vectors, a log listener.
#pragma once
#include "Support/TestLog.h"
#include "Text/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct PropContext;

using Words = std::vector<uint16_t>;

// The words of a zero-terminated string, terminator included.
Words TextWordsOf(const uint16_t * text);

// Runs each test in a fresh property context (so a fresh text state).
class TextTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    PropContext * m_context = nullptr;
    PropContext * m_previous = nullptr;
};

using CTextLogLines = CTestLogLines;

// Pieces of hand-built strings.
Words TextJoin(std::initializer_list<Words> pieces);
Words TextChars(const char * text);
// A whole string's range for the walks.
inline const uint16_t * TextEndOf(const Words & words) {
    return words.data() + words.size();
}
