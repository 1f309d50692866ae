// Textures loaded by name: the name cache, reads spread over frames, and reloads.
#include "Base/rtl/File.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTexInt.h"

#include <cstdio>
#include <string>

// Loads textures by name and shares one record between requests for the same name and mip choice.
// GrTextureLoad finds or adds a record, and a new one is linked on the cache's pending list and
// gets a first LoadStep at once. A file that is not complete stays on that list, and
// GrTextureFrameWork tries it again through RunLoaderPass before it runs queued texture work.
// Being linked as pending is what marks a load as unfinished. Decoding, installing and failing go
// through function pointers in the cache, so the stepping code does not depend on the texture
// kind.
CIGrTextureFile::CIGrTextureFile(CIGrTextureCache * owner, const wchar_t fileName[], uint32_t key,
                                 CIGrTextureData * texture)
    : cache(owner), name(fileName), mipKey(key), lastPass(owner->pass), data(texture) {}

CIGrTextureFile::~CIGrTextureFile() {
    // The file is open only while a load is under way; LoadStep and FailLoad null it after
    // closing, so it is not closed twice.
    if (file)
        HandleClose(file);
}

namespace IGrTex {

// Each pending file is looked at once in this many passes; a pass stops after this many bytes.
constexpr uint32_t PASS_INTERVAL = 10;
constexpr uint32_t PASS_BYTES = 65535;

bool Decode2d(uint32_t bytes, const void * data, void ** image, ImgFormat * format, ImgSize * size,
              uint32_t * levels) {
    ImgBuffer * buffer = nullptr;
    bool decoded = GrImageDecode(bytes, data, &buffer, nullptr, format, size, levels);
    *image = buffer;
    return decoded;
}

// LoadStep frees the image only when it does not get here; the final true hands the buffer over to
// the texture. The level count serves both as levels given and levels wanted.
void Install2d(CIGrTextureData * texture, void * image, ImgFormat format, ImgSize size, uint32_t levels) {
    static_cast<CIGrTexture2dData *>(texture)->Initialise(static_cast<ImgBuffer *>(image), format, size, levels,
                                                          levels, true);
}

// Clearing valid makes later blits, level removals and per-pixel writes return early instead of
// working on the placeholder.
void Fail2d(CIGrTextureData * data) {
    auto * texture = static_cast<CIGrTexture2dData *>(data);
    texture->valid = false;
    texture->FreePixels();
    texture->InstallPlaceholder();
}

CIGrTextureCache & Cache() {
    static CIGrTextureCache s_cache{"Texture '%s' file not found", "Texture '%s' format unrecognized", false,
                                    Decode2d, Install2d, Fail2d};
    return s_cache;
}

// The name in messages: an archive file's id, else the file name.
std::string ShownName(const std::wstring & name) {
    char text[1024];
    // An id of 0 means an ordinary file name. The width of 8 includes the prefix, so id 0x1234
    // prints as 0x001234.
    if (uint32_t id = FileNameToId(name.c_str()))
        std::snprintf(text, sizeof(text), "%#08x", id);
    else
        StrWideToUtf8(text, name.c_str(), sizeof(text));
    return text;
}

// One level-2 line; the texture becomes invalid and shows the placeholder.
void FailLoad(CIGrTextureFile * record, const char message[]) {
    std::string line = message;
    // The message must contain "%s": without it find gives npos and replace throws. The finished
    // line is logged as an argument, so a percent sign in a file name is not read as a format.
    line.replace(line.find("%s"), 2, ShownName(record->name));
    LogPrintA(LOG_LEVEL_ERROR, "%s", line.c_str());
    // LoadStep may have unlinked the record and closed its file already, so both steps here have
    // to bear being repeated.
    ListUnlink(&record->pendingLink);
    if (record->file)
        HandleClose(record->file);
    record->file = nullptr;
    record->cache->fail(record->data);
}

} // namespace IGrTex

