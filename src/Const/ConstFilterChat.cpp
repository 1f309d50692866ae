#include "Const/ConstFilterChat.h"

#include <algorithm>
#include <cwchar>
#include <vector>

namespace IConstFilter {

// Half-width katakana U+FF66..U+FF9F as hiragana; the voicing marks as their spacing forms and
// the prolonged mark as itself, so that every character keeps one position.
constexpr wchar_t kHalfWidthKana[] = {
    0x3092, 0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3083, 0x3085, 0x3087, 0x3063, 0x30FC, 0x3042,
    0x3044, 0x3046, 0x3048, 0x304A, 0x304B, 0x304D, 0x304F, 0x3051, 0x3053, 0x3055, 0x3057, 0x3059,
    0x305B, 0x305D, 0x305F, 0x3061, 0x3064, 0x3066, 0x3068, 0x306A, 0x306B, 0x306C, 0x306D, 0x306E,
    0x306F, 0x3072, 0x3075, 0x3078, 0x307B, 0x307E, 0x307F, 0x3080, 0x3081, 0x3082, 0x3084, 0x3086,
    0x3088, 0x3089, 0x308A, 0x308B, 0x308C, 0x308D, 0x308F, 0x3093, 0x309B, 0x309C,
};
static_assert(std::size(kHalfWidthKana) == 0xFF9F - 0xFF66 + 1);

constexpr uint32_t kNone = UINT32_MAX;

struct Cursor {
    bool     active;
    bool     wordStart;
    bool     spaced;     // a space lay between the start and the last character seen
    uint32_t start;
    uint32_t matchEnd;   // just after the longest valid match, or kNone
    uint32_t first;      // the range of nodes the next character is searched in
    uint32_t count;
};

bool InRange(wchar_t ch, wchar_t first, wchar_t last) {
    return ch >= first && ch <= last;
}

void Censor(wchar_t text[], const std::vector<wchar_t> & copy, const Cursor & cursor) {
    for (uint32_t i = cursor.start; i < cursor.matchEnd; ++i) {
        if (copy[i] != L' ')
            text[i] = L'-';
    }
}

// Moves the cursor on by `ch` at `pos`; a cursor that cannot go on censors its match and stops.
void Advance(Cursor & cursor, wchar_t text[], const std::vector<wchar_t> & copy, uint32_t pos, uint32_t level) {
    const ConstFilterNode * begin = IConst::FILTER_NODES + cursor.first;
    const ConstFilterNode * end = begin + cursor.count;
    const ConstFilterNode * node = std::lower_bound(
        begin, end, copy[pos], [](const ConstFilterNode & n, wchar_t c) { return n.ch < c; });
    if (node == end || node->ch != copy[pos]) {
        if (cursor.matchEnd != kNone)
            Censor(text, copy, cursor);
        cursor.active = false;
        return;
    }
    cursor.first = node->firstChild;
    cursor.count = node->childCount;
    bool valid = false;
    switch (node->action[level - 1]) {
    case CONST_FILTER_UNSPACED: valid = !cursor.spaced; break;
    case CONST_FILTER_SPACED: valid = true; break;
    case CONST_FILTER_WORD_START: valid = cursor.wordStart && !cursor.spaced; break;
    case CONST_FILTER_WHOLE_WORD:
        valid = cursor.wordStart && !cursor.spaced && (copy[pos + 1] == L' ' || copy[pos + 1] == 0);
        break;
    default: break;
    }
    if (valid)
        cursor.matchEnd = pos + 1;
}

} // namespace IConstFilter

wchar_t ConstFilterNormalize(wchar_t ch) {
    using IConstFilter::InRange;
    if (InRange(ch, 0xFF01, 0xFF5E))
        ch = wchar_t(ch - 0xFEE0);
    if (InRange(ch, L'A', L'Z'))
        return wchar_t(ch + 0x20);
    if (InRange(ch, 32, 47) || InRange(ch, 58, 64) || InRange(ch, 91, 96) || InRange(ch, 123, 191) ||
        InRange(ch, 0x3000, 0x301F) || InRange(ch, 0x2010, 0x2670) || InRange(ch, 0xFF61, 0xFF65))
        return L' ';
    if (InRange(ch, 0x30A1, 0x30F6))
        return wchar_t(ch - 0x60);
    if (InRange(ch, 0xFF66, 0xFF9F))
        return IConstFilter::kHalfWidthKana[ch - 0xFF66];
    return ch;
}

void ConstFilterChatText(wchar_t text[], uint32_t level) {
    using namespace IConstFilter;
    if (level < 1 || level > CONST_FILTER_LEVELS)
        return;
    // On the heap: chat lines have no fixed bound.
    const size_t length = std::wcslen(text);
    std::vector<wchar_t> copy(length + 1);
    std::transform(text, text + length + 1, copy.begin(), ConstFilterNormalize);

    Cursor cursors[CONST_FILTER_CURSORS] = {};
    uint32_t next = 0;
    for (uint32_t pos = 0; pos <= length; ++pos) {
        if (copy[pos] == L' ') {
            for (Cursor & cursor : cursors)
                cursor.spaced = true;
            continue;
        }
        cursors[next] = {true, pos == 0 || copy[pos - 1] == L' ', false, pos, kNone, 0, CONST_FILTER_ROOT_CHILDREN};
        next = (next + 1) % CONST_FILTER_CURSORS;
        for (Cursor & cursor : cursors) {
            if (cursor.active)
                Advance(cursor, text, copy, pos, level);
        }
    }
}
