// A selectable card whose face is a whole picture file, with its label.
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"
#include "Ui/Cards/UiCardSelect.h"

namespace IUiCardPicture {
namespace {

constexpr uint32_t FACE_TEXTURE_FLAGS = 0x40;
constexpr uint32_t FACE_STAGE_FLAGS = 384;
constexpr uint32_t FACE_MATERIAL_FLAGS = 256;

} // namespace
} // namespace IUiCardPicture

HandleRec * UiCardSelectLoadPicture(uint32_t picture) {
    using namespace IUiCardPicture;
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(picture, name);
    HandleRec * texture = GrTextureLoad(name, FACE_TEXTURE_FLAGS);
    const uint32_t op = 0, stage = FACE_STAGE_FLAGS;
    HandleRec * material = GrMaterialCreate(1, &texture, &op, &stage, nullptr, nullptr, FACE_MATERIAL_FLAGS, 0);
    // The material keeps the texture in use after this handle is closed. The material itself is
    // returned for the caller to close.
    HandleClose(texture);
    return material;
}

// The card is added first because the label finds it by index. That index must therefore be the
// position the new card gets, so callers add pictures in order from 0. The material is closed once
// the add message returns, which leaves the chooser to hold its own reference.
void UiCardSelectAddPicture(FrameId cards, uint32_t index, uint32_t picture, const uint16_t label[]) {
    HandleRec * material = UiCardSelectLoadPicture(picture);
    const UiCardSelectCard card{1, material, 0, 0, 1, 1};
    FrSendMessage(cards, UI_CARD_SELECT_ADD, reinterpret_cast<uintptr_t>(&card), 0);
    HandleClose(material);
    const UiCardSelectLabel text{index, 0, cards, label};
    FrSendMessage(cards, UI_CARD_SELECT_SET_LABEL, reinterpret_cast<uintptr_t>(&text), 0);
}
