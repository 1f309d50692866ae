// Damaged server data: manifests, packet streams and files, mutated from sound ones with a fixed
// seed. Nothing may crash or assert, and only files matching their checksum may be stored. And
// greetings that name nothing to fetch.
#include "Base/compress/CmpApi.h"
#include "Base/rtl/Crc.h"
#include "Exe/ExeFile.h"
#include "Exe/ExeTestSupport.h"
#include "FcTestSupport.h"
#include "Net/Game/Files/FcInternal.h"
#include "Support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <unordered_set>

namespace {

// The standard fixes mt19937's output, and every draw below is reduced with plain remainders, so
// the cases repeat from run to run. The other two tests seed with kSeed + 1 and kSeed + 2, so
// their draws don't depend on which tests ran before them.
constexpr uint32_t kSeed = 20261214;

// Applies one to four random edits in place: flip a bit, overwrite a byte, cut the tail or insert
// a byte. The result can be shorter, longer, empty or even unchanged, since an overwrite may draw
// the value already there.
void Mutate(std::mt19937 & random, std::vector<uint8_t> * bytes) {
    const unsigned edits = 1 + random() % 4;
    for (unsigned i = 0; i < edits && !bytes->empty(); ++i) {
        const size_t at = random() % bytes->size();
        switch (random() % 4) {
        case 0:
            (*bytes)[at] ^= uint8_t(1u << (random() % 8));
            break;
        case 1:
            (*bytes)[at] = uint8_t(random());
            break;
        case 2:
            // Drops the byte at this position and everything after it. A cut at 0 empties the
            // vector, and the loop condition then stops before the next remainder by size would
            // divide by zero.
            bytes->resize(at);
            break;
        default:
            // Shifts the rest of the data by one byte, so words and packet headers after this
            // point are read out of step.
            bytes->insert(bytes->begin() + ptrdiff_t(at), uint8_t(random()));
            break;
        }
    }
}

// Appends the four bytes in the machine's own byte order, low byte first on Windows.
void Put32(std::vector<uint8_t> * out, uint32_t value) {
    out->insert(out->end(), reinterpret_cast<uint8_t *>(&value), reinterpret_cast<uint8_t *>(&value) + 4);
}

TEST(FcMutation, ManifestsLoadOrFailWithACodeAndExpandSoundly) {
    printf("seed %u\n", kSeed);
    std::mt19937 random(kSeed);
    std::vector<uint8_t> sound;
    // The sound manifest is a zero word, then for each base the word base + 1000, the base itself,
    // its dependencies and a closing zero.
    Put32(&sound, 0);
    for (uint32_t base = 1; base <= 60; ++base) {
        Put32(&sound, base + 1000);
        Put32(&sound, base);
        // The condition draws a new random number on each pass, so a base gets zero to three
        // dependencies: base + 3 needs a draw of 3, and base + 4 can't pass. Dependencies point
        // only to higher ids, up to 60, so the sound manifest has no cycle; one can arise only
        // through damage.
        for (uint32_t depend = base + 1; depend <= 60 && depend <= base + random() % 4; ++depend)
            Put32(&sound, depend);
        Put32(&sound, 0);
    }
    unsigned loaded = 0;
    for (unsigned n = 0; n < 20000; ++n) {
        std::vector<uint8_t> bytes = sound;
        Mutate(random, &bytes);
        const uint32_t code = FcDepLoad(uint32_t(bytes.size()), bytes.data());
        // Damage may be reported by any code up to FC_DEP_CYCLE; a greater value counts as a
        // failure.
        ASSERT_LE(code, FC_DEP_CYCLE);
        if (code != FC_DEP_OK)
            continue;
        ++loaded;
        std::vector<FcPair> all, pairs;
        FcDepListAll(&all);
        // Expansion starts from the complete list, so it has nothing left to add. The checks below
        // therefore want the same number of pairs afterwards and no base id twice; insert answers
        // false in second for a repeat.
        pairs = all;
        FcDepExpand(&pairs, false);
        std::unordered_set<uint32_t> seen;
        for (const FcPair & pair : pairs)
            ASSERT_TRUE(seen.insert(pair.baseId).second) << "case " << n;
        EXPECT_EQ(pairs.size(), all.size()) << "case " << n;
    }
    printf("%u of 20000 damaged manifests loaded\n", loaded);
    // Leaves no manifest from the last case behind for tests that run later in this process.
    FcDepClear();
}

// Writes a four-byte header and the payload. The size counts the header too and goes low byte
// first: the greeting's seven words make 28 + 4 = 32, so its header is 241, 2, 32, 0. The size has
// 16 bits, so a payload must stay within 65531 bytes.
void Packet(std::vector<uint8_t> * out, uint8_t seq, uint8_t type, const std::vector<uint8_t> & payload) {
    const uint16_t size = uint16_t(4 + payload.size());
    out->push_back(seq);
    out->push_back(type);
    out->push_back(uint8_t(size));
    out->push_back(uint8_t(size >> 8));
    out->insert(out->end(), payload.begin(), payload.end());
}

// A server's greeting: manifest file id, build file id, and the build file id that replaces it.
std::vector<uint8_t> Greeting(uint32_t manifestFileId, uint32_t buildFileId, uint32_t laterBuildFileId) {
    std::vector<uint8_t> payload;
    for (uint32_t word : {0u, manifestFileId, buildFileId, 0u, 0u, 0u, laterBuildFileId})
        Put32(&payload, word);
    std::vector<uint8_t> packet;
    Packet(&packet, 241, 2, payload);
    return packet;
}

class FcServerData : public CFcStarted {};

// A greeting without a manifest or a build is a protocol violation: the server is dropped
// before it is selected, and nothing is taken from it.
TEST_F(FcServerData, GreetingWithoutManifestOrBuildIsRefused) {
    CExeLogCollector log;
    // The first two rows lack the manifest, the third lacks both build ids and the last lacks
    // everything. They run before the good greeting, since a build id accepted earlier would spoil
    // the checks for 0.
    const struct {
        uint32_t manifest, build, laterBuild;
    } refused[] = {{0, 0x1005, 0}, {0, 0, 0x1006}, {0x1001, 0, 0}, {0, 0, 0}};
    size_t count = 0;
    for (const auto & c : refused) {
        const std::vector<uint8_t> bytes = Greeting(c.manifest, c.build, c.laterBuild);
        FcSrvTestReceive(bytes.data(), uint32_t(bytes.size()), uint32_t(bytes.size()));
        // The log collects over the whole loop, so the expected count rises by exactly one per
        // row.
        EXPECT_EQ(log.Count(L"packet type 2 refused"), ++count) << c.manifest << " " << c.build;
        uint32_t build = 0;
        EXPECT_NE(FcGetBuildId(&build), uint32_t(FC_STATE_DONE));
        EXPECT_EQ(build, 0u);
    }
    // The later build id replaces the first one.
    const std::vector<uint8_t> bytes = Greeting(0x1001, 0x1005, 0x1006);
    // 7 is less than the 32 bytes of the greeting, where the refused ones above passed their full
    // length.
    FcSrvTestReceive(bytes.data(), uint32_t(bytes.size()), 7);
    EXPECT_EQ(log.Count(L"packet type 2 refused"), count);
    uint32_t build = 0;
    EXPECT_EQ(FcGetBuildId(&build), uint32_t(FC_STATE_DONE));
    EXPECT_EQ(build, 0x1006u);
}

// A request waits, so that a greeting that gets through starts the manifest's fetch.
TEST_F(FcServerData, DamagedPacketStreamsAreRefusedCleanly) {
    std::mt19937 random(kSeed + 1);
    const uint32_t wanted = 0x3003;
    FcRequestFiles(&wanted, 1, 2);
    std::vector<uint8_t> sound = Greeting(0x101001, 0x101002, 0), header, data(3000, 0x5A), cancel(4, 0);
    const auto packet = [&](uint8_t seq, uint8_t type, const std::vector<uint8_t> & payload) {
        Packet(&sound, seq, type, payload);
    };
    Put32(&header, 0x1234);
    // 7000 is the sum of the three type 6 payloads that follow: 3000 + 1000 + 3000.
    Put32(&header, 7000);
    Put32(&header, 7000);
    Put32(&header, 0);
    packet(241, 1, std::vector<uint8_t>(4, 0));
    packet(242, 5, header);
    packet(242, 6, data);
    packet(242, 6, std::vector<uint8_t>(1000, 1));
    packet(243, 6, std::vector<uint8_t>(3000, 2));
    packet(243, 9, {});
    packet(243, 15, cancel);
    // The cache isn't restarted between streams, so each one meets whatever state the earlier ones
    // left. There is nothing to compare: the test passes if all 5000 calls and the fixture's
    // TearDown get through.
    for (unsigned n = 0; n < 5000; ++n) {
        std::vector<uint8_t> bytes = sound;
        Mutate(random, &bytes);
        FcSrvTestReceive(bytes.data(), uint32_t(bytes.size()), 1 + random() % 2920);
    }
}

TEST(FcMutation, DamagedFilesAreNeverStored) {
    CTestFolder folder("fc_mutation");
    uint32_t error = 0;
    CExeFile * archive =
        ExeFileOpenArchive(folder.Path(L"m.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    ASSERT_NE(archive, nullptr);
    ExeFileSetWriteThrough(archive, false);
    FcArchiveStart(archive, nullptr);
    std::mt19937 random(kSeed + 2);
    std::vector<std::vector<uint8_t>> originals;
    constexpr uint32_t kFiles = 2000, kFirst = 0x100000;
    for (uint32_t n = 0; n < kFiles; ++n) {
        std::vector<uint8_t> plain(64 + random() % 4000);
        for (uint8_t & byte : plain)
            byte = uint8_t(random() % 7);  // compressible
        const uint32_t fileId = kFirst + n;
        // The checksum runs over the plain bytes and then the four bytes of the file id, so the
        // same content under another id has a different checksum.
        const uint32_t crc = CrcUpdate(CrcUpdate(0, plain.data(), plain.size()), &fileId, 4);
        std::vector<uint8_t> packed(plain.size());
        uint32_t packedSize = 0;
        CmpCompress(packed.data(), &packedSize, plain.data(), uint32_t(plain.size()), nullptr, 0, 0);
        packed.resize(packedSize);
        if (n % 4)  // a quarter arrive sound
            Mutate(random, &packed);
        // A cut at 0 can leave nothing; one zero byte keeps the data from being empty.
        if (packed.empty())
            packed.push_back(0);
        uint32_t prevId = 0;
        bool waiting = false;
        ASSERT_FALSE(FcArchiveLookup(2, fileId, fileId, &prevId, &waiting));
        FcArchiveStoreData(fileId, 0, crc, uint32_t(plain.size()), uint32_t(packed.size()), std::move(packed));
        originals.push_back(std::move(plain));
    }
    // The storing timer works through them; the ones that fail wait for a new copy.
    ASSERT_TRUE(ExeTestWaitFor([&] {
        uint32_t prevId = 0;
        bool waiting = false;
        for (uint32_t n = 0; n < kFiles; ++n)
            if (!FcArchiveLookup(0, kFirst + n, kFirst + n, &prevId, &waiting) && waiting)
                return false;
        return true;
    }));
    // The cache has to let go of the archive before the test reads it directly and releases it
    // below.
    FcArchiveStop();
    unsigned stored = 0;
    for (uint32_t n = 0; n < kFiles; ++n) {
        bool opened = false;
        // A file that isn't there is no failure here; only one stored with wrong content is.
        if (!ExeFileStreamOpen(archive, kFirst + n, 0, FILE_OPEN_READ, &opened) || !opened)
            continue;
        uint32_t size = 0;
        const uint8_t * bytes = ExeFileStreamRead(archive, kFirst + n, 0, &size);
        // The null and size checks come first, so memcmp never reads beyond either buffer.
        EXPECT_TRUE(bytes && size == originals[n].size() && memcmp(bytes, originals[n].data(), size) == 0)
            << "file " << n << " stored damaged";
        if (bytes)
            ExeFileFreeData(bytes);
        ExeFileStreamRelease(archive, kFirst + n, 0, &opened);
        ++stored;
    }
    printf("%u of %u files stored, every one sound\n", stored, kFiles);
    // Files with n % 4 == 0 were left alone, which makes 500 of 2000 that must be stored. More may
    // be, as an edit can leave the bytes unchanged.
    EXPECT_GE(stored, kFiles / 4);
    ExeFileArchiveRelease(archive);
}

} // namespace
