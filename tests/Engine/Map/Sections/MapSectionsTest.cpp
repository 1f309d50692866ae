// The light, collision and locations sections: their edge cases, the generated map's lights in
// the default light zone on the recording back end, the portal pairs of its walls, and damaged
// bodies of each failing cleanly.
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/Support/GrTexFixture.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapTestDamage.h"
#include "Engine/Map/MapTestImages.h"
#include "Engine/Map/Sections/MapCollision.h"
#include "Engine/Map/Sections/MapLight.h"
#include "Engine/Map/Sections/MapLocations.h"
#include "Engine/Map/Sound/MapSound.h"
#include "Engine/Services/MsProgress.h"
#include "Os/OsMemGuard.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

// The width comes from the argument's type, so a bare literal would be written as an int. Callers
// cast where the field is narrower or unsigned.
template <typename T> void Put(Bytes * out, T value) {
    const auto * bytes = reinterpret_cast<const uint8_t *>(&value);
    out->insert(out->end(), bytes, bytes + sizeof value);
}

// The count is written as given and need not match the codes, which lets a test announce more
// records than it stores. A record takes 24 bytes: three position integers, the near and far
// ranges, three colour bytes and the intensity code.
Bytes LightBody(uint16_t count, const std::vector<uint8_t> & codes, size_t extra = 0) {
    Bytes body = {'L', 'I', 'T', 'E', 2};
    Put(&body, count);
    for (uint8_t code : codes) {
        for (int32_t v : {10, 20, -30})
            Put(&body, v);
        Put(&body, uint32_t(5));
        Put(&body, uint32_t(500));
        body.insert(body.end(), {1, 2, 3, code});
    }
    // The added bytes are zeros, enough to make a body longer without completing a record.
    body.resize(body.size() + extra);
    return body;
}

// The stripped "Locations" body of (tag, records of x, y, angle code, value code); then tag 255.
struct StrippedLocation {
    // The angle is in 256ths of a turn, so 64 is a quarter turn.
    float    x, y;
    uint8_t  angle;
    uint16_t value;
};
// Lists are written in the order given and with any tag, so a test can also write a tag the reader
// must refuse.
Bytes StrippedLocations(const std::vector<std::pair<uint8_t, std::vector<StrippedLocation>>> & lists) {
    Bytes body;
    Put(&body, uint32_t(0x090923F8));
    Put(&body, uint32_t(0));
    for (const auto & [tag, records] : lists) {
        body.push_back(tag);
        Put(&body, uint16_t(records.size()));
        for (const StrippedLocation & r : records) {
            Put(&body, r.x), Put(&body, r.y), Put(&body, r.angle), Put(&body, r.value);
        }
    }
    body.push_back(255);
    return body;
}

// Each line is a flat list of x, y and flag triples, so its length must be a multiple of three;
// otherwise the loop below would read past its end. The total is passed separately, so a test can
// make it smaller or larger than the real number of points.
Bytes CollisionBody(uint16_t total, const std::vector<std::vector<int32_t>> & lines) {
    Bytes body;
    Put(&body, uint32_t(0xFA9A8550));
    body.push_back(0);
    Put(&body, uint16_t(lines.size()));
    Put(&body, total);
    for (const auto & line : lines) {
        // One byte holds the count, which limits a line to 255 points.
        body.push_back(uint8_t(line.size() / 3));
        for (size_t i = 0; i < line.size(); i += 3) {
            Put(&body, line[i]), Put(&body, line[i + 1]);
            body.push_back(uint8_t(line[i + 2]));
        }
    }
    return body;
}

// The map returned by Read is a temporary, so the section is returned as a copy. A missing section
// makes at() throw, which fails the calling test.
Bytes GeneratedSection(uint32_t section) {
    return Read(Generated()).at(Data(section, MAP_VARIANT_STRIPPED));
}

// The cast relies on the key naming the object's type, so the key and the class must be changed
// together.
CIGrLight * LightOf(HandleRec * handle) {
    return static_cast<CIGrLight *>(HandleGetObject(handle, HandleKey("grlt")));
}

