/*
 * Expands a packed model image into a bloated and a collision container, writes them as streams of
 * the same file id, and opens those streams for readers. ModelBloatFile drives the expansion and
 * owns the output handles, while MdlBloatChunks converts the chunks one by one and carries on past
 * those that fail. The open functions try the wanted stream first and, if allowed, rebuild it from
 * the archive copy through MdlRebloat before one more try. User-interface models also have
 * pictures, which can be written in a separate second step.
 */
#include "Engine/Model/MdlBloat.h"
#include "Base/rtl/Log.h"
#include "Engine/Model/MdlAnimFiles.h"
#include "Engine/Model/MdlCursor.h"
#include "Engine/Model/MdlDecompAnim.h"
#include "Engine/Model/MdlDecompGeo.h"
#include "Engine/Model/MdlFormat.h"
#include "Engine/Model/MdlImage.h"
#include "Engine/Model/MdlUiTex.h"
#include "Engine/Model/Model.h"

#include <cstring>
#include <vector>

namespace IMdlBloat {

constexpr uint32_t CHECKSUM_START = 0xa20b56f5;

// Kept by the caller between the two calls of a type-5 file bloated in steps.
struct ModelBloatState {
    uint8_t         type = 0;
    HRiff           source = nullptr;  // the caller's image, borrowed
    HFile           bloatedStream = nullptr;
    HRiff           bloated = nullptr;
    TArray<uint8_t> bloatedImage;
    HFile           collisionStream = nullptr;
    HRiff           collision = nullptr;
    TArray<uint8_t> collisionImage;
    wchar_t         name[FILE_NAME_CHARS] = {};
    bool            failed = false;

