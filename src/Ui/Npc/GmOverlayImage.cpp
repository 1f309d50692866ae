// The overlay flash's material: a solid texture of the flash's colour.
#include "Ui/Npc/UiNpc.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrMaterial.h"

// Turns off the frame's mouse flags, builds a one-colour texture and stores a material made from
// it in the word. The local texture handle is then closed, while the material handle stays open in
// the word.
void GmOverlaySetImage(FrameId frame, uintptr_t * word, const uint32_t * argb) {
    constexpr uint32_t TEXTURE_OP = 7;
    constexpr uint32_t TEXTURE_FLAGS = 18;
    constexpr uint32_t MATERIAL_FLAGS = 992;
    FrSetMouseFlags(frame, 0, ~0u);
    ASSERT(argb);
    HandleRec * texture = GrBuildSolidTexture(*argb);
    *word = reinterpret_cast<uintptr_t>(
        GrMaterialCreate(1, &texture, &TEXTURE_OP, &TEXTURE_FLAGS, nullptr, nullptr, MATERIAL_FLAGS, 0));
    HandleClose(texture);
}
