// The textured band behind an account wizard page: one of two art files, its colour shifted by
// the handler flags, over the page's lower part.
#include "Ui/Pregame/Account/ActCreate.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Ui/Controls/UiArt.h"

#include <algorithm>

namespace IActPageBorder {
namespace {

// The band is built on demand. The first content draw of its layer with a positive size makes a
// colour-shifted material and keeps it in the handler's parameter slot; later draws reuse it and
// build only a new quad for the current size. The destroy message closes the material and empties
// the slot. The flags are read just when the material is made, so they must be right before the
// first draw.
constexpr uint32_t TEXTURE_FLAGS = 112, OP = 7, STAGE = 410, MATERIAL_FLAGS = 0x3E0;
constexpr uint32_t LAYER = 0;
constexpr uint32_t FLAG_TEXTURE = 0x1, FLAG_SECOND = 0x4, FLAG_THIRD = 0x8;

struct Preset {
    float hue, saturation;
};
// Indexed by art file, then by preset. The two files share the first two presets and differ in the
// third.
constexpr Preset PRESETS[2][3] = {{{0, 1.0f}, {-3.0f, 1.0f}, {-1.6f, 0.46f}}, {{0, 1.0f}, {-3.0f, 1.0f}, {-2.5f, 1.0f}}};

#ifdef OV_DEV
ActPageBorderTestHook s_hook;
#endif

HandleRec * MakeMaterial(uint32_t flags) {
    const uint32_t texture = (flags & FLAG_TEXTURE) ? 1 : 0;
    // FLAG_SECOND wins when both bits are set: flags 0xC give preset 1, 0x8 gives preset 2 and 0
    // gives preset 0.
    const uint32_t preset = (flags & FLAG_SECOND) ? 1 : (flags & FLAG_THIRD) ? 2 : 0;
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(ACT_PAGE_BORDER_ART[texture], name);
    HGrTexture loaded = GrTextureLoad(name, TEXTURE_FLAGS);
    // A handle of its own: another page may shift the same file's colour otherwise.
    HGrTexture shifted = GrTextureAddHandle(loaded);
    HandleCloseSafe(loaded);
    const float values[5] = {0, 1.0f, PRESETS[texture][preset].hue, PRESETS[texture][preset].saturation, 1.0f};
    GrTextureAdjustColor(shifted, values[0], values[1], values[2], values[3], values[4]);
#ifdef OV_DEV
    if (s_hook)
        s_hook(ACT_PAGE_BORDER_ART[texture], values);
#endif
    const uint32_t op = OP, stage = STAGE;
    HGrMaterial material = GrMaterialCreate(1, &shifted, &op, &stage, nullptr, nullptr, MATERIAL_FLAGS, 0);
    // The texture handle is dropped once the material is made from it. The caller owns the
    // returned material and must close it.
    HandleCloseSafe(shifted);
    ASSERT(material);
    return material;
}

void Draw(const FrameMsg * msg, const FrContentRecord & record) {
    // A frame no wider than the right margin gives size.x <= 0, so nothing is drawn and no
    // material is made.
    const Vec2 size{record.width - ACT_PAGE_BORDER_RIGHT, std::min(record.height, ACT_PAGE_BORDER_HEIGHT)};
    if (!(record.layers & (1u << LAYER)) || size.x <= 0 || size.y <= 0)
        return;
    if (!*msg->param)
        *msg->param = reinterpret_cast<uintptr_t>(MakeMaterial(msg->flags));
    HandleRec * material = reinterpret_cast<HandleRec *>(*msg->param);
    const Vec2 extent{1, 1}, origin{0, 0};
    HGrGeoset geoset = UiArtBuildQuadModel(size, 1, &extent, &origin);
    HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    ASSERT(model);
    // Geoset and model belong to this one draw and are closed in it; the material stays open
    // because the slot still holds it.
    HandleClose(geoset);
    // Drawn in the frame's own units.
    GrModelObjectResetTransform(model, 0);
    FrAddLayerRecords(msg->frame, LAYER, 1, &model);
    HandleClose(model);
}

} // namespace
} // namespace IActPageBorder

void ActPageBorderProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IActPageBorder;
    switch (msg->message) {
    case FR_MSG_DRAW_CONTENT: Draw(msg, *reinterpret_cast<const FrContentRecord *>(data)); break;
    case FR_MSG_DESTROY:
        // The slot is still empty if the band was never drawn.
        if (msg->param && *msg->param) {
            HandleClose(reinterpret_cast<HandleRec *>(*msg->param));
            *msg->param = 0;
        }
        break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

#ifdef OV_DEV
void ActPageBorderTestSetHook(ActPageBorderTestHook hook) {
    IActPageBorder::s_hook = hook;
}
#endif
