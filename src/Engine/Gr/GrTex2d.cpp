// 2-D texture data objects: pixels, what the devices have not seen yet, and copies.
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTexInt.h"
#include "Engine/Image/ImgCalc.h"
#include "Engine/Image/ImgMip.h"

#include <algorithm>

namespace IGrTex {

// Holds the pixels of 2-D textures in main memory and tracks what the devices must fetch again.
// Pixels arrive through Install or CopyFrom, and both end in MarkChanged, which releases the
// texture's id so that the whole image is sent anew. Smaller writes go through AddDirty, which
// grows one rectangle per texture until GrTextureFlushDirty passes it on. GetInfo clears the
// changed flag, and from then on new changes are recorded again. A null pixels pointer is a normal
// state: for a reloadable texture it means the data was released and can be read back from its
// file.
uint32_t s_live2d = 0;

// Four texels of 0xFF: equal end points, every index 3, all transparent black.
const uint8_t PLACEHOLDER[8] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

TList<CIGrTexture2dData> & DirtyList() {
    static TList<CIGrTexture2dData> s_list(&CIGrTexture2dData::dirtyLink);
    return s_list;
}

// A count is honoured only with its flag, and it outranks GR_TEXTURE_NO_MIPS because it is tested
// first. With a full chain of 9 levels, asking for 3 gives 3 and asking for 20 gives 9; asking for
// 0 counts as not asking.
uint32_t LevelCount(uint32_t flags, ImgSize size, uint32_t asked) {
    uint32_t count = ImgCalcMaxLevels(size);
    if (asked && (flags & GR_TEXTURE_LEVEL_COUNT))
        return std::min(asked, count);
    if (flags & GR_TEXTURE_NO_MIPS)
        return 1;
    return count;
}

// Stores format, size and levels and fills the pixels from the first `given` levels of
// `data`; the rest are generated. True when `data` itself was kept.
bool Install(CIGrTexture2dData * texture, ImgBuffer * data, ImgFormat format, ImgSize size, uint32_t given,
             uint32_t count, bool transfer) {
    // The pointer is overwritten below, so old pixels must be freed by the caller first or they
    // would leak.
    ASSERT(!texture->pixels);
    // Levels that cannot be made are not asked for.
    if (data && given < count && !ImgMipHasKernel(format))
        count = given;
    // Adoption needs a buffer that is handed over, holds every level wanted and passes validation
    // for this exact layout. Otherwise the pixels are copied: with 1 level given and 5 wanted, 1
    // is copied and 4 are generated.
    bool adopt = transfer && data && given >= count && ImgMemValidate(data, format, size, count, 0);
    texture->format = format;
    texture->size = size;
    texture->levels = count;
    if (adopt) {
        texture->pixels = data;
    } else if (data && !(texture->flags & GR_TEXTURE_RENDER_TARGET)) {
        texture->pixels = ImgMemAlloc(format, size, count, nullptr);
        uint32_t copied = std::min(count, given);
        IGrImage::ConvertChain(texture->pixels, nullptr, format, data, nullptr, format, size, copied, 0, nullptr);
        if (transfer)
            ImgMemFree(data);
        // Generation starts after the copied levels, so mips supplied by the caller are kept as
        // they are.
        if (copied < count)
            ImgMipGenerate(texture->pixels, format, size, nullptr, copied, count);
    }
    texture->initialised = true;
    texture->MarkChanged();
    // Operations may have been queued before there were pixels to work on. IsReady stays false
    // until the queue is empty too.
    RunQueue(texture, false);
    return adopt;
}

} // namespace IGrTex

CIGrTexture2dData::CIGrTexture2dData(uint32_t textureFlags) : CIGrTextureData(textureFlags) {
    ++IGrTex::s_live2d;
}

