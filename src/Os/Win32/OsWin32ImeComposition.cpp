// IMM32 mode's composition: the edit box's text with the composition in place, and its snapshots.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"
#include "Os/OsInput.h"
#include "Os/Win32/OsWin32Ime.h"
#include "Os/Win32/OsWin32ImeImm.h"
#include "Os/Win32/OsWin32Tsf.h"

#include <algorithm>

namespace IIme {
namespace {

// One of the input context's composition values, as the IME returns it.
TArray<uint8_t> ReadRaw(HIMC context, DWORD index) {
    TArray<uint8_t> buffer(16);
    const LONG bytes = ImmCall(Imm().getCompositionString, context, index, nullptr, DWORD(0));
    // IMM reports errors as negative values, which would turn into huge sizes in the cast below.
    if (bytes <= 0)
        return buffer;
    buffer.Resize(size_t(bytes), size_t(bytes));
    const LONG got = ImmCall(Imm().getCompositionString, context, index, static_cast<void *>(buffer.Data()),
                             DWORD(bytes));
    buffer.Truncate(size_t(std::clamp<LONG>(got, 0, bytes)));
    return buffer;
}

// A composition string: at most MAX_COMPOSITION characters.
uint32_t ReadString(HIMC context, DWORD index, wchar_t out[MAX_COMPOSITION]) {
    const TArray<uint8_t> raw = ReadRaw(context, index);
    if (Imm().ansi)
        return WidenAnsi(reinterpret_cast<const char *>(raw.Data()), uint32_t(raw.Count()), out, MAX_COMPOSITION,
                         nullptr);
    // The wide call counts in bytes, so 10 bytes are 5 characters. No zero is added: out holds
    // only as many characters as the returned count.
    const uint32_t count = std::min<uint32_t>(uint32_t(raw.Count() / 2), MAX_COMPOSITION);
    MemCopy(out, raw.Data(), count * 2);
    return count;
}

// Japanese clauses: one per conversion segment, with the attribute of its first character.
void RebuildClauses(HIMC context, Composition & composition, uint32_t start, uint32_t length) {
    // Cleared first, so that missing clause data does not leave the clauses of the previous update
    // standing.
    composition.header.clauseCount = 0;
    const TArray<uint8_t> clauseBytes = ReadRaw(context, GCS_COMPCLAUSE);
    TArray<uint8_t> attributes = ReadRaw(context, GCS_COMPATTR);
    if (Imm().ansi) {
        // Attributes come per byte: a character takes the attribute of its first byte.
        const TArray<uint8_t> ansi = ReadRaw(context, GCS_COMPSTR);
        wchar_t wide[MAX_COMPOSITION];
        uint32_t starts[MAX_COMPOSITION];
        const uint32_t count = WidenAnsi(reinterpret_cast<const char *>(ansi.Data()), uint32_t(ansi.Count()), wide,
                                         MAX_COMPOSITION, starts);
        TArray<uint8_t> mapped(16);
        // Stops at the first character without an attribute instead of skipping it, so that
        // mapped[i] stays the attribute of character i. Starts 0, 2 and 3 pick attributes 0, 2 and
        // 3.
        for (uint32_t i = 0; i < count && starts[i] < attributes.Count(); i++)
            mapped.Push(attributes[starts[i]]);
        attributes = std::move(mapped);
    }
    const uint32_t count = uint32_t(clauseBytes.Count() / 4);
    const auto offset = [&](uint32_t i) {
        DWORD value;
        MemCopy(&value, clauseBytes.Data() + i * 4, 4);
        return uint32_t(value);
    };
    // The values are boundaries, one more than there are clauses: 0, 2, 5 with start 10 and length
    // 5 give the clauses 10 to 12 and 12 to 15.
    for (uint32_t i = 0; i + 1 < count && composition.header.clauseCount < MAX_CLAUSES; i++) {
        const uint32_t from = offset(i);
        if (from >= length)
            break;
        // A boundary lower than the one before gives an empty clause, not a reversed one.
        const uint32_t to = std::clamp<uint32_t>(offset(i + 1), from, length);
        const uint32_t attribute = from < attributes.Count() ? uint32_t(attributes[from]) : uint32_t(IME_ATTR_OTHER);
        composition.clauses[composition.header.clauseCount++] = {
            start + from, start + to, attribute <= IME_ATTR_FIXED_CONVERTED ? attribute : uint32_t(IME_ATTR_OTHER)};
    }
}

} // namespace

uint32_t WidenAnsi(const char bytes[], uint32_t count, wchar_t out[], uint32_t maxChars, uint32_t starts[]) {
    const Layer & layer = State();
    uint32_t chars = 0;
    for (uint32_t at = 0; at < count && chars < maxChars;) {
        // The cast keeps bytes from 0x80 up from becoming negative indexes. A lead byte at the
        // very end is converted alone. If 0x82 is a lead byte, 41 82 A0 gives two characters with
        // starts 0 and 1.
        const int take = layer.leadBytes[uint8_t(bytes[at])] && at + 1 < count ? 2 : 1;
        wchar_t wide = 0;
        MultiByteToWideChar(layer.codePage, 0, bytes + at, take, &wide, 1);
        if (starts)
            starts[chars] = at;
        out[chars++] = wide;
        at += uint32_t(take);
    }
    return chars;
}

uint32_t TextLast(const TArray<wchar_t> & text) {
    const size_t count = text.Count();
    return uint32_t(count && text[count - 1] == 0 ? count - 1 : count);
}

void TextReplace(TArray<wchar_t> & text, uint32_t start, uint32_t end, const wchar_t insert[], uint32_t count) {
    // Cutting end first and then start to end keeps start <= end <= last, so the terminator stays
    // in the tail. Replacing 1 to 3 of "abcd" by "XYZ" grows the text by 1 and moves the tail from
    // 3 to 4: "aXYZd".
    const uint32_t last = TextLast(text);
    end = std::min(end, last);
    start = std::min(start, end);
    const size_t tail = text.Count() - end;
    if (count > end - start) {
        const size_t grow = count - (end - start);
        // Room is made before the tail moves up; when shrinking, the tail moves down before the
        // cut, which would otherwise take it. insert must not point into text, which has changed
        // by the time it is read.
        text.Append(grow);
        text.Move(end + grow, end, tail);
    } else if (count < end - start) {
        text.Move(start + count, end, tail);
        text.Truncate(text.Count() - (end - start - count));
    }
    if (count)
        MemCopy(text.Data() + start, insert, count * sizeof(wchar_t));
}

void CompositionUpdate(HIMC context, uint32_t flags) {
    Layer & layer = State();
    if (!layer.composition || !(flags & (GCS_RESULTSTR | GCS_COMPSTR)))
        return;
    Composition & composition = *layer.composition;
    ImeCompositionHeader & header = composition.header;
    wchar_t string[MAX_COMPOSITION];
    // Positions from the edit control may lie past its text or be reversed.
    const auto start = [&] {
        return std::min({header.selStart, header.selEnd, TextLast(composition.text)});
    };
    // The header's selection doubles as the range of the running composition, so each string
    // replaces the one before. A result goes first because both can come in one call: with a
    // composition at 2 to 4, a 2-character result closes the selection at 4, and a 1-character
    // composition then takes 4 to 5.
    if (flags & GCS_RESULTSTR) {
        const uint32_t count = ReadString(context, GCS_RESULTSTR, string);
        const uint32_t from = start();
        TextReplace(composition.text, from, std::max(header.selStart, header.selEnd), string, count);
        header.selStart = header.selEnd = from + count;
        header.composing = 0;
    }
    if (!(flags & GCS_COMPSTR))
        return;
    const uint32_t count = ReadString(context, GCS_COMPSTR, string);
    if (layer.language == IME_LANG_CHINESE_TR && !GetImeInfo()) {
        // This IME shows its reading as the composition string.
        const OsInputEvent record{layer.window, OS_INPUT_APP_IME_READING, 0, 0, ReadingBlock(string, count, true, -1)};
        OsInputPostEvent(&record);
        return;
    }
    // Worked out again, since a result may just have changed the selection and the text.
    // TextReplace cuts its positions the same way, so the header matches where the string landed.
    const uint32_t from = start();
    TextReplace(composition.text, from, std::max(header.selStart, header.selEnd), string, count);
    header.selStart = from;
    header.selEnd = from + count;
    const LONG cursor = ImmCall(Imm().getCompositionString, context, DWORD(GCS_CURSORPOS), nullptr, DWORD(0));
    // The cursor is the call's return value and is held inside the composition: with from 5 and
    // count 3, a cursor of 7 gives 8, and an error gives 5.
    header.caret = from + uint32_t(std::clamp<LONG>(cursor, 0, LONG(count)));
    header.composing = 1;
    header.interim = layer.language == IME_LANG_KOREAN;
    if (layer.language == IME_LANG_JAPANESE)
        RebuildClauses(context, composition, from, count);
}

void * CompositionSnapshot(bool ending) {
    Layer & layer = State();
    if (!layer.composition)
        return nullptr;
    Composition & composition = *layer.composition;
    ImeCompositionHeader & header = composition.header;
    // Ending changes the kept header, not just the copy handed out. The selection closes up behind
    // the composition, whose characters stay in the text.
    if (ending) {
        header.selStart = header.selEnd;
        header.caret = header.composing = header.interim = header.clauseCount = 0;
    }
    return SnapshotBlock(header, composition.text, composition.clauses);
}

// The header comes by value, so the byte counts are set in a copy. Six characters, terminator
// included, make 12 text bytes, and the clauses follow directly. The caller owns the block.
void * SnapshotBlock(ImeCompositionHeader header, const TArray<wchar_t> & text, const ImeClause clauses[]) {
    header.reserved = 0;
    header.textBytes = uint32_t(text.Count() * sizeof(wchar_t));
    header.clauseBytes = header.clauseCount * uint32_t(sizeof(ImeClause));
    auto * block = static_cast<uint8_t *>(ALLOC(sizeof(header) + header.textBytes + header.clauseBytes, 0));
    MemCopy(block, &header, sizeof(header));
    MemCopy(block + sizeof(header), text.Data(), header.textBytes);
    MemCopy(block + sizeof(header) + header.textBytes, clauses, header.clauseBytes);
    return block;
}

} // namespace IIme

