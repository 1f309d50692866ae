// State and helpers shared by the IME layer's files (IMM32 and text services).
#pragma once
#include "Base/rtl/Array.h"
#include "Os/OsIme.h"

#include <windows.h>

#include <imm.h>

#include <cstdint>

struct OsInputEvent;

namespace IIme {

// The edit's and the candidate list's calls: traced in development builds; true when a test's
// hook took the call instead of the layer.
bool ControlCall(const char name[], const wchar_t text[], int32_t v0, int32_t v1, int32_t v2, int32_t v3);

constexpr uint32_t MAX_CLAUSES = 256;
constexpr uint32_t MAX_COMPOSITION = 255;  // characters of a composition or result string

// The composition as the IMM32 mode tracks it, beside the edit box's text.
struct Composition {
    ImeCompositionHeader header{};
    TArray<wchar_t> text{256};  // the edit box's text; a terminating zero when it carried one
    ImeClause clauses[MAX_CLAUSES]{};
};

// What is known about the IME of a layout (cached per layout).
struct ImeInfo {
    HKL layout = nullptr;
    bool valid = false;         // computed for layout
    bool readable = false;      // the reading string can be read
    uint32_t version = 0;       // major << 24 | minor << 16 | language
    uint32_t fileVersionLow = 0;
    uint32_t id = 0;
};

using GetReadingStringFn = UINT(WINAPI *)(HIMC, UINT, LPWSTR, PINT, BOOL *, PUINT);
using ShowReadingWindowFn = BOOL(WINAPI *)(HIMC, BOOL);

struct Layer {
    HWND window = nullptr;
    bool tsfAvailable = false;
    bool tsfMode = false;
    bool enabled = false;
    bool immLoaded = false;
    bool contextTaken = false;   // the window's own context is saved
    HIMC ownContext = nullptr;
    HIMC gameContext = nullptr;
    HMODULE imeFile = nullptr;
    GetReadingStringFn getReadingString = nullptr;
    ShowReadingWindowFn showReadingWindow = nullptr;
    HKL layout = nullptr;
    uint32_t language = IME_LANG_NONE;
    UINT codePage = 0;
    bool leadBytes[256]{};
    uint32_t vertical = 0;
    uint32_t horizontalReading = 1;
    bool candidateOpen = false;
    bool barHidden = false;
    DWORD barState = 0;
    ImeInfo info;
    Composition * composition = nullptr;
};

Layer & State();

// The ImeLanguage of a layout.
uint32_t LanguageOf(HKL layout);
// Bits 16-28 of the layout handle.
uint32_t LayoutImeId(HKL layout);
// A layout with an IME of its own (one of the top three bits set).
bool IsImeLayout(HKL layout);
// Language, code page, lead bytes and flags of a new current layout.
void SetLayout(HKL layout);
// Whether the current IME's reading string is readable (and its information, in State().info).
bool GetImeInfo();
// Status of the current layout into value and flags of a kind-8 record.
void GetStatus(uint32_t * value, uint32_t * flags);
uint32_t VariantTraditional(HKL layout);
uint32_t VariantSimplified(uint32_t imeId);

// The IME file's own functions for the current layout (Chinese IMEs only).
void LoadImeFile();
void UnloadImeFile();

// IMM32 mode's message handling.
bool ImmHandleMessage(OsInputEvent * record);
void CompositionUpdate(HIMC context, uint32_t flags);
// A heap block: the snapshot of the composition (closed first when ending).
void * CompositionSnapshot(bool ending);
// A snapshot block: the header (byte counts filled in), the text and the header's clauses.
void * SnapshotBlock(ImeCompositionHeader header, const TArray<wchar_t> & text, const ImeClause clauses[]);
void * BuildCandidateBlock(HIMC context);
// A reading block built from the IME; null when there is none.
void * BuildReadingBlock(HIMC context);
// Whether the IME's private notification is consumed for its version.
bool ReadingConsumes(uint32_t version, intptr_t lparam);
// A reading block of count characters (horizontal 1, error index -1 unless given).
void * ReadingBlock(const wchar_t text[], uint32_t count, bool horizontal, int32_t errorIndex);
// Whether a process key (the IME's VK_PROCESSKEY) with these modifiers is eaten.
bool ProcessKeyEaten(uint32_t virtualKey, bool ctrl, bool shift);

// Shared with text services: a candidate block from a page of strings.
class CCandidateBlock {
public:
    CCandidateBlock();
    ~CCandidateBlock();
    CCandidateBlock(const CCandidateBlock &) = delete;
    CCandidateBlock & operator=(const CCandidateBlock &) = delete;

    ImeCandidateHeader & Header() { return *reinterpret_cast<ImeCandidateHeader *>(m_block); }
    // Adds a string of at most length characters (it may end earlier at a zero); false when full.
    bool Add(const wchar_t text[], size_t length);
    // Hands the block over, its header's string count and bytes filled in.
    void * Take();

private:
    uint8_t * m_block;
};

// ANSI text in the layout's code page to UTF-16, a lead byte taking its trail byte with it;
// starts (when given) receives each character's byte offset. Returns the characters.
uint32_t WidenAnsi(const char bytes[], uint32_t count, wchar_t out[], uint32_t maxChars, uint32_t starts[]);

// The edit text's last position (its length without the terminator).
uint32_t TextLast(const TArray<wchar_t> & text);
// Replaces text positions [start, end) with count characters; positions are cut to the text.
void TextReplace(TArray<wchar_t> & text, uint32_t start, uint32_t end, const wchar_t insert[], uint32_t count);

#ifdef OV_DEV
// Test seams: text services are not tried at initialisation (IMM32 mode); the IME information
// of the current layout is given (null: computed again).
void ImeDevForceImm(bool on);
void ImeDevSetInfo(const ImeInfo * info);
#endif

} // namespace IIme
