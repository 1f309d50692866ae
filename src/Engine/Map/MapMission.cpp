/*
 * Reads the mission section in one forward pass: a fixed header and two vectors, then three lists,
 * each with its own 16-bit count. One offset is handed from list to list, so they must be read in
 * file order. Loading and creating both append points, so whatever a list holds beforehand stays
 * in front.
 */
#include "Engine/Map/MapMission.h"
#include "Base/rtl/EdError.h"

#include <cstring>

namespace IMapMission {
namespace {

constexpr uint32_t SIGNATURE = 0x40010020;
constexpr uint8_t  VERSION = 10;
// Four signature bytes and a version byte, then two vectors of three floats: 5 + 24 = 29.
constexpr size_t   HEADER = 5, VECTORS_END = HEADER + 2 * 12;
constexpr size_t   ANGLED_RECORD = 13, PLAIN_RECORD = 8;
// A signed angle byte in steps of 2 pi / 254.
constexpr float    ANGLE_STEP = 0.02473695f;
constexpr Vec3     DEFAULT_EYE = {0, 0, -7000}, DEFAULT_TARGET = {0, 1, 0};

template <typename T> T Read(const uint8_t * at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

Vec3 ReadVec3(const uint8_t * at) {
    return {Read<float>(at), Read<float>(at + 4), Read<float>(at + 8)};
}

// One list from `*at`; `*at` moves past its count, and past its records when they fit.
void ReadList(std::vector<MapMissionPoint> * list, const uint8_t * body, size_t size, size_t * at, size_t record) {
    // Without room for a count the offset goes to the end, so the lists after this one stop here
    // too.
    if (*at + 2 > size) {
        *at = size;
        return;
    }
    const size_t count = Read<uint16_t>(body + *at);
    *at += 2;
    // `*at` is at most `size` here, so the subtraction cannot wrap; 3 angled records need 39
    // bytes.
    if (count * record > size - *at)
        return;
    for (size_t i = 0; i < count; ++i, *at += record) {
        const uint8_t * r = body + *at;
        // An angle byte of 127 gives about 3.1416 and -127 gives -3.1416.
        if (record == ANGLED_RECORD)
            list->push_back({float(Read<int32_t>(r)), float(Read<int32_t>(r + 4)),
                             float(int8_t(r[8])) * ANGLE_STEP, Read<uint32_t>(r + 9)});
        else
            list->push_back({Read<float>(r), Read<float>(r + 4), 0, 0});
    }
}

} // namespace
} // namespace IMapMission

void MapMissionCreate(MapMission * mission) {
    using namespace IMapMission;
    for (auto & list : mission->lists)
        list.push_back({});
    mission->vectors[0] = DEFAULT_EYE;
    mission->vectors[1] = DEFAULT_TARGET;
}

bool MapMissionLoad(MapMission * mission, size_t size, const uint8_t * body) {
    using namespace IMapMission;
    // The size is tested first, so the reads after it stay inside the body.
    if (size < VECTORS_END || Read<uint32_t>(body) != SIGNATURE || body[4] != VERSION)
        return false;
    mission->vectors[0] = ReadVec3(body + HEADER);
    mission->vectors[1] = ReadVec3(body + HEADER + 12);
    size_t at = VECTORS_END;
    ReadList(&mission->lists[0], body, size, &at, ANGLED_RECORD);
    ReadList(&mission->lists[1], body, size, &at, ANGLED_RECORD);
    ReadList(&mission->lists[2], body, size, &at, PLAIN_RECORD);
    return true;
}
