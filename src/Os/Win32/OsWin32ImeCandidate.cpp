// Candidate blocks: the page of candidates the game draws itself.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"
#include "Os/Win32/OsWin32Ime.h"
#include "Os/Win32/OsWin32ImeImm.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace IIme {

CCandidateBlock::CCandidateBlock() : m_block(static_cast<uint8_t *>(ALLOC(IME_CANDIDATE_BLOCK_SIZE, MEM_FLAG_ZERO))) {}

CCandidateBlock::~CCandidateBlock() {
    FREE(m_block);
}

// Each string goes right behind the last, at header.bytes past the header, so both counters start
// at zero and advance together. Of "a b" only a, b and the zero are kept, adding 6 bytes. A string
// of blanks alone still takes a place as a lone zero, so later strings stay in step with their
// candidates.
bool CCandidateBlock::Add(const wchar_t text[], size_t length) {
    ImeCandidateHeader & header = Header();
    if (header.strings >= IME_CANDIDATE_MAX_STRINGS)
        return false;
    auto * out = reinterpret_cast<wchar_t *>(m_block + sizeof(ImeCandidateHeader) + header.bytes);
    uint32_t kept = 0;
    // Blanks and control characters are left out of what the game draws.
    for (size_t i = 0; i < std::min<size_t>(length, IME_CANDIDATE_MAX_CHARS) && text[i]; i++)
        if (text[i] > 0x20)
            out[kept++] = text[i];
    out[kept++] = 0;
    header.strings++;
    header.bytes += kept * uint32_t(sizeof(wchar_t));
    return true;
}

// The caller owns the block from here on. The member is left null so that the destructor does not
// free it, and neither Header nor Add may be used afterwards.
void * CCandidateBlock::Take() {
    return std::exchange(m_block, nullptr);
}

namespace {

// The candidate list of the context, checked against its own size; null when there is none.
struct CandidateList {
    TArray<uint8_t> bytes{16};
    uint32_t count = 0;

    const CANDIDATELIST & List() const { return *reinterpret_cast<const CANDIDATELIST *>(bytes.Data()); }

    bool Read(HIMC context) {
        const DWORD size = ImmCall(Imm().getCandidateList, context, DWORD(0), static_cast<CANDIDATELIST *>(nullptr),
                                   DWORD(0));
        if (size < offsetof(CANDIDATELIST, dwOffset))
            return false;
        bytes.Resize(size, size);
        // The second call may return less than the first announced, or more than the buffer holds.
        // What is kept is cut to both, and bytes.Count() is then the limit for every later read.
        const DWORD got = std::min(
            ImmCall(Imm().getCandidateList, context, DWORD(0), reinterpret_cast<CANDIDATELIST *>(bytes.Data()), size),
            size);
        if (got < offsetof(CANDIDATELIST, dwOffset))
            return false;
        bytes.Truncate(got);
        // With 40 bytes received, 24 of them before dwOffset, at most (40 - 24) / 4 = 4 offsets
        // can be present, so a dwCount of 9 becomes 4.
        const size_t offsets = (got - offsetof(CANDIDATELIST, dwOffset)) / sizeof(DWORD);
        count = uint32_t(std::min<size_t>(List().dwCount, offsets));
        if (Imm().ansi)
            Widen();
        return true;
    }

    // An ANSI list becomes a UTF-16 one, string by string.
    void Widen() {
        // Widening changes the string lengths, so the offsets are rebuilt. With two candidates the
        // head is 24 + 2 * 4 = 32 bytes; the first string starts at 32 and, if it is "ab", the
        // next at 38. The selection and page fields come along with the head.
        const size_t head = offsetof(CANDIDATELIST, dwOffset) + count * sizeof(DWORD);
        TArray<uint8_t> wide(head, 16);
        MemCopy(wide.Data(), bytes.Data(), head);
        for (uint32_t i = 0; i < count; i++) {
            const DWORD offset = List().dwOffset[i];
            // An offset outside the list gives limit 0, so nothing is read and the candidate
            // becomes an empty string.
            const size_t limit = offset < bytes.Count() ? bytes.Count() - offset : 0;
            const auto * ansi = reinterpret_cast<const char *>(bytes.Data() + offset);
            size_t length = 0;
            while (length < limit && ansi[length])
                length++;
            wchar_t text[IME_CANDIDATE_MAX_CHARS + 1];
            const uint32_t chars = limit ? WidenAnsi(ansi, uint32_t(length), text, IME_CANDIDATE_MAX_CHARS, nullptr) : 0;
            text[chars] = 0;
            const DWORD newOffset = DWORD(wide.Count());
            MemCopy(wide.Data() + offsetof(CANDIDATELIST, dwOffset) + i * sizeof(DWORD), &newOffset, sizeof(DWORD));
            wide.Append(reinterpret_cast<const uint8_t *>(text), (chars + 1) * sizeof(wchar_t));
        }
        auto * list = reinterpret_cast<CANDIDATELIST *>(wide.Data());
        list->dwSize = DWORD(wide.Count());
        list->dwCount = count;
        bytes = std::move(wide);
    }

