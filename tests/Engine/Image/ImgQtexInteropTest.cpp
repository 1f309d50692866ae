// Containers of tools/qtex.py, an independent reader and writer: the program decodes the
// script's containers (including passes its own writer would not choose) and writes its own
// from the same blocks for the script to check.
#include "Engine/Image/ImgCalc.h"
#include "Engine/Image/ImgQtex.h"
#include "Support/TestCaseFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Exchanges texture containers with a script through a folder on disk. For each case the test
// loads the raw blocks into an image buffer, decodes two containers the script made from them and
// compares every level byte for byte, then writes a container of its own into the same folder.
// ReadFile supplies both kinds of input. Without the folder the test is skipped.
std::vector<uint8_t> ReadFile(const std::string & path) {
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << path;
    // A file that cannot be opened records a failure above and yields an empty vector; the size or
    // header assertions in the caller then end the test.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(ImgQtexInterop, ScriptContainersDecodeAndProgramContainersAreWritten) {
    const char * folder = TestCaseFilePath("OV_QTEX_DIR");
    if (!folder)
        GTEST_SKIP() << "runs from tools/qtex.py --run";
    const std::string dir = folder;
    const std::vector<TestCase> cases = TestReadCases((dir + "/cases.txt").c_str(), {"case"});
    ASSERT_EQ(cases.size(), 10u);
    for (const TestCase & c : cases) {
        const std::string name = c[1];
        SCOPED_TRACE(name);
        // The case stores the format as an offset from IMG_DXT1, so 0 means IMG_DXT1 itself.
        const ImgFormat format = IMG_DXT1 + ImgFormat(std::stoul(c[2]));
        const ImgSize size{uint32_t(std::stoul(c[3])), uint32_t(std::stoul(c[4]))};
        const uint32_t levels = uint32_t(std::stoul(c[5]));
        const bool qttx = c[6] == "1";
        const std::vector<uint8_t> blocks = ReadFile(dir + "/" + name + ".blocks");

        // The blocks as an image buffer.
        ImgBuffer * image = ImgMemAlloc(format, size, levels, nullptr);
        size_t at = 0;
        for (uint32_t n = 0; n < levels; ++n) {
            const size_t bytes = size_t(ImgCalcLevelSize(format, size, n));
            // Checked before the copy so that a short block file cannot make memcpy read past its
            // end.
            ASSERT_LE(at + bytes, blocks.size());
            std::memcpy(image[n], blocks.data() + at, bytes);
            at += bytes;
        }
        // Together with the check in the loop this proves that the level sizes add up to exactly
        // the file's length.
        ASSERT_EQ(at, blocks.size());

        for (const char * mode : {"greedy", "odd"}) {
            SCOPED_TRACE(mode);
            const std::vector<uint8_t> data = ReadFile(dir + "/py-" + mode + "-" + name + ".qtex");
            ImgFormat f = 0;
            ImgSize s{};
            uint32_t count = 0;
            ASSERT_EQ(ImgQtexReadHeader(data.data(), data.size(), &f, &s, &count), 1u);
            EXPECT_EQ(f, format);
            // An assertion rather than an expectation, because the buffer and the decode below are
            // sized by the case's level count.
            ASSERT_EQ(count, levels);
            ImgBuffer * decoded = ImgMemAlloc(format, size, levels, nullptr);
            ImgQtexDecode(data.data(), data.size(), format, size, levels, decoded, nullptr);
            for (uint32_t n = 0; n < levels; ++n)
                EXPECT_EQ(std::memcmp(decoded[n], image[n], size_t(ImgCalcLevelSize(format, size, n))), 0)
                    << "level " << n;
            ImgMemFree(decoded);
        }

        TArray<uint8_t> written;
        // Both writers have the same signature, so the conditional picks the function and the
        // arguments are written once.
        ASSERT_EQ((qttx ? ImgQttxWrite : ImgQtexWrite)(image, format, size, levels, &written), 1u);
        std::ofstream out(dir + "/cpp-" + name + ".qtex", std::ios::binary);
        out.write(reinterpret_cast<const char *>(written.Data()), std::streamsize(written.Count()));
        ImgMemFree(image);
    }
}

} // namespace
