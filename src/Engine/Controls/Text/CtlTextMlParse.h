// Inside the mark-up language: its token tables and its log lines.
#pragma once
#include "Base/rtl/TokenTable.h"

#include <cstdint>

struct HandleRec;

namespace ICtlTextMl {

// Texture flags of the materials of images and of the bullet art.
constexpr uint32_t IMAGE_TEXTURE_FLAGS = 0x19A;
constexpr uint32_t BULLET_TEXTURE_FLAGS = 0x12;
// The material of a named texture; a missing or bad file shows the core's placeholder (logged).
HandleRec * TextureMaterial(const wchar_t name[], uint32_t textureFlags);

// Tags (codes), parameter names (parameter numbers), alignments and named colours (ARGB).
const TokenTable & TagTable();
const TokenTable & ParamTable();
const TokenTable & AlignTable();
const TokenTable & ColorTable();

// The tag name at the "<" of *text: moves past it and gives its code; with none, logs the
// invalid tag, moves to the next ">" or the end and returns false.
bool MatchTag(const wchar_t ** text, uint32_t * code);

// Space and the control codes 9 to 13.
inline bool IsSpace(wchar_t c) {
    return c == L' ' || (c >= 9 && c <= 13);
}

// A message at level 2: `format` holds "%u" numbers (the arguments after the context) and one
// "%ls", the context. The line is cut to the log's line size and ended right after its first
// ">", so a context shows its text up to the end of its tag.
void Log(const wchar_t format[], const wchar_t context[], ...);

} // namespace ICtlTextMl
