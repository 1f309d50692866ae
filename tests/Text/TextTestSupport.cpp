/*
 * Turns word strings into vectors that tests can compare and join, and gives each test its own
 * property context.
 */
#include "TextTestSupport.h"
#include "Base/rtl/Prop.h"

Words TextWordsOf(const uint16_t * text) {
    Words words;
    do
        words.push_back(*text);
    while (*text++);
    return words;
}

void TextTest::SetUp() {
    m_previous = PropGetContext();
    m_context = PropContextCreate(0);
    PropSetContext(m_context);
}

void TextTest::TearDown() {
    // The earlier context goes back first, so the thread is not left with a destroyed one.
    PropSetContext(m_previous);
    PropContextDestroy(m_context);
}

Words TextJoin(std::initializer_list<Words> pieces) {
    Words words;
    for (const Words & piece : pieces)
        words.insert(words.end(), piece.begin(), piece.end());
    return words;
}

Words TextChars(const char * text) {
    Words words;
    for (; *text; ++text)
        words.push_back(uint8_t(*text));
    return words;
}
