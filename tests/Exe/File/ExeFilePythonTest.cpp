// Archives exchanged with the independent reader and writer of tools/archive_file_check.py:
// run by that script (disabled otherwise), with its folder in OV_ARCHIVE_DIR.
#include "Base/rtl/Crc.h"
#include "FileTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Exchanges archives with the script through one folder, in both directions. The writing test
// leaves prog.dat plus a .bin file for each stream written under its own id and not deleted. The
// reading test opens py.dat and holds it against the manifest py.txt. Both stop at once if
// Folder() is empty, and both end by releasing the archive and then waiting until the file layer
// is idle.
std::filesystem::path Folder() {
    const char * folder = std::getenv("OV_ARCHIVE_DIR");
    return folder ? std::filesystem::path(folder) : std::filesystem::path();
}

// The program writes: streams compressed and raw, several streams of one file, aliases, a
// rewrite and a delete; the expected bytes of each stream go beside the archive.
TEST(ArchiveForPython, DISABLED_Write) {
    const std::filesystem::path folder = Folder();
    ASSERT_FALSE(folder.empty());
    uint32_t error = 0;
    CExeFile * file = ExeFileOpenArchive((folder / "prog.dat").wstring().c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE,
                                         &error, nullptr);
    ASSERT_NE(file, nullptr);
    struct Case {
        uint32_t id;
        uint8_t stream;
        std::string bytes;
        uint32_t flags;
    };
    const Case cases[] = {
        {100, 0, FileLayerTest::Text(10000, 1), 0},
        {100, 7, FileLayerTest::Noise(3000, 2), 0},
        {101, 0, "abc", 0},
        {102, 0, FileLayerTest::Text(70000, 3), 0},
        {103, 0, FileLayerTest::Text(5000, 4), EXE_FILE_WRITE_RAW},
        {104, 0, "", 0},
        {105, 0, FileLayerTest::Text(2000, 5), 0},
    };
    for (const Case & c : cases) {
        bool opened = false;
        // The write sets up `opened` and the release takes it back, so the flag belongs to this
        // one stream.
        ExeFileStreamWrite(file, c.id, c.stream, c.bytes.data(), uint32_t(c.bytes.size()), c.flags, &opened);
        ExeFileStreamRelease(file, c.id, c.stream, &opened);
        std::ofstream(folder / (std::to_string(c.id) + "-" + std::to_string(c.stream) + ".bin"), std::ios::binary)
            << c.bytes;
    }
    // No .bin file is written for 200; its bytes are those of 100-0.bin and 100-7.bin.
    EXPECT_TRUE(ExeFileAliasId(file, 200, 100));
    const std::string rewritten = FileLayerTest::Text(4000, 6);
    bool opened = false;
    ExeFileStreamWrite(file, 105, 0, rewritten.data(), uint32_t(rewritten.size()), 0, &opened);
    ExeFileStreamRelease(file, 105, 0, &opened);
    // Opening truncates the file, so the 2000 bytes of the first version are replaced by these
    // 4000.
    std::ofstream(folder / "105-0.bin", std::ios::binary) << rewritten;
    EXPECT_TRUE(ExeFileDeleteId(file, 101));
    // Otherwise the folder would still promise a stream that the archive has dropped.
    std::filesystem::remove(folder / "101-0.bin");
    EXPECT_TRUE(ExeFileArchiveWaitCommit(file));
    ExeFileArchiveRelease(file);
    ExeFileWaitIdle();
}

// Python writes: py.txt lists "id stream size crc" per stream, or "missing id stream".
TEST(ArchiveFromPython, DISABLED_Read) {
    const std::filesystem::path folder = Folder();
    ASSERT_FALSE(folder.empty());
    uint32_t error = 0;
    CExeFile * file = ExeFileOpenArchive((folder / "py.dat").wstring().c_str(), FILE_OPEN_READ | FILE_OPEN_READONLY,
                                         &error, nullptr);
    ASSERT_NE(file, nullptr) << "error " << error;
    std::ifstream manifest(folder / "py.txt");
    std::string line;
    int streams = 0;
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first == "missing") {
            // Read as uint32_t because >> into a uint8_t takes one character: "7" would become 55.
            uint32_t id = 0, stream = 0;
            fields >> id >> stream;
            EXPECT_FALSE(ExeFileStreamExists(file, id, uint8_t(stream))) << line;
            continue;
        }
        // Throws on a blank or non-numeric line, which fails the test.
        const uint32_t id = uint32_t(std::stoul(first));
        uint32_t stream = 0, size = 0, crc = 0;
        fields >> stream >> size >> crc;
        // An absent stream comes back as the nine characters "(missing)" and so fails the
        // comparisons below.
        const std::string bytes = FileLayerTest::ReadStream(file, id, uint8_t(stream));
        EXPECT_EQ(bytes.size(), size) << line;
        EXPECT_EQ(CrcUpdate(0, bytes.data(), bytes.size()), crc) << line;
        ++streams;
    }
    // Without this a missing or empty manifest would pass, since the loop would check nothing.
    EXPECT_GT(streams, 0);
    ExeFileArchiveRelease(file);
    ExeFileWaitIdle();
}

} // namespace
