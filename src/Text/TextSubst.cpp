// One decode step: the ready segments of an id become literal runs holding its rendered text.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Str.h"
#include "Text/TextParser.h"
#include "Text/TextWalk.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace IText {

// The parameter tokens of string texts: "%num1%" to "%num6%" are slots 1-6, "%str1%" to
// "%str3%" slots 7-9. Tokens are told apart by the hash of at most their first five characters.
constexpr size_t TOKEN_HASH_CHARS = 5;
constexpr const wchar_t * TOKENS[] = {L"num1", L"num2", L"num3", L"num4", L"num5", L"num6", L"str1", L"str2", L"str3"};

const std::array<uint32_t, std::size(TOKENS)> s_tokenHashes = [] {
    std::array<uint32_t, std::size(TOKENS)> hashes{};
    for (size_t i = 0; i < hashes.size(); ++i)
        hashes[i] = StrHashIW(TOKENS[i], TOKEN_HASH_CHARS);
    return hashes;
}();

// The slot a token selects, 0 for an unknown token.
uint32_t TokenSlot(const wchar_t * token, size_t length) {
    const uint32_t hash = StrHashIW(token, std::min(length, TOKEN_HASH_CHARS));
    for (size_t i = 0; i < s_tokenHashes.size(); ++i)
        if (s_tokenHashes[i] == hash)
            return uint32_t(i + 1);
    return 0;
}

uint32_t ParamSlot(uint32_t kind) {
    if (kind >= TEXT_PARAM_PLAYER1)
        return 0;
    return kind >= TEXT_PARAM_TEXT1 ? kind - (TEXT_PARAM_TEXT1 - TEXT_PARAM_STR1) : kind;
}

void PushText(TextWords * out, const char * text) {
    for (; *text; ++text)
        out->Push(uint16_t(*text));
}

// Decimal digits with a "[sep]" mark between groups of three and a number mark at the end.
void RenderNumber(TextWords * out, uint32_t value) {
    char digits[16];
    const int count = std::snprintf(digits, sizeof(digits), "%u", value);
    for (int i = 0; i < count; ++i) {
        out->Push(uint16_t(digits[i]));
        const int following = count - i - 1;
        if (following && following % 3 == 0)
            PushText(out, "[sep]");
    }
    PushText(out, value == 1 ? "[sing]" : "[plur]");
}

class CSubstitute {
public:
    CSubstitute(const CTextWalk & walk, TextId id, const wchar_t * rendered, TextWords * out, TArray<uint32_t> * ids)
        : m_walk(walk), m_id(id), m_rendered(rendered), m_out(out), m_ids(ids) {}

    // What the segments of one list of items did in this step.
    struct Outcome {
        bool replaced = false;
        bool left = false;
    };

    const uint16_t * Items(const uint16_t * data, unsigned depth, Outcome * outcome) {
        for (;;) {
            TEXT_CHECK(m_walk, data < m_walk.Term());
            if (*data <= TEXT_TERM_INTERMEDIATE) {
                m_out->Push(*data);
                data = m_walk.ItemsEnd(data);
                if (depth)
                    TEXT_CHECK(m_walk, data < m_walk.Term());
                return data;
            }
            if (*data == TEXT_CONCAT_LITERAL) {
                const uint16_t * end = m_walk.Literal(data + 1);
                m_out->Append(data, size_t(end - data));
                data = end;
                continue;
            }
            data = Segment(data, depth, outcome);
        }
    }

private:
    const uint16_t * Segment(const uint16_t * data, unsigned depth, Outcome * parent) {
        const size_t start = m_out->Count();
        TextId id;
        uint64_t extra;
        const uint16_t * params = m_walk.SegmentHead(data, &id, &extra);
        m_out->Append(data, size_t(params - data));
        const size_t paramsAt = m_out->Count();
        Outcome nested;
        data = params;
        for (TEXT_CHECK(m_walk, data < m_walk.Term()); *data > TEXT_CONCAT_LITERAL;
             TEXT_CHECK(m_walk, data < m_walk.Term())) {
            m_walk.Param(data);
            const uint16_t word = *data++;
            m_out->Push(word);
            if (TextIsParamSegment(word)) {
                TEXT_CHECK(m_walk, depth < m_walk.MaxDepth());
                data = Items(data, depth + 1, &nested);
                continue;
            }
            uint64_t value;
            const uint16_t * end = TextIsParamLiteral(word) ? m_walk.Literal(data) : m_walk.Number(data, 32, &value);
            m_out->Append(data, size_t(end - data));
            data = end;
        }
        if (id == m_id && !nested.left) {
            // The separator went with the segment: a literal run needs none.
            const size_t renderAt = m_out->Count();
            m_out->Push(TEXT_CONCAT_LITERAL);
            Render(paramsAt, renderAt);
            m_out->Push(TEXT_TERM_INTERMEDIATE);
            const size_t length = m_out->Count() - renderAt;
            m_out->Move(start, renderAt, length);
            m_out->Truncate(start + length);
            parent->replaced = true;
            return data;
        }
        if (nested.replaced && !nested.left)
            m_ids->Push(id);
        parent->left = true;
        return data;
    }

