// The score table: rows of three-word samples, set whole (message 194) or one sample at a time
// (message 195) from the words that message 192 buffers.
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliInternal.h"
#include "Client/CliRecord.h"

#include <bit>

namespace ICharCliScores {

// Three words for every row of the mask, from the words at hand; rows no longer than the limit.
bool WordsFit(const char operation[], uint32_t rows, uint32_t samples, uint32_t wordCount) {
    // Each set bit of the mask is one row. Mask 5 has two rows, so 2 samples need 2 * 2 * 3 = 12
    // words. The product is taken in 64 bits so that a huge sample count cannot wrap round to a
    // matching number, and the sample count must stay below the limit, not reach it.
    if (samples < CHARCLI_SCORE_SAMPLE_LIMIT && uint64_t(std::popcount(rows)) * samples * 3 == wordCount)
        return true;
    LogPrintA(LOG_LEVEL_ERROR, "%s (rows %#x, samples %u): %u words do not fit, dropped", operation, rows, samples,
              wordCount);
    return false;
}

} // namespace ICharCliScores

using namespace ICharCliScores;

bool CharCliScoresSet(uint32_t samples, uint32_t rowMask, uint32_t wordCount, const uint32_t words[]) {
    // The check comes before anything is cleared, so a message that does not fit leaves the old
    // table whole.
    if (!WordsFit("CharCliScoresSet", rowMask, samples, wordCount))
        return false;
    CharCliContext * context = CharCliGetContext();
    // Rows outside the mask are emptied too, since this replaces the whole table.
    for (std::vector<CharCliScoreEntry> & row : context->scores)
        row.clear();
    for (uint32_t row = 0; row < CHARCLI_SCORE_ROWS; ++row) {
        if (!(rowMask >> row & 1))
            continue;
        // The words lie row by row, lowest row first, and the pointer runs on across rows. With
        // mask 5 and 2 samples, words 0 to 5 fill row 0 and words 6 to 11 fill row 2.
        for (uint32_t i = 0; i < samples; ++i, words += 3)
            context->scores[row].push_back({{words[0], words[1], words[2]}});
    }
    context->scoreSamples = samples;
    return true;
}

bool CharCliScoresAppend(uint32_t index, uint32_t rowMask, uint32_t wordCount, const uint32_t words[]) {
    CharCliContext * context = CharCliGetContext();
    // Samples must come in order without gaps or repeats, so the index has to equal the current
    // count.
    if (index != context->scoreSamples || index + 1 >= CHARCLI_SCORE_SAMPLE_LIMIT) {
        LogPrintA(LOG_LEVEL_ERROR, "CharCliScoresAppend (index %u): the table holds %u samples, dropped", index,
                  context->scoreSamples);
        return false;
    }
    if (!WordsFit("CharCliScoresAppend", rowMask, 1, wordCount))
        return false;
    for (uint32_t row = 0; row < CHARCLI_SCORE_ROWS; ++row) {
        if (!(rowMask >> row & 1))
            continue;
        std::vector<CharCliScoreEntry> & entries = context->scores[row];
        // A row left out of earlier samples is shorter than the rest and is padded with zero
        // samples. A row with 1 entry at index 3 grows to 4, with entries 1 and 2 zero, so
        // positions match across rows.
        if (entries.size() < size_t(index) + 1)
            entries.resize(size_t(index) + 1, CharCliScoreEntry{});
        entries[index] = {{words[0], words[1], words[2]}};
        words += 3;
    }
    // The count covers the table as a whole; a row outside the mask keeps its shorter length.
    ++context->scoreSamples;
    return true;
}

bool CharCliScoreEnumRows(uint32_t * iterator, uint32_t * row) {
    const CharCliContext * context = CharCliGetContext();
    for (uint32_t i = *iterator; i < CHARCLI_SCORE_ROWS; ++i) {
        // Rows without samples are skipped, and the iterator moves to the row after the one
        // returned.
        if (!context->scores[i].empty()) {
            *iterator = i + 1;
            *row = i;
            return true;
        }
    }
    *iterator = CHARCLI_SCORE_ROWS;
    return false;
}

void CharCliScoreGetColumn(uint32_t row, uint32_t column, std::vector<uint32_t> * out) {
    const CharCliContext * context = CharCliGetContext();
    if (row >= CHARCLI_SCORE_ROWS || column >= 3)
        return;
    // Values are added behind whatever the caller's vector already holds.
    for (const CharCliScoreEntry & entry : context->scores[row])
        out->push_back(entry.words[column]);
}

void CharCliOnMsg192(uint32_t count, const uint32_t * words) {
    CCliCall("CharCliOnMsg192").U(count).Words(words, count);
    CharCliContext * context = CharCliGetContext();
    std::vector<uint32_t> & buffer = context->scoreBuffer;
    // A message that would pass the limit is dropped whole, so the buffer does not end in part of
    // one.
    if (!context->scoreBufferCap.Admit(buffer.size() + count <= CHARCLI_SCORE_BUFFER_LIMIT,
                                       "CharCliOnMsg192 (%u words): the buffer holds %u, dropped until the table comes",
                                       count, uint32_t(buffer.size())))
        return;
    buffer.insert(buffer.end(), words, words + count);
}

void CharCliOnScoresSet(uint32_t samples, uint32_t rowMask) {
    CCliCall("CharCliOnScoresSet").U(samples).U(rowMask);
    CharCliContext * context = CharCliGetContext();
    const bool set =
        CharCliScoresSet(samples, rowMask, uint32_t(context->scoreBuffer.size()), context->scoreBuffer.data());
    // The words are used up whether or not they fitted; left behind, they would be counted towards
    // the next table and spoil its size check.
    context->scoreBuffer = {};
    context->scoreBufferCap.Reset();
    if (set)
        FrBroadcastMessage(UI_MSG_SCORES_SET, nullptr, 0);
}

void CharCliOnScoresAppend(uint32_t index, uint32_t rowMask) {
    CCliCall("CharCliOnScoresAppend").U(index).U(rowMask);
    CharCliContext * context = CharCliGetContext();
    const bool appended =
        CharCliScoresAppend(index, rowMask, uint32_t(context->scoreBuffer.size()), context->scoreBuffer.data());
    // As with the whole table, the buffer is emptied even when the sample was refused.
    context->scoreBuffer.clear();
    context->scoreBufferCap.Reset();
    if (!appended)
        return;
    // The notice carries the count after the append, which is the index plus one.
    const uint32_t payload[] = {context->scoreSamples};
    FrBroadcastMessage(UI_MSG_SCORES_APPENDED, payload, 0);
}
