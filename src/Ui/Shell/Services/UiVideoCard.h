// The video-card check of UI start-up.
#pragma once
#include "Engine/Gr/GrDevice.h"

// Cards refused always warn at every start; cards of unknown vendors and those refused on
// first sight warn once per new card (the preference LastDevice remembers it). A warning asks
// the player; non-zero to go on.
int UiCheckVideoCard(HGrDevice device);