    // Appends the rendered text with the parameters of the segment copied at [first, end).
    void Render(size_t first, size_t end) {
        for (const wchar_t * c = m_rendered; *c;) {
            if (*c != L'%') {
                m_out->Push(uint16_t(*c++));
                continue;
            }
            if (c[1] == L'%') {
                m_out->Push(uint16_t(L'%'));
                c += 2;
                continue;
            }
            const wchar_t * close = StrChrW(c + 1, L'%');
            if (!close)
                return;
            const uint32_t slot = TokenSlot(c + 1, size_t(close - c - 1));
            c = close + 1;
            if (slot)
                RenderParam(first, end, slot);
        }
    }

    // The first parameter of the slot, if the segment has one.
    void RenderParam(size_t at, size_t end, uint32_t slot) {
        const uint16_t * number;
        while (at < end) {
            const uint32_t kind = (*m_out)[at] - TEXT_WORD_VALUE_BASE;
            const size_t value = at + 1;
            at = SkipParamValue(value, kind);
            if (ParamSlot(kind) != slot)
                continue;
            if (kind >= TEXT_PARAM_TEXT1)
                CopyBodyRuns(value);
            else if (kind >= TEXT_PARAM_STR1)
                CopyChars(value);
            else
                RenderNumber(m_out, uint32_t(TextReadNumber(m_out->Data() + value, &number)));
            return;
        }
    }

    size_t SkipParamValue(size_t value, uint32_t kind) {
        const uint16_t * data = m_out->Data() + value;
        if (kind >= TEXT_PARAM_TEXT1 && kind < TEXT_PARAM_PLAYER1) {
            while (*data == TEXT_CONCAT_LITERAL)
                data = TextSkipLiteral(data + 1);
            ++data;
        } else if (kind >= TEXT_PARAM_STR1 && kind < TEXT_PARAM_TEXT1) {
            data = TextSkipLiteral(data);
        } else {
            TextReadNumber(data, &data);
        }
        return size_t(data - m_out->Data());
    }

    // Copies literal text up to its TEXT_TERM_INTERMEDIATE; the index of the word after it.
    size_t CopyChars(size_t at) {
        for (; (*m_out)[at] != TEXT_TERM_INTERMEDIATE; ++at)
            m_out->Push((*m_out)[at]);
        return at + 1;
    }

    // A nested body of a ready segment holds literal runs only.
    void CopyBodyRuns(size_t at) {
        while ((*m_out)[at] != TEXT_TERM_INTERMEDIATE) {
            const uint16_t * data = m_out->Data() + at;
            TEXT_CHECK(m_walk, *data == TEXT_CONCAT_LITERAL);
            at = CopyChars(at + 1);
        }
    }

    const CTextWalk &   m_walk;
    TextId              m_id;
    const wchar_t *     m_rendered;
    TextWords *         m_out;
    TArray<uint32_t> *  m_ids;
};

} // namespace IText

void TextParseSubstitute(const uint16_t * data, const uint16_t * term, TextId id, const wchar_t * rendered,
                         TextWords * out, TArray<uint32_t> * ids) {
    ASSERT(rendered && out && ids);
    out->Truncate(0);
    {
        CTextWalk walk(data, term, true);
        TextSetDumpSubstitute(id, rendered);
        IText::CSubstitute substitute(walk, id, rendered, out, ids);
        IText::CSubstitute::Outcome outcome;
        TEXT_CHECK(walk, substitute.Items(data, 0, &outcome) == term);
    }
    TextValidateStrict(out->Data());
}
