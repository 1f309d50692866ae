#include "TextTestSupport.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Support/TestText.h"

namespace {

std::vector<std::string> g_lines;

void KeepLine(uint32_t level, const wchar_t text[]) {
    if (level == LOG_LEVEL_ERROR)
        g_lines.push_back(TestNarrow(text));
}

} // namespace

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
    PropSetContext(m_previous);
    PropContextDestroy(m_context);
}

CTextLogLines::CTextLogLines() {
    g_lines.clear();
    LogAddHandler(KeepLine);
}

CTextLogLines::~CTextLogLines() {
    LogRemoveHandler(KeepLine);
}

const std::vector<std::string> & CTextLogLines::Lines() const {
    return g_lines;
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