// Returns false only when a file outside the archive cannot be opened, and the caller then drops a
// fresh record. Waiting, a failed decode and a bad size all return true. bytesRead is added to,
// not set, so that a pass can sum over several records.
bool IGrTex::LoadStep(CIGrTextureFile * record, bool force, uint32_t * bytesRead) {
    CIGrTextureCache & cache = *record->cache;
    if (!Linked(record->pendingLink))
        return true;
    if (!record->file) {
        uint32_t error = 0;
        record->file = FileOpen(record->name.c_str(), FILE_OPEN_READ, &error);
        if (!record->file) {
            // An archive file may arrive later.
            if (FileNameToId(record->name.c_str()))
                return true;
            FailLoad(record, cache.notFound);
            return false;
        }
        ListLinkTail(&cache.pending, record);
    }
    if (!force && !FileIsComplete(record->file))
        return true;
    uint32_t bytes = 0;
    const uint8_t * data = FileRead(record->file, &bytes);
    // A failed read still goes to the decoder, with a count that agrees with the null pointer.
    if (!data)
        bytes = 0;
    if (bytesRead)
        *bytesRead += bytes;
    void * image = nullptr;
    ImgFormat format;
    ImgSize size;
    uint32_t levels;
    bool decoded = cache.decode(bytes, data, &image, &format, &size, &levels);
    // A failed decode must leave no image, because the failure path below frees none.
    ASSERT(decoded == (image != nullptr));
    // Freeing the data needs the file handle, so it comes before the close.
    if (data)
        FileFreeData(record->file, data);
    HandleClose(record->file);
    record->file = nullptr;
    // From here the load counts as over: LoadStep returns at once for this record until Reload
    // links it again.
    ListUnlink(&record->pendingLink);
    if (!decoded) {
        FailLoad(record, cache.unrecognized);
        return true;
    }
    if (const char * problem = SizeProblem(size, cache.cube)) {
        // The image has not been handed to install yet, so it is still this function's to free.
        ImgMemFree(image);
        FailLoad(record, problem);
        return true;
    }
    cache.install(record->data, image, format, size, levels);
    return true;
}

namespace IGrTex {

// Flags of a later load of the same name; a texture that must keep its pixels stops being
// reloadable, and reads its file again when they were released.
void AddFlags(CIGrTexture2dData * texture, uint32_t flags) {
    // The test needs the flags as they were, so the reload is decided before the new ones are
    // merged in.
    if ((texture->flags & GR_TEXTURE_RELOADABLE) && (flags & (GR_TEXTURE_WRITABLE | GR_TEXTURE_KEEP_DATA))) {
        if (texture->valid && !texture->pixels && texture->file)
            Reload(texture, false);
        texture->flags &= ~GR_TEXTURE_RELOADABLE;
    }
    texture->flags |= flags;
    // These flags do not pass through DeriveFlags, so its rule that writable implies kept data is
    // repeated here.
    if (flags & GR_TEXTURE_WRITABLE)
        texture->flags |= GR_TEXTURE_KEEP_DATA;
}

} // namespace IGrTex

// mipKey keeps the entries with and without mips apart. It flips the lowest bit of the hash, so a
// name hashing to 0x10 is sought at 0x10 without mips and at 0x11 with them, and it is compared as
// well because different names can share a hash.
CIGrTextureFile * IGrTex::CacheFind(CIGrTextureCache & cache, const wchar_t name[], uint32_t flags) {
    uint32_t mipKey = (flags & GR_TEXTURE_NO_MIPS) ? 0 : 1;
    return cache.table.Find(StrHashW(name) ^ mipKey, [&](const CIGrTextureFile & entry) {
        return entry.mipKey == mipKey && !StrCmpIW(entry.name.c_str(), name);
    });
}

// The key must be formed exactly as in CacheFind. Linking the record as pending is what lets the
// first LoadStep do anything.
CIGrTextureFile * IGrTex::CacheAdd(CIGrTextureCache & cache, const wchar_t name[], uint32_t flags,
                                   CIGrTextureData * texture) {
    uint32_t mipKey = (flags & GR_TEXTURE_NO_MIPS) ? 0 : 1;
    auto * record = new CIGrTextureFile(&cache, name, mipKey, texture);
    HashInsert(&cache.table, record, StrHashW(name) ^ mipKey);
    ListLinkTail(&cache.pending, record);
    return record;
}