TEST(MapLightSection, IntensityCodesAndBodiesThatDoNotHoldTheirCount) {
    struct Case {
        Bytes body;
        bool  loads;
        float intensity;
    };
    // The intensity is code * 0.234375 - 30: code 0 gives -30, 128 gives 0 and 255 gives
    // 29.765625. The last three bodies end before the count is complete, carry version 3, or have
    // a wrong signature.
    const Case cases[] = {
        {LightBody(1, {128}), true, 0.0f},
        {LightBody(1, {0}), true, -30.0f},
        {LightBody(1, {255}), true, 29.765625f},
        {LightBody(2, {128}, 16), false, 0},  // count 2 with 40 bytes of records
        {LightBody(0, {}), true, 0},
        {Bytes{'L', 'I', 'T', 'E', 2, 0}, false, 0},
        {Bytes{'L', 'I', 'T', 'E', 3, 0, 0}, false, 0},
        {Bytes{'L', 'I', 'T', 'X', 2, 0, 0}, false, 0},
    };
    for (const Case & c : cases) {
        // Each light holds an open handle, so this count shows whether a load or a destroy leaves
        // one behind.
        const uint32_t open = HandleTestOpenCount();
        MapLightObject * light = MapLightLoad(c.body.size(), c.body.data());
        ASSERT_EQ(light != nullptr, c.loads) << c.body.size();
        if (!light) {
            // A refused body must not leave handles open from records read before the failure.
            EXPECT_EQ(HandleTestOpenCount(), open);
            continue;
        }
        // Records and handles run in parallel: the handle at an index belongs to the record at the
        // same index.
        EXPECT_EQ(light->records.size(), light->handles.size());
        if (!light->records.empty()) {
            EXPECT_EQ(light->records[0].intensity, c.intensity);
            EXPECT_EQ(light->records[0].position.z, -30.0f);
        }
        MapLightDestroy(light);
        EXPECT_EQ(HandleTestOpenCount(), open);
    }
}

// The generator's map, converted and loaded as the program does, on the recording back end: each
// light a point light of the default zone with its colour scaled by its intensity, its position
// and its ranges, and so on the device once a model beside it is lit.
class MapLightGenerated : public GrTextureFixture {};

