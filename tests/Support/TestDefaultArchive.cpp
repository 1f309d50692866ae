/*
 * Creates an archive in a temporary folder and makes it the default, which is how Put reaches it:
 * FileOpenId is given only a file id. PutGeneratedMap reads the id from the generator's map.json
 * and stores map.dat under it.
 */
#include "Support/TestDefaultArchive.h"
#include "Base/rtl/Handle.h"

#include <gtest/gtest.h>

CTestDefaultArchive::CTestDefaultArchive(const char prefix[]) : m_folder(prefix) {
    uint32_t error = 0;
    m_archive = FileOpenArchive(m_folder.Path(L"test.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    if (!m_archive)
        ADD_FAILURE() << "Cannot make an archive: error " << error;
    FileSetDefaultArchive(m_archive);
}

CTestDefaultArchive::~CTestDefaultArchive() {
    FileSetDefaultArchive(nullptr);
    // The handle is closed here, before the destructor of m_folder deletes the folder, because
    // Windows does not normally delete a file that is still open.
    if (m_archive)
        HandleClose(m_archive);
}

void CTestDefaultArchive::Put(uint32_t id, const std::string & bytes) const {
    uint32_t error = 0;
    HFile file = FileOpenId(id, FILE_OPEN_WRITE, &error);
    if (!file) {
        ADD_FAILURE() << "Cannot open file " << id << " for writing: error " << error;
        return;
    }
    if (!FileWrite(file, bytes.data(), uint32_t(bytes.size())))
        ADD_FAILURE() << "Cannot write file " << id;
    HandleClose(file);
}

uint32_t CTestDefaultArchive::PutGeneratedMap(const char contentRoot[]) const {
    // Wine shows the Unix root as drive Z:.
    const std::string root = std::string("Z:") + contentRoot + "/terrain/";
    const std::string json = TestReadFile(root + "map.json");
    const size_t at = json.find("\"map_file\": ");
    if (at == std::string::npos) {
        ADD_FAILURE() << "No map file id in the generator's map.json";
        return 0;
    }
    // The key with its quotes, colon and blank is 12 characters long, and stoul stops at the first
    // non-digit: "map_file": 77, gives 77.
    const uint32_t id = uint32_t(std::stoul(json.substr(at + 12)));
    Put(id, TestReadFile(root + "map.dat"));
    return id;
}
