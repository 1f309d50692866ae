// How a card's vertical label is set: glyph by glyph, stacked downwards, in the text language
// that writes in columns; turned a quarter otherwise.
#pragma once

bool UiCardLabelStacked();
