/*
 * Builds encoded strings one segment at a time in a word array. An append turns the old terminator
 * into a separator, writes the id and its parameters or copies a finished text, then terminates
 * and validates the result. The array must therefore be empty or hold a valid terminated string on
 * entry, and holds one again on return.
 */
#include "Text/TextEncode.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Text/TextContext.h"
#include "Text/TextParser.h"
#include "Text/TextWalk.h"

namespace IText {

// One bit per id: id 70 is bit 6 of word 2. Ids at or beyond secureCount, and all ids while no set
// is installed, count as not secured.
bool IsSecured(const TextContext * context, TextId id) {
    return context->secureWords && id < context->secureCount &&
           (context->secureWords[id / 32] >> (id % 32) & 1);
}

// Step one of every encoding: the destination's terminator becomes the separator. An empty
// string (no words, or the terminator alone) takes the segment with no separator.
void OpenSegment(TextWords * out) {
    ASSERT(out);
    if (out->Empty())
        return;
    ASSERT((*out)[out->Count() - 1] == TEXT_WORD_END);
    TextValidateStrict(out->Data());
    if (out->Count() == 1)
        out->Truncate(0);
    else
        (*out)[out->Count() - 1] = TEXT_SEPARATOR;
}

// Copies id words up to the first without TEXT_WORD_BIT_MORE; each must be a number word.
const uint16_t * CopyNumberWords(TextWords * out, const uint16_t * words) {
    uint16_t word;
    do {
        word = *words++;
        ASSERT(TextIsNumberWord(word));
        out->Push(word);
    } while (word & TEXT_WORD_BIT_MORE);
    return words;
}

void WriteLiteral(TextWords * out, const wchar_t * text) {
    ASSERT(text);
    for (; *text; ++text) {
        // Player text must never open a fix-up or mark-up tag.
        if (*text >= L'[' && *text <= L']')
            out->Push(L'\\');
        out->Push(uint16_t(*text));
    }
    out->Push(TEXT_TERM_INTERMEDIATE);
}

void WriteParams(TextWords * out, const TextParam * params, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const TextParam & param = params[i];
        ASSERT(param.kind > TEXT_PARAM_END && param.kind <= TEXT_PARAM_LAST);
        out->Push(uint16_t(TEXT_WORD_VALUE_BASE + param.kind));
        if (param.kind >= TEXT_PARAM_TEXT1 && param.kind < TEXT_PARAM_PLAYER1) {
            ASSERT(param.encoded);
            TextValidateStrict(param.encoded);
            // The nested text goes in without its zero, which would end the whole string; the
            // intermediate terminator closes it instead.
            for (const uint16_t * word = param.encoded; *word; ++word)
                out->Push(*word);
            out->Push(TEXT_TERM_INTERMEDIATE);
        } else if (param.kind >= TEXT_PARAM_STR1 && param.kind < TEXT_PARAM_TEXT1) {
            WriteLiteral(out, param.text);
        } else {
            // Number kinds 1 to 6 and player kinds 13 to 15 both end up here, as plain numbers.
            TextWriteNumber(out, param.number);
        }
    }
}

// Ends the string and checks what was built.
void CloseSegment(TextWords * out) {
    const uint16_t last = (*out)[out->Count() - 1];
    ASSERT(last != TEXT_SEPARATOR && last != TEXT_CONCAT_LITERAL);
    out->Push(TEXT_WORD_END);
    TextValidateStrict(out->Data());
}

} // namespace IText

// The kind decides which type is read next, so a value of the wrong type or a missing
// TEXT_PARAM_END misreads the rest. Text pointers are stored without copying and must stay valid
// until the parameters are written.
void TextReadParams(va_list args, TextParamList * params) {
    for (;;) {
        const uint32_t kind = va_arg(args, uint32_t);
        if (kind == TEXT_PARAM_END)
            return;
        ASSERT(params->count < TEXT_PARAMS_MAX);
        TextParam & param = params->items[params->count++];
        param.kind = kind;
        if (kind >= TEXT_PARAM_TEXT1 && kind < TEXT_PARAM_PLAYER1)
            param.encoded = va_arg(args, const uint16_t *);
        else if (kind >= TEXT_PARAM_STR1 && kind < TEXT_PARAM_TEXT1)
            param.text = va_arg(args, const wchar_t *);
        else
            param.number = va_arg(args, uint32_t);
    }
}

// Writes the number in base 0x7F00, highest digit first, with TEXT_WORD_BIT_MORE on all but the
// last word. 40000 is 1 * 32512 + 7488 and becomes 0x8101, 0x1E40; zero still takes one word,
// 0x100. The largest digit word is 0x7FFF, so a digit never touches the flag bit, and three digits
// are enough for 32 bits.
void TextWriteNumber(TextWords * out, uint32_t value) {
    uint16_t digits[3];
    size_t count = 0;
    do {
        digits[count++] = uint16_t(TEXT_WORD_VALUE_BASE + value % TEXT_WORD_VALUE_RANGE);
        value /= TEXT_WORD_VALUE_RANGE;
    } while (value);
    while (count > 1)
        out->Push(uint16_t(digits[--count] | TEXT_WORD_BIT_MORE));
    out->Push(digits[0]);
}

void TextAppendSegment(TextWords * out, TextId id, const TextParam * params, size_t count) {
    IText::OpenSegment(out);
    const TextContext * context = TextGetContext();
    if (IText::IsSecured(context, id)) {
        LogPrintA(LOG_LEVEL_ERROR, "Text: Encoding encrypted string (%u). Check this string's security field.", id);
        // A refused id is encoded as string 0, with the given parameters still written after it.
        id = 0;
    }
    TextWriteNumber(out, id);
    IText::WriteParams(out, params, count);
    IText::CloseSegment(out);
}

void TextAppendWordsSegment(TextWords * out, const uint16_t * idWords, const TextParam * params, size_t count) {
    ASSERT(idWords);
    IText::OpenSegment(out);
    idWords = IText::CopyNumberWords(out, idWords);
    // A word with the flag bit here starts the extra value. It cannot be a parameter, as kind
    // words run from 0x101 to 0x10F.
    if (*idWords & TEXT_WORD_BIT_MORE)
        IText::CopyNumberWords(out, idWords);
    IText::WriteParams(out, params, count);
    IText::CloseSegment(out);
}

// `text` must not point into `out`: opening the segment overwrites the terminator that ends the
// copy loop.
void TextAppendEncoded(TextWords * out, const uint16_t * text) {
    ASSERT(text && *text != TEXT_WORD_END);
    TextValidateStrict(text);
    IText::OpenSegment(out);
    for (; *text; ++text)
        out->Push(*text);
    IText::CloseSegment(out);
}
