// The "Mission" section: its defaults, its body's vectors and three lists, and bodies that end early.
#include "Engine/Map/MapMission.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numbers>
#include <vector>

namespace {

// Builds mission section bodies byte by byte and checks what creating and loading a MapMission
// makes of them. A default body is a 4-byte signature, a version byte and six floats, 29 bytes in
// all, and chained calls append the lists. A body that stops right after the floats still loads,
// while one that stops before their end is refused.
class CBody {
public:
    CBody(uint32_t signature = 0x40010020, uint8_t version = 10) {
        Put(signature);
        bytes.push_back(version);
        for (float v : {1.0f, 2.0f, -3.0f, 4.0f, 5.0f, 6.0f})
            Put(v);
    }
    // The argument's type sets the width written, so callers cast counts to uint16_t; a bare 2
    // would add four bytes and shift what follows.
    template <typename T> CBody & Put(T value) {
        const size_t at = bytes.size();
        bytes.resize(at + sizeof value);
        // Copied because fields after the version byte are unaligned: the first float starts at
        // offset 5.
        std::memcpy(bytes.data() + at, &value, sizeof value);
        return *this;
    }
    CBody & Angled(int32_t x, int32_t y, int8_t angle, uint32_t value) {
        return Put(x).Put(y).Put(angle).Put(value);
    }
    std::vector<uint8_t> bytes;
};

TEST(MapMission, ANewSectionHoldsOneZeroedPointPerListAndTheDefaultCamera) {
    MapMission mission;
    MapMissionCreate(&mission);
    for (const auto & list : mission.lists) {
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].x, 0.0f);
        EXPECT_EQ(list[0].value, 0u);
    }
    EXPECT_EQ(mission.vectors[0].z, -7000.0f);
    EXPECT_EQ(mission.vectors[1].y, 1.0f);
}

TEST(MapMission, ListsReadInTurnAndAShortListIsLeftAsItWas) {
    struct Case {
        const char * name;
        CBody        body;
        bool         loaded;
        size_t       counts[3];
    };
    const Case cases[] = {
        {"whole", CBody().Put(uint16_t(2)).Angled(10, 20, 127, 7).Angled(-5, 6, -127, 9).Put(uint16_t(1))
                      .Angled(1, 1, 0, 1).Put(uint16_t(1)).Put(3.5f).Put(4.5f),
         true, {2, 1, 1}},
        // List 1 announces 5 records and the body ends: list 0 stays, list 1 is unchanged.
        {"ends after list 1's count", CBody().Put(uint16_t(2)).Angled(10, 20, 127, 7).Angled(-5, 6, -127, 9)
                                          .Put(uint16_t(5)),
         true, {2, 0, 0}},
        {"ends inside list 0's count", CBody().Put(uint8_t(1)), true, {0, 0, 0}},
        {"vectors only", CBody(), true, {0, 0, 0}},
        {"wrong signature", CBody(0x40010021).Put(uint16_t(0)), false, {0, 0, 0}},
        {"wrong version", CBody(0x40010020, 9).Put(uint16_t(0)), false, {0, 0, 0}},
    };
    for (const Case & c : cases) {
        // Not passed through MapMissionCreate, so its lists start empty and one the load leaves
        // alone counts 0 rather than 1.
        MapMission mission;
        EXPECT_EQ(MapMissionLoad(&mission, c.body.bytes.size(), c.body.bytes.data()), c.loaded) << c.name;
        for (uint32_t list = 0; list < MAP_MISSION_LISTS; ++list)
            EXPECT_EQ(mission.lists[list].size(), c.counts[list]) << c.name << " list " << list;
        if (c.loaded) {
            EXPECT_EQ(mission.vectors[0].z, -3.0f) << c.name;
            EXPECT_EQ(mission.vectors[1].x, 4.0f) << c.name;
        }
    }
    const CBody whole = cases[0].body;
    MapMission mission;
    ASSERT_TRUE(MapMissionLoad(&mission, whole.bytes.size(), whole.bytes.data()));
    // The signed angle byte maps 127 to pi and -127 to -pi.
    EXPECT_NEAR(mission.lists[0][0].angle, std::numbers::pi, 1e-4);
    EXPECT_NEAR(mission.lists[0][1].angle, -std::numbers::pi, 1e-4);
    EXPECT_EQ(mission.lists[0][1].x, -5.0f);
    EXPECT_EQ(mission.lists[0][1].value, 9u);
    EXPECT_EQ(mission.lists[2][0].y, 4.5f);
}

TEST(MapMission, ABodyShorterThanItsVectorsIsRefusedUnread) {
    const CBody body;
    // The last size is 28, one byte short of the vectors' end; 4 stops before the version and 5
    // before the first float. The default camera must survive each refusal.
    for (size_t size : {size_t(0), size_t(4), size_t(5), body.bytes.size() - 1}) {
        MapMission mission;
        MapMissionCreate(&mission);
        EXPECT_FALSE(MapMissionLoad(&mission, size, body.bytes.data())) << size;
        EXPECT_EQ(mission.vectors[0].z, -7000.0f) << size;
    }
}

} // namespace
