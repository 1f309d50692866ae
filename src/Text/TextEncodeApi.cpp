// The encode functions of the interface: per-thread buffers and the caller's arrays.
#include "Base/rtl/EdError.h"
#include "Text/TextContext.h"
#include "Text/TextEncode.h"
#include "Text/TextParser.h"

#include <cstdarg>

namespace IText {

// A per-thread buffer holding a copy of a valid string.
TextWords * BufferWith(const uint16_t * text) {
    ASSERT(text);
    // Both append functions need `out` to be empty or a valid string, so the text is checked
    // before it goes into the buffer they will extend.
    TextValidateStrict(text);
    TextWords * out = TextTakeBuffer();
    out->Append(text, size_t(TextTerm(text) - text));
    return out;
}

// Appends a segment with the (kind, value) pairs of a variable argument list.
const uint16_t * AppendSegment(TextWords * out, TextId id, va_list args) {
    TextParamList params;
    // The caller's list must end with TEXT_PARAM_END, since nothing else tells TextReadParams
    // where to stop. `args` is spent afterwards; the function that ran va_start still has to run
    // va_end.
    TextReadParams(args, &params);
    TextAppendSegment(out, id, params.items, params.count);
    return out->Data();
}

} // namespace IText

const uint16_t * TextEncodeId(TextId id) {
    TextWords * out = TextTakeBuffer();
    TextAppendSegment(out, id, nullptr, 0);
    return out->Data();
}

const uint16_t * TextEncodeIdParams(TextId id, ...) {
    va_list args;
    va_start(args, id);
    const uint16_t * text = IText::AppendSegment(TextTakeBuffer(), id, args);
    va_end(args);
    return text;
}

const uint16_t * TextEncodeWordsParams(const uint16_t * idWords, ...) {
    TextParamList params;
    va_list args;
    va_start(args, idWords);
    TextReadParams(args, &params);
    // The list can be closed here because the pairs are already in `params`. Text and encoded
    // pointers among them must stay valid until the append below.
    va_end(args);
    TextWords * out = TextTakeBuffer();
    TextAppendWordsSegment(out, idWords, params.items, params.count);
    return out->Data();
}

const uint16_t * TextConcatId(const uint16_t * text, TextId id) {
    // The copy comes first, so the segment lands behind a separator and the string passed in stays
    // unchanged.
    TextWords * out = IText::BufferWith(text);
    TextAppendSegment(out, id, nullptr, 0);
    return out->Data();
}

const uint16_t * TextConcatIdParams(const uint16_t * text, TextId id, ...) {
    TextWords * out = IText::BufferWith(text);
    va_list args;
    va_start(args, id);
    IText::AppendSegment(out, id, args);
    va_end(args);
    return out->Data();
}

const uint16_t * TextConcat(const uint16_t * a, const uint16_t * b) {
    TextWords * out = IText::BufferWith(a);
    // `b` has to be a non-empty valid string as well; `a` was checked while it was copied.
    TextAppendEncoded(out, b);
    return out->Data();
}

const uint16_t * TextCopy(const uint16_t * text) {
    return IText::BufferWith(text)->Data();
}

const uint16_t * TextEncodeSegment(TextId id, const TextParam * params, size_t count) {
    TextWords * out = TextTakeBuffer();
    TextAppendSegment(out, id, params, count);
    return out->Data();
}

const uint16_t * TextStrSetId(TextWords * words, TextId id) {
    ASSERT(words);
    // Emptying the array is what keeps TextAppendSegment from writing a separator before the
    // segment.
    words->Truncate(0);
    TextAppendSegment(words, id, nullptr, 0);
    return words->Data();
}

const uint16_t * TextStrSetIdParams(TextWords * words, TextId id, ...) {
    ASSERT(words);
    // The old content goes before the parameters are read, so an encoded parameter must not point
    // into `words`.
    words->Truncate(0);
    va_list args;
    va_start(args, id);
    IText::AppendSegment(words, id, args);
    va_end(args);
    return words->Data();
}

const uint16_t * TextStrAppendId(TextWords * words, TextId id) {
    // Nothing is truncated here: the old content must be empty or a valid string, and if there is
    // some, a separator follows it.
    TextAppendSegment(words, id, nullptr, 0);
    return words->Data();
}

const uint16_t * TextStrAppendIdParams(TextWords * words, TextId id, ...) {
    va_list args;
    va_start(args, id);
    IText::AppendSegment(words, id, args);
    va_end(args);
    return words->Data();
}

const uint16_t * TextStrAppend(TextWords * words, const uint16_t * text) {
    TextAppendEncoded(words, text);
    return words->Data();
}

std::wstring TextLiteralFrom(const wchar_t * text) {
    ASSERT(text);
    std::wstring literal(text);
    // Characters are exchanged one for one, so the literal keeps the length of the input.
    for (wchar_t & c : literal)
        if (c < TEXT_STRING_CHAR_FIRST)
            c = L'\uFFFD';
    return literal;
}