    // Covers the early exits of ModelBloatFile too: handles not yet opened are still null and are
    // skipped.
    ~ModelBloatState() {
        for (HandleRec * handle : {bloated, bloatedStream, collision, collisionStream, source})
            if (handle)
                HandleClose(handle);
    }
};

void Put(HRiff riff, uint32_t id, const void * bytes, size_t size) {
    // Empty output writes no chunk at all, so a converter that found nothing to convert leaves no
    // trace in the container.
    if (!size)
        return;
    RiffBeginChunk(riff, id)->Append(static_cast<const uint8_t *>(bytes), size);
    RiffEndChunk(riff, id);
}

void Put(HRiff riff, uint32_t id, const std::vector<uint8_t> & bytes) {
    Put(riff, id, bytes.data(), bytes.size());
}

// The checksum is taken over the packed bytes, so two reports can be compared to see whether they
// concern the same chunk content.
void Report(const wchar_t * modelName, uint32_t id, const CMdlChunk & chunk, uint32_t flags) {
    LogPrintA(LOG_LEVEL_ERROR, "Model Decomp failed on '%ls' chunk %u size %u flags %x",
              MdlShowName(modelName).c_str(), id, unsigned(chunk.size), flags);
    LogPrintA(LOG_LEVEL_ERROR, "checksum %x", MdlBloatChecksum(chunk.data, chunk.size));
}

// A block that starts with the version 1, copied with or without that word.
bool Versioned(const CMdlChunk & chunk, bool keepVersion, std::vector<uint8_t> * out) {
    // A missing chunk counts as success with empty output.
    if (!chunk.data)
        return true;
    CMdlCursor in(chunk.data, chunk.size);
    uint32_t version = 0;
    if (!in.Read(&version) || version != MDL_BLOCK_VERSION)
        return false;
    // The cursor stands just past the version word here, so a 20-byte chunk yields 16 bytes
    // without it or all 20 with it.
    const uint8_t * from = keepVersion ? chunk.data : in.Pos();
    out->assign(from, chunk.data + chunk.size);
    return true;
}

// 3002 → 4004: version 2 and its records; a short or missing chunk is an empty list.
bool Collision(const CMdlChunk & chunk, std::vector<uint8_t> * out) {
    CMdlCursor in(chunk.data, chunk.size);
    MdlRecordListHead head{};
    if (!chunk.data || !in.Read(&head))
        return true;
    if (head.word != MDL_COLLISION_VERSION || !in.SkipItems(head.count, sizeof(MdlCollisionRecord)))
        return false;
    // Copies up to the cursor only, so bytes after the last counted record are dropped.
    out->assign(chunk.data, in.Pos());
    return true;
}

// 3007 → 4011: version 1, a non-zero count and its records; bytes after them are dropped.
bool RecordList(const CMdlChunk & chunk, std::vector<uint8_t> * out) {
    // A chunk too short to hold more than the version word passes as an empty list, whereas a full
    // head with a count of 0 is a failure.
    if (chunk.size < 5)
        return true;
    CMdlCursor in(chunk.data, chunk.size);
    MdlRecordListHead head{};
    if (!in.Read(&head) || head.word != MDL_BLOCK_VERSION || head.count == 0)
        return false;
    // Each record is a head of its own followed by as many 16-byte items as it counts: a count of
    // 3 steps over 48 bytes. The items are not examined, only checked to be there.
    for (uint32_t i = 0; i < head.count; ++i) {
        MdlRecordListHead record;
        if (!in.Read(&record) || !in.SkipItems(record.count, 16))
            return false;
    }
    out->assign(chunk.data, in.Pos());
    return true;
}

bool UiImage(const CMdlChunk & chunk, const uint8_t ** image, size_t * size) {
    return ModelUiImageBytes(chunk.data, chunk.size, image, size);
}

// Failures are logged and not returned, so callers cannot tell from the result whether the picture
// was stored.
void WriteStream(uint32_t fileId, uint8_t stream, const CMdlChunk & chunk) {
    const uint8_t * image = nullptr;
    size_t size = 0;
    // The head is checked before the stream is opened for writing, so a bad picture leaves the
    // stream untouched.
    if (!UiImage(chunk, &image, &size)) {
        LogPrintA(LOG_LEVEL_ERROR, "Model %#08x: picture chunk of stream %u has a bad head", fileId, stream);
        return;
    }
    uint32_t error = 0;
    HFile file = FileOpenStream(nullptr, fileId, stream, FILE_OPEN_WRITE, &error);
    if (!file) {
        LogPrintA(LOG_LEVEL_INFO, "MdlDecomp: write error (%u)", error);
        return;
    }
    FileWrite(file, image, uint32_t(size));
    HandleClose(file);
}

// Clearing the holder along with the state makes a later call with it start afresh instead of
// using a deleted object. The pointer itself may be null for one-call use.
void Finish(ModelBloatState * state, void ** holder) {
    delete state;
    if (holder)
        *holder = nullptr;
}

}  // namespace IMdlBloat

// Unsigned 32-bit arithmetic drops whatever is shifted out at the top. For the single byte 1, 4 ^
// 1 is 5, the start value becomes 0xa20b56f0, and the shift gives 0x4416ade0.
uint32_t MdlBloatChecksum(const uint8_t * data, size_t size) {
    uint32_t sum = IMdlBloat::CHECKSUM_START;
    for (size_t i = 0; i < size; ++i)
        sum = ((uint32_t(data[i]) * 4) ^ data[i] ^ sum) << 1;
    return sum;
}

