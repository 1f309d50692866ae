// The model-effects file: the read's header check here; the generated files, the art folder and
// the damaged files come from tools/content/qmet.py --run (OV_QMET_DIR), which compares the
// lookups and verdicts written to out.txt with its own reader.
#include "Engine/Model/MdlLoadFixture.h"
#include "Engine/Model/MdlTex.h"
#include "Exe/ExeFile.h"
#include "Os/OsMemGuard.h"
#include "Support/TestAssert.h"
#include "Support/TestFolder.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Builds the 12-byte head: magic, version and size word, the numbers in the machine's own byte
// order. The caller appends any body.
std::string Header(uint32_t version, uint32_t size) {
    std::string bytes = "QMET";
    bytes.append(reinterpret_cast<const char *>(&version), 4);
    bytes.append(reinterpret_cast<const char *>(&size), 4);
    return bytes;
}

// Each case goes through a real file, because the read both loads the bytes and judges the head.
TEST(MdlTexRead, HeaderChecksKeepTheBytesRead) {
    struct Case {
        const char * what;
        std::string  bytes;
        bool         accepted;
    };
    // With the 4-byte body the file is 16 bytes long, and the size word must be less than that: 15
    // passes and 16 does not. A bare head is refused although its size word 0 is below its length
    // 12. The last case keeps a valid version and size, so only the magic can refuse it.
    const Case cases[] = {
        {"exactly the head", Header(1, 0), false},
        {"version 2", Header(2, 4) + "body", false},
        {"size word equal to the length", Header(1, 16) + "body", false},
        {"size word one below the length", Header(1, 15) + "body", true},
        {"another magic", "QMAT" + Header(1, 4).substr(4) + "body", false},
    };
    CTestFolder folder("MdlTexRead");
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        folder.Put(L"effects.qmet", c.bytes);
        CTestLogLines log(true);
        std::vector<uint8_t> bytes;
        uint8_t stale = 0;
        uint8_t * data = &stale;  // cleared by the read
        const std::wstring path = folder.Path(L"effects.qmet");
        EXPECT_EQ(ModelEffectsRead(path.c_str(), &bytes, &data), c.accepted);
        EXPECT_EQ(bytes.size(), c.bytes.size()) << "kept in every case";
        // On success the pointer leads into the vector itself, so the caller must keep the bytes
        // alive and unresized while using it.
        EXPECT_EQ(data, c.accepted ? bytes.data() : nullptr);
        // Byte 4 is the low byte of the version word. The message is thus expected for the version
        // 2 case and must be absent from the others.
        EXPECT_EQ(log.Has("1 Qmet: Incorrect data version 2, current version is 1."), c.bytes[4] == 2);
    }
    std::vector<uint8_t> bytes;
    uint8_t * data = nullptr;
    // Unlike a refused head, a file that can't be opened leaves no bytes behind.
    EXPECT_FALSE(ModelEffectsRead(folder.Path(L"none.qmet").c_str(), &bytes, &data));
    EXPECT_TRUE(bytes.empty());
}

// ---- driven by tools/content/qmet.py --run -------------------------------------------------

class MdlTexForPython : public CMdlLoadFixture {
public:
    // Without the folder variable the fatal assertion fails the set-up, and the test body does not
    // run.
    void SetUp() override {
        CMdlLoadFixture::SetUp();
        const char * folder = std::getenv("OV_QMET_DIR");
        ASSERT_NE(folder, nullptr);
        m_base = folder;
        // The trailing separator lets the tests form paths by plain joining.
        m_base += "\\";
    }
    // Widens character by character, which is right only for ASCII paths.
    std::wstring Path(const std::string & name) const {
        const std::string path = m_base + name;
        return std::wstring(path.begin(), path.end());
    }
    std::string Read(const std::string & name) const { return TestReadFile(Path(name)); }
    // The lines of out.txt: appended by every test of the run.
    void Out(const std::string & line) const {
        // The stream is opened for appending and closed again for each line, so lines written
        // before a failure are kept.
        std::ofstream(m_base + "out.txt", std::ios::app) << line << "\n";
    }

    std::string m_base;
};

// Turns a handle into text that can be compared outside the process: "c0" is the first colour
// texture, "f2" the third file texture, "-" no texture and "?" a handle found in neither list.
std::string Texture(const ModelEffectTable & table, HGrTexture texture) {
    if (!texture)
        return "-";
    for (size_t i = 0; i < table.colourTextures.size(); ++i)
        if (table.colourTextures[i] == texture)
            return "c" + std::to_string(i);
    for (size_t i = 0; i < table.fileTextures.size(); ++i)
        if (table.fileTextures[i] == texture)
            return "f" + std::to_string(i);
    return "?";
}

