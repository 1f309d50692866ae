// Texture sheets: the sheet object, its texture, the rectangles handed out and their return.
#include "Engine/Gr/GrTexSheet.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrTexInt.h"
#include "Engine/Gr/GrTexSheetTree.h"

#include <algorithm>

// Shares one texture among many small images by handing out rectangles of it. HandOut takes a leaf
// from the packing tree, makes the texture if there is none yet and returns a new CIGrTextureRef
// whose release callback is ReleaseRect, so the rectangle stays taken while that reference lives.
// A CIGrSheetAlloc ties the reference to its leaf and sheet, and joins the sheet's spares for
// reuse afterwards. GrTextureSheetAlloc gives handle users the space alone; GrTextureSheetPlace
// also converts pixels into it.
class CIGrTextureSheet;

// One rectangle handed out; it outlives its sheet when the sheet goes first.
struct CIGrSheetAlloc {
    CListLink                  link;
    CIGrRectangleSheet::Node * node = nullptr;
    // Null once the sheet is destroyed; node then points into a tree that is gone and must not be
    // followed.
    CIGrTextureSheet *         sheet = nullptr;
};

class CIGrTextureSheet : public CRefCounted {
public:
    CIGrTextureSheet(ImgSize size, ImgFormat textureFormat, uint32_t textureFlags)
        : flags(textureFlags), format(textureFormat), tree(size.width, size.height) {}
    ~CIGrTextureSheet() override;

    TList<CIGrSheetAlloc>    allocs{&CIGrSheetAlloc::link};
    uint32_t                 flags;
    ImgFormat                format;
    CIGrRectangleSheet       tree;
    // Records whose rectangles came back; HandOut takes from here before it allocates.
    TArray<CIGrSheetAlloc *> spares{64};
    CIGrTextureRef *         texture = nullptr;  // one reference held
};

namespace IGrTexSheet {

// The key must match the one GrTextureSheetCreate gave the handle; a handle that yields no object
// asserts.
CIGrTextureSheet * FromHandle(HGrTextureSheet sheet) {
    auto * found = static_cast<CIGrTextureSheet *>(HandleGetObject(sheet, HandleKey("grts")));
    ASSERT(found);
    return found;
}

CIGrTexture2dData * Texture(CIGrTextureSheet * sheet) {
    if (!sheet->texture) {
        ImgSize size = {sheet->tree.Width(), sheet->tree.Height()};
        CIGrTexture2dData * data = IGrTex::NewTexture(sheet->format, size, sheet->flags | GR_TEXTURE_WRITABLE);
        // RefCreate takes no reference, so the AddRef is the sheet's own hold, which the
        // destructor releases.
        sheet->texture = IGrTex::RefCreate(data, false);
        sheet->texture->AddRef();
        // No explicit count: one level for sheets without mips, else the full chain.
        data->Initialise(nullptr, sheet->format, size, 0, 0, false);
    }
    return static_cast<CIGrTexture2dData *>(sheet->texture->data);
}

void ReleaseRect(CIGrTextureRef *, void * argument) {
    auto * alloc = static_cast<CIGrSheetAlloc *>(argument);
    CIGrTextureSheet * sheet = alloc->sheet;
    if (!sheet) {
        // Without a sheet there is no tree to take the leaf and no spares to join, so the record
        // is freed here.
        ListUnlink(&alloc->link);
        delete alloc;
        return;
    }
    // The record must leave allocs before it joins spares: the destructor deletes the spares and
    // then walks allocs.
    ListRemove(&sheet->allocs, alloc);
    sheet->tree.Free(alloc->node);
    sheet->spares.Push(alloc);
}

// A record on the sheet texture for a new rectangle, no reference taken; null when it does not fit.
CIGrTextureRef * HandOut(CIGrTextureSheet * sheet, ImgSize size, ImgRect * rect) {
    ASSERT(rect);
    // The tree is asked first, so a request that does not fit neither creates the texture nor
    // writes rect.
    CIGrRectangleSheet::Node * node = sheet->tree.Alloc(size.width, size.height);
    if (!node)
        return nullptr;
    *rect = {node->left, node->top, node->right, node->bottom};
    CIGrTexture2dData * data = Texture(sheet);
    CIGrSheetAlloc * alloc = sheet->spares.Empty() ? new CIGrSheetAlloc : sheet->spares.Pop();
    alloc->sheet = sheet;
    alloc->node = node;
    ListLinkTail(&sheet->allocs, alloc);
    CIGrTextureRef * ref = IGrTex::RefCreate(data, false);
    ref->release = ReleaseRect;
    ref->argument = alloc;
    return ref;
}

} // namespace IGrTexSheet

