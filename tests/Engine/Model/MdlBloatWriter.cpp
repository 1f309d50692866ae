// For tools/content/models.py --bloat: every file id listed in bloat.txt is read from stream 0 of
// models.dat (both in OV_MODEL_DIR) and bloated into the same archive, with a holder as content
// delivery does; a line "<id> 1" or "<id> 0" per file goes to bloat_out.txt.
#include "Base/rtl/File.h"
#include "Engine/Model/Model.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

TEST(MdlBloatForCheck, DISABLED_Write) {
    const char * folder = std::getenv("OV_MODEL_DIR");
    ASSERT_TRUE(folder);
    const std::string base = std::string(folder) + "\\";
    const std::wstring path(base.begin(), base.end());
    uint32_t error = 0;
    HArchive archive = FileOpenArchive((path + L"models.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    ASSERT_NE(archive, nullptr) << error;
    FileSetDefaultArchive(archive);
    std::ifstream list(base + "bloat.txt");
    std::ofstream results(base + "bloat_out.txt");
    uint32_t id = 0;
    while (list >> id) {
        HFile file = FileOpenId(id, FILE_OPEN_READ, &error);
        ASSERT_NE(file, nullptr) << id;
        uint32_t size = 0;
        const uint8_t * data = FileRead(file, &size);
        ASSERT_NE(data, nullptr) << id;
        void * holder = nullptr;
        bool ok = true;
        do
            ok = ModelBloatFile(id, size, data, &holder) && ok;
        while (holder);
        FileFreeData(file, data);
        HandleClose(file);
        results << id << ' ' << ok << '\n';
    }
    FileSetDefaultArchive(nullptr);
    HandleClose(archive);
}

}  // namespace
