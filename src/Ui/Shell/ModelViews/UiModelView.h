// Development builds: one archive model in front of a camera, animated by the frames' time and
// drawn in place of the stand-in's first frame (the -devmodel and -devcomposite options).
#pragma once
#ifdef OV_DEV
#include "Engine/Gr/GrDevice.h"

#include <array>
#include <cstdint>
#include <vector>

// Creates the model of the file id, playing its first sequence, dressed with the part files
// when there are any (a composite model), with the debug overlay of that kind (0 none); false
// for id 0.
bool UiModelViewCreate(uint32_t fileId, uint32_t overlayKind, const std::vector<uint32_t> & parts);
// The same for a player composite of the appearance word wearing the armour pieces (composite
// id, colour id, dye byte), built before each drawing; false when no composite is made.
bool UiModelViewCreateComposite(uint32_t appearance, const std::vector<std::array<uint32_t, 3>> & items);
bool UiModelViewActive();
// Animates the model by the time since its last drawing and draws it with its camera.
void UiModelViewDraw(HGrDevice device, uint32_t width, uint32_t height);
void UiModelViewRelease();
#endif
