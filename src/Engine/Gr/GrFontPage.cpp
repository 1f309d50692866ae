// The page cache: 256 x 256 "ARGB 4444" sheets shared by every text image, while any font lives.
#include "Engine/Gr/GrFontInt.h"
#include "Engine/Gr/GrTexSheet.h"

namespace IGrFont {

// Packs text images into shared sheets, adding a sheet when the existing ones have no room. Fonts
// hold the cache through a reference count, and the release of the last one deletes the sheets.
constexpr ImgSize PAGE_SIZE = {256, 256};

uint32_t                        s_cacheRefs;
std::vector<CIGrTextureSheet *> s_pages;

} // namespace IGrFont

void IGrFont::PageCacheAddRef() {
    ++s_cacheRefs;
}

void IGrFont::PageCacheRelease() {
    ASSERT(s_cacheRefs);
    if (--s_cacheRefs)
        return;
    for (CIGrTextureSheet * page : s_pages)
        GrTextureSheetDelete(page);
    s_pages.clear();
}

uint32_t IGrFont::PageCount() {
    return uint32_t(s_pages.size());
}

CIGrTextureRef * IGrFont::PagePlace(const ImgBuffer * image, ImgSize imageSize, ImgSize placed, uint32_t * x,
                                    uint32_t * y) {
    ImgRect rect{};
    CIGrTextureRef * ref = nullptr;
    // Sheets are tried from the oldest on, so gaps there are filled before a new sheet is made.
    for (size_t i = 0; i < s_pages.size() && !ref; ++i)
        ref = GrTextureSheetPlace(s_pages[i], placed, image, IMG_ARGB_4444, imageSize, 1, &rect);
    if (!ref) {
        s_pages.push_back(GrTextureSheetNew(PAGE_SIZE, IMG_ARGB_4444, GR_TEXTURE_NO_MIPS));
        // An empty sheet has to accept the image, so `placed` must fit within 256 x 256.
        ref = GrTextureSheetPlace(s_pages.back(), placed, image, IMG_ARGB_4444, imageSize, 1, &rect);
        ASSERT(ref);
    }
    *x = rect.left;
    *y = rect.top;
    return ref;
}

#ifdef OV_DEV
uint32_t GrFontTestSheetCount() {
    return IGrFont::PageCount();
}
#endif