// Formats one lookup as found, count and flags, then five fields for each stage added. The count
// goes in as the first free stage and comes back past the last one filled, so the loop prints only
// what this lookup added. An unloaded table gives "0 0 0" from start 0.
std::string Lookup(const ModelEffectTable & table, uint32_t key, uint32_t start, uint32_t slot) {
    ModelEffectStages stages{};
    uint32_t count = start, flags = 0;
    const uint8_t * entry = nullptr;
    const bool found = ModelLookupEffect(&table, key, &count, &stages, slot, &flags, &entry);
    std::ostringstream line;
    line << found << " " << count << " " << flags;
    for (uint32_t s = start; s < count; ++s)
        line << " " << Texture(table, stages.textures[s]) << " " << stages.ops[s] << " " << stages.flags[s] << " "
             << stages.sources[s] << " " << stages.transforms[s];
    // The entry pointer must be set exactly when the key is found.
    EXPECT_EQ(found, entry != nullptr);
    return line.str();
}

TEST_F(MdlTexForPython, DISABLED_Lookups) {
    std::ifstream cases(m_base + "cases.txt");
    uint32_t fileId = 0, slot = 0;
    std::string sub;
    // The first line of cases.txt holds the file id, a folder name and the slot. The lines after
    // it hold a table letter and its keys.
    cases >> fileId >> sub >> slot;
    ASSERT_EQ(fileId, MDL_EFFECTS_FILE_ID);
    const std::string effects = Read(std::to_string(fileId) + ".qmet");
    // The archive table is loaded by id, so the file has to be in the archive before the load.
    PutStream(fileId, 0, MdlBytes(effects.begin(), effects.end()));
    {
        CTestLogLines log;
        ModelEffectsLoad(fileId, Path("named.qmet").c_str());
        EXPECT_FALSE(log.Has("ModelEffectsInitialize"));
    }
    ASSERT_NE(ModelEffectsArchiveTable()->header, nullptr);
    ASSERT_NE(ModelEffectsNamedTable()->header, nullptr);
    std::string line;
    // The extraction above stops before the line end. This drops the rest of that line, which
    // would otherwise be read as the first case.
    std::getline(cases, line);
    while (std::getline(cases, line)) {
        std::istringstream fields(line);
        std::string table;
        fields >> table;
        const ModelEffectTable & t = table == "A" ? *ModelEffectsArchiveTable() : *ModelEffectsNamedTable();
        // Each key is looked up from three starting stages and so gives three output lines. The
        // start is part of the line to tell them apart.
        for (uint32_t key; fields >> key;)
            for (uint32_t start : {0u, 12u, 15u})
                Out("L " + table + " " + std::to_string(key) + " " + std::to_string(start) + " " +
                    Lookup(t, key, start, slot));
    }
    // A full stage list takes nothing more.
    uint32_t full = MDL_EFFECT_MAX_STAGES, flags = 0;
    ModelEffectStages stages{};
    // A full list is no failure: the key still counts as found while the count stays put. The null
    // entry pointer shows that this output is optional.
    EXPECT_TRUE(ModelLookupEffect(ModelEffectsArchiveTable(), 2, &full, &stages, slot, &flags, nullptr));
    EXPECT_EQ(full, MDL_EFFECT_MAX_STAGES);

    // Id 0 with a null path loads nothing and empties both tables. Lookups must then fail quietly
    // instead of reaching into freed data.
    ModelEffectsLoad(0, nullptr);
    for (const ModelEffectTable * t : {ModelEffectsArchiveTable(), ModelEffectsNamedTable()}) {
        EXPECT_EQ(t->header, nullptr);
        EXPECT_TRUE(t->data.empty() && t->fileTextures.empty() && t->colourTextures.empty());
        EXPECT_EQ(Lookup(*t, 1, 0, slot), "0 0 0");
    }

    // The archive table takes no file that names by path; a missing file is refused alike.
    CTestLogLines log;
    ModelEffectsInitialize(ModelEffectsArchiveTable(), Path("named.qmet").c_str());
    EXPECT_EQ(ModelEffectsArchiveTable()->header, nullptr);
    EXPECT_TRUE(ModelEffectsArchiveTable()->data.empty());
    // No file is stored under the next id. A failure by id is logged as six hex digits, so
    // 0x0325b0 here means that fileId is 0x0325af.
    ModelEffectsLoad(fileId + 1, nullptr);
    const std::string named = "ModelEffectsInitialize() failed on file '" + std::string(m_base + "named.qmet") + "'";
    // The whole log is compared, so these two failures must come in this order with no other line.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{named, "ModelEffectsInitialize() failed on file '0x0325b0'"}));
}