CIGrTextureSheet::~CIGrTextureSheet() {
    if (texture)
        texture->Release();
    for (CIGrSheetAlloc * spare : spares)
        delete spare;
    // Rectangles still out only free their records when they go.
    for (CIGrSheetAlloc * alloc = allocs.Head(); alloc; alloc = allocs.Next(alloc))
        alloc->sheet = nullptr;
    // The list head dies with the sheet, so no surviving record may stay linked to it.
    ListUnlinkAll(&allocs);
}

HGrTextureSheet GrTextureSheetCreate(ImgSize size) {
    ASSERT(PropIsInteractive());
    CIGrTextureSheet * sheet = GrTextureSheetNew(
        size, IMG_ARGB_8888, GR_TEXTURE_RENDER_TARGET | GR_TEXTURE_LEVEL_COUNT | GR_TEXTURE_NO_REDUCTION);
    HGrTextureSheet handle = HandleCreate(sheet, "HGrTextureSheet", HandleKey("grts"), nullptr, nullptr);
    sheet->Release();
    return handle;
}

HGrTexture GrTextureSheetAlloc(HGrTextureSheet sheet, ImgSize size, ImgRect * rect) {
    CIGrTextureRef * ref = IGrTexSheet::HandOut(IGrTexSheet::FromHandle(sheet), size, rect);
    return ref ? IGrTex::HandleFor(ref) : nullptr;
}

// For a quarter of the sheet or more, true means only that enough texels are free in total;
// GrTextureSheetAlloc can still return null.
bool GrTextureSheetHasRoom(HGrTextureSheet sheet, ImgSize size) {
    return IGrTexSheet::FromHandle(sheet)->tree.HasRoom(size.width, size.height);
}

HGrTexture GrTextureSheetGetTexture(HGrTextureSheet sheet) {
    CIGrTexture2dData * data = IGrTexSheet::Texture(IGrTexSheet::FromHandle(sheet));
    return IGrTex::HandleFor(IGrTex::RefCreate(data, false));
}

// Counts texels, not usable shapes: a single free texel is enough for false.
bool GrTextureSheetIsFull(HGrTextureSheet sheet) {
    return IGrTexSheet::FromHandle(sheet)->tree.FreeArea() == 0;
}

CIGrTextureSheet * GrTextureSheetNew(ImgSize size, ImgFormat format, uint32_t flags) {
    auto * sheet = new CIGrTextureSheet(size, format, flags);
    sheet->AddRef();
    return sheet;
}

void GrTextureSheetDelete(CIGrTextureSheet * sheet) {
    ASSERT(sheet->RefCount() == 1);
    sheet->Release();
}

CIGrTextureRef * GrTextureSheetPlace(CIGrTextureSheet * sheet, ImgSize size, const uint8_t * const image[],
                                     ImgFormat imageFormat, ImgSize imageSize, uint32_t imageLevels,
                                     ImgRect * rect) {
    ASSERT(image && imageLevels);
    ASSERT(imageSize.width >= size.width && imageSize.height >= size.height);
    ASSERT(!(sheet->flags & GR_TEXTURE_NO_MIPS) || imageLevels == 1);
    CIGrTextureRef * ref = IGrTexSheet::HandOut(sheet, size, rect);
    if (!ref)
        return nullptr;
    auto * data = static_cast<CIGrTexture2dData *>(ref->data);
    ASSERT(data->initialised);
    bool fresh = !data->pixels;
    if (fresh)
        data->pixels = ImgMemAlloc(data->format, data->size, data->levels, nullptr);
    // Writes only the levels both sides have: a sheet with 5 levels and an image with 3 get 3
    // written.
    ImgBltConvertRect(data->pixels, nullptr, data->format, rect->left, rect->top, data->size, nullptr, image, nullptr,
                      imageFormat, {0, 0, size.width, size.height}, imageSize, nullptr,
                      std::min(data->levels, imageLevels), 0, nullptr);
    // The first image reports the whole texture as changed, later ones only their own rectangle.
    if (fresh)
        data->MarkChanged();
    else
        data->AddDirty({rect->left, rect->top, rect->right, rect->bottom});
    // HandOut took no reference; this one is the caller's.
    ref->AddRef();
    return ref;
}

#ifdef OV_DEV
uint32_t GrTextureSheetTestNodeCount(HGrTextureSheet sheet) {
    return IGrTexSheet::FromHandle(sheet)->tree.NodeCount();
}

uint32_t GrTextureSheetTestFreeArea(HGrTextureSheet sheet) {
    return IGrTexSheet::FromHandle(sheet)->tree.FreeArea();
}
#endif
