/*
 * Supplies the reading steps that walks over encoded strings are built from. A CTextWalk registers
 * its string in the shared TextContext, its methods check each word against term before moving on,
 * and its destructor clears the state again. When a strict check fails, Check dumps the registered
 * string and any substitute text, then asserts. TextReadNumber and TextSkipLiteral check nothing
 * and are meant for words already validated.
 */
#include "Text/TextWalk.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Text/TextContext.h"
#include "Text/TextParser.h"

#include <cstdio>

namespace IText {

constexpr unsigned DUMP_WORDS_PER_LINE = 8;

template <class T>
void DumpUnits(const T * data, const T * end) {
    // Each unit prints as four hex digits and a space, so eight fill 40 characters, plus one for
    // the terminating zero.
    char line[DUMP_WORDS_PER_LINE * 5 + 1];
    size_t used = 0;
    for (const T * at = data; at < end; ++at) {
        // The cast to 16 bits keeps a wider wchar_t within four digits, which the line size and
        // the flush test below rely on.
        used += size_t(std::snprintf(line + used, sizeof(line) - used, "%04x ", unsigned(uint16_t(*at))));
        // Flushes a full line or the last partial one: ten units give a line of eight and a line
        // of two.
        if (used == DUMP_WORDS_PER_LINE * 5 || at + 1 == end) {
            LogPrintA(LOG_LEVEL_ERROR, "%s", line);
            used = 0;
        }
    }
    LogPrintA(LOG_LEVEL_ERROR, "%s", "");
}

void Dump(const TextContext * context) {
    LogPrintA(LOG_LEVEL_ERROR, "Text parser data string:");
    DumpUnits(context->parseStart, context->parseEnd);
    // Set only while a substitution runs; the walk's destructor resets it to null.
    if (const wchar_t * text = context->substituteText) {
        LogPrintA(LOG_LEVEL_ERROR, "Text parser substitute string %u:", context->substituteId);
        DumpUnits(text, text + StrLenW(text));
    }
}

} // namespace IText

uint64_t TextReadNumber(const uint16_t * data, const uint16_t ** end) {
    uint64_t value = 0;
    uint16_t word;
    do {
        word = *data++;
        // Digits come most significant first, each stored with TEXT_WORD_VALUE_BASE added: digits
        // 2 and 5 give 2 * TEXT_WORD_VALUE_RANGE + 5. Overflow is not detected here.
        value = value * TEXT_WORD_VALUE_RANGE + (word & ~TEXT_WORD_BIT_MORE) - TEXT_WORD_VALUE_BASE;
    } while (word & TEXT_WORD_BIT_MORE);
    *end = data;
    return value;
}

const uint16_t * TextSkipLiteral(const uint16_t * data) {
    while (*data++ != TEXT_TERM_INTERMEDIATE) {
    }
    return data;
}

void TextDumpWords(const uint16_t * data, const uint16_t * end) {
    IText::DumpUnits(data, end);
}

// Keeps the pointer, not a copy, so the text must outlive the walk that will clear it.
void TextSetDumpSubstitute(TextId id, const wchar_t * text) {
    TextContext * context = TextGetContext();
    context->substituteId = id;
    context->substituteText = text;
}

CTextWalk::CTextWalk(const uint16_t * start, const uint16_t * term, bool strict) : m_term(term), m_strict(strict) {
    ASSERT(start && start < term);
    TextContext * context = TextGetContext();
    // A non-null parseStart marks a walk in progress, which is why a second one cannot start
    // before the first is destroyed.
    ASSERT(!context->parseStart);
    context->parseStart = start;
    context->parseEnd = term;
}

CTextWalk::~CTextWalk() {
    TextContext * context = TextGetContext();
    context->parseStart = context->parseEnd = nullptr;
    context->substituteId = 0;
    context->substituteText = nullptr;
}

unsigned CTextWalk::MaxDepth() const {
    return m_strict ? TEXT_DEPTH_STRICT : TEXT_DEPTH_TOLERANT;
}

bool CTextWalk::Check(bool ok, const char expression[], const char file[], int line) const {
    if (ok || !m_strict)
        return ok;
    IText::Dump(TextGetContext());
    // Reached in strict mode only. The function has no return after this, so the call must not
    // come back.
    EdAssertFail(expression, file, line);
}

const uint16_t * CTextWalk::Number(const uint16_t * data, unsigned bits, uint64_t * value) const {
    const uint16_t * term = m_term;
    // A shift by 64 would be undefined, so the full width gets its own case.
    const uint64_t limit = bits >= 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
    uint64_t result = 0;
    uint16_t word;
    do {
        if (!TEXT_CHECK(*this, data < term))
            return nullptr;
        word = *data++;
        if (!TEXT_CHECK(*this, (word & ~TEXT_WORD_BIT_MORE) >= TEXT_WORD_VALUE_BASE))
            return nullptr;
        const uint64_t digit = (word & ~TEXT_WORD_BIT_MORE) - TEXT_WORD_VALUE_BASE;
        // Tested before multiplying, so the product cannot wrap. With a range of 10 and a limit of
        // 99, result 9 and digit 9 pass, as (99 - 9) / 10 is 9.
        if (!TEXT_CHECK(*this, result <= (limit - digit) / TEXT_WORD_VALUE_RANGE))
            return nullptr;
        result = result * TEXT_WORD_VALUE_RANGE + digit;
    } while (word & TEXT_WORD_BIT_MORE);
    *value = result;
    return data;
}

const uint16_t * CTextWalk::Literal(const uint16_t * data) const {
    const uint16_t * term = m_term;
    for (;;) {
        if (!TEXT_CHECK(*this, data < term))
            return nullptr;
        if (*data == TEXT_TERM_INTERMEDIATE)
            return data + 1;
        // A zero word fails here too, so literal text cannot run over the string's terminator.
        if (!TEXT_CHECK(*this, (*data == TEXT_TERM_INTERMEDIATE) || (*data >= TEXT_STRING_CHAR_FIRST)))
            return nullptr;
        ++data;
    }
}

const uint16_t * CTextWalk::SegmentHead(const uint16_t * data, TextId * id, uint64_t * extra) const {
    const uint16_t * term = m_term;
    // Reads without a bounds check: the caller has already seen that data is before term.
    if (*data == TEXT_SEPARATOR)
        ++data;
    uint64_t value;
    data = Number(data, 32, &value);
    if (!data)
        return nullptr;
    // Past the string files no string exists; such an id from outside must not reach the cache.
    if (!m_strict && !TEXT_CHECK(*this, value <= TEXT_ID_NONE))
        return nullptr;
    *id = TextId(value);
    *extra = 0;
    if (!TEXT_CHECK(*this, data < term))
        return nullptr;
    // The continuation bit on the first word is what tells an extra value from a parameter or an
    // ending word, so an extra value takes at least two words.
    if (*data & TEXT_WORD_BIT_MORE)
        data = Number(data, 64, extra);
    return data;
}

const uint16_t * CTextWalk::ItemsEnd(const uint16_t * data) const {
    const uint16_t * term = m_term;
    // A nested body's end must have a word after it, while the zero must be the string's last
    // word; a zero in the middle therefore fails.
    if (*data == TEXT_TERM_INTERMEDIATE)
        return TEXT_CHECK(*this, data + 1 < term) ? data + 1 : nullptr;
    return TEXT_CHECK(*this, data + 1 == term) ? data + 1 : nullptr;
}

bool CTextWalk::Param(const uint16_t * data) const {
    return TEXT_CHECK(*this, TextIsParam(*data));
}
