// What the commander buttons share: their image lists, the drawing of a centred cell with the
// hover image over it, tooltips from encoded texts, and the targetable test.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

enum class GmCmdArt : uint32_t { HERO_MODES, TARGETS, PET_MODES };

// On a button procedure's start and stop: its list and the shared hover image.
void GmCmdArtOpen(GmCmdArt art);
void GmCmdArtClose(GmCmdArt art);
// FR_MSG_DRAW_CONTENT: the cell on layer 0 (centred, 32 x 32, or over the whole client when
// `fill`), the hover image on layer 5 while hovered.
void GmCmdArtDraw(FrameId frame, const FrContentRecord & record, GmCmdArt art, uint32_t cell, bool fill);
// Null clears the tooltip.
void GmCmdArtSetTip(FrameId frame, const uint16_t * encoded);
