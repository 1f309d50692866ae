// Texture handles: reference records, the creation paths and copy on write.
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrTexInt.h"
#include "Engine/Image/ImgCalc.h"

namespace IGrTex {

// Connects handles to textures: a handle stands for a CIGrTextureRef, and the reference points to
// texture data that others may share. The creation functions make the reference first, fill the
// texture through Initialise and then usually wrap the reference in a handle. Before a write,
// WriteThrough asks PrepareWrite whether the data may be changed in place, and otherwise moves the
// reference to a clone so the others keep the old pixels. Each such move raises s_generation,
// which tells callers that some reference now points to other data.
uint32_t s_generation = 0;

// A power of two shares no bit with the number below it: 8 & 7 is 0, but 12 & 11 is 8. Zero would
// pass that test, so it is excluded first.
bool IsPowerOfTwo(uint32_t value) {
    return value && !(value & (value - 1));
}

CIGrTexture2dData * NewTexture(ImgFormat format, ImgSize size, uint32_t flags) {
    ASSERT(format < IMG_FORMAT_COUNT);
    ASSERT(!(ImgFmtGetFlags(format) & IMG_FMT_PALETTE));
    // Render targets (sheets of impostor pictures among them) may have any size.
    ASSERT((flags & GR_TEXTURE_RENDER_TARGET) || !SizeProblem(size));
    return new CIGrTexture2dData(flags);
}

CIGrTextureRef * CreateFromData(ImgBuffer * data, ImgFormat format, ImgSize size, uint32_t levelsGiven,
                                uint32_t flags) {
    ASSERT(data);
    ASSERT(levelsGiven);
    CIGrTexture2dData * texture = NewTexture(format, size, flags);
    CIGrTextureRef * ref = RefCreate(texture, true);
    // Transfer is read from the caller's flags, because DeriveFlags has removed it from the
    // texture's own.
    texture->Initialise(data, format, size, levelsGiven, levelsGiven, flags & GR_TEXTURE_TRANSFER);
    return ref;
}

CIGrTexture2dData * TargetOf(HGrTexture texture) {
    CIGrTexture2dData * found = Resolve2d(texture, nullptr);
    ASSERT(found->flags & GR_TEXTURE_RENDER_TARGET);
    return found;
}

// The order of the tests matters, since each may set a flag the next one reads: a cursor texture
// gets NO_MIPS and through it NO_REDUCTION. Transfer concerns only the creating call and is not
// kept.
uint32_t DeriveFlags(uint32_t flags) {
    flags &= ~GR_TEXTURE_TRANSFER;
    if (flags & (GR_TEXTURE_CURSOR | GR_TEXTURE_RENDER_TARGET))
        flags |= GR_TEXTURE_NO_MIPS;
    if (flags & GR_TEXTURE_NO_MIPS)
        flags |= GR_TEXTURE_NO_REDUCTION;
    if (flags & GR_TEXTURE_WRITABLE)
        flags |= GR_TEXTURE_KEEP_DATA;
    return flags;
}

} // namespace IGrTex

CIGrTextureData::CIGrTextureData(uint32_t textureFlags)
    : GrIdObject(GR_KIND_TEXTURE), flags(IGrTex::DeriveFlags(textureFlags)) {}

void CIGrTextureData::CountRef(CIGrTextureRef * ref, bool makePrimary) {
    // Only a writable texture may have several references; handles to a read-only one share a
    // single reference.
    ASSERT((flags & GR_TEXTURE_WRITABLE) || !refCount);
    // Two separate counts: AddRef keeps the object alive and is also used by queued operations,
    // while refCount counts only texture references.
    AddRef();
    ++refCount;
    if (makePrimary) {
        ASSERT(!primary);
        primary = ref;
    }
}

// True means the last reference has gone. The hold taken by CountRef is not released here.
bool CIGrTextureData::UncountRef(CIGrTextureRef * ref) {
    if (primary == ref)
        primary = nullptr;
    ASSERT(refCount);
    return !--refCount;
}

CIGrTextureRef::~CIGrTextureRef() {
    // The callback runs while the reference is still attached, so it can still reach the texture
    // data.
    if (release)
        release(this, argument);
    data->DetachRef(this);
}

// Returns null for a usable size, else a message whose '%s' FailLoad replaces with the name. Sides
// are tested separately, so 256x64 passes. The smallest side is 4; a side of 2 is reported as too
// small although it is a power of two.
const char * IGrTex::SizeProblem(ImgSize size, bool cube) {
    if (size.width <= 3 || size.height <= 3)
        return cube ? "Cube texture '%s' dimensions too small" : "Texture '%s' dimensions too small";
    if (!IsPowerOfTwo(size.width) || !IsPowerOfTwo(size.height))
        return cube ? "Cube texture '%s' dimensions not a power of two" : "Texture '%s' dimensions not a power of two";
    return nullptr;
}

CIGrTextureRef * IGrTex::RefCreate(CIGrTextureData * data, bool primary) {
    auto * ref = new CIGrTextureRef(data);
    data->AttachRef(ref, primary);
    return ref;
}

HGrTexture IGrTex::HandleFor(CIGrTextureRef * ref) {
    ASSERT(PropIsInteractive());
    return HandleCreate(ref, "HGrTexture", HandleKey("grtx"), nullptr, nullptr);
}

// The key must be the one HandleFor creates handles with.
CIGrTextureRef * GrTextureRefFromHandle(HGrTexture texture) {
    auto * ref = static_cast<CIGrTextureRef *>(HandleGetObject(texture, HandleKey("grtx")));
    ASSERT(ref);
    return ref;
}

