// The build-template files in a folder of their own: name cleaning and names that would leave the
// root, the scan, loading with its statuses, renaming and deleting; and the run of
// tools/template_store_check.py, which writes codes of its independent model and damaged files.
#include "Client/MsCliListsSupport.h"
#include "Client/Account/AcctCliTemplate.h"
#include "Os/OsStrFile.h"
#include "Support/TestFolder.h"
#include "Support/TestText.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Professions 3 and 0 with skills 6 and 9 (usable, of no profession or the third in the generator's table).
AcctSkillTemplate Build(uint32_t skill = 6) {
    // Zeroed first, because the scan test compares a loaded template with this one by memcmp over
    // the whole struct.
    AcctSkillTemplate t = {};
    t.primary = 3;
    t.skills[0] = skill;
    t.skills[3] = 9;
    return t;
}

// Serves both as the content of files put in place by hand and as the content expected of files
// the store wrote.
std::string Code(const AcctSkillTemplate & t) {
    wchar_t code[128];
    AcctCliEncodeSkillTemplate(t, code, 128);
    return TestNarrow(code);
}

class AcctCliTemplateStore : public testing::Test {
protected:
    // The root is set in the body because it needs the path of m_folder, which the initializer
    // list has constructed by then.
    AcctCliTemplateStore() : m_bench(MsListsFormat), m_folder("tmpl") {
        AcctCliTemplateTestSetDocuments(m_folder.Folder().wstring().c_str());
    }
    // Runs before the members are destroyed, so the store lets go of the root while m_folder still
    // exists.
    ~AcctCliTemplateStore() override { AcctCliTemplateTestSetDocuments(nullptr); }

    fs::path Skills() const { return m_folder.Folder() / "Templates" / "Skills"; }
    // Writes straight to disk without the store knowing, so the file is listed only after a scan.
    // Parent folders are made first because an ofstream does not create them.
    void     Put(const std::string & name, const std::string & code) const {
        fs::create_directories((Skills() / name).parent_path());
        std::ofstream(Skills() / name, std::ios::binary) << code;
    }
    // Tests also call this and ignore the result, to drop the lines announced so far and check
    // only what follows.
    Lines Take() { return m_bench.Take(); }

    // The index of the skill template of the name, or 0.
    static uint32_t Find(const wchar_t * name) {
        // The search also returns names that merely match the text, as L"" matches every template,
        // so wcscmp picks the exact one. The loop has no step of its own because the call moves
        // the cursor. Returning 0 for "not found" works because records count from 1.
        for (uint32_t cursor = 0; AcctCliTemplateFindByName(ACCTCLI_TEMPLATE_SKILL, name, &cursor);)
            if (!std::wcscmp(AcctCliTemplateGetName(cursor), name))
                return cursor;
        return 0;
    }

    CGameModelBench m_bench;
    CTestFolder     m_folder;
};

