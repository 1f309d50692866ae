// Rewrites numeric parameters for the game model (player numbers become names).
#include "Base/rtl/EdError.h"
#include "Text/TextContext.h"
#include "Text/TextEncode.h"
#include "Text/TextWalk.h"

namespace IText {

class CReplace {
public:
    CReplace(uint32_t firstKind, uint32_t lastKind, TextParamProc proc, TextWords * out)
        : m_first(firstKind), m_last(lastKind), m_proc(proc), m_out(out) {}

    // Copies the items of a valid string or nested body and the word that ends them.
    const uint16_t * Items(const uint16_t * data) {
        for (;;) {
            if (*data <= TEXT_TERM_INTERMEDIATE) {
                m_out->Push(*data);
                return data + 1;
            }
            const uint16_t * begin = data;
            if (*data == TEXT_CONCAT_LITERAL) {
                data = TextSkipLiteral(data + 1);
            } else {
                if (*data == TEXT_SEPARATOR)
                    ++data;
                TextReadNumber(data, &data);
                if (*data & TEXT_WORD_BIT_MORE)
                    TextReadNumber(data, &data);
            }
            m_out->Append(begin, size_t(data - begin));
            if (*begin != TEXT_CONCAT_LITERAL)
                data = Params(data);
        }
    }

private:
    const uint16_t * Params(const uint16_t * data) {
        while (*data > TEXT_CONCAT_LITERAL) {
            const uint16_t word = *data++;
            if (TextIsParamSegment(word)) {
                m_out->Push(word);
                data = Items(data);
                continue;
            }
            const uint16_t * begin = data;
            if (TextIsParamLiteral(word)) {
                data = TextSkipLiteral(data);
            } else {
                const uint32_t kind = word - TEXT_WORD_VALUE_BASE;
                const auto value = uint32_t(TextReadNumber(data, &data));
                if (kind >= m_first && kind <= m_last) {
                    Replace(kind, value);
                    continue;
                }
            }
            m_out->Push(word);
            m_out->Append(begin, size_t(data - begin));
        }
        return data;
    }

    // A string answered becomes a nested string; none, an empty literal.
    void Replace(uint32_t kind, uint32_t value) {
        const uint16_t * text = m_proc(kind, value);
        const uint32_t slot = kind - m_first;
        if (!text) {
            m_out->Push(uint16_t(TEXT_WORD_VALUE_BASE + TEXT_PARAM_STR1 + slot));
            m_out->Push(TEXT_TERM_INTERMEDIATE);
            return;
        }
        m_out->Push(uint16_t(TEXT_WORD_VALUE_BASE + TEXT_PARAM_TEXT1 + slot));
        for (; *text; ++text)
            m_out->Push(*text);
        m_out->Push(TEXT_TERM_INTERMEDIATE);
    }

    uint32_t      m_first;
    uint32_t      m_last;
    TextParamProc m_proc;
    TextWords *   m_out;
};

} // namespace IText

const uint16_t * TextReplaceParams(const uint16_t * text, uint32_t firstKind, uint32_t lastKind, TextParamProc proc) {
    ASSERT(proc);
    // Numeric kinds only, and at most three: each answer takes one of three nested slots.
    ASSERT(firstKind <= lastKind && lastKind - firstKind < TEXT_PARAM_TEXT1 - TEXT_PARAM_STR1);
    for (uint32_t kind = firstKind; kind <= lastKind; ++kind)
        ASSERT((kind >= TEXT_PARAM_NUM1 && kind <= TEXT_PARAM_LAST_NUM) || (kind >= TEXT_PARAM_PLAYER1 && kind <= TEXT_PARAM_LAST));
    TextWords * out = TextTakeBuffer();
    if (TextIsValidEncoded(text)) {
        // The callback may encode texts of its own: no walk is active while it runs.
        IText::CReplace replace(firstKind, lastKind, proc, out);
        replace.Items(text);
        if (TextIsValidEncoded(out->Data()))
            return out->Data();
        out->Truncate(0);
    }
    TextAppendSegment(out, 0, nullptr, 0);
    return out->Data();
}
