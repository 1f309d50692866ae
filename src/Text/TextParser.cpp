/*
 * Parses encoded strings by recursive descent and reports their segments to a visitor. WalkItems
 * reads literals and segments, WalkParams reads a segment's parameters and re-enters WalkItems for
 * a nested body, and Walk requires the string to end exactly at term. The public functions choose
 * the visitor and the strictness: a tolerant walk hands null up through the recursion, while a
 * strict one does not return from a fault.
 */
#include "Text/TextParser.h"
#include "Base/rtl/EdError.h"
#include "Text/TextWalk.h"

namespace IText {

// What a walk does at each segment, in reading order.
class CVisitor {
public:
    virtual ~CVisitor() = default;
    // After the segment's id and extra value.
    virtual void SegmentBegin(TextId, uint64_t) {}
    // After its parameters; `nested`: one of its nested bodies holds a segment.
    virtual void SegmentEnd(TextId, bool) {}
};

const uint16_t * WalkItems(const CTextWalk & walk, const uint16_t * data, unsigned depth, CVisitor * visitor,
                           bool * hasSegment);

// The parameters of a segment, up to the word 0-3 that follows them.
const uint16_t * WalkParams(const CTextWalk & walk, const uint16_t * data, unsigned depth, CVisitor * visitor,
                            bool * nested) {
    const uint16_t * term = walk.Term();
    for (;;) {
        if (!TEXT_CHECK(walk, data < term))
            return nullptr;
        // Left unread for WalkItems, which decides whether the word ends the body or starts a
        // literal or another segment.
        if (*data <= TEXT_CONCAT_LITERAL)
            return data;
        if (!walk.Param(data))
            return nullptr;
        const uint16_t word = *data++;
        uint64_t value;
        if (TextIsParamSegment(word)) {
            // Bounds the recursion. The string itself has depth 0, so with a limit of 16 a body at
            // depth 16 is still read and one inside it fails.
            if (!TEXT_CHECK(walk, depth < walk.MaxDepth()))
                return nullptr;
            bool segment;
            // A later body without segments must not hide an earlier one that had some, so the
            // result is merged into `nested`, not assigned.
            data = WalkItems(walk, data, depth + 1, visitor, &segment);
            *nested = *nested || segment;
        } else if (TextIsParamLiteral(word)) {
            data = walk.Literal(data);
        } else {
            // The value is dropped; the call checks that it fits 32 bits and finds the next
            // parameter.
            data = walk.Number(data, 32, &value);
        }
        if (!data)
            return nullptr;
    }
}

// The items of a string or of a nested body, and the word that ends them.
const uint16_t * WalkItems(const CTextWalk & walk, const uint16_t * data, unsigned depth, CVisitor * visitor,
                           bool * hasSegment) {
    const uint16_t * term = walk.Term();
    *hasSegment = false;
    for (;;) {
        if (!TEXT_CHECK(walk, data < term))
            return nullptr;
        if (*data <= TEXT_TERM_INTERMEDIATE) {
            // A string closed by the nested body's word can pass here at depth 0; Walk then
            // refuses it because its end lies before term.
            data = walk.ItemsEnd(data);
            // A nested body ends with its own word, before the string's terminator.
            if (data && depth && !TEXT_CHECK(walk, data < term))
                return nullptr;
            return data;
        }
        if (*data == TEXT_CONCAT_LITERAL) {
            data = walk.Literal(data + 1);
            if (!data)
                return nullptr;
            continue;
        }
        *hasSegment = true;
        TextId id;
        uint64_t extra;
        data = walk.SegmentHead(data, &id, &extra);
        if (!data)
            return nullptr;
        // Runs before the parameters are walked, so an outer segment is reported ahead of its
        // inner ones; SegmentEnd reports them inner first.
        visitor->SegmentBegin(id, extra);
        // WalkParams can set this flag but never clears it, so it must start false for each
        // segment.
        bool nested = false;
        data = WalkParams(walk, data, depth, visitor, &nested);
        if (!data)
            return nullptr;
        visitor->SegmentEnd(id, nested);
    }
}

const uint16_t * Walk(const CTextWalk & walk, const uint16_t * data, CVisitor * visitor) {
    bool hasSegment;
    const uint16_t * end = WalkItems(walk, data, 0, visitor, &hasSegment);
    if (!end || !TEXT_CHECK(walk, end == walk.Term()))
        return nullptr;
    return end;
}

class CCollectLeaves : public CVisitor {
public:
    explicit CCollectLeaves(TArray<uint32_t> * ids) : m_ids(ids) {}
    // If A has a nested body holding B, B arrives first with `nested` false and is pushed; A
    // follows with true and is skipped.
    void SegmentEnd(TextId id, bool nested) override {
        if (!nested)
            m_ids->Push(id);
    }

private:
    TArray<uint32_t> * m_ids;
};

class CCollectIds : public CVisitor {
public:
    explicit CCollectIds(TArray<uint32_t> * ids) : m_ids(ids) {}
    void SegmentBegin(TextId id, uint64_t) override { m_ids->Push(id); }

private:
    TArray<uint32_t> * m_ids;
};

class CFindExtra : public CVisitor {
public:
    explicit CFindExtra(TextId id) : m_id(id) {}
    void SegmentBegin(TextId id, uint64_t extra) override {
        // Overwrites instead of keeping the first match: extras 5 and then none leave 0.
        if (id == m_id)
            m_found = extra;
    }
    uint64_t Found() const { return m_found; }

private:
    TextId   m_id;
    uint64_t m_found = 0;
};

} // namespace IText

const uint16_t * TextTerm(const uint16_t * text) {
    ASSERT(text);
    // The increment also steps over the zero, so an empty string gives text + 1. Nothing bounds
    // the scan; the caller must supply the zero.
    while (*text++ != TEXT_WORD_END) {
    }
    return text;
}

// No other walk may be active on entry, because the walk claims the shared parser state until it
// returns.
const uint16_t * TextParseValidate(const uint16_t * data, const uint16_t * term, bool strict) {
    CTextWalk walk(data, term, strict);
    IText::CVisitor none;
    return IText::Walk(walk, data, &none);
}

void TextValidateStrict(const uint16_t * text) {
    TextParseValidate(text, TextTerm(text), true);
}

bool TextIsValidEncoded(const uint16_t * text) {
    // Narrower than the parser: a string opening with a literal, a separator or the terminator is
    // refused here.
    if (!text || !TextIsNumberWord(text[0]))
        return false;
    const uint16_t * term = TextTerm(text);
    return TextParseValidate(text, term, false) == term;
}

void TextParseCollectLeaves(const uint16_t * data, const uint16_t * term, TArray<uint32_t> * ids) {
    ASSERT(ids);
    CTextWalk walk(data, term, true);
    IText::CCollectLeaves collect(ids);
    IText::Walk(walk, data, &collect);
}

void TextParseCollectIds(const uint16_t * data, const uint16_t * term, TArray<uint32_t> * ids) {
    ASSERT(ids);
    CTextWalk walk(data, term, true);
    IText::CCollectIds collect(ids);
    IText::Walk(walk, data, &collect);
}

uint64_t TextParseFindExtra(const uint16_t * data, const uint16_t * term, TextId id) {
    CTextWalk walk(data, term, true);
    IText::CFindExtra find(id);
    // The result needs no test: a strict fault does not return, so 0 never stands for a failed
    // parse.
    IText::Walk(walk, data, &find);
    return find.Found();
}
