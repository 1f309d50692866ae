// The chunk materials of the texture set, chosen by the device's capability word: the program
// paths first (each validated once and given up for the terrain's life when refused), then the
// fixed-function and plain forms, and the embedded compiled materials on devices without programs.
#pragma once
#include "Engine/Terrain/Texture/TrnTexTrial.h"

#include <cstdint>

struct HandleRec;
struct TrnTexSet;

// The textures of one chunk material: pass 1's (near A, A, A, N; far C, F), and the cube map
// for the shiny forms.
struct TrnTexMatInputs {
    bool        far = false;
    HandleRec * pass1[4] = {};
    uint32_t    pass1Count = 0;
    HandleRec * cube = nullptr;
};

// White, standing in for the atlas, far colours or debug texture while there are none.
HandleRec * TrnTexBlank(TrnTexSet * set);
// Mode 1: the pass-1 colours under the debug texture.
HandleRec * TrnTexDebugMaterial(TrnTexSet * set, const TrnTexMatInputs & in);
HandleRec * TrnTexBasicMaterial(TrnTexSet * set, const TrnTexMatInputs & in);
// The full form at quality 3 and 4, else or when it cannot be built the reduced one, and the
// basic material when neither can be or the device lacks the shine path.
HandleRec * TrnTexShinyMaterial(TrnTexSet * set, const TrnTexMatInputs & in);