TEST_F(AcctCliTemplateStore, SavedNamesAreCleanedAndStayUnderTheRoot) {
    const AcctSkillTemplate t = Build();
    uint32_t status = 0;
    // The leading space and dots, the colon and the question mark are removed, which leaves
    // "mybuild".
    EXPECT_TRUE(AcctCliTemplateSaveSkill(0, L" ..my:build?", t, &status));
    EXPECT_EQ(status, ACCTCLI_TEMPLATE_OK);
    EXPECT_EQ(TestReadFile(Skills() / "mybuild.txt"), Code(t));
    EXPECT_TRUE(AcctCliTemplateSaveSkill(0, L"PvP\\Spike", t, &status));
    EXPECT_TRUE(fs::exists(Skills() / "PvP" / "Spike.txt"));
    // Names differing only in case are one template: record 2 is overwritten in its existing file
    // and announced as changed, where a new template would be announced as saved under index 3.
    EXPECT_TRUE(AcctCliTemplateSaveSkill(0, L"pvp\\SPIKE", Build(10), &status));
    EXPECT_EQ(TestReadFile(Skills() / "PvP" / "Spike.txt"), Code(Build(10)));
    EXPECT_EQ(Take(), (Lines{"TEMPLATE_SAVED 1", "TEMPLATE_SAVED 2", "TEMPLATE_STORE_CHANGED 2"}));
    // The name leaves out the folder and keeps the spelling of the first save.
    EXPECT_STREQ(AcctCliTemplateGetName(2), L"Spike");
    EXPECT_EQ(AcctCliTemplateGetKind(2), ACCTCLI_TEMPLATE_SKILL);

    // Empty after cleaning, rooted or a share: refused. A drive's colon goes.
    struct Row {
        const wchar_t * name;
        uint32_t        status;
    };
    // Rows with status 1 write nothing; rows with status 3 write a file. Device names are refused
    // in any case, in a subfolder and with a trailing space, but "Com10" is an ordinary name.
    for (const Row & row : {Row{L" . . ", 1}, Row{L"\\x", 1}, Row{L"..\\x", 1}, Row{L"\\\\host\\share\\x", 1},
                            Row{L"/x", 3}, Row{L"C:x", 3}, Row{L"con", 1}, Row{L"PvP\\Com1 ", 1},
                            Row{L"Com10", 3}}) {
        AcctCliTemplateSaveSkill(0, row.name, t, &status);
        EXPECT_EQ(status, row.status) << TestNarrow(row.name);
    }
    EXPECT_TRUE(fs::exists(Skills() / "Cx.txt"));
    EXPECT_TRUE(fs::exists(Skills() / "x.txt"));
    size_t files = 0;
    for (const auto & entry : fs::recursive_directory_iterator(m_folder.Folder()))
        files += entry.is_regular_file();
    // mybuild, PvP\Spike, x, Cx and Com10. The count covers the whole documents folder, so a file
    // written beside the skills folder would show too.
    EXPECT_EQ(files, 5u);
    AcctCliTemplateClearKind(ACCTCLI_TEMPLATE_SKILL);
}

TEST_F(AcctCliTemplateStore, TheScanListsTextFilesAndFoldersOnce) {
    Put("a.b.txt", Code(Build()));
    Put("Sub\\c.TXT", Code(Build()));
    Put("notes.dat", "x");
    Put("secret.txt", "x");
    // The hidden attribute alone must keep this file off the list, since its extension is the
    // right one.
    OsSetFileAttributes((Skills() / "secret.txt").wstring().c_str(), OS_FILE_ATTRIBUTE_HIDDEN);
    std::string deep;
    // Twenty nested folders go past the depth the scan follows, so deep.txt at the bottom must not
    // be listed.
    for (int i = 0; i < 20; ++i)
        deep += "d\\";
    Put(deep + "deep.txt", "x");
    EXPECT_FALSE(AcctCliTemplateIsKindReady(ACCTCLI_TEMPLATE_SKILL));
    AcctCliTemplateScanKind(ACCTCLI_TEMPLATE_SKILL);
    // The second scan has to do nothing: one line is announced below and no name is listed twice.
    AcctCliTemplateScanKind(ACCTCLI_TEMPLATE_SKILL);
    EXPECT_TRUE(AcctCliTemplateIsKindReady(ACCTCLI_TEMPLATE_SKILL));
    EXPECT_EQ(Take(), Lines{"TEMPLATE_FOLDERS_RESCANNED 0"});

    Lines names;
    // Empty search text walks all templates of the kind, starting from cursor 0.
    for (uint32_t cursor = 0; AcctCliTemplateFindByName(ACCTCLI_TEMPLATE_SKILL, L"", &cursor);)
        names.push_back(TestNarrow(AcctCliTemplateGetName(cursor)));
    EXPECT_EQ(names, (Lines{"c", "ab"}));   // each folder in name order, capitals first
    uint32_t folders = 0;
    for (uint32_t cursor = 0; AcctCliTemplateFindFolderByName(ACCTCLI_TEMPLATE_SKILL, L"", &cursor);)
        ++folders;
    EXPECT_EQ(folders, 1u + ACCTCLI_TEMPLATE_MAX_DEPTH);   // Sub, and d to 16 deep
    uint32_t cursor = 0;
    EXPECT_FALSE(AcctCliTemplateFindByName(ACCTCLI_TEMPLATE_SKILL, L"Sub", &cursor));   // not in the last part
    // Only skills were scanned, so the equipment list has nothing to return.
    EXPECT_FALSE(AcctCliTemplateFindByName(ACCTCLI_TEMPLATE_EQUIPMENT, L"", &cursor));

    // The cleaned name is looked for as ab.txt.
    AcctSkillTemplate out;
    uint32_t status = 0;
    // The record exists but its file cannot be opened, because the file on disk is still called
    // a.b.txt. That is an IO status, not INVALID.
    EXPECT_FALSE(AcctCliTemplateLoadSkill(Find(L"ab"), &out, &status));
    EXPECT_EQ(status, ACCTCLI_TEMPLATE_IO);
    // Loads from the subfolder although the extension on disk is in capitals.
    EXPECT_TRUE(AcctCliTemplateLoadSkill(Find(L"c"), &out, &status));
    const AcctSkillTemplate saved = Build();
    EXPECT_EQ(std::memcmp(&out, &saved, sizeof out), 0);

    AcctCliTemplateClearKind(ACCTCLI_TEMPLATE_SKILL);
    EXPECT_FALSE(AcctCliTemplateIsKindReady(ACCTCLI_TEMPLATE_SKILL));
    // One line for each template dropped; the folders dropped with them announce nothing here.
    EXPECT_EQ(Take(), (Lines{"TEMPLATE_LIST_CHANGED 1", "TEMPLATE_LIST_CHANGED 2"}));
}

