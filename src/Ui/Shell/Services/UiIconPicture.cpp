// Icon image lists of 56 x 56 cells and the pictures composed into them: a skill's icon with its
// frame, marks and greyed look, or a named texture with the frame.
#include "Ui/Shell/Services/UiIconCache.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Const/ConstSkill.h"
#include "Engine/Gr/GrTexture.h"

namespace IUiIconCache {
// Declared here and not in the shared header because the handle is borrowed from the cache;
// UiIconSetSkill uses it at once and does not close it.
HandleRec * SkillIcon(uint32_t skill);
}

namespace IUiIconPicture {
namespace {

constexpr ImgSize  CELL = {56, 56};
// Has room for 4 x 2 whole cells of 56 x 56, of which the list takes five.
constexpr ImgSize  OVERLAY_TEXTURE = {256, 128};
constexpr FileId   OVERLAY_FILE = 104946;
constexpr FileId   PLACEHOLDER_FILE = 122685;
constexpr uint32_t OVERLAY_COUNT = 5;
// The list layers' blend and flags; which formats they hold is the framework's business.
constexpr uint32_t BLEND = 7, LAYER_FLAGS = 18, PLAIN_FLAGS = 0x100000;
constexpr uint32_t LIST_MATERIAL_FLAGS = 2;
constexpr uint32_t TEXTURE_FLAGS = 80;
constexpr uint32_t SKILL_FRAMED = 0x4;
constexpr uint32_t SKILL_ICON_INSET = 4;

// The values are entry numbers in the overlay list, so their order must match the pictures in the
// overlay texture.
enum : uint32_t {
    OVERLAY_FRAME,
    OVERLAY_EMPTY,
    OVERLAY_SKILL_FRAME,
    OVERLAY_MARK_A,
    OVERLAY_MARK_B,
};

// Writing into layer 1: copied, or blended by its alpha.
constexpr uint32_t COPY_OVER = 2, BLEND_OVER = 3;

HFrameImageList s_overlays;
// Loaded by the first placeholder picture and kept for later ones until UiIconShutdown.
HandleRec *     s_placeholder;

HandleRec * LoadTexture(FileId file, uint32_t flags) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(file, name);
    return GrTextureLoad(name, flags);
}

void Overlay(HFrameImageList list, uint32_t entry, uint32_t overlay, uint32_t mode) {
    FrImageListCopyEntry(list, entry, s_overlays, overlay, mode);
}

} // namespace
} // namespace IUiIconPicture

HFrameImageList UiIconInit() {
    using namespace IUiIconPicture;
    ASSERT(!s_overlays);
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(OVERLAY_FILE, name);
    s_overlays = FrCreateImageListFromFile(IMG_ARGB_8888, BLEND, LAYER_FLAGS, CELL, OVERLAY_TEXTURE, name, OVERLAY_COUNT);
    return s_overlays;
}

void UiIconShutdown() {
    using namespace IUiIconPicture;
    if (s_overlays)
        HandleClose(s_overlays);
    if (s_placeholder)
        HandleClose(s_placeholder);
    // Cleared so that a later UiIconInit passes its assert and a repeated shutdown closes nothing
    // twice.
    s_overlays = s_placeholder = nullptr;
    for (UiIconCacheKind cache : {UI_ICON_CACHE_ITEM, UI_ICON_CACHE_TINTED, UI_ICON_CACHE_ALT, UI_ICON_CACHE_SKILL})
        UiIconCacheClear(cache);
}

HFrameImageList UiIconCreateImageList(uint32_t count, uint32_t flags) {
    using namespace IUiIconPicture;
    HFrameImageList list = nullptr;
    // Either way the list gets two layers, the picture below and the overlays above; the flag only
    // decides whether the lower one is blended as well.
    if (flags & 1) {
        list = FrCreateImageList(IMG_ARGB_8888, BLEND, LAYER_FLAGS, CELL);
        FrImageListAddLayer(list, IMG_ARGB_8888, BLEND, LAYER_FLAGS);
    } else {
        list = FrCreateImageList(IMG_ARGB_8888, 0, PLAIN_FLAGS, CELL);
        FrImageListAddLayer(list, IMG_ARGB_8888, BLEND, 0);
    }
    FrImageListSetMaterial(list, LIST_MATERIAL_FLAGS, 0);
    for (uint32_t i = 0; i < count; ++i)
        FrImageListAllocEntry(list);
    return list;
}

// Builds the picture from the bottom up: base, frame, marks, then the grey look. The placeholder
// flag wins over the skill number, so such a picture gets no skill frame. The first overlay is
// copied, not blended, so that it replaces what a reused entry still had in that layer; later ones
// blend over it.
void UiIconSetSkill(HFrameImageList list, uint32_t entry, uint32_t skill, uint32_t flags) {
    using namespace IUiIconPicture;
    ASSERT(s_overlays);
    if (flags & UI_ICON_PLACEHOLDER) {
        if (!s_placeholder)
            s_placeholder = LoadTexture(PLACEHOLDER_FILE, 0);
        FrImageListSetEntry(list, entry, s_placeholder, 0, 0, 0, 0);
        Overlay(list, entry, OVERLAY_FRAME, COPY_OVER);
    } else if (skill) {
        // The inset moves the icon in from the cell's corner; the placeholder and named textures
        // start at the corner itself.
        FrImageListSetEntry(list, entry, IUiIconCache::SkillIcon(skill), SKILL_ICON_INSET, SKILL_ICON_INSET, 0, 0);
        Overlay(list, entry, OVERLAY_FRAME, COPY_OVER);
        if (ConstGetSkill(skill)->flags & SKILL_FRAMED)
            Overlay(list, entry, OVERLAY_SKILL_FRAME, BLEND_OVER);
    } else {
        Overlay(list, entry, OVERLAY_EMPTY, COPY_OVER);
    }
    // Mark B goes before mark A, so A lies on top where the two overlap.
    if (flags & UI_ICON_MARK_B)
        Overlay(list, entry, OVERLAY_MARK_B, BLEND_OVER);
    if (flags & UI_ICON_MARK_A)
        Overlay(list, entry, OVERLAY_MARK_A, BLEND_OVER);
    // Comes last because it works on the composed result: the layers are flattened into one
    // texture, its colours are adjusted and it is set back as the entry's picture. Moved up, it
    // would leave the marks in full colour.
    if (flags & UI_ICON_GREYED) {
        Vec2 size, origin;
        HandleRec * picture = FrImageListGetComposedTexture(list, entry, &size, &origin);
        GrTextureAdjustColor(picture, 0, 1.0f, 0, 0.25f, 1.0f);
        FrImageListSetEntry(list, entry, picture, 0, 0, 0, 0);
        // The composed texture's handle is this function's own and is closed once the entry is
        // set.
        HandleClose(picture);
    }
}

void UiIconSetFromFile(HFrameImageList list, uint32_t entry, const wchar_t name[]) {
    using namespace IUiIconPicture;
    // UiIconInit must have run, since the frame is copied from the overlay list.
    ASSERT(name && name[0] && s_overlays);
    HandleRec * texture = GrTextureLoad(name, TEXTURE_FLAGS);
    FrImageListSetEntry(list, entry, texture, 0, 0, 0, 0);
    HandleClose(texture);
    Overlay(list, entry, OVERLAY_FRAME, COPY_OVER);
}
