// Grammatical fix-ups: the bracketed tags of a substituted text resolved for its language.
#pragma once
#include "Text/Text.h"

#include <cstdint>

struct TextContext;

// `text`: literal runs and the terminator. `out` receives the display text, terminated by 0.
void TextFixup(TextWords * out, const uint16_t * text, uint32_t language, uint32_t gender);
void TextFixupDestroy(TextContext * context);
