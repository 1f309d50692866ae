// The edit's text model: the character filter, normalisation after each change (outside text
// made fit), the room left, deleting and inserting at the caret, word positions and SetText.
#include "Engine/Controls/Edit/CtlEditInt.h"
#include "Base/rtl/CharClass.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>

namespace ICtlEdit {
namespace {

// Keeps the edit's text as a run of units ending in a zero, with the caret and anchor as indices
// into it. A change edits the units first and then runs Normalise, which filters them through
// FilterChar, cuts them to the maximum and moves both indices along. DeleteSelection and SetText
// normalise and redraw by themselves, while Insert and ClearText leave that to their caller. The
// ending zero must stay in place, because the filter and the word searches look one unit ahead or
// stop on it.
constexpr wchar_t LINE_FEED = 10;
constexpr wchar_t SPACE = 32;
// Any of these bits makes the filter go past the case step.
constexpr uint32_t RULE_BITS = CTL_EDIT_LETTERS | CTL_EDIT_SINGLE_SPACES | CTL_EDIT_NO_NEWLINES | CTL_EDIT_NO_SPACES |
                               CTL_EDIT_DIGITS;
// Styles whose filter depends on the neighbours: the whole text is filtered again after each change.
constexpr uint32_t REFILTER_BITS = CTL_EDIT_CAPITALISE | CTL_EDIT_SINGLE_SPACES;

// CTL_EDIT_CAPITALISE doubles as the mask of the case styles, so the per-word form applies only
// when all its bits are set.
wchar_t FilterCase(uint32_t style, wchar_t c, wchar_t previous) {
    switch (style & CTL_EDIT_CAPITALISE) {
    case CTL_EDIT_LOWER:
        return CharToLowerAscii(c);
    case CTL_EDIT_UPPER:
        return CharToUpperAscii(c);
    case CTL_EDIT_CAPITALISE:
        return (previous == 0 || IsWhite(previous)) ? CharToUpperAscii(c) : CharToLowerAscii(c);
    default:
        return c;
    }
}

// Keeps a surrogate only beside its other half: D83D DE00 passes, but in D83D 0041 the first unit
// is refused.
bool Fits(wchar_t before, wchar_t unit, wchar_t after) {
    if (unit == 0xFFFE || unit == 0xFFFF)
        return false;
    if (IsHighSurrogate(unit))
        return IsLowSurrogate(after);
    if (IsLowSurrogate(unit))
        return IsHighSurrogate(before);
    return true;
}

// Erases units of the text and wipes what the shorter text no longer covers.
void EraseUnits(CUnits * units, size_t from, size_t count) {
    units->erase(units->begin() + ptrdiff_t(from), units->begin() + ptrdiff_t(from + count));
    // Runs after the erase, when size() is the new end. Erasing 3 units at 2 from 10 moves units
    // 5-9 to 2-6, and units 7-9 still hold old text.
    MemWipe(units->data() + units->size(), count * sizeof(wchar_t));
}

} // namespace

bool IsWhite(wchar_t c) {
    return (c >= 9 && c <= 13) || c == SPACE;
}

bool IsHighSurrogate(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(wchar_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

wchar_t FilterChar(uint32_t style, wchar_t c, wchar_t previous, wchar_t next) {
    // Comes first, so that a tab or other control character counts as a space in the rules below.
    if ((c < 0x20 || c == 0x7F) && !(c == LINE_FEED && (style & CTL_EDIT_MULTILINE)))
        c = SPACE;
    c = FilterCase(style, c, previous);
    if (!(style & RULE_BITS))
        return c;
    if ((style & CTL_EDIT_NO_NEWLINES) && c == LINE_FEED)
        return 0;
    if ((style & CTL_EDIT_NO_SPACES) && IsWhite(c))
        return 0;
    if ((style & CTL_EDIT_SINGLE_SPACES) && IsWhite(c)) {
        // previous is the last kept unit, next is still unfiltered. In "a", two spaces, "b" the
        // first space goes because white follows, and the second stays. A single space at the end
        // stays, since the ending zero is not white.
        if (previous == 0 || IsWhite(previous) || IsWhite(next))
            return 0;
        return SPACE;
    }
    if (!(style & (CTL_EDIT_LETTERS | CTL_EDIT_DIGITS)))
        return c;
    if ((style & CTL_EDIT_LETTERS) && CharIsLetter(c))
        return c;
    if ((style & CTL_EDIT_DIGITS) && c >= L'0' && c <= L'9')
        return c;
    return 0;
}

uint32_t CCtlEdit::Room() const {
    // Both the maximum and the size count the ending zero. With a maximum of 20, 15 characters and
    // 5 of them selected, 20 + 5 - 16 leaves 9.
    const int64_t room = int64_t(m_maxLength) + std::abs(int64_t(m_caret) - int64_t(m_anchor)) - int64_t(m_text.size());
    return room > 0 ? uint32_t(room) : 0;
}

void CCtlEdit::Normalise(bool full) {
    if (!m_composing && (full || (m_style & REFILTER_BITS))) {
        size_t kept = 0;
        wchar_t previous = 0, unfiltered = 0;
        const uint32_t length = Length();
        for (uint32_t i = 0; i < length; ++i) {
            const wchar_t unit = m_text[i];
            // Outside text (pasted or set) loses lone surrogates and non-characters; typed pairs
            // arrive a unit at a time and are left alone.
            const bool unfit = full && !Fits(unfiltered, unit, m_text[i + 1]);
            unfiltered = unit;
            const wchar_t c = unfit ? 0 : FilterChar(m_style, unit, previous, m_text[i + 1]);
            if (c) {
                m_text[kept++] = previous = c;
                continue;
            }
            // Both indices already allow for earlier drops, so one beyond kept lies after the
            // dropped unit and moves back by one.
            m_caret -= m_caret > kept ? 1 : 0;
            m_anchor -= m_anchor > kept ? 1 : 0;
        }
        m_text[kept] = 0;
        EraseUnits(&m_text, kept + 1, length - kept);
    }
    // While composing, the units between caret and anchor do not count towards the limit.
    const uint32_t composition = m_composing ? uint32_t(std::abs(int64_t(m_caret) - int64_t(m_anchor))) : 0;
    if (m_text.size() - composition > m_maxLength) {
        size_t keep = m_maxLength - 1;
        // A surrogate pair stays whole or goes.
        if (keep && IsHighSurrogate(m_text[keep - 1]))
            --keep;
        m_text[keep] = 0;
        EraseUnits(&m_text, keep + 1, m_text.size() - keep - 1);
        m_caret = std::min(m_caret, Length());
        m_anchor = std::min(m_anchor, Length());
    }
}

bool CCtlEdit::DeleteSelection() {
    if (m_caret == m_anchor)
        return false;
    const uint32_t low = std::min(m_caret, m_anchor), high = std::max(m_caret, m_anchor);
    EraseUnits(&m_text, low, high - low);
    m_caret = m_anchor = low;
    // Deleting can bring two spaces together: "a b c" without its "b" loses one here under single
    // spaces, and the caret goes from 2 to 1.
    Normalise(false);
    Redraw();
    return true;
}

void CCtlEdit::Insert(const wchar_t units[], size_t count) {
    m_text.insert(m_text.begin() + m_caret, units, units + count);
    m_caret += uint32_t(count);
    m_anchor = m_caret;
}

void CCtlEdit::ClearText() {
    MemWipe(m_text.data(), m_text.size() * sizeof(wchar_t));
    m_text.assign(1, 0);
    m_caret = m_anchor = 0;
}

// Starts from the unit at i itself: in "ab", two spaces, "cd", index 3 gives 0, but 4, already a
// word start, gives 4.
uint32_t CCtlEdit::WordStartBefore(uint32_t i) const {
    uint32_t p = i;
    while (p > 0 && IsWhite(m_text[p]))
        --p;
    while (p > 0 && !IsWhite(m_text[p - 1]))
        --p;
    return p;
}

uint32_t CCtlEdit::WordStartAfter(uint32_t i) const {
    uint32_t p = i;
    while (m_text[p] && !IsWhite(m_text[p]))
        ++p;
    while (m_text[p] && IsWhite(m_text[p]))
        ++p;
    return p;
}

void CCtlEdit::SetText(const wchar_t text[]) {
    ASSERT(text);
    EndComposition();
    CUnits units(text, text + std::wcslen(text) + 1);
    m_text.swap(units);
    m_caret = m_anchor = Length();
    // Must precede Normalise, which skips the filter while composing.
    m_composing = false;
    Normalise(true);
    Redraw();
}

} // namespace ICtlEdit
