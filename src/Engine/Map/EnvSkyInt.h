// Inside the sky: the materials of the shown setups, built by the sky's update.
#pragma once
#include "Engine/Map/EnvInt.h"

// Materials of the dome (and the cloud dome on the shader path) for one or two setups, in order.
void EnvSkyBuildMaterials(EnvSky * sky, uint32_t setups, const EnvSkySettings * const settings[]);