// The order matters: geometry and animation are decoded first because their flags go into the flag
// words, and the animation result also supplies the file names and size records.
bool MdlBloatChunks(HRiff source, HRiff bloated, HRiff collision, const wchar_t * modelName) {
    using namespace IMdlBloat;
    bool ok = true;
    // Stays 0 when the source has no packed geometry, and goes into the flag words that way.
    uint32_t geometryFlags = 0;
    {
        CMdlChunk chunk(source, MDL_CHUNK_GEOMETRY_PACKED);
        std::vector<uint8_t> out;
        if (chunk.data && !MdlDecompGeometry(chunk.data, chunk.data + chunk.size, &out, &geometryFlags)) {
            Report(modelName, MDL_CHUNK_GEOMETRY_PACKED, chunk, geometryFlags);
            ok = false;
        }
        Put(bloated, MDL_CHUNK_GEOMETRY, out);
    }
    // The name lists lose their version word on the way to the target chunk; the data block keeps
    // it.
    const struct {
        uint32_t from, to;
        bool     keepVersion;
    } blocks[] = {{MDL_CHUNK_TEXTURE_NAMES_V, MDL_CHUNK_TEXTURE_NAMES, false},
                  {MDL_CHUNK_SOUND_NAMES_V, MDL_CHUNK_SOUND_NAMES, false},
                  {MDL_CHUNK_MATERIAL_NAMES_V, MDL_CHUNK_MATERIAL_NAMES, false},
                  {MDL_CHUNK_SPAWN_NAMES_V, MDL_CHUNK_SPAWN_NAMES, false},
                  {MDL_CHUNK_DATA_BLOCK_V, MDL_CHUNK_DATA_BLOCK, true}};
    for (const auto & b : blocks) {
        CMdlChunk chunk(source, b.from);
        std::vector<uint8_t> out;
        if (!Versioned(chunk, b.keepVersion, &out)) {
            Report(modelName, b.from, chunk, 0);
            ok = false;
            out.clear();
        }
        Put(bloated, b.to, out);
    }
    MdlAnimResult anim;
    {
        CMdlChunk chunk(source, MDL_CHUNK_ANIM_PACKED);
        std::vector<uint8_t> out;
        // The animation decoder calls back through this to collect sources for a key. It captures
        // by reference, so it must not be kept beyond this call.
        const MdlAnimGather gather = [&](const MdlAnimKey & key, std::vector<MdlAnimSource> * list) {
            MdlGatherAnimFiles(source, modelName, key, list);
        };
        if (chunk.data && !MdlDecompAnimation(chunk.data, chunk.data + chunk.size, &out, modelName, gather, &anim)) {
            Report(modelName, MDL_CHUNK_ANIM_PACKED, chunk, anim.flags);
            ok = false;
        }
        Put(bloated, MDL_CHUNK_ANIM, out);
    }
    // The count word goes in front of the names, and the chunk is left out when the animation uses
    // no files.
    if (anim.fileCount) {
        std::vector<uint8_t> names(sizeof(uint32_t));
        memcpy(names.data(), &anim.fileCount, sizeof(uint32_t));
        names.insert(names.end(), anim.names.begin(), anim.names.end());
        Put(bloated, MDL_CHUNK_ANIM_FILE_NAMES, names);
    }
    // These words have a fixed size, so the collision container receives this chunk even when the
    // model has no collision data.
    const MdlFlagWords words{1, geometryFlags, anim.flags};
    Put(collision, MDL_CHUNK_FLAG_WORDS, &words, sizeof(words));
    {
        CMdlChunk chunk(source, MDL_CHUNK_COLLISION_PACKED);
        std::vector<uint8_t> out;
        if (!Collision(chunk, &out)) {
            Report(modelName, MDL_CHUNK_COLLISION_PACKED, chunk, 0);
            ok = false;
            out.clear();
        }
        Put(collision, MDL_CHUNK_COLLISION, out);
    }
    if (!anim.sizes.empty()) {
        // Two words, a 1 and the record count, come before the raw records, so three records take
        // 8 bytes plus three times the record size.
        const uint32_t head[2] = {1, uint32_t(anim.sizes.size())};
        std::vector<uint8_t> out(reinterpret_cast<const uint8_t *>(head), reinterpret_cast<const uint8_t *>(head + 2));
        const auto * records = reinterpret_cast<const uint8_t *>(anim.sizes.data());
        out.insert(out.end(), records, records + anim.sizes.size() * sizeof(MdlSizeRecord));
        Put(collision, MDL_CHUNK_SIZE_RECORDS, out);
    }
    {
        CMdlChunk chunk(source, MDL_CHUNK_RECORD_LIST_V);
        std::vector<uint8_t> out;
        if (!RecordList(chunk, &out)) {
            Report(modelName, MDL_CHUNK_RECORD_LIST_V, chunk, 0);
            ok = false;
            out.clear();
        }
        Put(collision, MDL_CHUNK_RECORD_LIST, out);
    }
    return ok;
}

