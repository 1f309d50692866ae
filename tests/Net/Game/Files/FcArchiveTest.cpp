// The storing step on an archive of its own, without file servers: the naming repair before a
// fetch, and stepped expansions at stop.
#include "Base/compress/CmpApi.h"
#include "Base/rtl/Crc.h"
#include "Engine/Image/ImgMem.h"
#include "Engine/Image/ImgQtex.h"
#include "Exe/ExeFile.h"
#include "Exe/ExeTestSupport.h"
#include "Net/Game/Files/FcInternal.h"
#include "Support/TestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <random>
#include <thread>

namespace {

constexpr uint32_t kThrottle = 1u << 30;

// A texture container holding level 0 only, as the servers send it.
std::vector<uint8_t> Texture(uint32_t side, uint32_t seed) {
    const ImgSize size{side, side};
    ImgBuffer * image = ImgMemAlloc(IMG_DXT1, size, 1, nullptr);
    std::mt19937 random(seed);
    for (size_t i = 0; i < size_t(side) * side / 2; ++i)
        image[0][i] = uint8_t(random());
    TArray<uint8_t> bytes;
    EXPECT_EQ(ImgQtexWrite(image, IMG_DXT1, size, 1, &bytes), 1u);
    ImgMemFree(image);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::vector<uint8_t> Stream0(CExeFile * archive, uint32_t id) {
    std::vector<uint8_t> bytes;
    bool opened = false;
    if (!ExeFileStreamOpen(archive, id, 0, FILE_OPEN_READ, &opened) || !opened)
        return bytes;
    uint32_t size = 0;
    if (const uint8_t * data = ExeFileStreamRead(archive, id, 0, &size)) {
        bytes.assign(data, data + size);
        ExeFileFreeData(data);
    }
    ExeFileStreamRelease(archive, id, 0, &opened);
    return bytes;
}

// Hands the storing step a file as the file cache does on arrival: compressed, with its checksum.
void Arrive(uint32_t fileId, uint32_t baseId, const std::vector<uint8_t> & plain) {
    uint32_t prevId = 0;
    bool waiting = false;
    ASSERT_FALSE(FcArchiveLookup(2, fileId, baseId, &prevId, &waiting));
    const uint32_t crc = CrcUpdate(CrcUpdate(0, plain.data(), plain.size()), &fileId, 4);
    std::vector<uint8_t> packed(plain.size() + 64);
    uint32_t packedSize = 0;
    CmpCompress(packed.data(), &packedSize, plain.data(), uint32_t(plain.size()), nullptr, 0, 0);
    packed.resize(packedSize);
    FcArchiveStoreData(fileId, 0, crc, uint32_t(plain.size()), packedSize, std::move(packed));
}

void Put(CExeFile * archive, uint32_t id, uint8_t stream) {
    const char bytes[] = "stored copy";
    bool opened = false;
    ExeFileStreamWrite(archive, id, stream, bytes, sizeof(bytes), 0, &opened);
    ExeFileStreamRelease(archive, id, stream, &opened);
}

bool Named(CExeFile * archive, uint32_t id) {
    uint32_t lowest = 0, highest = 0;
    return ExeFileGetIdRange(archive, id, &lowest, &highest);
}

constexpr uint32_t OLD = FC_OLD_VERSION;

// What a lookup finds under the base id and its old-version name: ids outside base id .. file
// id are deleted, plain ids of an older version are demoted to old-version names (the delta
// base), and an old version without stream 0 is no base at all.
TEST(FcArchive, LookupRepairsTheNamesOfOlderVersions) {
    CTestFolder folder("fc_archive_names");
    uint32_t error = 0;
    CExeFile * archive =
        ExeFileOpenArchive(folder.Path(L"n.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    ASSERT_NE(archive, nullptr);
    FcArchiveStart(archive, nullptr);
    CExeLogCollector log;
    const struct {
        const char * name;
        uint32_t baseId, fileId;
        uint32_t stored, stream, alias;  // `stored` written to `stream`, `alias` naming it too
        bool present;
        uint32_t prevId;
        std::vector<uint32_t> kept, gone;
        const wchar_t * trace;
    } cases[] = {
        {"stored as it should be", 0x3001, 0x1003001, 0x1003001, 0, 0x3001, true, 0, {0x3001, 0x1003001}, {}, nullptr},
        {"an id below the base id", 0x3102, 0x1003102, 0x3101, 0, 0x3102, false, 0x3102, {0x3102 | OLD},
         {0x3101, 0x3102}, L"BaseId mismatch 0x3102:0x3101"},
        {"an id above the file id", 0x3203, 0x1003203, 0x2003203, 0, 0x3203, false, 0x3203, {0x3203 | OLD},
         {0x2003203, 0x3203}, L"FileId mismatch 0x1003203:0x2003203"},
        {"the previous version demoted", 0x3304, 0x1003304, 0x803304, 0, 0x3304, false, 0x803304,
         {0x3304 | OLD, 0x803304 | OLD}, {0x3304, 0x803304}, nullptr},
        {"an old version without stream 0", 0x3405, 0x1003405, 0x803405 | OLD, 1, 0x3405 | OLD, false, 0, {},
         {0x3405 | OLD, 0x803405 | OLD}, nullptr},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        Put(archive, c.stored, uint8_t(c.stream));
        ASSERT_TRUE(ExeFileAliasId(archive, c.alias, c.stored));
        uint32_t prevId = 99;
        bool waiting = true;
        EXPECT_EQ(FcArchiveLookup(1, c.fileId, c.baseId, &prevId, &waiting), c.present);
        EXPECT_FALSE(waiting);
        EXPECT_EQ(prevId, c.prevId);
        for (uint32_t id : c.kept)
            EXPECT_TRUE(Named(archive, id)) << std::hex << id;
        for (uint32_t id : c.gone)
            EXPECT_FALSE(Named(archive, id)) << std::hex << id;
        if (c.trace) {
            EXPECT_EQ(log.Count(c.trace), 1u);
        }
    }
    FcArchiveStop();
    ExeFileArchiveRelease(archive);
}

// Storing throttled and a texture part-way through its stepped expansion: the stop finishes it
// (its step state freed with it) and stores the whole texture instead of looping for ever.
TEST(FcArchive, StopRunsAStepwiseExpansionToItsEnd) {
    CTestFolder folder("fc_archive_steps");
    uint32_t error = 0;
    CExeFile * archive =
        ExeFileOpenArchive(folder.Path(L"s.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    ASSERT_NE(archive, nullptr);
    FcArchiveStart(archive, nullptr);
    // Textures expand a step per timer firing; a few tries in case one finishes before the
    // storing step is held still.
    uint32_t fileId = 0;
    std::vector<uint8_t> texture;
    for (uint32_t attempt = 0; attempt < 5 && !FcArchiveTestExpanding(); ++attempt) {
        FcArchiveSetMode(kThrottle);
        fileId = 0x1030001 + attempt;
        texture = Texture(1024, attempt);
        Arrive(fileId, 0x30001 + attempt, texture);
        ASSERT_TRUE(ExeTestWaitFor(
            [&] { return FcArchiveTestExpanding() != 0 || ExeFileStreamExists(archive, fileId, 0); }));
        FcArchiveSetMode(kThrottle | 3);  // no class reaches threshold 3: the timer walks no further
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(FcArchiveTestExpanding(), 1u);

    auto stopped = std::async(std::launch::async, [] { FcArchiveStop(); });
    if (stopped.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "the stop does not return";
        fflush(stdout);
        std::_Exit(1);  // the stop's thread cannot be ended
    }
    EXPECT_EQ(FcArchiveTestExpanding(), 0u);
    TArray<uint8_t> whole;
    ASSERT_EQ(ImgQtexBloat(texture.data(), texture.size(), &whole, nullptr), 1u);
    const std::vector<uint8_t> stored = Stream0(archive, fileId);
    EXPECT_TRUE(stored.size() == whole.Count() && memcmp(stored.data(), whole.Data(), stored.size()) == 0)
        << "stored " << stored.size() << " bytes, the whole expansion has " << whole.Count();
    ExeFileArchiveRelease(archive);
}

} // namespace
