/*
 * Fills two effect tables from files and turns an effect key into texture stages. ModelEffectsLoad
 * empties both tables, and ModelEffectsInitialize then reads a file, verifies it, converts its
 * codes in place and loads its textures and colours. ModelLookupEffect works straight on the
 * file's bytes through offsets, so `data` must stay unchanged while `header` points into it. A
 * null `header` marks an empty table, in which every lookup fails.
 */
#include "Engine/Model/MdlTex.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Model/MdlDecompAnim.h"

#include <cstdlib>
#include <cwchar>

namespace IMdlTex {

constexpr wchar_t DEFAULT_ART_ROOT[] = L"C:\\art\\";

// Refreshed by ReadArtRoot for each accepted file, before its textures are loaded.
wchar_t s_artRoot[MDL_ART_ROOT_CHARS] = L"C:\\art\\";

// Only a development build lets the environment move the art folder.
void ReadArtRoot() {
    const wchar_t * root = DEFAULT_ART_ROOT;
#ifdef OV_DEV
    if (const wchar_t * value = _wgetenv(L"ArtRoot"); value && value[0])
        root = value;
#endif
    // wcsncpy writes no terminator when the source fills the count, so the last element is set by
    // hand; a longer root is cut to 259 characters.
    std::wcsncpy(s_artRoot, root, MDL_ART_ROOT_CHARS - 1);
    s_artRoot[MDL_ART_ROOT_CHARS - 1] = 0;
}

void CloseAll(std::vector<HGrTexture> * textures) {
    // Null entries are possible, as the load loops store whatever the texture call returned.
    for (HGrTexture texture : *textures)
        if (texture)
            HandleClose(texture);
    textures->clear();
}

// With `byId` the word at `pos` is a file id. Otherwise it refers to a zero-terminated string of
// 16-bit units, which is joined to the art root.
HGrTexture LoadTexture(const uint8_t * data, size_t pos, bool byId) {
    wchar_t name[MDL_ART_ROOT_CHARS];
    if (byId) {
        FileIdToName(QmetGet<uint32_t>(data, pos), name);
    } else {
        std::wstring relative;
        for (size_t at = QmetTarget(data, pos); QmetGet<uint16_t>(data, at); at += 2)
            relative += wchar_t(QmetGet<uint16_t>(data, at));
        PathCombine(name, s_artRoot, relative.c_str(), MDL_ART_ROOT_CHARS);
    }
    return GrTextureLoad(name, 0);
}

} // namespace IMdlTex

ModelEffectTable::~ModelEffectTable() {
    ModelEffectTableReset(this);
}

// Built on the first call and accepts only files that name their textures by id;
// ModelEffectsNamedTable builds its table without that limit.
ModelEffectTable * ModelEffectsArchiveTable() {
    static ModelEffectTable s_table(true);
    return &s_table;
}

ModelEffectTable * ModelEffectsNamedTable() {
    static ModelEffectTable s_table(false);
    return &s_table;
}

const wchar_t * ModelEffectsArtRoot() {
    return IMdlTex::s_artRoot;
}

// Closes the textures and drops the bytes, so entry pointers handed out by ModelLookupEffect end
// here too.
void ModelEffectTableReset(ModelEffectTable * table) {
    IMdlTex::CloseAll(&table->fileTextures);
    IMdlTex::CloseAll(&table->colourTextures);
    table->header = nullptr;
    table->data.clear();
}

void ModelEffectsLoad(uint32_t fileId, const wchar_t * name) {
    ModelEffectTableReset(ModelEffectsArchiveTable());
    ModelEffectTableReset(ModelEffectsNamedTable());
    if (fileId) {
        wchar_t idName[FILE_NAME_CHARS];
        FileIdToName(fileId, idName);
        ModelEffectsInitialize(ModelEffectsArchiveTable(), idName);
    }
    if (name)
        ModelEffectsInitialize(ModelEffectsNamedTable(), name);
}

namespace IMdlTex {

void Refuse(const wchar_t * name) {
    LogPrintA(LOG_LEVEL_ERROR, "ModelEffectsInitialize() failed on file '%ls'", MdlShowName(name).c_str());
}

// The conversion writes into `data`, so the bytes may already be changed when the second check
// refuses them.
bool VerifyAndConvert(const wchar_t * name, uint8_t * data, size_t size, bool byIdOnly) {
    if (!QmetVerify(data, size, byIdOnly)) {
        Refuse(name);
        return false;
    }
    ModelEffectsConvertCodes(data);
    // Converted codes that land on the file's own structure must leave it whole.
    if (!QmetVerify(data, size, byIdOnly)) {
        Refuse(name);
        return false;
    }
    return true;
}

} // namespace IMdlTex

// Checks the header before anything else, then verifies and converts in place. No table is
// touched, so a caller can test bytes without loading them.
bool ModelEffectsAccept(const wchar_t * name, uint8_t * data, size_t size, bool byIdOnly) {
    if (!QmetCheckHeader(data, size)) {
        IMdlTex::Refuse(name);
        return false;
    }
    return IMdlTex::VerifyAndConvert(name, data, size, byIdOnly);
}