// The second picture is looked for only when the first exists. A true result means the first chunk
// was found, not that a stream was written.
bool MdlUnpackUiImages(HRiff source, uint32_t fileId) {
    using namespace IMdlBloat;
    CMdlChunk first(source, MDL_CHUNK_UI_IMAGE);
    if (!first.data)
        return false;
    WriteStream(fileId, MDL_STREAM_UI_IMAGE, first);
    CMdlChunk second(source, MDL_CHUNK_UI_IMAGE2);
    if (second.data)
        WriteStream(fileId, MDL_STREAM_UI_IMAGE2, second);
    return true;
}

// With a null holder everything happens in one call. With a holder, which must point to a null
// pointer at first, a user-interface model takes two: the first expands the containers and keeps
// the state, the second writes the pictures and frees it. False means a chunk failed; an invalid
// type or a stream that does not open is logged and returns true.
bool ModelBloatFile(uint32_t fileId, uint32_t size, const void * data, void ** holder) {
    using namespace IMdlBloat;
    auto * state = holder ? static_cast<ModelBloatState *>(*holder) : nullptr;
    if (!state) {
        state = new ModelBloatState;
        if (holder)
            *holder = state;
    }
    // An open bloated stream marks the setup as done, so the second call skips this block.
    if (!state->bloatedStream) {
        uint32_t error = 0;
        state->type = RiffGetType(size, data);
        if (state->type != MDL_FILE_TYPE_MODEL && state->type != MDL_FILE_TYPE_UI_MODEL) {
            LogPrintA(LOG_LEVEL_INFO, "MdlBloat: invalid model file %u", fileId);
            Finish(state, holder);
            return true;
        }
        state->bloatedStream = FileOpenStream(nullptr, fileId, MDL_STREAM_BLOATED_MODEL, FILE_OPEN_WRITE, &error);
        if (!state->bloatedStream) {
            LogPrintA(LOG_LEVEL_INFO, "MdlBloat: unable to open #%x (%u) MDL_STREAM_BLOATED_MODEL", fileId, error);
            Finish(state, holder);
            return true;
        }
        FileIdToName(fileId, state->name);
        // The source reads from the caller's bytes, so they must stay valid until the state is
        // finished, across both calls if there are two.
        state->source = RiffOpen(RIFF_OPEN_BORROW, size, data);
        state->bloated = RiffCreate(state->type);
        state->collisionStream = FileOpenStream(nullptr, fileId, MDL_STREAM_COLLISION, FILE_OPEN_WRITE, &error);
        if (!state->collisionStream) {
            LogPrintA(LOG_LEVEL_INFO, "MdlBloat: unable to open #%x (%u) MDL_STREAM_COLLISION", fileId, error);
            Finish(state, holder);
            return true;
        }
        // The collision container gets the plain model type even when the source is a
        // user-interface model.
        state->collision = RiffCreate(MDL_FILE_TYPE_MODEL);
    }
    // The serialized image doubles as a progress mark: once filled, a second call goes straight to
    // the pictures.
    if (state->bloatedImage.Empty()) {
        // A failed chunk is only remembered here; both containers are still serialized and written
        // with whatever did convert.
        if (!MdlBloatChunks(state->source, state->bloated, state->collision, state->name))
            state->failed = true;
        RiffSerialize(state->bloated, &state->bloatedImage);
        FileWrite(state->bloatedStream, state->bloatedImage.Data(), uint32_t(state->bloatedImage.Count()));
        if (state->collisionImage.Empty()) {
            RiffSerialize(state->collision, &state->collisionImage);
            FileWrite(state->collisionStream, state->collisionImage.Data(), uint32_t(state->collisionImage.Count()));
        }
        // Returns with the state still in the holder, so the caller has to call again to have the
        // pictures written and the handles closed.
        if (holder && state->type == MDL_FILE_TYPE_UI_MODEL)
            return !state->failed;
    }
    if (state->type == MDL_FILE_TYPE_UI_MODEL)
        MdlUnpackUiImages(state->source, fileId);
    // Read before Finish deletes the state.
    const bool failed = state->failed;
    Finish(state, holder);
    return !failed;
}