TEST_F(MapLightGenerated, TheLightsReachTheDefaultZone) {
    const Bytes stored = Generated();
    ASSERT_FALSE(stored.empty());
    MsProgress progress;
    MsProgressInit(&progress, nullptr, nullptr);
    TArray<uint8_t> bloated;
    ASSERT_TRUE(MapDataBloat(L"m", stored.size(), stored.data(), MAP_KIND_CLIENT, MAP_VARIANT_BLOATED, &progress,
                             &bloated));
    // The conversion has already used this progress object, so it is set up again for the load.
    MsProgressInit(&progress, nullptr, nullptr);
    MapObject * map = MapDataLoad(MAP_KIND_CLIENT, L"m", bloated.Count(), bloated.Data(), &progress);
    ASSERT_TRUE(map && map->light);
    // The generator's LIGHTS: position, colour bytes, intensity code, near and far.
    struct Expected {
        Vec3    position;
        uint8_t colour[3];
        uint8_t code;
        float   nearRange, farRange;
    };
    // The codes cover a positive, a zero and a negative intensity. Code 200 gives 16.875, so red
    // 40 becomes 40 * 16.875 / 255, about 2.65. Code 128 makes all three colours 0, and code 0
    // turns blue 200 into about -23.5.
    const Expected expected[] = {
        {{2000, 17000, -300}, {40, 160, 255}, 200, 100, 900},
        {{3000, 16500, -250}, {255, 255, 255}, 128, 0, 800},
        {{22500, 17800, -500}, {0, 0, 200}, 0, 50, 600},
    };
    ASSERT_EQ(map->light->handles.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Expected & e = expected[i];
        const CIGrLight * light = LightOf(map->light->handles[i]);
        ASSERT_TRUE(light);
        EXPECT_EQ(light->zone, GrLightGetDefaultZone());
        EXPECT_EQ(light->type, uint32_t(GR_LIGHT_POINT));
        const float intensity = float(e.code) * 0.234375f - 30.0f;
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(light->colour[k], float(e.colour[k]) * intensity / 255.0f) << i << " " << k;
        EXPECT_EQ(light->vector.x, e.position.x);
        EXPECT_EQ(light->vector.y, e.position.y);
        EXPECT_EQ(light->vector.z, e.position.z);
        EXPECT_EQ(light->nearRange, e.nearRange);
        EXPECT_EQ(light->farRange, e.farRange);
    }
    // A model beside each light binds it to a slot: the device receives it as it is.
    std::vector<DdiCmdSetLight> sent;
    // The callback is registered for this one command, which is what makes the cast to its
    // structure valid. It keeps a reference to the local list, so it must be removed before the
    // list goes out of scope.
    m_recorder.OnRecord(DDI_CMD_SET_LIGHT, [&sent](uint32_t, const DdiCommand & c) {
        sent.push_back(reinterpret_cast<const DdiCmdSetLight &>(c));
    });
    for (const Expected & e : expected) {
        uint32_t model = 0, batch = 0;
        // A sphere of radius 10 centred on the light lies within its far range, so this light has
        // to be among those chosen.
        EXPECT_TRUE(GrLightChooseForModel(GrTestDeviceId(m_device), nullptr, nullptr, {e.position, 10.0f}, true,
                                          &model, &batch));
        // Commands must reach the recorder before the list is searched.
        Flush();
        // The list grows over all three rounds and may hold other lights, so the light is found by
        // its type and exact position rather than by its place in the list.
        const auto found = std::find_if(sent.begin(), sent.end(), [&e](const DdiCmdSetLight & c) {
            return c.lightType == GR_LIGHT_POINT && c.vector[0] == e.position.x && c.vector[1] == e.position.y &&
                   c.vector[2] == e.position.z;
        });
        ASSERT_NE(found, sent.end()) << e.position.x;
        const float intensity = float(e.code) * 0.234375f - 30.0f;
        // Blue is the channel checked because it is the only one the third light has.
        EXPECT_FLOAT_EQ(found->colour[2], float(e.colour[2]) * intensity / 255.0f);
        EXPECT_EQ(found->nearRange, e.nearRange);
        EXPECT_EQ(found->farRange, e.farRange);
    }
    // Must come before the return, since the callback refers to a local.
    m_recorder.OnRecord(DDI_CMD_SET_LIGHT, nullptr);
    MapDataDestroy(map);
}

// The total is an upper bound and not an exact count: one point under a total of 9 loads, while
// three points under a total of 2 are refused.
TEST(MapCollisionSection, ParsesPolylinesWithinTheirTotal) {
    struct Case {
        Bytes    body;
        bool     loads;
        uint32_t points;
    };
    const Case cases[] = {
        {CollisionBody(3, {{1, 2, 0, 3, 4, 1}, {5, 6, 2}}), true, 3},
        {CollisionBody(2, {{1, 2, 0, 3, 4, 1}, {5, 6, 2}}), false, 0},  // more points than the total
        {CollisionBody(9, {{1, 2, 0}}), true, 1},
        {CollisionBody(0, {}), true, 0},
    };
    for (const Case & c : cases) {
        MapCollision * collision = CollLoad(c.body.size(), c.body.data());
        ASSERT_EQ(collision != nullptr, c.loads);
        if (collision) {
            EXPECT_EQ(collision->points.size(), c.points);
            CollDestroy(collision);
        }
    }
    // The removed byte is the flag of the last point, so the counts still agree and just the data
    // runs out.
    Bytes cut = CollisionBody(3, {{1, 2, 0, 3, 4, 1}});
    cut.pop_back();
    EXPECT_EQ(CollLoad(cut.size(), cut.data()), nullptr);
    Bytes version = CollisionBody(0, {});
    // Byte 4 follows the four bytes of the signature.
    version[4] = 1;
    EXPECT_EQ(CollLoad(version.size(), version.data()), nullptr);
}

