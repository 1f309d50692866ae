// Compiled materials: images held by the program or read from material files, built once.
#include "Engine/Gr/GrMaterialInt.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"

#include <algorithm>
#include <list>

// Shares compiled material images, by content when the program passes them in and by name when
// they come from files, and checks them against the textures and transforms a caller supplies. A
// new file record is opened at once, but its bytes are taken later, by the pump or by Build, which
// waits for them. Images passed in are built on the spot. Material, object and image are separate
// shared pieces, so Build reads the stage network once per object but judges the fit with the
// collage for each material.
class CGrMaterialFile {
public:
    std::wstring      name;
    HFile             handle = nullptr;
    CGrMaterialData * data = nullptr;  // one reference
    bool              pending = true;
};

namespace IGrMat {

// Bare pointers without references: being in the table does not keep an image alive.
TGrInternTable<CGrMaterialData> s_images;
// A settled record stays here even when its content was rejected, so a later load of that name
// reuses the empty image and does not try the file again.
std::unordered_map<std::wstring, std::unique_ptr<CGrMaterialFile>> s_files;
std::list<CGrMaterialFile *> s_pending;

enum : uint8_t { KIND_COMPILED = 4 };

// The tests read creation and not flags, so a moved bit is not moved twice: 0xA0 gives 0x80 | 0x10
// = 0x90. Bits without a pair are dropped.
uint32_t TranslateCompiled(uint32_t creation) {
    ASSERT(!(creation & 0x718418));
    const uint32_t moved[][2] = {{0x1, 0x2}, {0x20, 0x80}, {0x40, 0x100}, {0x80, 0x10}, {0x4000, 0x1000}};
    uint32_t flags = 0;
    for (const auto & pair : moved)
        if (creation & pair[0])
            flags |= pair[1];
    return flags;
}

void Unpend(CGrMaterialFile * file) {
    file->pending = false;
    s_pending.remove(file);
}

void LogFailure(const CGrMaterialFile * file, const wchar_t reason[]) {
    uint32_t number = FileNameToId(file->name.c_str());
    if (number)
        LogPrintW(LOG_LEVEL_ERROR, L"Failed to load material from '%#08x': %ls", number, reason);
    else
        LogPrintW(LOG_LEVEL_ERROR, L"Failed to load material from '%ls': %ls", file->name.c_str(), reason);
}

// 1 when the record is settled or still pending, 0 when the file was not found.
uint32_t FileLoad(CGrMaterialFile * file, bool wait) {
    if (!file->pending)
        return 1;
    if (!file->handle) {
        uint32_t error = 0;
        file->handle = FileOpen(file->name.c_str(), FILE_OPEN_READ | FILE_OPEN_READONLY, &error);
        if (!file->handle) {
            // This has to come before the return of 0, after which GrMaterialLoad destroys the
            // record that s_pending points to.
            Unpend(file);
            if (FileNameToId(file->name.c_str()))
                return 1;
            LogPrintW(LOG_LEVEL_ERROR, L"Material '%ls' file not found", file->name.c_str());
            return 0;
        }
        // GrMaterialLoad has queued a new record already, so this search prevents a second entry.
        if (std::find(s_pending.begin(), s_pending.end(), file) == s_pending.end())
            s_pending.push_back(file);
    }
    // The pump and a fresh load leave here until the data has arrived; Build passes wait and goes
    // straight on to the read.
    if (!wait && !FileIsComplete(file->handle))
        return 1;
    uint32_t size = 0;
    const uint8_t * bytes = FileRead(file->handle, &size);
    const wchar_t * reason = nullptr;
    if (!bytes || size < 8)
        reason = L"No or insufficient data";
    else if (GrQmatReadU32(bytes) != GR_QMAT_MAGIC)
        reason = L"Incorrect signature";
    else if (GrQmatReadU32(bytes + 4) != GR_QMAT_VERSION)
        reason = L"Incorrect version";
    if (reason)
        LogFailure(file, reason);
    else
        file->data->image.assign(bytes, bytes + size);
    // The image has its own copy by now, and the buffer is given back while the handle it came
    // from is still open.
    if (bytes)
        FileFreeData(file->handle, bytes);
    HandleClose(file->handle);
    file->handle = nullptr;
    Unpend(file);
    return 1;
}

CGrMaterial * MakeCompiled(CGrMaterialData * data, uint32_t textureCount, HandleRec * const textures[],
                           uint32_t transformCount, const uint32_t transforms[], uint32_t creationFlags) {
    ASSERT(transformCount == 0 || transforms);
    std::vector<CIGrTextureRef *> objects = Textures(textureCount, textures);
    CGrCollage * collage = InternCollage(textureCount, objects.data());
    auto * object = new CGrMatObjCompiled;
    // Holding the reference keeps the data's address from being reused while that address is part
    // of the key.
    object->data = data;  // the caller's reference
    object->transformList.assign(transforms, transforms + transformCount);
    object->flags = TranslateCompiled(creationFlags);
    // One more than the highest index: {0, 3} gives 4, and an empty list leaves 0.
    for (uint32_t index : object->transformList)
        object->texTransformRange = std::max(object->texTransformRange, index + 1);
    object->key.push_back(char(KIND_COMPILED));
    GrKeyAppend(&object->key, data);
    GrKeyAppend(&object->key, transformCount);
    GrKeyAppend(&object->key, transforms, transformCount);
    GrKeyAppend(&object->key, object->flags);
    // Sort order 2 holds until Build copies the one from the image.
    return InternMaterial(collage, InternObject(object), creationFlags, 2);
}

// Leaves the material invalid, logging a damaged image. A file image is empty when its load
// failed, which the load has reported already (or keeps quiet about, for an archive number).
void Damaged(CGrMaterial * material, const CGrMaterialData * data) {
    material->valid = false;
    if (data->embedded)
        LogPrintA(LOG_LEVEL_ERROR, "Embedded material data invalid.");
    else if (data->file && !data->image.empty())
        LogFailure(data->file, L"Invalid chunk data");
}

} // namespace IGrMat

