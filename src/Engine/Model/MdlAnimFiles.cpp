/*
 * Builds a flat list of animation sources by walking the files a model names, depth first. For one
 * name the gatherer resolves the file, parses and checks its bloated stream, appends the result to
 * the caller's list, then opens the file again to follow the names it holds in turn. The parser
 * runs a bounded cursor over the whole chunk but keeps just the header, event times, event kinds
 * and sequences; the rest is stepped over to prove that the sizes add up. A file that fails is
 * logged and left out with whatever it names, while a full list ends the walk.
 */
#include "Engine/Model/MdlAnimFiles.h"
#include "Engine/Model/MdlBloat.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Engine/Model/MdlCursor.h"
#include "Engine/Model/MdlImage.h"
#include "Engine/Model/MdlNames.h"

#include <memory>
#include <set>

namespace IMdlAnimFiles {

// Records {head of `headBytes` with k at `countAt`, k × itemBytes}.
bool SkipRecords(CMdlCursor & in, uint32_t count, size_t headBytes, size_t countAt, size_t itemBytes) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t * head = in.Take(headBytes);
        uint32_t items = 0;
        // The count is read through a cursor limited to the head, so a wrong countAt fails instead
        // of reading into the items. With an 8-byte head, k = 3 and 8-byte items, one record moves
        // the cursor 8 + 24 = 32 bytes.
        if (!head || !CMdlCursor(head + countAt, head + headBytes).Read(&items) || !in.SkipItems(items, itemBytes))
            return false;
    }
    return true;
}

// The order of the reads is the chunk's layout: a block's start is known only from the sizes
// before it, so a step moved or left out shifts all that follow. On false, the header and file may
// be partly filled.
bool ReadAnim(CMdlCursor & in, MdlAnimHeader * h, MdlAnimSource * file) {
    if (!in.Read(h) || !in.SkipItems(h->packed.sizeRecordCount, sizeof(MdlSizeRecord)) ||
        !in.SkipItems(h->linkCount, sizeof(MdlLinkLocation)) ||
        !in.SkipItems(h->boneTrackCount, sizeof(MdlBoneTrackHead)))
        return false;
    // The track heads were skipped as one block above; the key counts and keys follow here, bone
    // by bone. Two positions, one scale and three rotations take 3 × 16 + 3 × 20 = 108 bytes.
    for (uint32_t i = 0; i < h->boneTrackCount; ++i) {
        MdlKeyCounts k;
        if (!in.Read(&k) || !in.SkipItems(uint32_t(k.positions) + k.scales, 16) || !in.SkipItems(k.rotations, 20))
            return false;
    }
    for (uint32_t i = 0; i < h->visTrackCount; ++i) {
        MdlVisTrackHead head;
        if (!in.Read(&head) || head.count > 0xffff || !in.SkipItems(head.count, 4))
            return false;
    }
    const uint32_t events = h->eventCount, sequences = h->packed.sequenceCount;
    // Dividing the bytes left avoids a product that could wrap, and it bounds the resize of the
    // sequences by what the chunk can really hold.
    if (sequences > in.Left() / sizeof(MdlSequence))
        return false;
    file->eventTimes.resize(events);
    file->eventKinds.resize(events);
    file->sequences.resize(sequences);
    if (!in.ReadArray(file->eventTimes.data(), events) || !in.ReadArray(file->eventKinds.data(), events) ||
        !in.ReadArray(file->sequences.data(), sequences) ||
        !SkipRecords(in, h->deformerCount, sizeof(MdlDeformerHead), 12, 4) ||
        !in.SkipItems(h->soundCount, sizeof(uint32_t) + sizeof(MdlSoundBody)) ||
        !in.SkipItems(h->soundExtraCount, sizeof(MdlSoundExtra)) ||
        !in.SkipItems(h->texAnimCount, sizeof(MdlTexAnimHead)))
        return false;
    // The same split as for bones: the heads came as one block, then a pair of counts and the keys
    // for one animation after another. Counts 2 and 1 are followed by 3 × 16 = 48 bytes, the
    // layout ReadTexAnim relies on.
    for (uint32_t i = 0; i < h->texAnimCount; ++i) {
        uint16_t a = 0, b = 0;
        if (!in.Read(&a) || !in.Read(&b) || !in.SkipItems(uint32_t(a) + b, 16))
            return false;
    }
    // AtEnd turns a wrong count further up into a failure even where the skips all stayed inside
    // the chunk.
    return SkipRecords(in, h->colorTrackCount, 8, 4, 8) && SkipRecords(in, h->scalarCount, 8, 4, 8) &&
           SkipRecords(in, h->framedCount, 8, 4, 8) && SkipRecords(in, h->byteTrackCount, 8, 4, 5) &&
           SkipRecords(in, h->float4Count, 8, 4, 20) && in.SkipItems(h->triggerCount, 12) && in.AtEnd();
}

