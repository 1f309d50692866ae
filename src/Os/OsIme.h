// The game window's IME layer: input method editors through the Text Services Framework where
// the system offers it, IMM32 otherwise. What the IME does reaches the OS input queue as records
// with the blocks below attached. Runs only on the thread that owns the game window.
#pragma once
#include "Os/OsStr.h"

#include <cstdint>

// The IME family of a keyboard layout's language.
enum ImeLanguage : uint32_t {
    IME_LANG_NONE        = 0,
    IME_LANG_KOREAN      = 1,
    IME_LANG_CHINESE_TR  = 2,  // traditional
    IME_LANG_CHINESE_SI  = 3,  // simplified
    IME_LANG_JAPANESE    = 4,
};

// Clause attributes of a composition.
enum : uint32_t {
    IME_ATTR_INPUT            = 0,
    IME_ATTR_TARGET_CONVERTED = 1,
    IME_ATTR_CONVERTED        = 2,
    IME_ATTR_TARGET_NOT_CONV  = 3,
    IME_ATTR_INPUT_ERROR      = 4,
    IME_ATTR_FIXED_CONVERTED  = 5,
    IME_ATTR_OTHER            = 6,
};

// Composition snapshot (kind 12): this header, the whole edit text with the composition in place
// (UTF-16, textBytes), then clauseBytes of ImeClause in absolute character positions.
struct ImeCompositionHeader {
    uint32_t reserved;  // 0
    uint32_t selStart;
    uint32_t selEnd;
    uint32_t caret;
    uint32_t composing;
    uint32_t interim;   // the composition is one character shown as a block (Korean)
    uint32_t clauseCount;
    uint32_t textBytes;
    uint32_t clauseBytes;
};
static_assert(sizeof(ImeCompositionHeader) == 36);

struct ImeClause {
    uint32_t start;
    uint32_t end;
    uint32_t attribute;
};
static_assert(sizeof(ImeClause) == 12);

// Candidate block (kinds 4 and 5): this header, then the page's strings, each zero-terminated.
struct ImeCandidateHeader {
    uint32_t vertical;
    uint32_t count;              // candidates in the whole list
    uint32_t horizontalReading;
    int32_t  selected;           // -1: the selection is not shown
    uint32_t pageStart;
    uint32_t pageSize;
    uint32_t strings;
    uint32_t bytes;
};
static_assert(sizeof(ImeCandidateHeader) == 32);

constexpr uint32_t IME_CANDIDATE_MAX_STRINGS = 10;
constexpr uint32_t IME_CANDIDATE_MAX_CHARS   = 255;  // of each candidate, before blanks are left out
constexpr uint32_t IME_CANDIDATE_BLOCK_SIZE  =
    sizeof(ImeCandidateHeader) + IME_CANDIDATE_MAX_STRINGS * (IME_CANDIDATE_MAX_CHARS + 1) * 2;
static_assert(IME_CANDIDATE_BLOCK_SIZE == 5152);

// Reading block (kind 9): this header, then count entries of {character, 0} (UTF-16 units).
struct ImeReadingHeader {
    uint32_t horizontal;
    uint32_t count;
    int32_t  errorIndex;  // first character at or after the reading cursor; -1 when none
    uint32_t bytes;
};
static_assert(sizeof(ImeReadingHeader) == 16);

// Called by the game window.
void ImeInitialize();
// IME input stays off until ImeEnable.
void ImeAttachWindow(OsWindow window);
void ImeShutdown(OsWindow window);
// The edit focus wants IME input, or no longer does.
void ImeEnable(OsWindow window);
void ImeDisable(OsWindow window);
// Text services only: the program draws candidate and reading windows itself (full screen).
void ImeSetOwnDrawnUi(bool fullScreen);
void ImeCloseCandidate(uint32_t index);
void ImeSelectCandidate(uint32_t index, uint32_t value);
void ImeSelectCandidatePage(uint32_t index, uint32_t value);  // IMM32 only
void ImeCancelComposition();
void ImeCompleteComposition();