CIGrTexture2dData::~CIGrTexture2dData() {
    ASSERT(IGrTex::s_live2d);
    --IGrTex::s_live2d;
    IGrTex::DropQueue(this);
    FreePixels();
    if (file)
        IGrTex::DestroyFile(file);
    // Both lists run through links inside this object, so a texture left linked would leave them
    // pointing into freed memory.
    ListUnlink(&workLink);
    ListUnlink(&dirtyLink);
}

void CIGrTexture2dData::FreePixels() {
    if (pixels)
        ImgMemFree(pixels);
    // Null is what GetInfo, GetFormat and ReloadIfReleased test for, and what Install asserts.
    pixels = nullptr;
}

bool CIGrTexture2dData::Initialise(ImgBuffer * data, ImgFormat imageFormat, ImgSize imageSize, uint32_t levelsGiven,
                                   uint32_t levelCount, bool transfer) {
    if ((flags & GR_TEXTURE_CURSOR) && (imageSize.width != 32 || imageSize.height != 32)) {
        LogPrintA(LOG_LEVEL_ERROR, "Cursor dimensions must be %ux%u", 32u, 32u);
        // A refused buffer that was handed over is freed here, so the caller must not touch it
        // again. The false returned does not tell a refusal from a plain copy.
        if (transfer && data)
            ImgMemFree(data);
        return false;
    }
    return IGrTex::Install(this, data, imageFormat, imageSize, levelsGiven, IGrTex::LevelCount(flags, imageSize, levelCount),
                           transfer);
}

// The shared constant block may lose its const here because transfer is false: Install only reads
// it and copies it into an allocation of the texture's own.
void CIGrTexture2dData::InstallPlaceholder() {
    uint8_t * table[] = {const_cast<uint8_t *>(IGrTex::PLACEHOLDER), nullptr};
    IGrTex::Install(this, table, IMG_DXT1, {4, 4}, 1, 1, false);
}

// The id is released once per round of changes; further calls do nothing until GetInfo clears the
// flag.
void CIGrTexture2dData::MarkChanged() {
    if (changed)
        return;
    changed = true;
    // The whole image will be sent again, so a pending rectangle is pointless.
    ListUnlink(&dirtyLink);
    GrIdRelease(GR_KIND_TEXTURE, Id());
}

void CIGrTexture2dData::AddDirty(const GrIdRect & rect) {
    if (changed)
        return;
    if (IGrTex::Linked(dirtyLink)) {
        // One box covers all the changes, including untouched texels between them: left, top,
        // right, bottom of 0, 0, 8, 8 joined with 16, 4, 32, 12 becomes 0, 0, 32, 12.
        dirty = {std::min(dirty.left, rect.left), std::min(dirty.top, rect.top), std::max(dirty.right, rect.right),
                 std::max(dirty.bottom, rect.bottom)};
        return;
    }
    // An unlinked texture may still hold the rectangle of an earlier flush, so it is overwritten
    // here and not merged.
    dirty = rect;
    ListLinkTail(&IGrTex::DirtyList(), this);
}

void GrTextureFlushDirty() {
    TList<CIGrTexture2dData> & list = IGrTex::DirtyList();
    while (CIGrTexture2dData * texture = list.Head()) {
        GrIdUpdateTexture(texture->Id(), texture->dirty);
        ListRemove(&list, texture);
    }
}

void CIGrTexture2dData::AttachRef(CIGrTextureRef * ref, bool makePrimary) {
    CountRef(ref, makePrimary);
}

void CIGrTexture2dData::DetachRef(CIGrTextureRef * ref) {
    if (UncountRef(ref))
        IGrTex::DiscardUnobserved(this);
    // Dropping the reference may destroy the object, so this has to be the last step.
    Release();
}

// False means that other records share the data, and the caller must write to a clone. With a
// single record the texture leaves the name cache, so that a later load of the same name does not
// find the altered pixels.
bool CIGrTexture2dData::PrepareWrite() {
    if (refCount > 1)
        return false;
    IGrTex::LeaveCache(this);
    return true;
}

