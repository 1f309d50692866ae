// Inside the texture modules: data objects, reference records, queued operations and the
// helpers the texture sources share.
#pragma once
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrTexture.h"

#include <deque>
#include <string>

class CIGrTextureFile;
struct CIGrTextureCache;
struct CIGrTextureOp;

enum : uint32_t {
    GR_TEXTURE_KIND_2D   = 0,
    GR_TEXTURE_KIND_CUBE = 2,
};

// Base of the texture data objects; every one takes a texture id.
class CIGrTextureData : public GrIdObject {
public:
    // Keeps the flags with their derived bits.
    explicit CIGrTextureData(uint32_t flags);

    virtual void              AttachRef(CIGrTextureRef * ref, bool primary) = 0;
    virtual void              DetachRef(CIGrTextureRef * ref) = 0;
    virtual void              ReleaseData() = 0;
    virtual CIGrTextureData * Clone(uint32_t flags) = 0;
    virtual void              Complete() = 0;
    virtual void              GetInfo(ImgSize * size, uint32_t * levels, uint32_t * flags) = 0;
    virtual uint32_t          GetFlags() const = 0;
    virtual ImgFormat         GetFormat() = 0;
    virtual uint32_t          GetKind() const = 0;
    virtual bool              IsReady() const = 0;
    virtual bool              PrepareWrite() = 0;
    virtual bool              SaveImage(const wchar_t name[]) = 0;

    ImgSize           size{};  // level 0 (every face of a cube)
    CIGrTextureFile * file = nullptr;
    uint32_t          flags;
    ImgFormat         format = IMG_FORMAT_COUNT;
    uint32_t          levels = 0;
    uint32_t          refCount = 0;  // reference records attached
    CIGrTextureRef *  primary = nullptr;
    bool              initialised = false;
    bool              changed = false;
    bool              valid = true;

protected:
    // Counts a record (a read-only texture has only one) and takes a reference on the object.
    void CountRef(CIGrTextureRef * ref, bool makePrimary);
    // Uncounts it; true when it was the last. The caller drops the reference.
    bool UncountRef(CIGrTextureRef * ref);
};

class CIGrTexture2dData final : public CIGrTextureData {
public:
    explicit CIGrTexture2dData(uint32_t flags);
    ~CIGrTexture2dData() override;

    void              AttachRef(CIGrTextureRef * ref, bool primary) override;
    void              DetachRef(CIGrTextureRef * ref) override;
    void              ReleaseData() override;
    CIGrTextureData * Clone(uint32_t flags) override;
    void              Complete() override;
    void              GetInfo(ImgSize * size, uint32_t * levels, uint32_t * flags) override;
    uint32_t          GetFlags() const override { return flags; }
    ImgFormat         GetFormat() override;
    uint32_t          GetKind() const override { return GR_TEXTURE_KIND_2D; }
    bool              IsReady() const override { return initialised && queue.empty(); }
    bool              PrepareWrite() override;
    bool              SaveImage(const wchar_t name[]) override;

    // Installs pixels (or none); true when a transferred buffer was adopted.
    bool Initialise(ImgBuffer * data, ImgFormat format, ImgSize size, uint32_t levelsGiven, uint32_t levelCount,
                    bool transfer);
    // The transparent 4 x 4 "DXT1" image.
    void InstallPlaceholder();
    // The whole texture must be sent again: every device drops it.
    void MarkChanged();
    void AddDirty(const GrIdRect & rect);
    // Takes the source's size and format and copies its pixels.
    void CopyFrom(CIGrTexture2dData * source);
    // A released reloadable texture reads its file again at once.
    void ReloadIfReleased();
    void FreePixels();

    ImgBuffer *                pixels = nullptr;
    GrIdRect                   dirty{};
    std::deque<CIGrTextureOp *> queue;
    CListLink                  workLink;   // textures with queued work
    CListLink                  dirtyLink;  // textures with a changed rectangle
};

// A cube: six square faces of one format, size and level count; read-only.
class CIGrTextureCubeData final : public CIGrTextureData {
public:
    explicit CIGrTextureCubeData(uint32_t flags);
    ~CIGrTextureCubeData() override;

    void              AttachRef(CIGrTextureRef * ref, bool primary) override;
    void              DetachRef(CIGrTextureRef * ref) override;
    void              ReleaseData() override {}
    CIGrTextureData * Clone(uint32_t flags) override;
    void              Complete() override {}
    void              GetInfo(ImgSize * size, uint32_t * levels, uint32_t * flags) override;
    uint32_t          GetFlags() const override { return flags; }
    ImgFormat         GetFormat() override;
    uint32_t          GetKind() const override { return GR_TEXTURE_KIND_CUBE; }
    bool              IsReady() const override { return initialised; }
    bool              PrepareWrite() override { return false; }
    bool              SaveImage(const wchar_t[]) override { return false; }

    // Installs six faces (or none); true when a transferred face buffer was adopted.
    bool Initialise(ImgBuffer * const data[], ImgFormat format, ImgSize size, uint32_t levelsGiven,
                    uint32_t levelCount, bool transfer);
    // Six faces of the transparent 4 x 4 "DXT1" image.
    void InstallPlaceholder();
    void MarkChanged();
    void FreeFaces();

    ImgBuffer ** faces = nullptr;  // six level tables in one block
};

// What a texture handle points to.
class CIGrTextureRef : public CRefCounted {
public:
    using ReleaseProc = void (*)(CIGrTextureRef * ref, void * argument);

    explicit CIGrTextureRef(CIGrTextureData * texture) : data(texture) {}
    ~CIGrTextureRef() override;

