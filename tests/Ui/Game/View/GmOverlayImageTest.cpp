// The overlay flash's create: a click on the flash reaches the frame under it, and the flash's
// material is over one texture of its colour with the flags it draws with.
#include "Ui/Shell/Errors/UiErrorSupport.h"

#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"
#include "Ui/Npc/UiNpc.h"

#include <string>

namespace {

class GmOverlayImageTest : public CUiErrorTest {};

TEST_F(GmOverlayImageTest, ClickThroughAndMaterialOverTheColour) {
    Build({{'P', 0, 0, 0, 200, 200}, {'F', 'P', 0, 0, 100, 100}});
    const auto clickAt = [this] {
        Log().clear();
        Down(0, 50, 50);
        Up(0, 50, 50);
        for (const std::string & line : Log())
            if (line.find(" down") != std::string::npos)
                return line.substr(0, 6);
        return std::string();
    };
    EXPECT_EQ(clickAt(), "F down");
    const uint32_t colour = 0x80FF2040;
    uintptr_t word = 0;
    GmOverlaySetImage(Id('F'), &word, &colour);
    EXPECT_EQ(clickAt(), "P down");
    HandleRec * material = reinterpret_cast<HandleRec *>(word);
    ASSERT_TRUE(material && GrMaterialIsHandle(material));
    const GrMaterialInfo info = GrMaterialGetInfo(GrMaterialFromHandle(material));
    EXPECT_EQ(info.creationFlags, 992u);
    const uint32_t * ids = nullptr;
    ASSERT_EQ(DdiMaterialGetTextures(info.collageId, &ids), 1u);
    uint32_t texels[16] = {};
    DdiTextureBltAll(ids[0], texels, IMG_ARGB_8888, 16, 0);
    EXPECT_EQ(texels[5] >> 24, colour >> 24);
    HandleClose(material);
}

} // namespace