// File images have no key and were never in the table.
CGrMaterialData::~CGrMaterialData() {
    if (!key.empty())
        IGrMat::s_images.Remove(key, this);
}

void IGrMat::Build(CGrMaterial * material) {
    if (material->built)
        return;
    // Set before any check, so a material that fails stays invalid and is not tried again.
    material->built = true;
    auto * object = static_cast<CGrMatObjCompiled *>(material->object);
    CGrMaterialData * data = object->data;
    if (data->file && data->file->pending)
        FileLoad(data->file, true);
    const std::vector<uint8_t> & image = data->image;
    uint32_t size = uint32_t(image.size());
    GrMaterialParams params;
    if (!GrMaterialReadParams(size, image.data(), &params)) {
        Damaged(material, data);
        return;
    }
    std::copy(params.masks, params.masks + 4, data->masks);
    uint32_t collageCount = uint32_t(material->collage->textures.size());
    if (collageCount != params.textureCount) {
        LogPrintA(LOG_LEVEL_ERROR, "Material expected %u textures but got %u.", params.textureCount, collageCount);
        // Surplus textures are only logged; with too few, the image expects textures the collage
        // lacks.
        if (collageCount < params.textureCount) {
            material->valid = false;
            return;
        }
    }
    uint32_t cubeMask = material->collage->cubeMask;
    if (cubeMask != params.textureTypes) {
        if (data->file)
            LogPrintW(LOG_LEVEL_ERROR, L"Material '%ls' texture types 0x%x don't match collage 0x%x!",
                      data->file->name.c_str(), params.textureTypes, cubeMask);
        else
            LogPrintA(LOG_LEVEL_ERROR, "Embedded material texture types 0x%x don't match collage 0x%x!",
                      params.textureTypes, cubeMask);
    }
    uint32_t listLength = uint32_t(object->transformList.size());
    if (listLength != params.transformCount) {
        LogPrintW(LOG_LEVEL_INFO, L"Material %ls expected %u texture transform indices but got %u.",
                  data->file ? data->file->name.c_str() : L"(embedded)", params.transformCount, listLength);
        if (listLength < params.transformCount) {
            material->valid = false;
            return;
        }
    }
    // Materials with different collages can share this object, so the network is read once for all
    // of them.
    if (!object->networkDone) {
        object->networkDone = true;
        auto network = std::make_unique<GrStageNetwork>();
        object->networkRead = GrMaterialReadNetwork(size, image.data(), object->transformList, network.get());
        if (object->networkRead == GR_NETWORK_OK)
            object->network = std::move(network);
        // The key was formed in MakeCompiled, so bits added here do not change which object an
        // equal request finds.
        object->flags |= params.flags;
        object->texArrayRange = params.coordSetCount;
    }
    if (object->networkRead == GR_NETWORK_BAD) {
        Damaged(material, data);
        return;
    }
    // This stays outside the read-once block because the limit is this material's own collage:
    // index 2 fits three textures but not two.
    if (object->network)
        for (int32_t texture : object->network->textures)
            if (texture < 0 || uint32_t(texture) >= collageCount) {
                Damaged(material, data);
                return;
            }
    material->sortOrder = params.sortOrder;
}

