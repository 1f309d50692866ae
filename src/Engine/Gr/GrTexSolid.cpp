// Solid-colour blocks for textures of one colour.
#include "Base/rtl/Mem.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Image/ImgDxt.h"

// Encodes one colour as a compressed block: alpha 0 or 255 gives DXT1 and leaves the last 8 bytes
// of block unwritten, other alphas give DXT5 with the colour half at byte 8.
void GrBuildSolidBlock(uint32_t argb, ImgFormat * format, uint8_t block[16]) {
    uint32_t alpha = argb >> 24;
    uint32_t colour[2];
    if (alpha == 0) {
        *format = IMG_DXT1;
        // Equal end colours select DXT1's three-colour mode, in which index 3 is transparent.
        MemSet(block, 0xff, 8);
    } else if (alpha == 255) {
        *format = IMG_DXT1;
        ImgDxtEncodeSolid(colour, argb, true);
        MemCopy(block, colour, 8);
    } else {
        *format = IMG_DXT5;
        ImgDxtSolidAlphaBlock(block, alpha);
        ImgDxtEncodeSolid(colour, argb, false);
        MemCopy(block + 8, colour, 8);
    }
}
