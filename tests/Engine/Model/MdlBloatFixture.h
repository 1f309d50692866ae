// A temporary archive as the default archive for bloating tests, with readers of the streams
// and of the bloated animation chunk.
#pragma once
#include "Base/rtl/File.h"
#include "Engine/Model/MdlAnimFiles.h"
#include "Engine/Model/MdlBloat.h"
#include "Engine/Model/MdlCursor.h"
#include "Engine/Model/MdlTestAnim.h"
#include "Engine/Model/Model.h"
#include "Support/TestFolder.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// What Anim returns. MdlReadAnimFile fills the header and the file, and the three vectors come
// from a separate walk over the same bytes. When ok is false that walk was not made and they are
// empty.
struct MdlAnimRead {
    bool                     ok = false;
    MdlAnimHeader            header{};
    MdlAnimSource            file;
    std::vector<MdlQuat>     rotations;  // every rotation key of every track
    std::vector<uint32_t>    sounds;     // resolved sequence indexes
    std::vector<uint32_t>    soundKeys;  // their values A
};

inline std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

class CMdlBloatFixture : public ::testing::Test {
public:
    // The temporary archive is made the default so that the calls here which pass a null archive
    // reach it.
    void SetUp() override {
        uint32_t error = 0;
        m_archive = FileOpenArchive(m_folder.Path(L"models.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error,
                                    nullptr);
        ASSERT_NE(m_archive, nullptr) << error;
        FileSetDefaultArchive(m_archive);
    }
    // The default is cleared before the handle is closed, so it never refers to a closed archive.
    // GoogleTest runs TearDown even after a fatal failure in SetUp, hence the null check.
    void TearDown() override {
        FileSetDefaultArchive(nullptr);
        if (m_archive)
            HandleClose(m_archive);
    }

    // A failed ASSERT returns from this function only; the test is marked as failed but its caller
    // goes on.
    static void PutStream(uint32_t id, uint8_t stream, const MdlBytes & bytes) {
        uint32_t error = 0;
        HFile file = FileOpenStream(nullptr, id, stream, FILE_OPEN_WRITE, &error);
        ASSERT_NE(file, nullptr) << error;
        FileWrite(file, bytes.data(), uint32_t(bytes.size()));
        HandleClose(file);
    }
    static bool Exists(uint32_t id, uint8_t stream) { return FileArchiveExists(nullptr, id, stream); }
    // A missing stream and an empty one both give an empty string; use Exists to tell them apart.
    static std::string Stream(uint32_t id, uint8_t stream) {
        uint32_t error = 0, size = 0;
        HFile file = FileOpenStream(nullptr, id, stream, FILE_OPEN_READ, &error);
        if (!file)
            return {};
        std::string out;
        if (const uint8_t * data = FileRead(file, &size)) {
            out.assign(reinterpret_cast<const char *>(data), size);
            FileFreeData(file, data);
        }
        HandleClose(file);
        return out;
    }
    // A chunk of stream 2 or 11; empty when absent.
    static MdlBytes Chunk(uint32_t id, uint32_t chunk) {
        // The first stream that yields data wins. The bytes are copied before the chunk is
        // released and the reader closed, and a chunk of size 0 looks the same as an absent one.
        for (uint8_t stream : {MDL_STREAM_BLOATED_MODEL, MDL_STREAM_COLLISION}) {
            const std::string image = Stream(id, stream);
            HRiff riff = RiffOpen(0, image.size(), image.data());
            if (!riff)
                continue;
            size_t size = 0;
            const auto * data = static_cast<const uint8_t *>(RiffFindChunk(riff, chunk, &size));
            MdlBytes out;
            if (data) {
                out.assign(data, data + size);
                RiffReleaseChunk(riff, chunk);
            }
            HandleClose(riff);
            if (!out.empty())
                return out;
        }
        return {};
    }
    // Names of animation files as chunk 3005 and 4008 hold them.
    static std::wstring Name(uint32_t id) {
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(id, name);
        return name;
    }
    static MdlAnimRead Anim(uint32_t id) {
        MdlAnimRead a;
        const MdlBytes chunk = Chunk(id, MDL_CHUNK_ANIM);
        a.ok = MdlReadAnimFile(chunk.data(), chunk.size(), &a.header, &a.file);
        if (!a.ok)
            return a;
        CMdlCursor in(chunk.data(), chunk.size());
        // Steps over the header and the fixed-size tables. Each later table is found only by
        // passing those before it, so the sizes and their order must match the chunk's layout to
        // the byte.
        in.Skip(sizeof(MdlAnimHeader) + a.header.packed.sizeRecordCount * 16 + a.header.linkCount * 24 +
                a.header.boneTrackCount * 16);
        for (uint32_t t = 0; t < a.header.boneTrackCount; ++t) {
            MdlKeyCounts k{};
            in.Read(&k);
            // A position key is 16 bytes, a 4-byte time and three floats. The rotation times come
            // next, all ahead of the rotation values: with 2 positions and 3 rotations, 32 + 12 =
            // 44 bytes are skipped.
            in.Skip(16 * k.positions + 4 * k.rotations);
            for (uint16_t r = 0; r < k.rotations; ++r) {
                MdlQuat q{};
                in.Read(&q);
                a.rotations.push_back(q);
            }
            in.Skip(16 * k.scales);
        }
        for (uint32_t v = 0; v < a.header.visTrackCount; ++v) {
            MdlVisTrackHead head{};
            in.Read(&head);
            in.Skip(4 * head.count);
        }
        // Five bytes per event, four for its time and one for its kind, then the sequence table.
        in.Skip(5 * a.header.eventCount + sizeof(MdlSequence) * a.header.packed.sequenceCount);
        for (uint32_t d = 0; d < a.header.deformerCount; ++d) {
            MdlDeformerHead head{};
            in.Read(&head);
            in.Skip(4 * head.count);
        }
        // The sequence indexes of all sounds lie together, ahead of the sound bodies, so they need
        // a pass of their own.
        a.sounds.resize(a.header.soundCount);
        in.ReadArray(a.sounds.data(), a.sounds.size());
        for (uint32_t s = 0; s < a.header.soundCount; ++s) {
            MdlSoundBody body{};
            in.Read(&body);
            a.soundKeys.push_back(body.a);
        }
        return a;
    }
    static bool Bloat(uint32_t id, const MdlBytes & image) {
        return ModelBloatFile(id, uint32_t(image.size()), image.data(), nullptr);
    }
    // Stream 0 written and bloated.
    static bool Store(uint32_t id, const MdlBytes & image) {
        PutStream(id, 0, image);
        return Bloat(id, image);
    }

    CTestFolder m_folder{"mdlbloat"};
    HArchive    m_archive = nullptr;
};
