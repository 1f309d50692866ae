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

// One per distinct name and mip key.
class CIGrTextureFile {
public:
    CIGrTextureFile(const wchar_t fileName[], uint32_t key, uint32_t pass, CIGrTexture2dData * texture)
        : name(fileName), mipKey(key), lastPass(pass), data(texture) {}
    ~CIGrTextureFile() {
        if (file)
            HandleClose(file);
    }
    CIGrTextureFile(const CIGrTextureFile &) = delete;
    CIGrTextureFile & operator=(const CIGrTextureFile &) = delete;

    std::wstring        name;
    uint32_t            mipKey;  // 1 when the texture wants mip levels
    uint32_t            lastPass;
    CIGrTexture2dData * data;
    HFile               file = nullptr;
    CHashLink           hashLink;
    CListLink           pendingLink;
};

namespace IGrTex {

// Each pending file is looked at once in this many passes; a pass stops after this many bytes.
constexpr uint32_t PASS_INTERVAL = 10;
constexpr uint32_t PASS_BYTES = 65535;

struct CIGrTextureCache {
    THashTable<CIGrTextureFile> table{&CIGrTextureFile::hashLink};
    TList<CIGrTextureFile>      pending{&CIGrTextureFile::pendingLink};
    uint32_t                    pass = 0;
};

CIGrTextureCache & Cache() {
    static CIGrTextureCache s_cache;
    return s_cache;
}

// The name in messages: an archive file's id, else the file name.
std::string ShownName(const std::wstring & name) {
    char text[1024];
    if (uint32_t id = FileNameToId(name.c_str()))
        std::snprintf(text, sizeof(text), "%#08x", id);
    else
        StrWideToUtf8(text, name.c_str(), sizeof(text));
    return text;
}

// One level-2 line; the texture becomes invalid and shows the placeholder.
void FailLoad(CIGrTextureFile * record, const char message[]) {
    std::string line = message;
    line.replace(line.find("%s"), 2, ShownName(record->name));
    LogPrintA(LOG_LEVEL_ERROR, "%s", line.c_str());
    ListUnlink(&record->pendingLink);
    if (record->file)
        HandleClose(record->file);
    record->file = nullptr;
    CIGrTexture2dData * texture = record->data;
    texture->valid = false;
    texture->FreePixels();
    texture->InstallPlaceholder();
}

// One step of a record; false only when the file does not exist.
bool LoadStep(CIGrTextureFile * record, bool force, uint32_t * bytesRead) {
    if (!Linked(record->pendingLink))
        return true;
    if (!record->file) {
        uint32_t error = 0;
        record->file = FileOpen(record->name.c_str(), FILE_OPEN_READ, &error);
        if (!record->file) {
            // An archive file may arrive later.
            if (FileNameToId(record->name.c_str()))
                return true;
            FailLoad(record, "Texture '%s' file not found");
            return false;
        }
        ListLinkTail(&Cache().pending, record);
    }
    if (!force && !FileIsComplete(record->file))
        return true;
    uint32_t bytes = 0;
    const uint8_t * data = FileRead(record->file, &bytes);
    if (!data)
        bytes = 0;
    if (bytesRead)
        *bytesRead += bytes;
    ImgBuffer * image = nullptr;
    ImgFormat format;
    ImgSize size;
    uint32_t levels;
    bool decoded = GrImageDecode(bytes, data, &image, nullptr, &format, &size, &levels);
    ASSERT(decoded == (image != nullptr));
    if (data)
        FileFreeData(record->file, data);
    HandleClose(record->file);
    record->file = nullptr;
    ListUnlink(&record->pendingLink);
    if (!decoded) {
        FailLoad(record, "Texture '%s' format unrecognized");
        return true;
    }
    if (const char * problem = SizeProblem(size)) {
        ImgMemFree(image);
        FailLoad(record, problem);
        return true;
    }
    record->data->Initialise(image, format, size, levels, levels, true);
    return true;
}

// Flags of a later load of the same name; a texture that must keep its pixels stops being
// reloadable, and reads its file again when they were released.
void AddFlags(CIGrTexture2dData * texture, uint32_t flags) {
    if ((texture->flags & GR_TEXTURE_RELOADABLE) && (flags & (GR_TEXTURE_WRITABLE | GR_TEXTURE_KEEP_DATA))) {
        if (texture->valid && !texture->pixels && texture->file)
            Reload(texture, false);
        texture->flags &= ~GR_TEXTURE_RELOADABLE;
    }
    texture->flags |= flags;
    if (flags & GR_TEXTURE_WRITABLE)
        texture->flags |= GR_TEXTURE_KEEP_DATA;
}

} // namespace IGrTex

HGrTexture GrTextureLoad(const wchar_t name[], uint32_t flags) {
    ASSERT(PropIsInteractive());
    ASSERT(name);
    ASSERT(!(flags & GR_TEXTURE_TRANSFER));
    IGrTex::CIGrTextureCache & cache = IGrTex::Cache();
    uint32_t mipKey = (flags & GR_TEXTURE_NO_MIPS) ? 0 : 1;
    uint32_t hash = StrHashW(name) ^ mipKey;
    CIGrTextureFile * record = cache.table.Find(hash, [&](const CIGrTextureFile & entry) {
        return entry.mipKey == mipKey && !StrCmpIW(entry.name.c_str(), name);
    });
    bool fresh = !record;
    if (fresh) {
        record = new CIGrTextureFile(name, mipKey, cache.pass, new CIGrTexture2dData(flags));
        HashInsert(&cache.table, record, hash);
        ListLinkTail(&cache.pending, record);
    } else {
        IGrTex::AddFlags(record->data, flags);
    }
    CIGrTexture2dData * texture = record->data;
    bool writable = flags & GR_TEXTURE_WRITABLE;
    CIGrTextureRef * ref = writable || !texture->primary ? IGrTex::RefCreate(texture, !writable) : texture->primary;
    HGrTexture handle = IGrTex::HandleFor(ref);
    if (fresh) {
        if (IGrTex::LoadStep(record, false, nullptr))
            texture->file = record;
        else
            delete record;
    }
    return handle;
}

bool IGrTex::FinishLoad(CIGrTexture2dData * texture) {
    if (!texture->file || !texture->file->file || texture->initialised)
        return false;
    LoadStep(texture->file, true, nullptr);
    return true;
}

void IGrTex::Reload(CIGrTexture2dData * texture, bool wait) {
    ASSERT(texture->file);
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

void IGrTex::RunLoaderPass() {
    CIGrTextureCache & cache = Cache();
    ++cache.pass;
    uint32_t bytes = 0;
    while (CIGrTextureFile * record = cache.pending.Head()) {
        if (cache.pass - record->lastPass < PASS_INTERVAL)
            break;
        record->lastPass = cache.pass;
        ListLinkTail(&cache.pending, record);
        // A failure here leaves the placeholder and its log line, like any other.
        LoadStep(record, false, &bytes);
        if (bytes > PASS_BYTES)
            break;
    }
}

void GrTextureFrameWork() {
    IGrTex::RunLoaderPass();
    IGrTex::RunWorkPass();
}
