// Classification of fetched files and the calls to their expanders.
#include "Net/Game/Download/DnBloat.h"

#include "Base/rtl/Riff.h"
#include "Engine/Image/ImgMem.h"
#include "Engine/Image/ImgQtex.h"
#include "Base/rtl/File.h"
#include "Engine/Terrain/Texture/TrnTexture.h"
#include "Exe/ExeTestSupport.h"
#include "Support/TestDefaultArchive.h"
#include "Support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Container(uint8_t type) {
    HRiff riff = RiffCreate(type);
    RiffBeginChunk(riff, 1)->Push(7);
    RiffEndChunk(riff, 1);
    TArray<uint8_t> bytes;
    RiffSerialize(riff, &bytes);
    HandleClose(riff);
    return std::string(bytes.begin(), bytes.end());
}

// A 64 x 64 texture container of one level.
bool FlatTexture(TArray<uint8_t> * texture) {
    ImgBuffer * image = ImgMemAlloc(IMG_DXT1, {64, 64}, 1, nullptr);
    memset(image[0], 0x35, 64 * 64 / 2);
    const bool written = ImgQtexWrite(image, IMG_DXT1, {64, 64}, 1, texture) == 1;
    ImgMemFree(image);
    return written;
}

TEST(DnBloat, KindsFlagsAndFailures) {
    const struct {
        std::string data;
        uint32_t kind;
        uint32_t flags;
        bool failed;
    } cases[] = {
        {"abc", DN_KIND_PLAIN, 0, false},
        {"QTEX....", DN_KIND_TEXTURE, 0, true},  // too short to be a container
        {"QTTX....", DN_KIND_TERRAIN_TEXTURE, 0, false},
        {Container(1), DN_KIND_SERVER_MAP, 0, true},
        {Container(2), DN_KIND_MODEL, 0, false},
        // A map container without the sections every map has does not convert.
        {Container(3), DN_KIND_MAP, DN_BLOAT_OWNER_ONLY | DN_BLOAT_HEAVY, true},
        {Container(4), DN_KIND_INVALID, 0, true},
        {Container(5), DN_KIND_MODEL5, 0, false},
        {Container(6), DN_KIND_INVALID, 0, true},
        {Container(7), DN_KIND_INVALID, 0, true},
        {Container(8), DN_KIND_CONTAINER8, 0, false},
        // A chunk cut short by the end only ends the chunk sequence: the container still opens.
        {Container(2).substr(0, 13), DN_KIND_MODEL, 0, false},
    };
    for (const auto & c : cases) {
        const uint32_t size = uint32_t(c.data.size());
        EXPECT_EQ(DnBloatGetKind(size, c.data.data()), c.kind) << c.data;
        EXPECT_EQ(DnBloatGetTypeFlags(size, c.data.data()), c.flags) << c.data;
        TArray<uint8_t> output;
        bool failed = !c.failed;
        void * step = nullptr;
        DnBloat(0x1234, size, c.data.data(), &failed, &output, &step);
        EXPECT_EQ(failed, c.failed) << c.data;
        EXPECT_EQ(step, nullptr);
    }
}

// A texture's expansion is the container that came followed by the levels it lacked: its output
// is kept and no mismatch is logged; a plain file is kept as it came.
TEST(DnBloat, AnOutputThatExtendsTheInputLogsNoMismatch) {
    TArray<uint8_t> texture;
    ASSERT_TRUE(FlatTexture(&texture));
    CExeLogCollector log;
    TArray<uint8_t> output;
    bool failed = true;
    DnBloat(0x1234, uint32_t(texture.Count()), texture.Data(), &failed, &output, nullptr);
    EXPECT_FALSE(failed);
    ASSERT_GT(output.Count(), texture.Count());
    EXPECT_EQ(memcmp(output.Data(), texture.Data(), texture.Count()), 0);
    const char plain[] = "plain bytes";
    TArray<uint8_t> none;
    DnBloat(0x1235, sizeof(plain), plain, &failed, &none, nullptr);
    EXPECT_FALSE(failed);
    EXPECT_TRUE(none.Empty());
    EXPECT_EQ(log.Count(L"Bloating mismatch"), 0u);
}