bool IMdlDecompUnpackUiImpostor(uint32_t fileId) {
    uint32_t error = 0;
    HFile file = FileOpenId(fileId, FILE_OPEN_READ, &error);
    if (!file)
        return false;
    bool result = false;
    {
        // The inner scope destroys the image before the file it was made from is closed.
        CMdlImage image(file);
        if (!image.Data() || !image.Size())
            LogPrintA(LOG_LEVEL_ERROR, "IMdlDecompUnpackUiImpostor: unable to lock file %x", fileId);
        else if (HRiff riff = image.Riff())
            result = MdlUnpackUiImages(riff, fileId);
    }
    HandleClose(file);
    return result;
}

// True says only that the archive copy opened; it does not report whether the expansion succeeded,
// so the caller finds out by opening the stream again.
bool MdlRebloat(uint32_t fileId) {
    uint32_t error = 0;
    HFile archive = FileOpenId(fileId, FILE_OPEN_READ, &error);
    if (!archive)
        return false;
    LogPrintA(LOG_LEVEL_INFO, "Rebloating model file %#x", fileId);
    uint32_t size = 0;
    if (const uint8_t * data = FileRead(archive, &size)) {
        // The null holder makes this a complete run, pictures included. The state that borrows
        // these bytes is gone when the call returns, so they can be freed next.
        if (size)
            ModelBloatFile(fileId, size, data, nullptr);
        FileFreeData(archive, data);
    }
    HandleClose(archive);
    return true;
}

HFile MdlOpenModelStream(const wchar_t * name, uint8_t stream, uint32_t flags, bool rebloat, uint32_t * error) {
    *error = 0;
    // A nonzero id means an archive model. For a loose file the stream number and the rebloat
    // switch play no part.
    if (const uint32_t id = FileNameToId(name)) {
        if (HFile file = FileOpenStream(nullptr, id, stream, flags, error))
            return file;
        // The stream is retried just once, so a model that cannot be expanded ends in null rather
        // than a loop.
        if (rebloat && MdlRebloat(id))
            return FileOpenStream(nullptr, id, stream, flags, error);
        return nullptr;
    }
    return FileOpen(name, flags, error);
}

// A quiet caller can get null for an archive model that could be expanded, simply because its
// stream has not been written yet.
HFile ModelOpenBloatedStream(const wchar_t * name, uint32_t flags) {
    const bool quiet = flags & MDL_OPEN_QUIET;
    uint32_t error = 0;
    HFile file = MdlOpenModelStream(name, MDL_STREAM_BLOATED_MODEL, flags & ~MDL_OPEN_QUIET, !quiet, &error);
    if (!file && !quiet)
        LogPrintA(LOG_LEVEL_ERROR, "Model: file '%ls' could not be opened (%u)", MdlShowName(name).c_str(), error);
    return file;
}

HFile ModelOpenCollision(const wchar_t * name, uint32_t * error) {
    uint32_t code = 0;
    HFile file = MdlOpenModelStream(name, MDL_STREAM_COLLISION, FILE_OPEN_READ, true, &code);
    if (!file)
        LogPrintA(LOG_LEVEL_ERROR, "Model: collision data for model file '%ls' could not be opened (%u)",
                  MdlShowName(name).c_str(), code);
    // The caller's pointer is optional, and when given it is written on success as well as on
    // failure.
    if (error)
        *error = code;
    return file;
}
