// The Development folder: development windows, demos and views.
// The developer windows' texts are literal strings, shown through text 8.
#pragma once
#include "Text/Text.h"

inline const uint16_t * DlgDevLiteral(const wchar_t text[]) {
    return TextEncodeIdParams(8, TEXT_PARAM_STR1, text, TEXT_PARAM_END);
}
