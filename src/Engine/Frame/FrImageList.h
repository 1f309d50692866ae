// Inside the framework: the image list behind an HFrameImageList handle, its cell addressing
// and its page textures and materials.
#pragma once
#include "Base/rtl/Handle.h"
#include "Engine/Frame/Frame.h"

#include <vector>

namespace IFrame {

constexpr uint32_t IMAGE_LIST_LAYERS = 2;

class CImageList : public CRefCounted {
public:
    CImageList() = default;
    ~CImageList() override;

    struct CLayer {
        ImgFormat                format = 0;
        uint32_t                 blend = 0;
        uint32_t                 flags = 0;  // with the clamp flags
        std::vector<HandleRec *> pages;      // textures; null where a page has none yet
    };

    uint32_t                 layerCount = 1;
    CLayer                   layers[IMAGE_LIST_LAYERS];
    std::vector<HandleRec *> materials;  // per page, built on demand
    ImgSize                  cell{};
    ImgSize                  page{};
    uint32_t                 next = 0;
    std::vector<uint32_t>    freed;  // the last freed on top
    uint32_t                 extraFlags = 0;
    uint32_t                 finalSetting = 0;
};

struct CCellPlace {
    uint32_t page;
    uint32_t x, y;
};

CImageList & ImageListOf(HFrameImageList list);
// The page and position of an allocated entry (fatal otherwise).
CCellPlace   ImageListPlace(const CImageList & list, uint32_t entry);
// The layer's texture of the page, or null when it has none.
HandleRec *  ImageListPage(const CImageList & list, uint32_t layer, uint32_t page);
// The same, creating an empty one first; a created page texture drops the page's material.
HandleRec *  ImageListPageForWrite(CImageList & list, uint32_t layer, uint32_t page);
void         ImageListDropMaterials(CImageList & list);
// The smallest power of two at least `value` (value >= 1).
uint32_t     ImageListRoundUp(uint32_t value);

} // namespace IFrame
