// Image lists: creation, layers, material settings, entry allocation, cell addressing and the
// page textures created on first write.
#include "Engine/Frame/FrImageList.h"
#include "Engine/Gr/GrTexture.h"

namespace IFrame {
namespace {

// Gives an image list its life from creation to the closing of its textures and materials. Entry
// numbers come from a counter or a stack of freed ones, and an entry's number together with the
// page and cell sizes fixes where its cell lies, so no position is stored. Page textures are made
// when a cell is first written, and a page's cached material is dropped when one of its textures
// is created or the material settings change.
constexpr uint32_t MAX_PAGE = 512;
// Clamp the texture coordinates in both directions: cells must not bleed into their neighbours.
constexpr uint32_t LAYER_FLAGS = 0x180;

// ImageListOf must ask with the same key, or it does not get the object back.
HFrameImageList MakeHandle(CImageList * list) {
    return HandleCreate(list, "HFrameImageList", HandleKey("frim"), nullptr, nullptr);
}

} // namespace

// The list owns its page textures and cached materials; page slots can be null where a page was
// skipped.
CImageList::~CImageList() {
    for (CLayer & layer : layers) {
        for (HandleRec * texture : layer.pages)
            HandleCloseSafe(texture);
    }
    ImageListDropMaterials(*this);
}

CImageList & ImageListOf(HFrameImageList list) {
    auto * object = static_cast<CImageList *>(HandleGetObject(list, HandleKey("frim")));
    ASSERT(object);
    return *object;
}

// Doubles from 1 until the value is reached: 20 gives 32, and 32 stays 32.
uint32_t ImageListRoundUp(uint32_t value) {
    uint32_t power = 1;
    while (power < value)
        power <<= 1;
    return power;
}

// Cells fill a page row by row. With a 128 x 64 page and 32 x 32 cells there are 4 a row and 8 a
// page, so entry 13 is index 5 of page 1, at x 32, y 32.
CCellPlace ImageListPlace(const CImageList & list, uint32_t entry) {
    ASSERT(entry < list.next);
    // A freed entry is still below `next`, so only this search tells it from one in use.
    for (uint32_t freed : list.freed)
        ASSERT(freed != entry);
    const uint32_t perRow = list.page.width / list.cell.width;
    const uint32_t perPage = perRow * (list.page.height / list.cell.height);
    const uint32_t index = entry % perPage;
    const CCellPlace place{entry / perPage, index % perRow * list.cell.width, index / perRow * list.cell.height};
    ASSERT(place.x + list.cell.width <= list.page.width && place.y + list.cell.height <= list.page.height);
    return place;
}

HandleRec * ImageListPage(const CImageList & list, uint32_t layer, uint32_t page) {
    ASSERT(layer < list.layerCount);
    const std::vector<HandleRec *> & pages = list.layers[layer].pages;
    return page < pages.size() ? pages[page] : nullptr;
}

HandleRec * ImageListPageForWrite(CImageList & list, uint32_t layer, uint32_t page) {
    if (HandleRec * texture = ImageListPage(list, layer, page))
        return texture;
    CImageList::CLayer & target = list.layers[layer];
    // Pages may be written out of order; the slots skipped here stay null until their own first
    // write.
    if (target.pages.size() <= page)
        target.pages.resize(page + 1);
    // One level: cells are drawn at their own size.
    target.pages[page] = GrTextureCreateEmpty(target.format, list.page, 1, GR_TEXTURE_LEVEL_COUNT);
    // The cached material was built from the textures the page had before and would not show the
    // new one.
    if (page < list.materials.size() && list.materials[page]) {
        HandleClose(list.materials[page]);
        list.materials[page] = nullptr;
    }
    return target.pages[page];
}

void ImageListDropMaterials(CImageList & list) {
    for (HandleRec *& material : list.materials) {
        HandleCloseSafe(material);
        material = nullptr;
    }
}

} // namespace IFrame

using IFrame::CImageList;

HFrameImageList FrCreateImageList(ImgFormat format, uint32_t blend, uint32_t flags, ImgSize cell) {
    ASSERT(format < IMG_FORMAT_COUNT);
    ASSERT(cell.width && cell.height && cell.width <= IFrame::MAX_PAGE && cell.height <= IFrame::MAX_PAGE);
    auto * list = new CImageList;
    list->layers[0] = {format, blend, flags | IFrame::LAYER_FLAGS, {}};
    list->cell = cell;
    // Each side is rounded by itself: a 40 x 20 cell gets a 64 x 32 page.
    list->page = {IFrame::ImageListRoundUp(cell.width), IFrame::ImageListRoundUp(cell.height)};
    return IFrame::MakeHandle(list);
}

HFrameImageList FrCreateImageListFromFile(ImgFormat format, uint32_t blend, uint32_t flags, ImgSize cell,
                                          ImgSize image, const wchar_t file[], uint32_t count) {
    ASSERT(format < IMG_FORMAT_COUNT);
    ASSERT(file && cell.width && cell.height);
    ASSERT(image.width >= cell.width && image.height >= cell.height);
    auto * list = new CImageList;
    // A file the image library refuses leaves the core's placeholder here.
    list->layers[0] = {format, blend, flags | IFrame::LAYER_FLAGS, {GrTextureLoad(file, 0)}};
    list->cell = cell;
    // The caller's size, not one read from the file; every cell position is computed from it.
    list->page = image;
    // Entries 0 to count - 1 are allocated from the start, and the first new one is `count`.
    list->next = count;
    return IFrame::MakeHandle(list);
}

void FrImageListAddLayer(HFrameImageList handle, ImgFormat format, uint32_t blend, uint32_t flags) {
    CImageList & list = IFrame::ImageListOf(handle);
    ASSERT(format < IMG_FORMAT_COUNT);
    ASSERT(list.layerCount < IFrame::IMAGE_LIST_LAYERS);
    // Cached materials can stay: the layer has no textures yet, and creating one drops that page's
    // material.
    list.layers[list.layerCount++] = {format, blend, flags | IFrame::LAYER_FLAGS, {}};
}

void FrImageListSetMaterial(HFrameImageList handle, uint32_t extraFlags, uint32_t finalSetting) {
    CImageList & list = IFrame::ImageListOf(handle);
    list.extraFlags = extraFlags;
    list.finalSetting = finalSetting;
    // Materials built before are made again with the new settings.
    IFrame::ImageListDropMaterials(list);
}

Vec2 FrImageListGetSize(HFrameImageList handle) {
    const CImageList & list = IFrame::ImageListOf(handle);
    return {float(list.cell.width), float(list.cell.height)};
}

uint32_t FrImageListAllocEntry(HFrameImageList handle) {
    CImageList & list = IFrame::ImageListOf(handle);
    if (list.freed.empty())
        return list.next++;
    // After freeing 3 and then 5, the next two allocations give 5 and 3.
    const uint32_t entry = list.freed.back();
    list.freed.pop_back();
    return entry;
}

void FrImageListFreeEntry(HFrameImageList handle, uint32_t entry) {
    CImageList & list = IFrame::ImageListOf(handle);
    // Called for its checks alone: an entry never allocated or already freed must not get onto the
    // stack, where it could be handed out twice.
    IFrame::ImageListPlace(list, entry);
    list.freed.push_back(entry);
}