    // The candidate's characters up to its terminator or the end of the list.
    const wchar_t * String(uint32_t index, size_t * length) const {
        ASSERT(index < count);
        const DWORD offset = List().dwOffset[index];
        *length = 0;
        // Null with length 0 stands for an offset outside the list. Other results may lack a
        // terminating zero, so callers must go by the length.
        if (offset >= bytes.Count())
            return nullptr;
        const auto * text = reinterpret_cast<const wchar_t *>(bytes.Data() + offset);
        const size_t limit = (bytes.Count() - offset) / sizeof(wchar_t);
        while (*length < limit && text[*length])
            ++*length;
        return text;
    }
};

// Some Chinese simplified IMEs page their candidates by text length.
void PageByLength(const CandidateList & list, uint32_t selection, uint32_t * pageStart, uint32_t * pageSize) {
    // Fills pages up to 9 characters and stops at the end of the one holding the selection. Four
    // strings of 4 characters with selection 2 overflow at index 2 (12), which starts a new page:
    // start 2, size 2. A string longer than 9 gets a page of its own.
    uint32_t start = 0, total = 0, index = 0;
    for (; index < list.count; index++) {
        size_t length;
        list.String(index, &length);
        total += uint32_t(length);
        if (total > 9) {
            if (selection < index)
                break;
            start = index;
            total = uint32_t(length);
        }
    }
    *pageStart = start;
    *pageSize = index - start;
}

} // namespace

void * BuildCandidateBlock(HIMC context) {
    Layer & layer = State();
    CandidateList list;
    if (!context || !list.Read(context))
        return nullptr;
    const CANDIDATELIST & raw = list.List();
    // Must come before layer.info.id is read below, as this call brings the information up to
    // date.
    const bool readable = GetImeInfo();
    uint32_t pageStart = 0, pageSize = 0;
    if (layer.language != IME_LANG_CHINESE_SI || (!readable && layer.info.id != 4)) {
        pageSize = std::min<uint32_t>(raw.dwPageSize, IME_CANDIDATE_MAX_STRINGS);
        pageStart = raw.dwPageStart;
        // The page is derived from the selection: 13 with a page size of 9 gives 13 / 9 * 9 = 9.
        // The test of pageSize prevents a division by zero.
        if (layer.language == IME_LANG_JAPANESE && raw.dwSelection != raw.dwPageStart && pageSize)
            pageStart = raw.dwSelection / pageSize * pageSize;
    } else {
        PageByLength(list, raw.dwSelection, &pageStart, &pageSize);
    }
    int32_t selected = int32_t(raw.dwSelection);
    if (layer.language == IME_LANG_KOREAN ||
        ((layer.language == IME_LANG_CHINESE_TR || layer.language == IME_LANG_CHINESE_SI) && !readable))
        selected = -1;
    CCandidateBlock block;
    ImeCandidateHeader & header = block.Header();
    header.vertical = layer.vertical;
    header.count = list.count;
    header.horizontalReading = layer.horizontalReading;
    header.selected = selected;
    header.pageStart = pageStart;
    header.pageSize = pageSize;
    // Comparing the difference avoids an overflow of pageStart + pageSize. A page start past the
    // list adds no strings, yet the block is still returned.
    for (uint32_t i = pageStart; i < list.count && i - pageStart < pageSize; i++) {
        size_t length;
        const wchar_t * text = list.String(i, &length);
        if (!block.Add(text ? text : L"", length))
            break;
    }
    return block.Take();
}

} // namespace IIme