void ImeSetText(const wchar_t text[], uint32_t count) {
    ASSERT(text || !count);
    if (IIme::ControlCall("ImeSetText", text, int32_t(count), 0, 0, 0))
        return;
    IIme::Layer & layer = IIme::State();
    if (layer.tsfMode) {
        IIme::TsfSetText(text, count);
        return;
    }
    if (!layer.composition)
        return;
    // Only the text is replaced; the selection keeps its old positions until ImeSetSelection is
    // called.
    TArray<wchar_t> & copy = layer.composition->text;
    copy.Truncate(0);
    copy.Append(text, count);
}

void ImeSetSelection(uint32_t caret, uint32_t start, uint32_t end) {
    if (IIme::ControlCall("ImeSetSelection", nullptr, int32_t(caret), int32_t(start), int32_t(end), 0))
        return;
    IIme::Layer & layer = IIme::State();
    if (layer.tsfMode) {
        IIme::TsfSetSelection(caret, start, end);
        return;
    }
    if (!layer.composition)
        return;
    // Stored unchecked: CompositionUpdate orders and cuts the positions when it uses them, so 7 to
    // 3 is replaced as 3 to 7.
    ImeCompositionHeader & header = layer.composition->header;
    header.caret = caret;
    header.selStart = start;
    header.selEnd = end;
}

void ImeSetTextRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (IIme::ControlCall("ImeSetTextRect", nullptr, left, top, right, bottom))
        return;
    // IMM32 mode keeps no rectangle, so there the call has no effect.
    if (IIme::State().tsfMode)
        IIme::TsfSetTextRect(left, top, right, bottom);
}