HGrTexture GrTextureLoad(const wchar_t name[], uint32_t flags) {
    ASSERT(PropIsInteractive());
    ASSERT(name);
    ASSERT(!(flags & GR_TEXTURE_TRANSFER));
    CIGrTextureCache & cache = IGrTex::Cache();
    CIGrTextureFile * record = IGrTex::CacheFind(cache, name, flags);
    bool fresh = !record;
    if (fresh)
        record = IGrTex::CacheAdd(cache, name, flags, new CIGrTexture2dData(flags));
    else
        IGrTex::AddFlags(static_cast<CIGrTexture2dData *>(record->data), flags);
    auto * texture = static_cast<CIGrTexture2dData *>(record->data);
    bool writable = flags & GR_TEXTURE_WRITABLE;
    // Each writable load gets its own reference, which WriteThrough can move to a copy without
    // affecting other handles; read-only loads share the primary one. AddFlags has to run before
    // this, as CountRef accepts a second reference only on a writable texture.
    CIGrTextureRef * ref = writable || !texture->primary ? IGrTex::RefCreate(texture, !writable) : texture->primary;
    HGrTexture handle = IGrTex::HandleFor(ref);
    if (fresh) {
        // The handle is returned even if the load fails, and then shows the placeholder.
        // texture->file is set only for a record that is kept, so it never points to the deleted
        // one.
        if (IGrTex::LoadStep(record, false, nullptr))
            texture->file = record;
        else
            delete record;
    }
    return handle;
}

// The result says that a forced step was made, not that it succeeded. An archive file that could
// not be opened yet gives false.
bool IGrTex::FinishLoad(CIGrTextureData * texture) {
    if (!texture->file || !texture->file->file || texture->initialised)
        return false;
    LoadStep(texture->file, true, nullptr);
    return true;
}

void IGrTex::Reload(CIGrTexture2dData * texture, bool wait) {
    ASSERT(texture->file);
    // Queued operations wait for initialised, so they hold until the pixels are back.
    texture->initialised = false;
    ListLinkTail(&Cache().pending, texture->file);
    // The first load closed the file: the step opens it again.
    if (wait)
        LoadStep(texture->file, true, nullptr);
}

void IGrTex::LeaveCache(CIGrTexture2dData * texture) {
    CIGrTextureFile * record = texture->file;
    if (!record)
        return;
    // A pending record only leaves the table, so its name is no longer found, but the texture
    // keeps it; a finished one is deleted here.
    if (Linked(record->pendingLink)) {
        HashRemove(&Cache().table, record);
        return;
    }
    texture->file = nullptr;
    delete record;
}

void IGrTex::DestroyFile(CIGrTextureFile * file) {
    delete file;
}

void IGrTex::RunLoaderPass(CIGrTextureCache & cache) {
    ++cache.pass;
    uint32_t bytes = 0;
    while (CIGrTextureFile * record = cache.pending.Head()) {
        // A record looked at in pass 12 is due again in pass 22. The unsigned difference stays
        // right when the pass counter wraps.
        if (cache.pass - record->lastPass < PASS_INTERVAL)
            break;
        // Set before the step, so a record that is still waiting ends the loop when it comes round
        // to the head again.
        record->lastPass = cache.pass;
        // Moved before the step, because LoadStep unlinks a finished record and a later move would
        // make it pending again.
        ListLinkTail(&cache.pending, record);
        // A failure here leaves the placeholder and its log line, like any other.
        LoadStep(record, false, &bytes);
        // Tested after the read, so the last file may go well past the limit.
        if (bytes > PASS_BYTES)
            break;
    }
}

void GrTextureFrameWork() {
    IGrTex::RunLoaderPass(IGrTex::Cache());
    // What a screen asked for shows some frames later: the trace says when files wait and when
    // none is left.
    static bool s_waiting = false;
    const bool waiting = IGrTex::Cache().pending.Head() != nullptr;
    if (waiting != s_waiting) {
        s_waiting = waiting;
        LogPrintA(0, waiting ? "trace textures waiting" : "trace textures loaded");
    }
    // Runs after the loader, so a texture filled in this frame can take its queued writes in the
    // same frame.
    IGrTex::RunWorkPass();
}