CIGrTexture2dData * IGrTex::Resolve2d(HGrTexture texture, CIGrTextureRef ** outRef) {
    CIGrTextureRef * ref = GrTextureRefFromHandle(texture);
    // The cast below is valid only for this kind.
    ASSERT(ref->data->GetKind() == GR_TEXTURE_KIND_2D);
    if (outRef)
        *outRef = ref;
    return static_cast<CIGrTexture2dData *>(ref->data);
}

// Gives the texture to write to, which may differ from the one the handle had before, so a pointer
// resolved earlier must not be used for the write.
CIGrTexture2dData * IGrTex::WriteThrough(HGrTexture texture) {
    CIGrTextureRef * ref;
    Resolve2d(texture, &ref);
    if (!ref->data->PrepareWrite()) {
        CIGrTextureData * shared = ref->data;
        CIGrTextureData * copy = shared->Clone(shared->GetFlags());
        ref->data = copy;
        // The reference is attached to the clone before it leaves the old texture, and not as
        // primary, so the clone has no reference for read-only loads to share.
        copy->AttachRef(ref, false);
        shared->DetachRef(ref);
        ++s_generation;
    }
    auto * target = static_cast<CIGrTexture2dData *>(ref->data);
    ASSERT(target->flags & GR_TEXTURE_WRITABLE);
    return target;
}

CIGrTexture2dData * IGrTex::FromId(uint32_t id) {
    auto * data = static_cast<CIGrTextureData *>(GrObjectFromId(GR_KIND_TEXTURE, id));
    ASSERT(data->GetKind() == GR_TEXTURE_KIND_2D);
    return static_cast<CIGrTexture2dData *>(data);
}

HGrTexture GrTextureCreate(ImgBuffer * data, ImgFormat format, ImgSize size, uint32_t levelsGiven, uint32_t flags) {
    ASSERT(PropIsInteractive());
    return IGrTex::HandleFor(IGrTex::CreateFromData(data, format, size, levelsGiven, flags));
}

// Returns a counted reference instead of a handle; the caller has to release it.
CIGrTextureRef * IGrTextureCreate(ImgBuffer * data, ImgFormat format, ImgSize size, uint32_t levelsGiven,
                                  uint32_t flags) {
    CIGrTextureRef * ref = IGrTex::CreateFromData(data, format, size, levelsGiven, flags);
    ref->AddRef();
    return ref;
}

// The texture is always writable and starts without data. A level count other than 0 is accepted
// only together with GR_TEXTURE_LEVEL_COUNT.
HGrTexture GrTextureCreateEmpty(ImgFormat format, ImgSize size, uint32_t levels, uint32_t flags) {
    ASSERT(PropIsInteractive());
    ASSERT(!levels || (flags & GR_TEXTURE_LEVEL_COUNT));
    CIGrTexture2dData * texture = IGrTex::NewTexture(format, size, flags | GR_TEXTURE_WRITABLE);
    CIGrTextureRef * ref = IGrTex::RefCreate(texture, true);
    texture->Initialise(nullptr, format, size, 0, levels, false);
    return IGrTex::HandleFor(ref);
}

HGrTexture GrTextureCreateTarget(ImgSize size, ImgFormat format, bool preload) {
    ASSERT(PropIsInteractive());
    ASSERT(format < IMG_FORMAT_COUNT);
    // The target flag makes the write operations refuse this texture, and DeriveFlags adds NO_MIPS
    // to match the single level.
    auto * texture = new CIGrTexture2dData(GR_TEXTURE_RENDER_TARGET | GR_TEXTURE_LEVEL_COUNT | GR_TEXTURE_NO_REDUCTION |
                                           (preload ? uint32_t(GR_TEXTURE_PRELOAD) : 0u));
    CIGrTextureRef * ref = IGrTex::RefCreate(texture, true);
    texture->Initialise(nullptr, format, size, 0, 1, false);
    return IGrTex::HandleFor(ref);
}

HGrTexture GrTextureCreateRenderTarget(ImgSize size, bool alpha) {
    return GrTextureCreateTarget(size, alpha ? IMG_ARGB_8888 : IMG_XRGB_8888, false);
}

void GrTextureResizeTarget(HGrTexture texture, ImgSize size, ImgFormat format) {
    ASSERT(format < IMG_FORMAT_COUNT);
    CIGrTexture2dData * target = IGrTex::TargetOf(texture);
    // The new size and format are in place before the id is released; the texture object and its
    // handles stay the same.
    target->size = size;
    target->format = format;
    GrIdRelease(GR_KIND_TEXTURE, target->Id());
}

HGrTexture GrTextureAddHandle(HGrTexture texture) {
    CIGrTextureRef * ref = GrTextureRefFromHandle(texture);
    // A writable texture gets a new reference, so a write through one handle can move it to a copy
    // without the other. A read-only one must reuse its reference, as CountRef allows no second.
    if (ref->data->GetFlags() & GR_TEXTURE_WRITABLE)
        ref = IGrTex::RefCreate(ref->data, false);
    return IGrTex::HandleFor(ref);
}

uint32_t GrTextureGetId(const CIGrTextureRef * ref) {
    return ref->data->Id();
}

void GrTextureComplete(const CIGrTextureRef * ref) {
    ref->data->Complete();
}

uint32_t GrTextureGetKind(const CIGrTextureRef * ref) {
    return ref->data->GetKind();
}

bool GrTextureIsReady(const CIGrTextureRef * ref) {
    return ref->data->IsReady();
}

uint32_t GrTextureGeneration() {
    return IGrTex::s_generation;
}
