// Texts whose glyph models a control keeps, to recolour them without drawing again.
#pragma once
#include "Engine/Frame/Frame.h"

#include <vector>

// Closes the kept models.
void CtlReleaseTextModels(std::vector<HandleRec *> * models);
// Draws the text into `layer` through models kept in `models` (the old ones released first),
// each tinted with `color`.
void CtlDrawTextModels(FrameId frame, const FrTextDraw & text, uint32_t layer, std::vector<HandleRec *> * models,
                       uint32_t color);
// Tints every kept model.
void CtlTintTextModels(const std::vector<HandleRec *> & models, uint32_t color);