// The generator's walls: a polyline with two flagged points, one flagged at both bits, one whose
// flagged last point has no partner and is left out.
TEST(MapCollisionSection, PortalExportOfTheGeneratedWalls) {
    const Bytes body = GeneratedSection(MAP_SECTION_COLLISION);
    MapCollision * collision = CollLoad(body.size(), body.data());
    ASSERT_TRUE(collision);
    std::vector<CollPathVertex> vertices;
    std::vector<CollPoint> edges;
    CTestLogLines log;
    CollExportForPath(collision, &vertices, &edges);
    CollDestroy(collision);
    // Polylines are counted from 0, so this names the third one.
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"Collision: portal at the end of polyline 2 dropped"});
    std::vector<std::vector<float>> pairs;
    // Edges come in twos, the start and the end of a portal, so an odd number would shift every
    // pair after it.
    for (size_t i = 0; i + 1 < edges.size(); i += 2)
        pairs.push_back({edges[i].x, edges[i].y, edges[i + 1].x, edges[i + 1].y});
    EXPECT_EQ(edges.size() % 2, 0u);
    // The first polyline gives two portals and the second one; the dropped one leaves no edge.
    EXPECT_EQ(pairs, (std::vector<std::vector<float>>{
                         {2000, 1000, 2000, 2000}, {1000, 2000, 1000, 1500}, {5000, 5000, 5600, 5000}}));
    std::vector<std::vector<uint32_t>> marks;
    for (const CollPathVertex & v : vertices)
        marks.push_back({v.flags, v.id});
    // Bit 2 marks the last vertex of a polyline and bit 4 a flagged one; 8 and 0x10 tell which of
    // the two flag bits was set, so 0x1C has both. Ids run upwards from 0x8000 over the flagged
    // vertices. The dropped portal still marks its vertex, 0x0E, and takes id 0x8003.
    EXPECT_EQ(marks, (std::vector<std::vector<uint32_t>>{{0, 0}, {0x0C, 0x8000}, {0, 0}, {0x14, 0x8001}, {2, 0},
                                                          {0x1C, 0x8002}, {2, 0}, {0, 0}, {0x0E, 0x8003}}));
}

TEST(MapLocationsSection, BloatsStrippedRecordsAndLoadsThem) {
    // Two lists of different lengths show that records end up under their own tag and in their
    // stored order.
    const Bytes stripped = StrippedLocations({{0, {{1.5f, -2.0f, 64, 0}, {3, 4, 0, 65535}}}, {1, {{7, 8, 128, 2}}}});
    TArray<uint8_t> out;
    ASSERT_TRUE(LocBloat(stripped.size(), stripped.data(), &out));
    MapLocations * locations = LocLoad(out.Count(), out.Data());
    ASSERT_TRUE(locations);
    ASSERT_EQ(locations->lists[0].size(), 2u);
    ASSERT_EQ(locations->lists[1].size(), 1u);
    EXPECT_EQ(locations->lists[0][0].x, 1.5f);
    EXPECT_EQ(locations->lists[0][0].y, -2.0f);
    // 64 / 256 of a turn is half of pi; code 128 in the other list gives pi.
    EXPECT_FLOAT_EQ(locations->lists[0][0].angle, 1.5707964f);  // a quarter turn
    // The highest code, 65535, loads as 65534, so the stored code is not the value itself.
    EXPECT_FLOAT_EQ(locations->lists[0][1].value, 65534.0f);
    EXPECT_FLOAT_EQ(locations->lists[1][0].angle, 3.1415927f);
    LocDestroy(locations);

    struct Case {
        Bytes body;
        bool  bloats;
    };
    Bytes noEnd = stripped;
    noEnd.pop_back();
    Bytes shortRecord = StrippedLocations({{0, {{1, 2, 3, 4}}}});
    // Removes the high byte of the record's value and leaves the end tag. A reader then takes 255
    // as part of the value and finds no end after it.
    shortRecord.erase(shortRecord.end() - 2);
    const Case cases[] = {
        {StrippedLocations({{2, {}}}), false},  // tag 2
        {noEnd, false},
        {shortRecord, false},
        {StrippedLocations({}), true},
        {Bytes(stripped.begin(), stripped.begin() + 7), false},
    };
    for (const Case & c : cases) {
        TArray<uint8_t> converted;
        EXPECT_EQ(LocBloat(c.body.size(), c.body.data(), &converted), c.bloats) << c.body.size();
    }
    // The bloated reader refuses tag 2 as well.
    Bytes bloatedTag2;
    Put(&bloatedTag2, uint32_t(0x090923F8));
    Put(&bloatedTag2, uint32_t(0));
    bloatedTag2.insert(bloatedTag2.end(), {2, 2, 0, 0, 0, 0, 0});
    EXPECT_EQ(LocLoad(bloatedTag2.size(), bloatedTag2.data()), nullptr);
}