// A texture whose level chunk carries a spare word comes back rewritten, not extended: the output
// is kept and the mismatch is logged once, with the file and its kind.
TEST(DnBloat, AnOutputThatRewritesTheInputLogsAMismatch) {
    TArray<uint8_t> texture;
    ASSERT_TRUE(FlatTexture(&texture));
    uint32_t chunkSize;
    memcpy(&chunkSize, texture.Data() + sizeof(ImgQtexHeader), 4);
    chunkSize += 4;
    memcpy(texture.Data() + sizeof(ImgQtexHeader), &chunkSize, 4);
    for (int i = 0; i < 4; ++i)
        texture.Push(0xEE);
    CExeLogCollector log;
    TArray<uint8_t> output;
    bool failed = true;
    DnBloat(0x1236, uint32_t(texture.Count()), texture.Data(), &failed, &output, nullptr);
    EXPECT_FALSE(failed);
    ASSERT_FALSE(output.Empty());
    EXPECT_NE(memcmp(output.Data(), texture.Data(), std::min<size_t>(output.Count(), texture.Count())), 0);
    EXPECT_EQ(log.Count(L"Bloating mismatch 0x1236 type 1"), 1u);
}

// A generated terrain texture comes back bloated, beginning with the file as it came, and is
// stored so: a later load decodes it without writing it again.
TEST(DnBloat, TerrainTexturesAreStoredBloated) {
    const uint32_t id = 160600;
    const std::string input = TestReadFile(std::string("Z:") + OV_CONTENT_ROOT + "/terrain/textures/160600.qttx");
    ASSERT_FALSE(input.empty());
    EXPECT_EQ(DnBloatGetKind(uint32_t(input.size()), input.data()), DN_KIND_TERRAIN_TEXTURE);
    CExeLogCollector log;
    TArray<uint8_t> output(256);
    bool failed = true;
    DnBloat(id, uint32_t(input.size()), input.data(), &failed, &output, nullptr);
    EXPECT_FALSE(failed);
    EXPECT_EQ(log.Count(L"Bloating mismatch"), 0u);
    ASSERT_GT(output.Count(), input.size());
    EXPECT_EQ(memcmp(output.Data(), input.data(), input.size()), 0);
    EXPECT_TRUE(TrnTexIsBloated(uint32_t(output.Count()), output.Data()));
    const std::string stored(output.begin(), output.end());
    CTestDefaultArchive archive("dnbloat");
    archive.Put(id, stored);
    uint32_t error = 0;
    HFile file = FileOpenId(id, FILE_OPEN_READ | FILE_OPEN_WRITE, &error);
    ASSERT_TRUE(file) << error;
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(id, name);
    {
        TrnTexture texture(name, file);
        EXPECT_NE(texture.colour, 0xFFFF);
        EXPECT_TRUE(texture.high);
    }
    uint32_t size = 0;
    const uint8_t * data = FileRead(file, &size);
    ASSERT_TRUE(data);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(data), size), stored);
    FileFreeData(file, data);
    HandleClose(file);
    EXPECT_EQ(log.Count(L"Bloating terrain texture"), 0u);
    EXPECT_EQ(log.Count(L"failed to load"), 0u);
}

} // namespace

namespace {

// A type-5 model returns with the holder set after streams 2 and 11; the next call with the same
// holder unpacks its pictures into streams 1 and 12.
TEST(DnBloat, TypeFiveModelsTakeTwoSteps) {
    CTestFolder folder("dnbloat");
    uint32_t error = 0;
    HArchive archive = FileOpenArchive(folder.Path(L"files.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error,
                                       nullptr);
    ASSERT_NE(archive, nullptr) << error;
    FileSetDefaultArchive(archive);
    HRiff riff = RiffCreate(5);
    for (uint32_t id : {4003u, 4010u}) {
        TArray<uint8_t> * chunk = RiffBeginChunk(riff, id);
        for (uint32_t word : {1u, 0u, 1u, 16u})
            chunk->Append(reinterpret_cast<const uint8_t *>(&word), 4);
        chunk->Append(reinterpret_cast<const uint8_t *>("pic"), 3);
        RiffEndChunk(riff, id);
    }
    TArray<uint8_t> model;
    RiffSerialize(riff, &model);
    HandleClose(riff);
    void * step = nullptr;
    bool failed = true;
    TArray<uint8_t> output;
    DnBloat(0x2345, uint32_t(model.Count()), model.Data(), &failed, &output, &step);
    EXPECT_FALSE(failed);
    ASSERT_NE(step, nullptr);
    EXPECT_TRUE(FileArchiveExists(nullptr, 0x2345, 2));
    EXPECT_TRUE(FileArchiveExists(nullptr, 0x2345, 11));
    EXPECT_FALSE(FileArchiveExists(nullptr, 0x2345, 1));
    DnBloat(0x2345, uint32_t(model.Count()), model.Data(), &failed, &output, &step);
    EXPECT_FALSE(failed);
    EXPECT_EQ(step, nullptr);
    EXPECT_TRUE(output.Empty());
    EXPECT_TRUE(FileArchiveExists(nullptr, 0x2345, 1));
    EXPECT_TRUE(FileArchiveExists(nullptr, 0x2345, 12));
    FileSetDefaultArchive(nullptr);
    HandleClose(archive);
}

}  // namespace