// An open file's bytes and their container, released together with the file.
class CLoaded {
public:
    ~CLoaded() {
        // The image was made from the handle, so it must go first; left to member destruction it
        // would outlive the HandleClose below.
        m_image.reset();
        if (m_file)
            HandleClose(m_file);
    }
    // The messages of a failure are logged here; false then.
    bool Open(const MdlNamedFile & file, uint8_t stream, const wchar_t * name) {
        uint32_t error = 0;
        // Only a file with an id has streams to choose from. For one opened by path, `stream` is
        // not used, so both opens made by CGather read the same bytes.
        m_file = file.id ? FileOpenStream(nullptr, file.id, stream, FILE_OPEN_READ, &error)
                         : FileOpen(file.path.c_str(), FILE_OPEN_READ, &error);
        if (!m_file) {
            if (file.id)
                LogPrintA(LOG_LEVEL_ERROR, "MdlBloat: unable to find anim file 0x%x", file.id);
            else
                LogPrintA(LOG_LEVEL_ERROR, "MdlBloat: unable to find anim file %ls", name);
            return false;
        }
        // From here on a failed return needs no cleanup of its own, as the destructor releases
        // both the image and the file.
        m_image = std::make_unique<CMdlImage>(m_file);
        if (!m_image->Data() || !m_image->Size()) {
            LogPrintA(LOG_LEVEL_ERROR, "MdlBloat: unable to lock file %x", file.id);
            return false;
        }
        if (!m_image->Riff()) {
            LogPrintA(LOG_LEVEL_ERROR, "failed to create riff");
            return false;
        }
        return true;
    }
    // Needs an Open that returned true, and the handle must not be used once this object is gone.
    HRiff Riff() const { return m_image->Riff(); }

private:
    HFile                      m_file = nullptr;
    std::unique_ptr<CMdlImage> m_image;
};

// State shared by one gathering across its recursion. The model name and the list are borrowed
// from the caller and must outlive it.
class CGather {
public:
    CGather(const wchar_t * modelName, const MdlAnimKey & key, std::vector<MdlAnimSource> * list)
        : m_modelName(modelName), m_key(key), m_list(list) {
        // The model itself counts as visited, so a file that names the model back is skipped
        // instead of being combined with it.
        MdlNamedFile self;
        if (const uint32_t id = FileNameToId(modelName))
            self.id = id;
        else
            self.path = modelName;
        m_visited.insert(MdlNameKey(self));
    }

    // The files named by one container's 3005, at `depth` levels below the model.
    void Walk(HRiff container, int depth) {
        const CMdlChunk chunk(container, MDL_CHUNK_ANIM_FILES);
        if (!chunk.data)
            return;
        CMdlCursor in(chunk.data, chunk.size);
        uint32_t version = 0, count = 0;
        if (in.Read(&version) && in.Read(&count) && version == MDL_BLOCK_VERSION) {
            const uint8_t * at = in.Pos();
            for (uint32_t i = 0; i < count && !m_stopped; ++i) {
                // A null name ends this list whatever the count still promises; the names already
                // taken stay.
                const wchar_t * name = BufReadStringW(&at, in.End());
                if (!name)
                    break;
                Take(name, depth);
            }
        }
    }

private:
    void Skip(const wchar_t * name) {
        LogPrintA(LOG_LEVEL_ERROR, "failed to combine skeleton %ls", MdlShowName(name).c_str());
    }

