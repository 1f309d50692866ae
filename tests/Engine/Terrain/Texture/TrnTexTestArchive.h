// The generator's texture files in an archive of the test's own.
#pragma once
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Support/TestFolder.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

// The generator's texture files ({id: bytes}) of a folder (the build's content unless named) put
// into an archive of the test's own, the default one while the object lives.
class TrnTexArchive {
public:
    // Fills the archive from files whose stems are decimal ids: 1234.qttx becomes id 1234.
    // std::stoul throws on a stem that doesn't begin with a number, so the folder may hold nothing
    // else.
    explicit TrnTexArchive(const std::filesystem::path & textures = std::filesystem::path(std::string("Z:") +
                                                                                          OV_CONTENT_ROOT) /
                                                                     "terrain" / "textures")
        : m_folder("trntexarchive") {
        uint32_t error = 0;
        m_archive =
            FileOpenArchive(m_folder.Path(L"Ov.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        EXPECT_TRUE(m_archive) << error;
        // Must precede the loop, because FileOpen below gets only a name made from the id and no
        // archive handle.
        FileSetDefaultArchive(m_archive);
        for (const auto & entry : std::filesystem::directory_iterator(textures)) {
            const uint32_t id = uint32_t(std::stoul(entry.path().stem().string()));
            // Kept as the original bytes, so a test can still compare against them after a load
            // has rewritten the archive's copy.
            m_files[id] = TestReadFile(entry.path());
            wchar_t name[FILE_NAME_CHARS];
            FileIdToName(id, name);
            HFile file = FileOpen(name, FILE_OPEN_WRITE, &error);
            EXPECT_TRUE(file && FileWrite(file, m_files[id].data(), uint32_t(m_files[id].size())));
            if (file)
                HandleClose(file);
        }
        // Tests take the first two entries as two different textures.
        EXPECT_GE(m_files.size(), 2u);
    }
    // The default is cleared before the handle is closed, so it doesn't refer to a closed archive.
    // The folder member goes after this body, once the archive is closed.
    ~TrnTexArchive() {
        FileSetDefaultArchive(nullptr);
        if (m_archive)
            HandleClose(m_archive);
    }
    // A copy would close the same archive handle a second time.
    TrnTexArchive(const TrnTexArchive &) = delete;
    TrnTexArchive & operator=(const TrnTexArchive &) = delete;

    const CTestFolder & Folder() const { return m_folder; }
    // Ordered by id, so the last key plus one is an id that no file here has.
    const std::map<uint32_t, std::string> & Files() const { return m_files; }
    static std::wstring Name(uint32_t id) {
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(id, name);
        return name;
    }

private:
    CTestFolder                     m_folder;
    HArchive                        m_archive = nullptr;
    std::map<uint32_t, std::string> m_files;
};

