// The piece texture cache and the monster skin cache, both emptied with the last composite. A
// file not yet fetched is stood in for by its half-resolution companion scaled up; such a
// substitute is the caller's alone, so the next request after the file arrives loads it.
#include "AgentView/Composite/CpsTex.h"
#include "AgentView/Composite/Composite.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrImage.h"

#include <memory>

namespace ICpsCache {

constexpr uint32_t HALF_KEY = 0x80000000;
constexpr uint32_t LOAD_FLAGS = GR_TEXTURE_WRITABLE;
constexpr float SCALE_FILTER = 1.0f;

struct Entry {
    CHashLink  link;
    uint32_t   key = 0;
    HGrTexture texture = nullptr;
};

THashTable<Entry> & Table(bool skins) {
    static THashTable<Entry> pieces{&Entry::link}, monsterSkins{&Entry::link};
    return skins ? monsterSkins : pieces;
}

Entry * Find(bool skins, uint32_t key) {
    return HashFindKey4(&Table(skins), key, &Entry::key);
}

void Store(bool skins, uint32_t key, HGrTexture texture) {
    auto * entry = new Entry;
    entry->key = key;
    entry->texture = texture;
    HashInsert(&Table(skins), entry, HashKey32(key));
}

void Free(bool skins, Entry * entry) {
    HashRemove(&Table(skins), entry);
    HandleClose(entry->texture);
    delete entry;
}

void Empty(bool skins) {
    while (Entry * entry = Table(skins).Head())
        Free(skins, entry);
}

uint32_t Count(bool skins) {
    uint32_t n = 0;
    for (Entry * e = Table(skins).Head(); e; e = Table(skins).Next(e))
        ++n;
    return n;
}

// Without an archive (tools, tests) no file counts as fetched.
bool Present(uint32_t fileId) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(fileId, name);
    return FileHasDefaultArchive() && FileArchiveExistsName(nullptr, name);
}

HGrTexture Load(uint32_t fileId) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(fileId, name);
    // The texture system fetches a missing file itself.
    if (!Present(fileId))
        LogPrintA(LOG_LEVEL_ERROR, "Composite texture file %u missing.", fileId);
    HGrTexture texture = GrTextureLoad(name, LOAD_FLAGS);
    ASSERT(texture);
    return texture;
}

// Twice the companion's size: its top level scaled up 2:1 over its own levels; null when the
// companion is no image.
HGrTexture Substitute(uint32_t companion) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(companion, name);
    ImgBuffer * image = nullptr;
    ImgFormat format = IMG_FORMAT_COUNT;
    ImgSize size{};
    uint32_t levels = 0;
    if (!Present(companion) || !GrImageLoadFile(name, &image, nullptr, &format, &size, &levels))
        return nullptr;
    const ImgSize doubled = {size.width * 2, size.height * 2};
    ImgBuffer * target = GrImageAlloc(format, doubled, levels + 1, nullptr);
    GrImageScale(target, nullptr, format, doubled, image, nullptr, format, size, SCALE_FILTER);
    GrImageBlt(target + 1, nullptr, format, image, nullptr, format, size, levels, 0);
    HGrTexture texture = GrTextureCreate(target, format, doubled, levels + 1, LOAD_FLAGS);
    GrImageFree(target);
    GrImageFree(image);
    return texture;
}

} // namespace ICpsCache

using namespace ICpsCache;

HGrTexture CpsCacheGetTexture(uint32_t fileId, uint32_t mode, bool * substitute) {
    ASSERT(fileId);
    const bool half = mode & CPS_CACHE_HALF;
    const uint32_t key = half ? fileId | HALF_KEY : fileId;
    if (substitute)
        *substitute = false;
    if (const Entry * entry = Find(false, key))
        return HandleDuplicate(entry->texture);
    HGrTexture texture = nullptr;
    if (mode == (CPS_CACHE_HALF | CPS_CACHE_ALTERNATE)) {
        texture = Load(fileId);
        GrTextureRemoveLevel(texture, false);
    } else if (mode == CPS_CACHE_ALTERNATE && !Present(fileId)) {
        // Kept by the caller only: the full file replaces it on the first request after it arrives.
        if (HGrTexture made = Substitute(fileId + 1)) {
            if (substitute)
                *substitute = true;
            return made;
        }
        texture = Load(fileId);
    } else {
        texture = Load(half && !(mode & CPS_CACHE_ALTERNATE) ? fileId + 1 : fileId);
    }
    Store(false, key, texture);
    return HandleDuplicate(texture);
}

uint32_t CpsCacheCount() {
    return Count(false);
}

uint32_t CpsSkinCacheCount() {
    return Count(true);
}

HGrTexture CpsSkinCacheGet(uint32_t identity) {
    const Entry * entry = Find(true, identity);
    return entry ? HandleDuplicate(entry->texture) : nullptr;
}

void CpsSkinCachePut(uint32_t identity, HGrTexture texture) {
    Store(true, identity, HandleDuplicate(texture));
}

void CpsTextureCachesEmpty() {
    Empty(false);
    Empty(true);
}
