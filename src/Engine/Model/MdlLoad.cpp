/*
 * Turns a model name into cached file and geometry records, parsing the stream only for records
 * the cache does not hold yet. ModelLoad finds or creates the records, opens the stream and hands
 * its container to MdlParseFile and then MdlParseGeometry. When the file part fails, the model is
 * bloated again and parsed a second time. Records enter the cache before they are parsed, so a
 * failed one is found there empty and not parsed again while it stays.
 */
#include "Engine/Model/MdlLoad.h"
#include "Base/rtl/Log.h"
#include "Engine/Model/MdlBloat.h"
#include "Engine/Model/MdlCursor.h"
#include "Engine/Model/MdlDecompAnim.h"
#include "Engine/Model/MdlImage.h"
#include "Engine/Model/Model.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace IMdlLoad {

constexpr float SMALL_SIZE_SPREAD = 2.0f;
constexpr uint32_t SMALL_LOD_INDICES = 299;

// `created` is written only for a new record, so the caller must start it at false. The cast
// relies on `kind` belonging to T.
template <typename T>
T * FindOrCreate(uint32_t kind, const wchar_t * name, bool * created) {
    if (auto * record = ModelCacheFind(kind, name))
        return static_cast<T *>(record);
    auto * record = new T(name);
    ModelCacheInsert(record);
    *created = true;
    return record;
}

// The bytes of a model file whose container opens.
HRiff ModelRiff(CMdlImage * image) {
    const uint8_t type = image->Type();
    return type == MDL_FILE_TYPE_MODEL || type == MDL_FILE_TYPE_UI_MODEL ? image->Riff() : nullptr;
}

// Stream 0 of the model bloated again and stream 2 opened anew; null when that fails.
HFile Rebloat(const wchar_t * name) {
    const uint32_t id = FileNameToId(name);
    uint32_t error = 0;
    if (!MdlRebloat(id))
        return nullptr;
    return FileOpenStream(nullptr, id, MDL_STREAM_BLOATED_MODEL, FILE_OPEN_READ, &error);
}

// Distance fading is pointless for a model whose sizes barely differ or that is small.
void CheckFading(ModelGeometry * g, ModelFile * f) {
    if (g->meshes.empty() || !(f->recordFlags & MDL_FILE_DISTANCE_FADE))
        return;
    uint64_t lodIndices = 0;
    for (uint32_t offset : g->meshes) {
        MdlMeshHead head;
        std::memcpy(&head, g->data.data() + offset, sizeof(head));
        lodIndices += head.lodIndexCount2;
    }
    const uint64_t parts = g->PartCount();
    // With sizes far enough apart, a single part of 299 indices loses the flag, while 300 indices
    // or a second part keep it.
    if (std::abs(f->sizes[0].y - f->sizes[0].z) < SMALL_SIZE_SPREAD || (lodIndices <= SMALL_LOD_INDICES && parts <= 1))
        f->recordFlags &= ~MDL_FILE_DISTANCE_FADE;
}

}  // namespace IMdlLoad

uint32_t MdlParseChunk(HRiff riff, uint32_t id, std::vector<uint8_t> * data, const std::function<uint32_t()> & parse) {
    const CMdlChunk chunk(riff, id);
    if (!chunk.data)
        return MDL_LOAD_OK;
    uint32_t version = 0;
    // A chunk too short for a version word goes on to `parse`, whose own header read has to refuse
    // it.
    if (CMdlCursor(chunk.data, chunk.size).Read(&version) && version != MDL_FORMAT_VERSION)
        return MDL_LOAD_VERSION;
    // Parsing works on the copy because the records keep offsets into `data`, which outlives the
    // chunk.
    data->assign(chunk.data, chunk.data + chunk.size);
    return parse();
}

void MdlLoadFailed(ModelCacheRecord * record, uint32_t result) {
    LogPrintA(LOG_LEVEL_ERROR, "Model: load failed on '%ls' (%u)", MdlShowName(record->name.c_str()).c_str(), result);
    record->Empty();
}

bool ModelIsCached(uint32_t kind, const wchar_t * name) {
    return ModelCacheFind(kind, name) != nullptr;
}

void ModelLoad(const wchar_t * name, ModelGeometry ** geometry, ModelFile ** file, HFile * stream) {
    using namespace IMdlLoad;
    bool newGeometry = false, newFile = false;
    ModelGeometry * g = geometry ? FindOrCreate<ModelGeometry>(MDL_RECORD_GEOMETRY, name, &newGeometry) : nullptr;
    ModelFile * f = file ? FindOrCreate<ModelFile>(MDL_RECORD_FILE, name, &newFile) : nullptr;
    if (geometry)
        *geometry = g;
    if (file)
        *file = f;
    if (stream)
        *stream = nullptr;
    if (!newGeometry && !newFile)
        return;
    HFile handle = ModelOpenBloatedStream(name, FILE_OPEN_READ);
    if (!handle)
        return;
    {
        // The block ends the image's life before the handle it was built on is closed or handed to
        // the caller.
        auto image = std::make_unique<CMdlImage>(handle);
        if (!ModelRiff(image.get())) {
            LogPrintA(LOG_LEVEL_ERROR, "Model: invalid model file '%ls'", MdlShowName(name).c_str());
        } else {
            if (newFile && MdlParseFile(f, image->Riff()) != MDL_LOAD_OK && FileNameToId(name)) {
                LogPrintA(LOG_LEVEL_INFO, "Model: rebloating '%ls'", MdlShowName(name).c_str());
                f->Empty();
                image.reset();
                if (HFile again = Rebloat(name)) {
                    // The old handle is closed only once a new one is open, so `handle` stays
                    // valid for the second parse.
                    HandleClose(handle);
                    handle = again;
                }
                image = std::make_unique<CMdlImage>(handle);
                if (HRiff riff = ModelRiff(image.get()))
                    MdlParseFile(f, riff);
            }
            if (newGeometry && ModelRiff(image.get())) {
                MdlParseGeometry(g, image->Riff());
                // Needs sizes and meshes from this same load; `newFile` also rules out a null `f`.
                if (newFile)
                    CheckFading(g, f);
            }
        }
    }
    if (stream)
        *stream = handle;
    else
        HandleClose(handle);
}
