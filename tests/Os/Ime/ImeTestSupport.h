// Helpers of the IME tests: reading what the layer queued, and the blocks it attached.
#pragma once
#include "Os/OsIme.h"
#include "Os/OsInput.h"

#include <string>
#include <vector>

// A translated record with a copy of its block.
struct TakenMsg {
    OsInputMsg msg;
    std::vector<uint8_t> block;

    template <class T>
    const T & Header() const { return *reinterpret_cast<const T *>(block.data()); }
    // Composition snapshots: the text (without its terminator) and clauses.
    std::u16string SnapshotText() const;
    std::vector<ImeClause> Clauses() const;
    // Candidate blocks: the strings.
    std::vector<std::u16string> Candidates() const;
    // Reading blocks: the characters.
    std::u16string Reading() const;
};

// Translates everything queued so far; blocks are copied and freed.
std::vector<TakenMsg> TakeInput();
// The records of one kind among them.
std::vector<TakenMsg> OfKind(const std::vector<TakenMsg> & all, uint32_t kind);