void ModelEffectsInitialize(ModelEffectTable * table, const wchar_t * name) {
    ModelEffectTableReset(table);
    uint8_t * data = nullptr;
    if (!ModelEffectsRead(name, &table->data, &data)) {
        IMdlTex::Refuse(name);
        table->data.clear();
        return;
    }
    if (!IMdlTex::VerifyAndConvert(name, data, table->data.size(), table->byIdOnly)) {
        table->data.clear();
        return;
    }
    // Set only after acceptance, as this pointer is what lets lookups read the table.
    table->header = data;
    IMdlTex::ReadArtRoot();
    QmetHeader h;
    std::memcpy(&h, data, sizeof h);
    const bool byId = h.flags & QMET_FLAG_BY_ID;
    const size_t textures = QmetTarget(data, offsetof(QmetHeader, textures));
    // Each result is stored, even a null one, so that a position in the list equals the index used
    // by the entries' stages.
    for (uint32_t i = 0; i < h.textureCount; ++i)
        table->fileTextures.push_back(IMdlTex::LoadTexture(data, textures + 4 * i, byId));
    const size_t colours = QmetTarget(data, offsetof(QmetHeader, colours));
    for (uint32_t i = 0; i < h.colourCount; ++i)
        table->colourTextures.push_back(GrBuildSolidTexture(QmetGet<uint32_t>(data, colours + 4 * i)));
}

// Appends to what earlier lookups left: `*stageCount` and `*resultFlags` must be initialised by
// the caller, and the flags are only added to.
bool ModelLookupEffect(const ModelEffectTable * table, uint32_t key, uint32_t * stageCount, ModelEffectStages * stages,
                       uint32_t projectionSlot, uint32_t * resultFlags, const uint8_t ** entry) {
    const uint8_t * data = table->header;
    if (!data)
        return false;
    // The position of the key among the keys is also the position of its entry.
    const int32_t index = QmetFindWord(data, QmetTarget(data, offsetof(QmetHeader, keys)),
                                       QmetGet<uint32_t>(data, offsetof(QmetHeader, keyCount)), key);
    if (index < 0)
        return false;
    // Two references are followed: the header's leads to an array of 4-byte references, and the
    // one at `index` leads to the entry. For index 3 that is the reference 12 bytes into the
    // array.
    const size_t at = QmetTarget(data, QmetTarget(data, offsetof(QmetHeader, entries)) + 4 * size_t(index));
    const auto flags = QmetGet<uint32_t>(data, at + offsetof(QmetEntry, flags));
    const auto n = QmetGet<uint32_t>(data, at + offsetof(QmetEntry, stageCount));
    const size_t kinds = QmetTarget(data, at + offsetof(QmetEntry, textureKinds));
    const size_t indexes = QmetTarget(data, at + offsetof(QmetEntry, textureIndexes));
    const size_t ops = QmetTarget(data, at + offsetof(QmetEntry, ops));
    const size_t stageFlags = QmetTarget(data, at + offsetof(QmetEntry, stageFlags));
    const size_t sources = QmetTarget(data, at + offsetof(QmetEntry, sources));
    // `i` counts the entry's stages and `*stageCount` the combined ones. With 15 stages present
    // and an entry of 3, one is appended, the other two are dropped, and the lookup still
    // succeeds.
    for (uint32_t i = 0; i < n && *stageCount < MDL_EFFECT_MAX_STAGES; ++i) {
        const uint32_t s = *stageCount;
        const auto index = QmetGet<uint32_t>(data, indexes + 4 * i);
        // The kind decides which list the index belongs to; a stage without a texture ignores its
        // index and gets null.
        switch (QmetGet<uint32_t>(data, kinds + 4 * i)) {
        case QMET_TEXTURE_COLOUR:
            ASSERT(index < table->colourTextures.size());
            stages->textures[s] = table->colourTextures[index];
            break;
        case QMET_TEXTURE_FILE:
            ASSERT(index < table->fileTextures.size());
            stages->textures[s] = table->fileTextures[index];
            break;
        case QMET_TEXTURE_NONE:
            stages->textures[s] = nullptr;
            break;
        default:
            ASSERT(!"effect texture kind");
            return false;
        }
        stages->ops[s] = QmetGet<uint32_t>(data, ops + 4 * i);
        stages->flags[s] = QmetGet<uint32_t>(data, stageFlags + 4 * i);
        stages->sources[s] = QmetGet<int32_t>(data, sources + 4 * i);
        // The projected flag belongs to the whole entry, so all its stages get the same transform
        // slot.
        stages->transforms[s] = (flags & QMET_ENTRY_PROJECTED) ? projectionSlot : 0;
        *stageCount = s + 1;
    }
    if (flags & QMET_ENTRY_TINT)
        *resultFlags |= MDL_EFFECT_TINT;
    if (flags & QMET_ENTRY_PROJECTED)
        *resultFlags |= MDL_EFFECT_PROJECTED;
    // Points into the table's own bytes and is valid until the table is reset.
    if (entry)
        *entry = data + at;
    return true;
}