TEST_F(AcctCliTemplateStore, LoadRenameAndDeleteKeepFilesAndRecordsTogether) {
    Put("good.txt", Code(Build()));
    Put("bad.txt", "????");
    Put("unusable.txt", Code(Build(13)));   // skill 13 cannot be used: the reader refuses the code
    Put("taken.txt", Code(Build()));
    AcctCliTemplateScanKind(ACCTCLI_TEMPLATE_SKILL);
    Take();
    AcctSkillTemplate out;
    uint32_t status = 0;
    EXPECT_FALSE(AcctCliTemplateLoadSkill(Find(L"unusable"), &out, &status));
    // INVALID means the file was read but its code refused; a file that cannot be reached gives
    // IO.
    EXPECT_EQ(status, ACCTCLI_TEMPLATE_INVALID);

    // An unloaded template renamed keeps its code; one that does not load stays where it is.
    AcctCliTemplateRename(Find(L"good"), L"better", &status);
    EXPECT_EQ(status, ACCTCLI_TEMPLATE_OK);
    EXPECT_EQ(TestReadFile(Skills() / "better.txt"), Code(Build()));
    EXPECT_FALSE(fs::exists(Skills() / "good.txt"));
    // The record moved to the new name instead of being copied.
    EXPECT_EQ(Find(L"good"), 0u);
    AcctCliTemplateRename(Find(L"bad"), L"worse", &status);
    EXPECT_EQ(status, ACCTCLI_TEMPLATE_INVALID);
    EXPECT_TRUE(fs::exists(Skills() / "bad.txt"));
    EXPECT_FALSE(fs::exists(Skills() / "worse.txt"));
    // The target name belongs to another file, so the rename fails and the record keeps its old
    // name, as the next lines check.
    AcctCliTemplateRename(Find(L"better"), L"taken", &status);
    EXPECT_EQ(status, ACCTCLI_TEMPLATE_IO);
    EXPECT_NE(Find(L"better"), 0u);
    // Taken before the delete, because afterwards Find can no longer return the index that the
    // expected line contains.
    const uint32_t better = Find(L"better");
    Take();

    EXPECT_TRUE(AcctCliTemplateDelete(better, &status));
    EXPECT_FALSE(fs::exists(Skills() / "better.txt"));
    EXPECT_EQ(Take(), Lines{"TEMPLATE_LIST_CHANGED " + std::to_string(better)});
    // Removed behind the store's back: the delete then fails and the record stays listed, so a
    // failed delete does not drop it.
    fs::remove(Skills() / "taken.txt");
    EXPECT_FALSE(AcctCliTemplateDelete(Find(L"taken"), &status));
    EXPECT_EQ(status, ACCTCLI_TEMPLATE_IO);
    EXPECT_NE(Find(L"taken"), 0u);

    // Pasted chat text.
    AcctEquipmentTemplate equipment = {};
    wchar_t code[128];
    AcctCliEncodeEquipmentTemplate(equipment, code, 128);
    // The result is the kind of the code, 0 for skills and 1 for equipment, or 2 for text that is
    // no template.
    EXPECT_EQ(AcctCliTemplateHandleChatText(code), 1u);
    AcctCliEncodeSkillTemplate(Build(), code, 128);
    EXPECT_EQ(AcctCliTemplateHandleChatText(code), 0u);
    EXPECT_EQ(AcctCliTemplateHandleChatText(L"hello there"), 2u);
    AcctSkillTemplate decoded;
    // The buffer still holds the skill code written above. The status pointer may be null.
    EXPECT_TRUE(AcctCliDecodeSkillTemplate(code, &decoded, nullptr));
    EXPECT_FALSE(AcctCliDecodeSkillTemplate(L"", &decoded, nullptr));
    AcctCliTemplateClearKind(ACCTCLI_TEMPLATE_SKILL);
}