    CIGrTextureData * data;
    ReleaseProc       release = nullptr;
    void *            argument = nullptr;
};

enum GrTextureOpType : uint32_t {
    GR_TEXTURE_OP_ADJUST_COLOR = 1,
    GR_TEXTURE_OP_BLT          = 3,
    GR_TEXTURE_OP_COPY         = 4,
    GR_TEXTURE_OP_REMOVE_LEVEL = 7,
    GR_TEXTURE_OP_UNPACK       = 8,
};

// One queued write; it holds a reference on its source.
struct CIGrTextureOp {
    GrTextureOpType     type;
    CIGrTexture2dData * source = nullptr;
    CIGrTexture2dData * target = nullptr;
    uint32_t            x = 0;
    uint32_t            y = 0;
    ImgRect             rect{};
    uint32_t            levelOffset = 0;
    ImgBltMode          mode = 0;
    bool                notify = false;
    // Brightness, contrast, hue angle, saturation, grey scale.
    float               colour[5] = {};
    uint32_t            key = 0;
};

// One per distinct name and mip key of a name cache.
class CIGrTextureFile {
public:
    CIGrTextureFile(CIGrTextureCache * owner, const wchar_t fileName[], uint32_t key, CIGrTextureData * texture);
    ~CIGrTextureFile();
    CIGrTextureFile(const CIGrTextureFile &) = delete;
    CIGrTextureFile & operator=(const CIGrTextureFile &) = delete;

    CIGrTextureCache * cache;
    std::wstring       name;
    uint32_t           mipKey;  // 1 when the texture wants mip levels
    uint32_t           lastPass;
    CIGrTextureData *  data;
    HFile              file = nullptr;
    CHashLink          hashLink;
    CListLink          pendingLink;
};

// A name cache: its records, those still to read, and what its kind of texture does with a file.
struct CIGrTextureCache {
    const char * notFound;
    const char * unrecognized;
    bool         cube;  // which size messages
    // A file's bytes decoded by their content into an image (a buffer, or a cube's face table).
    bool (*decode)(uint32_t bytes, const void * data, void ** image, ImgFormat * format, ImgSize * size,
                   uint32_t * levels);
    // Installs a decoded image, taking it over.
    void (*install)(CIGrTextureData * texture, void * image, ImgFormat format, ImgSize size, uint32_t levels);
    // A failed load: the texture becomes invalid and shows the placeholder.
    void (*fail)(CIGrTextureData * texture);
    THashTable<CIGrTextureFile> table{&CIGrTextureFile::hashLink};
    TList<CIGrTextureFile>      pending{&CIGrTextureFile::pendingLink};
    uint32_t                    pass = 0;
};

namespace IGrTex {

// The one block of the transparent 4 x 4 "DXT1" placeholder.
extern const uint8_t PLACEHOLDER[8];

inline bool Linked(const CListLink & link) {
    return link.prev != &link;
}

// A new 2-D data object, without pixels; fatal for a format or size textures cannot have.
CIGrTexture2dData * NewTexture(ImgFormat format, ImgSize size, uint32_t flags);
// A new record attached to the data object, with no reference taken yet.
CIGrTextureRef *    RefCreate(CIGrTextureData * data, bool primary);
HGrTexture          HandleFor(CIGrTextureRef * ref);
// A 2-D texture behind a handle (fatal for cubes), with its record.
CIGrTexture2dData * Resolve2d(HGrTexture texture, CIGrTextureRef ** ref);
CIGrTexture2dData * FromId(uint32_t id);
// The target of a write through a handle: copied first when shared; it must be writable.
CIGrTexture2dData * WriteThrough(HGrTexture texture);
// The message of a size that fails the texture size check, or null.
const char *        SizeProblem(ImgSize size, bool cube = false);
// Levels a texture gets: an explicit count when its flags honour one, one without mips, else the full chain.
uint32_t            LevelCount(uint32_t flags, ImgSize size, uint32_t asked);
// One level into a back end's memory; the converter steps taken, 0 when the registry has no way.
uint32_t            BltLevel(void * dst, uint32_t dstFormat, uint32_t dstPitch, const uint8_t * src, ImgFormat srcFormat,
                             ImgSize size);

// The queue (texture operations).
TList<CIGrTexture2dData> & WorkList();
void                RunQueue(CIGrTexture2dData * texture, bool force);
void                QueueCopy(CIGrTexture2dData * target, CIGrTexture2dData * source);
// The last record went: work nobody can observe is dropped from the tail.
void                DiscardUnobserved(CIGrTexture2dData * texture);
// At destruction: every operation left goes.
void                DropQueue(CIGrTexture2dData * texture);
void                RunWorkPass();

// Loading (the name caches).
// The record of (name, mip setting), or null.
CIGrTextureFile *   CacheFind(CIGrTextureCache & cache, const wchar_t name[], uint32_t flags);
// A new pending record of (name, mip setting) loading into the texture.
CIGrTextureFile *   CacheAdd(CIGrTextureCache & cache, const wchar_t name[], uint32_t flags, CIGrTextureData * texture);
// One step of a record; false only when the file does not exist.
bool                LoadStep(CIGrTextureFile * record, bool force, uint32_t * bytesRead);
void                RunLoaderPass(CIGrTextureCache & cache);
// A pending load finished at once; false when there was none to finish.
bool                FinishLoad(CIGrTextureData * texture);
void                Reload(CIGrTexture2dData * texture, bool wait);
// A texture about to be written leaves the name cache.
void                LeaveCache(CIGrTexture2dData * texture);
void                DestroyFile(CIGrTextureFile * file);

} // namespace IGrTex
