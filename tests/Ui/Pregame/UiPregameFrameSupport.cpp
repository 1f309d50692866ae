// The pre-game frame tests' composite data and resume record.
#include "UiPregameFrameSupport.h"

#include "AgentView/Composite/CpsData.h"
#include "Base/rtl/Crc.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Time.h"

#include <cstring>

namespace {

constexpr uint32_t PROFESSIONS = 11, LISTS = 20;
constexpr uint32_t SHARED_GEOMETRY = 1u << 10;
constexpr uint32_t ITEM_HEADER = 14u << 22 | 0x800 | 0x1;
// Records 4-7: a skeleton, a body piece, a face and hair, each of one (absent) file for both sexes.
constexpr uint32_t SKELETON = 4, BODY = 5, FACE = 6, HAIR = 7;
constexpr uint32_t PIECE_FILE = 900010;

void Put16(std::string & out, uint32_t value) {
    for (int i = 0; i < 2; ++i)
        out += char(value >> (8 * i));
}

void Put32(std::string & out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out += char(value >> (8 * i));
}

// The piece that list t offers, or 0.
uint32_t ListPiece(uint32_t t) {
    switch (t) {
    case 1: case 2: return SKELETON;
    case 3: case 4: case 5: case 6: return BODY;
    case 10: case 11: return FACE;
    case 12: case 13: return HAIR;
    default: return 0;
    }
}

} // namespace

bool UiPregameTestLoadCompositeData() {
    // One race whose every profession offers the same pieces.
    std::string bytes(1, '\1');
    for (uint32_t p = 0; p < PROFESSIONS; ++p)
        for (uint32_t t = 0; t < LISTS; ++t) {
            const uint32_t piece = ListPiece(t);
            Put16(bytes, piece ? 1 : 0);
            if (piece)
                Put16(bytes, piece);
        }
    for (uint32_t word : {0u, ITEM_HEADER, FILE_1, ITEM_HEADER, FILE_2, 15u << 22})
        Put32(bytes, word);
    for (uint32_t kind : {0u, 3u, 10u, 12u}) {
        Put32(bytes, kind << 22 | SHARED_GEOMETRY);
        Put32(bytes, PIECE_FILE);
    }
    return CpsDataParse(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

void UiPregameTestWriteResumeRecord(const uint8_t key[16]) {
    uint8_t record[73] = {1};
    const uint32_t build = AppGetBuild(), minutes = TimeGetMinutes();
    std::memcpy(record + 1, &build, 4);
    std::memcpy(record + 49, key, 16);
    std::memcpy(record + 65, &minutes, 4);
    const uint32_t crc = CrcUpdate(0, record, 69);
    std::memcpy(record + 69, &crc, 4);
    uint32_t error = 0;
    HFile file = FileOpenId(11, FILE_OPEN_WRITE, &error);
    ASSERT_NE(file, nullptr);
    FileWrite(file, record, sizeof record);
    HandleClose(file);
}