    void Take(const wchar_t * name, int depth) {
        if (m_stopped)
            return;
        // The size includes entries the caller put in the list beforehand. m_stopped ends the
        // loops at all depths, so the message is logged once.
        if (m_list->size() >= MDL_ANIM_MAX_SOURCES) {
            LogPrintA(LOG_LEVEL_ERROR, "Model (%ls): more than %zu animation files, the rest are left out",
                      MdlShowName(m_modelName).c_str(), MDL_ANIM_MAX_SOURCES - 1);
            m_stopped = true;
            return;
        }
        MdlNamedFile file;
        if (!MdlResolveName(m_modelName, name, &file)) {
            LogPrintA(LOG_LEVEL_ERROR, "MdlBloat: unable to find anim file %ls", name);
            Skip(name);
            return;
        }
        // Depth is tested first, so a file named too deep is not marked visited and can still be
        // taken when named nearer the model. A file that fails later stays marked and is not tried
        // again.
        if (depth > MDL_ANIM_MAX_DEPTH || !m_visited.insert(MdlNameKey(file)).second) {
            Skip(name);
            return;
        }
        MdlAnimSource source;
        source.name = name;
        if (!Combinable(file, name, &source)) {
            Skip(name);
            return;
        }
        // Appended before descending, so a file stands ahead of those it names: if the model names
        // A and B, and A names C, the list gains A, C, B. Should the second open fail, the source
        // stays and only its own names are lost.
        m_list->push_back(std::move(source));
        CLoaded own;
        if (own.Open(file, MDL_STREAM_ARCHIVE, name))
            Walk(own.Riff(), depth + 1);
    }

    bool Combinable(const MdlNamedFile & file, const wchar_t * name, MdlAnimSource * source) {
        // An archive file stored but never loaded has only its raw stream: bloated first.
        if (file.id && !HasBloatedStream(file.id))
            MdlRebloat(file.id);
        CLoaded bloated;
        if (!bloated.Open(file, MDL_STREAM_BLOATED_MODEL, name)) {
            LogPrintA(LOG_LEVEL_ERROR, "MdlBloat: Parse error");
            return false;
        }
        MdlAnimHeader header{};
        bool read = false;
        {
            const CMdlChunk chunk(bloated.Riff(), MDL_CHUNK_ANIM);
            read = chunk.data && MdlReadAnimFile(chunk.data, chunk.size, &header, source);
        }
        if (!read) {
            LogPrintA(LOG_LEVEL_ERROR, "PartialSkeleton decomp error");
            LogPrintA(LOG_LEVEL_ERROR, "MdlBloat: Parse error");
            return false;
        }
        // The first mismatch is the one logged, and a single one rejects the file.
        const char * differs = header.packed.modelSignature != m_key.modelSignature ? "Model signatures differ"
                               : header.boneTrackCount != m_key.boneCount            ? "Animation counts differ"
                               : header.packed.visSignature != m_key.visSignature    ? "Vis signatures differ"
                                                                                     : nullptr;
        if (differs)
            LogPrintA(LOG_LEVEL_ERROR, "MdlBloat: %s", differs);
        return !differs;
    }

    static bool HasBloatedStream(uint32_t fileId) {
        uint32_t error = 0;
        HFile stream = FileOpenStream(nullptr, fileId, MDL_STREAM_BLOATED_MODEL, FILE_OPEN_READ, &error);
        if (stream)
            HandleClose(stream);
        return stream != nullptr;
    }

    const wchar_t *              m_modelName;
    MdlAnimKey                   m_key;
    std::vector<MdlAnimSource> * m_list;
    std::set<std::wstring>       m_visited;
    bool                         m_stopped = false;
};

}  // namespace IMdlAnimFiles

bool MdlReadAnimFile(const uint8_t * data, size_t size, MdlAnimHeader * header, MdlAnimSource * file) {
    CMdlCursor in(data, size);
    if (!IMdlAnimFiles::ReadAnim(in, header, file))
        return false;
    // Only sequences with sourceFile 0 are held to these rules. endEvent may equal the number of
    // events: with 10 events, 4 to 10 passes, 4 to 11 fails, and an empty range such as 10 to 10
    // passes.
    for (const MdlSequence & s : file->sequences)
        if (s.sourceFile == 0 && (s.id == 0 || s.firstEvent > s.endEvent || s.endEvent > file->eventTimes.size()))
            return false;
    return true;
}

void MdlGatherAnimFiles(HRiff source, const wchar_t * modelName, const MdlAnimKey & key,
                        std::vector<MdlAnimSource> * list) {
    IMdlAnimFiles::CGather(modelName, key, list).Walk(source, 1);
}