TEST_F(MdlTexForPython, DISABLED_ArtRoot) {
    std::ifstream cases(m_base + "cases.txt");
    uint32_t fileId = 0;
    std::string sub;
    cases >> fileId >> sub;
    // This is the folder used when ArtRoot is not set, so the first case needs the texture at a
    // fixed place on the drive.
    const std::filesystem::path drive = std::filesystem::path(L"C:\\art") / sub;
    std::filesystem::create_directories(drive);
    // Overwriting lets the test run again when an earlier run left its copy behind.
    std::filesystem::copy_file(Path("shown.tga"), drive / L"shown.tga",
                               std::filesystem::copy_options::overwrite_existing);
    struct Case {
        std::wstring setting;  // "ArtRoot=..." for _wputenv
        std::string  root;
    };
    const std::string own = m_base + "root\\";
    // Setting "ArtRoot=" with no value removes the variable, which selects the default root. The
    // second case points it at a folder of the run.
    for (const Case & c : {Case{L"ArtRoot=", "C:\\art\\"}, Case{L"ArtRoot=" + Path("root\\"), own}}) {
        SCOPED_TRACE(c.root);
        // The variable has to be set before the table is loaded, as the load resolves the texture
        // paths.
        _wputenv(c.setting.c_str());
        ModelEffectTable table;
        CTestLogLines log;
        ModelEffectsInitialize(&table, Path("art.qmet").c_str());
        ASSERT_NE(table.header, nullptr);
        EXPECT_EQ(std::wstring(ModelEffectsArtRoot()), std::wstring(c.root.begin(), c.root.end()));
        // Only the missing texture is reported, with its full path under the root in use. The
        // table still loads.
        EXPECT_EQ(log.Lines(), std::vector<std::string>{"Texture '" + c.root + sub + "\\missing.tga' file not found"});
        EXPECT_EQ(table.fileTextures.size(), 3u);
    }
    // The variable belongs to the whole process and would carry over into later tests.
    _wputenv(L"ArtRoot=");
    // The released textures' reads may still hold the copied file on a busy machine.
    ExeFileWaitIdle();
    std::filesystem::remove_all(drive);
    std::error_code kept;  // the folder stays when it held anything else
    std::filesystem::remove(L"C:\\art", kept);
}

// The key count comes from damaged data and may be huge, so the lookups per file are capped.
constexpr size_t MUTATION_LOOKUPS = 64;

// The input is a count, then for each mutant its size, a by-id word and its bytes. Each size is
// checked against what is left before it is used, so a cut-off input stops the test.
TEST_F(MdlTexForPython, DISABLED_Mutation) {
    const std::string all = Read("mutants.bin");
    ASSERT_GE(all.size(), 4u);
    uint32_t count = 0;
    std::memcpy(&count, all.data(), 4);
    size_t at = 4;
    std::string out;
    for (uint32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        uint32_t size = 0, byId = 0;
        ASSERT_LE(at + 8, all.size());
        std::memcpy(&size, all.data() + at, 4);
        std::memcpy(&byId, all.data() + at + 4, 4);
        at += 8;
        ASSERT_LE(at + size, all.size());
        // Each mutant gets a block of exactly its own size, so a read past its end does not land
        // in the next mutant.
        auto * data = static_cast<uint8_t *>(OsGuardedAlloc(size));
        std::memcpy(data, all.data() + at, size);
        at += size;
        CTestLogLines log;
        bool accepted = false;
        // Neither the check nor a lookup may throw, however the data is damaged. The trace above
        // names the mutant that did.
        ASSERT_NO_THROW({
            CTestAssertCatcher catcher;
            accepted = ModelEffectsAccept(L"mutant", data, size, byId);
            if (accepted) {
                // Looked up as a table would: every key, with as many (empty) textures as it names.
                ModelEffectTable table;
                // The table only borrows the block. Its texture lists get the lengths the header
                // states, so texture indexes can be resolved without loading a file.
                table.header = data;
                table.fileTextures.assign(QmetGet<uint32_t>(data, offsetof(QmetHeader, textureCount)), nullptr);
                table.colourTextures.assign(QmetGet<uint32_t>(data, offsetof(QmetHeader, colourCount)), nullptr);
                const auto keys = QmetGet<uint32_t>(data, offsetof(QmetHeader, keyCount));
                // The header field leads to the key array, whose entries are 32-bit words: key 3
                // is at keyAt + 12.
                const size_t keyAt = QmetTarget(data, offsetof(QmetHeader, keys));
                for (uint32_t k = 0; k < keys && k < MUTATION_LOOKUPS; ++k)
                    EXPECT_EQ(Lookup(table, QmetGet<uint32_t>(data, keyAt + 4 * k), 0, 1)[0], '1');
                // The borrowed pointer is taken out before the table is destroyed, because the
                // block is freed separately below.
                table.header = nullptr;
                table.fileTextures.clear();
                table.colourTextures.clear();
            }
        });
        OsGuardedFree(data);
        // A refusal logs exactly one line, which must be the failure message, and an accepted file
        // logs nothing, even during its lookups.
        EXPECT_EQ(log.Lines().size(), accepted ? 0u : 1u);
        EXPECT_EQ(accepted, !log.Has("ModelEffectsInitialize() failed on file 'mutant'"));
        // One verdict line for each mutant, such as "M 12 1" when number 12 was accepted.
        out += "M " + std::to_string(i) + " " + std::to_string(accepted) + "\n";
    }
    // The verdicts are written together at the end, so a fatal assertion in the loop leaves none
    // of them in the file.
    std::ofstream(m_base + "out.txt", std::ios::app) << out;
}

} // namespace