HGrMaterial GrMaterialCreateFromData(uint32_t size, const void * image, uint32_t textureCount,
                                     HandleRec * const textures[], uint32_t transformCount,
                                     const uint32_t transforms[], uint32_t creationFlags) {
    ASSERT(PropIsInteractive());
    ASSERT(image || size == 0);
    // The whole image is the key, zero bytes included, so equal bytes at different addresses share
    // one data object.
    std::string key(static_cast<const char *>(image), size);
    CGrMaterialData * data = IGrMat::s_images.Find(key);
    if (data) {
        data->AddRef();
    } else {
        data = new CGrMaterialData;
        data->AddRef();
        data->image.assign(static_cast<const uint8_t *>(image), static_cast<const uint8_t *>(image) + size);
        data->key = key;
        data->embedded = true;
        IGrMat::s_images.Add(key, data);
    }
    CGrMaterial * material =
        IGrMat::MakeCompiled(data, textureCount, textures, transformCount, transforms, creationFlags);
    IGrMat::Build(material);
    return IGrMat::MakeHandle(material);
}

HGrMaterial GrMaterialLoad(const wchar_t name[], uint32_t textureCount, HandleRec * const textures[],
                           uint32_t transformCount, const uint32_t transforms[], uint32_t creationFlags) {
    ASSERT(PropIsInteractive());
    ASSERT(name);
    CGrMaterialData * data = nullptr;
    auto found = IGrMat::s_files.find(name);
    if (found != IGrMat::s_files.end()) {
        data = found->second->data;
        data->AddRef();
    } else {
        auto file = std::make_unique<CGrMaterialFile>();
        file->name = name;
        file->data = new CGrMaterialData;
        // This reference belongs to the record. A load that returns 1 adds another for the
        // material object; a missing file hands this one over instead.
        file->data->AddRef();
        file->data->file = file.get();
        IGrMat::s_pending.push_back(file.get());
        data = file->data;
        if (IGrMat::FileLoad(file.get(), false)) {
            data->AddRef();
            IGrMat::s_files.emplace(name, std::move(file));
        } else {
            // A file that is not there: the record goes, its empty image stays the material's.
            data->file = nullptr;
        }
    }
    return IGrMat::MakeHandle(
        IGrMat::MakeCompiled(data, textureCount, textures, transformCount, transforms, creationFlags));
}

void GrMaterialFilePump() {
    // FileLoad takes settled records out of s_pending, so the loop walks a copy.
    std::vector<CGrMaterialFile *> pending(IGrMat::s_pending.begin(), IGrMat::s_pending.end());
    for (CGrMaterialFile * file : pending)
        IGrMat::FileLoad(file, false);
}