CIGrTextureData * CIGrTexture2dData::Clone(uint32_t cloneFlags) {
    ASSERT(!(flags & GR_TEXTURE_RELOADABLE));
    auto * copy = new CIGrTexture2dData(cloneFlags);
    copy->valid = valid;
    // A source still loading, or with writes queued, has no final pixels yet, so the copy is
    // queued and the clone is returned unfilled.
    if (IsReady())
        copy->CopyFrom(this);
    else
        IGrTex::QueueCopy(copy, this);
    return copy;
}

// The level count follows this texture's own flags, not the source's. A source with 1 level gets a
// full chain here if the format has a mip kernel, while a GR_TEXTURE_NO_MIPS target takes only
// level 0 of a longer chain.
void CIGrTexture2dData::CopyFrom(CIGrTexture2dData * source) {
    ASSERT((flags & GR_TEXTURE_WRITABLE) && !(flags & GR_TEXTURE_RENDER_TARGET));
    FreePixels();
    size = source->size;
    format = source->format;
    levels = (flags & GR_TEXTURE_NO_MIPS) ? 1 : ImgCalcMaxLevels(size);
    if (source->levels < levels && !ImgMipHasKernel(format))
        levels = source->levels;
    if (source->pixels) {
        pixels = ImgMemAlloc(format, size, levels, nullptr);
        uint32_t copied = std::min(levels, source->levels);
        IGrImage::ConvertChain(pixels, nullptr, format, source->pixels, nullptr, format, size, copied, 0, nullptr);
        if (copied < levels)
            ImgMipGenerate(pixels, format, size, nullptr, copied, levels);
    }
    initialised = true;
    MarkChanged();
}

// The load comes first because the queued operations work on the pixels it installs.
void CIGrTexture2dData::Complete() {
    IGrTex::FinishLoad(this);
    IGrTex::RunQueue(this, true);
}

void CIGrTexture2dData::ReloadIfReleased() {
    if (!pixels && valid && (flags & GR_TEXTURE_RELOADABLE) && file)
        IGrTex::Reload(this, true);
}

void CIGrTexture2dData::GetInfo(ImgSize * outSize, uint32_t * outLevels, uint32_t * outFlags) {
    if (!IsReady())
        Complete();
    // Cleared only after Complete, since finishing a load marks the texture as changed.
    changed = false;
    ReloadIfReleased();
    // Without pixels the answer describes the placeholder, matching the block and format that
    // DdiTextureBltAll then sends.
    if (!pixels && !(flags & GR_TEXTURE_RENDER_TARGET)) {
        *outSize = {4, 4};
        *outLevels = 1;
    } else {
        *outSize = size;
        *outLevels = levels;
    }
    *outFlags = flags;
}

ImgFormat CIGrTexture2dData::GetFormat() {
    if (pixels)
        return format;
    ReloadIfReleased();
    if (!pixels && !(flags & GR_TEXTURE_RENDER_TARGET))
        return IMG_DXT1;
    return format;
}

// Frees only the pixels; size, format and levels stay. Queued operations would still need the
// pixels, hence the empty queue, and the file record must exist because ReloadIfReleased reads
// through it.
void CIGrTexture2dData::ReleaseData() {
    ASSERT(queue.empty());
    ASSERT((flags & GR_TEXTURE_RELOADABLE) && !(flags & (GR_TEXTURE_KEEP_DATA | GR_TEXTURE_WRITABLE)));
    // A failed load keeps its placeholder: a missing file left no record to read it from again.
    if (!valid)
        return;
    ASSERT(file);
    FreePixels();
}

bool CIGrTexture2dData::SaveImage(const wchar_t name[]) {
    // Released pixels are not read back for saving; the call just fails.
    if (!pixels)
        return false;
    return GrImageSaveFile(name, pixels, nullptr, format, size, levels);
}
