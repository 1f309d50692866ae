// Driven by tools/terrain_texture.py (OV_TRN_DIR): each input of cases.txt bloated from a
// guard page into out/<name>.bloated, and the archive case rewritten once in its archive.
#include "Engine/Terrain/Texture/TrnTexTestImages.h"

#include "Engine/Terrain/TrnPythonIo.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Entries come back in file order with blank lines dropped. The "archive <id>" lines are returned
// too, so each test below has to select its own kind.
std::vector<std::string> Cases(const std::string & folder) {
    std::istringstream lines(TestReadFile(folder + "\\cases.txt"));
    std::vector<std::string> cases;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            cases.push_back(line);
    return cases;
}

// Widens char by char without decoding, so the path has to be plain ASCII.
std::wstring Wide(const std::string & s) {
    return std::wstring(s.begin(), s.end());
}

TEST(TrnTexFiles, Bloat) {
    const std::string folder = Folder();
    if (folder.empty())
        GTEST_SKIP() << "run by tools/terrain_texture.py";
    for (const std::string & name : Cases(folder)) {
        // rfind with position 0 can match only at the start, so this is a prefix test. Such a line
        // holds an archive id, not the name of a file under in, and belongs to the Archive test.
        if (name.rfind("archive ", 0) == 0)
            continue;
        SCOPED_TRACE(name);
        const std::string input = TestReadFile(folder + "\\in\\" + name);
        ASSERT_FALSE(input.empty());
        CGuarded guarded(std::vector<uint8_t>(input.begin(), input.end()));
        TArray<uint8_t> out;
        ASSERT_TRUE(TrnBloatTexture(uint32_t(input.size()), guarded.Data(), &out));
        // Binary mode keeps 0x0A bytes from being expanded on Windows. The temporary stream is
        // closed at the end of the statement, so the output is complete before the next case
        // starts.
        std::ofstream(folder + "\\out\\" + name + ".bloated", std::ios::binary)
            .write(reinterpret_cast<const char *>(out.Data()), std::streamsize(out.Count()));
    }
}

// The archive's file: rewritten by the first load, which bloats it once; the next load only
// decodes; a read-only handle loads without a write.
TEST(TrnTexFiles, Archive) {
    const std::string folder = Folder();
    if (folder.empty())
        GTEST_SKIP() << "run by tools/terrain_texture.py";
    uint32_t id = 0;
    // The number starts after the eight characters of "archive ", so "archive 1234" gives 1234.
    // With several such lines the last one wins, and with none the id stays 0 and the assertion
    // below stops the test.
    for (const std::string & line : Cases(folder))
        if (line.rfind("archive ", 0) == 0)
            id = uint32_t(std::stoul(line.substr(8)));
    ASSERT_NE(id, 0u);
    const std::string input = TestReadFile(folder + "\\in\\" + std::to_string(id) + ".qttx");
    uint32_t error = 0;
    HArchive archive = FileOpenArchive(Wide(folder + "\\archive.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE,
                                       &error, nullptr);
    ASSERT_TRUE(archive) << error;
    // Each call opens a new read handle and closes it again, so the comparisons see what the
    // archive holds at that moment and not the state of the handle a texture was loaded through.
    const auto stream = [&]() { return TrnTestReadAndClose(FileOpenStream(archive, id, 0, FILE_OPEN_READ, &error)); };
    ASSERT_EQ(stream(), input);
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(id, name);
    CTestLogLines log(true);
    {
        // This load has to come before the writable ones, while the archive still holds the
        // unbloated input. It bloats in memory only, so the stream must still equal the input.
        HFile file = FileOpenStream(archive, id, 0, FILE_OPEN_READ, &error);
        TrnTexture texture(name, file);
        HandleClose(file);
        EXPECT_NE(texture.colour, 0xFFFF);
        EXPECT_EQ(stream(), input);
    }
    // The first pass finds the unbloated input and writes the bloated form back; the second finds
    // that form and must leave it alone. Both passes therefore expect the same bytes.
    for (int load = 0; load < 2; ++load) {
        HFile file = FileOpenStream(archive, id, 0, FILE_OPEN_READ | FILE_OPEN_WRITE, &error);
        TrnTexture texture(name, file);
        HandleClose(file);
        EXPECT_NE(texture.colour, 0xFFFF);
        EXPECT_EQ(stream(), TrnTestBloat(input)) << "load " << load;
    }
    char line[64];
    // The width of 8 includes the 0x prefix, so an id of 0x27322 is printed as 0x027322.
    std::snprintf(line, sizeof(line), "1 Bloating terrain texture: '%#08x'", id);
    size_t bloating = 0;
    for (const std::string & l : log.Lines())
        bloating += l == line;
    EXPECT_EQ(bloating, 2u);  // the read-only load and the first writable one
    HandleClose(archive);
}

} // namespace