// Damaged bodies of the generator's sections, each ending at a no-access page: an object or a
// clean failure, never an assertion or a read past the body.
TEST(MapSectionsMutation, DamagedBodiesLoadOrFailCleanly) {
    // A fixed seed makes a failing case repeatable. All four bodies draw from one generator, so
    // adding a body or changing their order changes the damage in later cases too.
    constexpr uint32_t SEED = 0x6c697465;
    constexpr int CASES = 2000;
    std::printf("seed 0x%08x, %d cases each\n", SEED, CASES);
    std::mt19937 rng(SEED);
    const Bytes light = GeneratedSection(MAP_SECTION_LIGHT);
    const Bytes collision = GeneratedSection(MAP_SECTION_COLLISION);
    const Bytes locations = GeneratedSection(MAP_SECTION_LOCATIONS);
    TArray<uint8_t> bloatedLocations;
    // The converted form serves as a fourth starting body, so the bloated reader meets damage
    // directly and not just what the conversion lets through.
    ASSERT_TRUE(LocBloat(locations.size(), locations.data(), &bloatedLocations));
    const Bytes bloated(bloatedLocations.begin(), bloatedLocations.end());
    const uint32_t open = HandleTestOpenCount();
    CTestLogLines log;
    int loaded[4] = {};
    for (int i = 0; i < CASES; ++i) {
        // The order fixes the meaning of s below and of the places in the loaded counts.
        const Bytes * seeds[4] = {&light, &collision, &locations, &bloated};
        for (int s = 0; s < 4; ++s) {
            Bytes bytes = *seeds[s];
            MapTestDamageBytes(&bytes, &rng);
            // The copy is placed anew for each body with its damaged size, so the guard page sits
            // right behind its last byte and reading one byte too many faults at once.
            auto * placed = static_cast<uint8_t *>(OsGuardedAlloc(bytes.size()));
            // The damage may leave no bytes, and an empty vector's data pointer may be null, which
            // memcpy must not be given.
            if (!bytes.empty())
                std::memcpy(placed, bytes.data(), bytes.size());
            if (s == 0) {
                if (MapLightObject * object = MapLightLoad(bytes.size(), placed)) {
                    ++loaded[s];
                    MapLightDestroy(object);
                }
            } else if (s == 1) {
                if (MapCollision * object = CollLoad(bytes.size(), placed)) {
                    ++loaded[s];
                    std::vector<CollPathVertex> vertices;
                    std::vector<CollPoint> edges;
                    // The export runs on damaged bodies that still load, since changed flags can
                    // leave portals without a partner. Whatever is dropped, the edges must stay
                    // paired.
                    CollExportForPath(object, &vertices, &edges);
                    EXPECT_EQ(edges.size() % 2, 0u);
                    CollDestroy(object);
                }
            } else {
                TArray<uint8_t> out;
                MapLocations * object = nullptr;
                // Stripped bytes go through the conversion first. If that refuses them, the object
                // stays null and the case counts as a clean failure.
                if (s == 2 && LocBloat(bytes.size(), placed, &out))
                    object = LocLoad(out.Count(), out.Data());
                else if (s == 3)
                    object = LocLoad(bytes.size(), placed);
                if (object) {
                    ++loaded[s];
                    LocDestroy(object);
                }
            }
            // Freed after the object is destroyed, so the object may still refer to the bytes
            // while it lives.
            OsGuardedFree(placed);
        }
    }
    std::printf("loaded: %d lights, %d collisions, %d stripped and %d bloated locations\n", loaded[0], loaded[1],
                loaded[2], loaded[3]);
    for (int count : loaded) {
        // More than 100 of 2,000 must load and at least one must be refused. Otherwise the damage
        // would be too heavy to get past the first checks, or too light to test them.
        EXPECT_GT(count, CASES / 20);
        EXPECT_LT(count, CASES);
    }
    // Over all cases, lights that loaded and lights that were refused must have given back their
    // handles.
    EXPECT_EQ(HandleTestOpenCount(), open);
}

} // namespace
