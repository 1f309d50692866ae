// Input-method events as messages to the focus frame, with the blocks the IME layer posts.
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrMsg.h"
#include "Base/rtl/EdError.h"
#include "Os/OsIme.h"

#include <cstring>

namespace IFrame {
namespace {

// Turns input-method events into messages for the focus frame. ImeEvent chooses by event type; for
// events with data the fixed header is copied out of the posted block, the sizes are checked
// against the event's, and a record is sent whose pointers lead into that same block. The records
// live on the stack, so a receiver must copy what it wants to keep before it returns.
static_assert(sizeof(FrImeCandidateRecord::header) == sizeof(ImeCandidateHeader));
static_assert(sizeof(FrImeReadingRecord::header) == sizeof(ImeReadingHeader));
static_assert(sizeof(FrImeCursorRecord) == sizeof(EvtImePayload));
// Clauses are handed on as a plain array of 32-bit words, three to a clause.
static_assert(sizeof(ImeClause) == 3 * sizeof(uint32_t));

// The size is checked before the copy so that a short block is not read past its end; copying also
// spares the block any alignment demand.
template <class T>
T Header(const EvtDispatch * event, const void * data) {
    ASSERT(event->size >= sizeof(T));
    T header;
    std::memcpy(&header, data, sizeof(T));
    return header;
}

// `offset` counts bytes, not characters.
const wchar_t * After(const void * data, size_t offset) {
    return reinterpret_cast<const wchar_t *>(static_cast<const uint8_t *>(data) + offset);
}

// The event is dropped when the focus frame is not eligible for input.
void Send(uint32_t message, const void * record) {
    CFrame * focus = KeyFocus();
    if (KeyEligible(focus))
        FrMsgSendInternal(focus, message, reinterpret_cast<uintptr_t>(record), 0);
}

void Candidates(uint32_t message, const EvtDispatch * event, const void * data) {
    const auto header = Header<ImeCandidateHeader>(event, data);
    ASSERT(event->size == sizeof(header) + header.bytes);
    FrImeCandidateRecord record{{}, After(data, sizeof(header))};
    std::memcpy(record.header, &header, sizeof(header));
    Send(message, &record);
}

void Reading(const EvtDispatch * event, const void * data) {
    const auto header = Header<ImeReadingHeader>(event, data);
    ASSERT(event->size == sizeof(header) + header.bytes);
    // An empty reading is reported as a close, with the same message as the reading-closed event.
    if (header.count == 0) {
        Send(FR_MSG_IME_READING_CLOSE, nullptr);
        return;
    }
    FrImeReadingRecord record{{}, After(data, sizeof(header))};
    std::memcpy(record.header, &header, sizeof(header));
    Send(FR_MSG_IME_READING, &record);
}

void Composition(const EvtDispatch * event, const void * data) {
    const auto header = Header<ImeCompositionHeader>(event, data);
    // Added in 64 bits so that large byte counts cannot wrap round to a matching total.
    ASSERT(uint64_t(event->size) == sizeof(header) + uint64_t(header.textBytes) + header.clauseBytes);
    // Text follows the header and the clauses follow the text: 10 text bytes make a length of 5,
    // with the clauses starting 10 bytes after the header. Without clause bytes the pointer is
    // null.
    const FrImeCompositionRecord record{
        header.selStart,
        header.selEnd,
        header.caret,
        header.composing,
        header.interim,
        After(data, sizeof(header)),
        header.textBytes / 2,
        header.clauseBytes ? reinterpret_cast<const uint32_t *>(After(data, sizeof(header) + header.textBytes))
                           : nullptr,
        header.clauseCount,
    };
    Send(FR_MSG_IME_COMPOSITION, &record);
}

} // namespace

void ImeEvent(const EvtDispatch * event, const void * data) {
    switch (event->type) {
    case EVT_IME_CAND_CHANGED: Candidates(FR_MSG_IME_CANDIDATE_CHANGE, event, data); return;
    case EVT_IME_CAND_OPENED: Candidates(FR_MSG_IME_CANDIDATE_OPEN, event, data); return;
    case EVT_IME_CAND_CLOSED: Send(FR_MSG_IME_CANDIDATE_CLOSE, nullptr); return;
    case EVT_IME_READING: Reading(event, data); return;
    case EVT_IME_READING_CLOSED: Send(FR_MSG_IME_READING_CLOSE, nullptr); return;
    case EVT_TEXT_SERVICES: {
        // This event's payload has the record's own layout, so it is copied whole.
        const auto record = Header<FrImeCursorRecord>(event, data);
        Send(FR_MSG_IME_COMPOSITION_CURSOR, &record);
        return;
    }
    case EVT_IME_COMPOSITION: Composition(event, data); return;
    default: ASSERT(false);
    }
}

void ImeState(uint32_t detail, uint32_t state) {
    const FrImeStateRecord record{detail, state};
    Send(FR_MSG_IME_STATE, &record);
}

} // namespace IFrame
