/*
 * Drains the input queue into self-contained records and decodes the variable-length blocks that
 * IME messages carry. TakeInput copies each block and frees the original, and the TakenMsg readers
 * then work on that copy. They trust the sizes and counts in its header, so a reader must match
 * the message's kind.
 */
#include "ImeTestSupport.h"
#include "Base/rtl/Mem.h"

#include <cstring>

namespace {

// A message carries only a pointer, so the length comes from the header it points to. Kinds not
// listed give 0 and end up with an empty block.
size_t BlockSize(const OsInputMsg & msg) {
    switch (msg.kind) {
    case OS_INPUT_CAND_CHANGED:
    case OS_INPUT_CAND_OPENED:
        return OS_IME_CANDIDATE_HEADER + static_cast<const ImeCandidateHeader *>(msg.data)->bytes;
    case OS_INPUT_READING:
        return OS_IME_READING_HEADER + static_cast<const ImeReadingHeader *>(msg.data)->bytes;
    case OS_INPUT_COMPOSITION: {
        const auto * header = static_cast<const ImeCompositionHeader *>(msg.data);
        return OS_IME_COMPOSITION_HEADER + header->textBytes + header->clauseBytes;
    }
    default:
        return 0;
    }
}

} // namespace

std::u16string TakenMsg::SnapshotText() const {
    const auto & header = Header<ImeCompositionHeader>();
    std::u16string text(header.textBytes / 2, u'\0');
    std::memcpy(text.data(), block.data() + sizeof(header), header.textBytes);
    // Removes at most one terminator: 12 bytes become six units, then the five of "axyzb".
    if (!text.empty() && text.back() == 0)
        text.pop_back();
    return text;
}

std::vector<ImeClause> TakenMsg::Clauses() const {
    const auto & header = Header<ImeCompositionHeader>();
    std::vector<ImeClause> clauses(header.clauseCount);
    // The clauses follow the text directly, and textBytes already counts its terminator.
    // clauseBytes must equal clauseCount times the size of ImeClause.
    std::memcpy(clauses.data(), block.data() + sizeof(header) + header.textBytes, header.clauseBytes);
    return clauses;
}

std::vector<std::u16string> TakenMsg::Candidates() const {
    const auto & header = Header<ImeCandidateHeader>();
    std::vector<std::u16string> strings;
    const auto * text = reinterpret_cast<const char16_t *>(block.data() + sizeof(header));
    for (uint32_t i = 0; i < header.strings; i++) {
        strings.emplace_back(text);
        // Strings are packed back to back, so the extra 1 steps over the terminator, even after an
        // empty string.
        text += strings.back().size() + 1;
    }
    return strings;
}

std::u16string TakenMsg::Reading() const {
    const auto & header = Header<ImeReadingHeader>();
    std::u16string text;
    const auto * entries = reinterpret_cast<const char16_t *>(block.data() + sizeof(header));
    for (uint32_t i = 0; i < header.count; i++)
        text += entries[i * 2];
    return text;
}

std::vector<TakenMsg> TakeInput() {
    std::vector<TakenMsg> out;
    OsInputMsg msg{};
    while (OsInputGetEvent(&msg)) {
        TakenMsg taken{msg, {}};
        if (msg.data) {
            const auto * bytes = static_cast<const uint8_t *>(msg.data);
            taken.block.assign(bytes, bytes + BlockSize(msg));
        }
        // The block is about to be freed, so the stored message must not keep pointing to it; the
        // local msg still holds the pointer for FREE.
        taken.msg.data = nullptr;
        out.push_back(std::move(taken));
        FREE(msg.data);
        msg = {};
    }
    return out;
}

// Keeps the queue order, so back() on the result is the latest message of that kind.
std::vector<TakenMsg> OfKind(const std::vector<TakenMsg> & all, uint32_t kind) {
    std::vector<TakenMsg> out;
    for (const TakenMsg & taken : all)
        if (taken.msg.kind == kind)
            out.push_back(taken);
    return out;
}
