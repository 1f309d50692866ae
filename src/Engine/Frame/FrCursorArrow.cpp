// The built-in pointer: an arrow, black outline over a white body, its tip on texel (0, 0), as
// 64 DXT1 blocks whose two colours are black and white, so that the codes 0-3 mean black,
// white, grey and transparent.
#include "Engine/Frame/FrCursor.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrTexture.h"

#include <cstring>

namespace IFrame {
namespace {

constexpr uint16_t BLACK = 0x0000;
constexpr uint16_t WHITE = 0xFFFF;
constexpr uint32_t BLOCKS = CURSOR_SIZE / 4;

// One code word per 4 x 4 block, rows of blocks from the top; texel (x, y) of a block is bits
// 2 (4y + x) and up. tools/cursor_arrow.py reads this table.
constexpr uint32_t ARROW[BLOCKS * BLOCKS] = {
    0x14C4F0FCu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
    0x54545454u, 0x15C5F1FCu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
    0x54545454u, 0x15555555u, 0x00C5F1FCu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
    0xF0C41454u, 0x4F535214u, 0xF1FCFCFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
    0xFFFFFFFCu, 0xFF3F3F4Fu, 0xF0C5C5F1u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
    0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
    0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
    0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
};

} // namespace

HandleRec * CursorArrowTexture() {
    uint8_t blocks[BLOCKS * BLOCKS][8];
    for (uint32_t i = 0; i < BLOCKS * BLOCKS; ++i) {
        const uint16_t colours[2] = {BLACK, WHITE};
        std::memcpy(blocks[i], colours, sizeof(colours));
        std::memcpy(blocks[i] + 4, &ARROW[i], sizeof(ARROW[i]));
    }
    ImgBuffer levels[2] = {&blocks[0][0], nullptr};
    HandleRec * texture = GrTextureCreate(levels, IMG_DXT1, {CURSOR_SIZE, CURSOR_SIZE}, 1, GR_TEXTURE_CURSOR);
    ASSERT(texture);
    return texture;
}

} // namespace IFrame