// Run by tools/template_store_check.py: every template of both kinds loaded, one line each (fields
// apart by tabs), then
// the odd names saved; the script checks the lines against its model and walks the folder.
TEST(AcctCliTemplateFiles, LoadEveryTemplateOfTheFolder) {
    const char * folder = std::getenv("OV_TEMPLATE_DOCS");
    const char * out = std::getenv("OV_TEMPLATE_OUT");
    if (!folder || !out)
        GTEST_SKIP() << "run through tools/template_store_check.py";
    CGameModelBench bench(MsListsFormat);
    // Widens byte by byte, which is right only for a path in plain ASCII.
    const std::wstring documents(folder, folder + std::strlen(folder));
    AcctCliTemplateTestSetDocuments(documents.c_str());
    std::ofstream file(out);
    for (uint32_t kind : {ACCTCLI_TEMPLATE_SKILL, ACCTCLI_TEMPLATE_EQUIPMENT}) {
        AcctCliTemplateScanKind(kind);
        for (uint32_t cursor = 0; AcctCliTemplateFindByName(kind, L"", &cursor);) {
            // Both pointers view the same 50 words, enough for the larger equipment template, so
            // the fields can be written as plain numbers in the order of the struct. The words
            // start at zero for each template.
            uint32_t words[50] = {}, status = 0;
            auto * skill = reinterpret_cast<AcctSkillTemplate *>(words);
            auto * equipment = reinterpret_cast<AcctEquipmentTemplate *>(words);
            const bool loaded = kind == ACCTCLI_TEMPLATE_SKILL ? AcctCliTemplateLoadSkill(cursor, skill, &status)
                                                               : AcctCliTemplateLoadEquipment(cursor, equipment, &status);
            file << kind << "\t" << TestNarrow(AcctCliTemplateGetName(cursor)) << "\t" << status;
            // A template that failed to load still gets its line, with kind, name and status but
            // no fields.
            if (loaded)
                for (uint32_t i = 0; i < (kind ? 50u : 35u); ++i)
                    file << " " << words[i];
            file << "\n";
        }
    }
    // Saved only after the listing, so files made here do not appear among the template lines. The
    // status is written without a check, as the script judges it.
    uint32_t status = 0;
    for (const wchar_t * name : {L"\\x", L"..\\x", L"\\\\host\\share\\x", L"C:x", L"a\\..\\..\\y"}) {
        AcctCliTemplateSaveSkill(0, name, Build(), &status);
        file << "save\t" << TestNarrow(name) << "\t" << status << "\n";
    }
    AcctCliTemplateClearKind(ACCTCLI_TEMPLATE_SKILL);
    AcctCliTemplateClearKind(ACCTCLI_TEMPLATE_EQUIPMENT);
    AcctCliTemplateTestSetDocuments(nullptr);
}

} // namespace
