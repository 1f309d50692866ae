// The "Zones" section: the generator's raw section bloated and loaded, and the edge cases of both
// forms, each a section that loads or one that is refused without a message.
#include "Engine/Terrain/TrnPythonIo.h"
#include "Engine/Terrain/Zones/ZnZones.h"
#include "Support/TestFolder.h"
#include "Support/TestLog.h"
#include "ZnTestSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <regex>

namespace {

// With the 192-unit cells the coverage check further down divides by, this map is 32 cells on a
// side (6144 / 192).
const RectF MAP{0, 0, 6144, 6144};

// A unique_ptr skips its deleter when it holds null, so a refused load can be wrapped and tested
// like any other result.
struct ZonesDeleter {
    void operator()(ZnZones * z) const { ZnDestroy(z); }
};
using ZonesPtr = std::unique_ptr<ZnZones, ZonesDeleter>;

// The guarded copy is gone when this returns, so whatever the tests read from the zones afterwards
// must not depend on the body's memory.
ZonesPtr Load(const std::vector<uint8_t> & body, const std::wstring & names, const RectF & map = MAP) {
    CGuarded guarded(body);
    return ZonesPtr(ZnLoad(map, 0, guarded.Data(), body.size(), names.c_str()));
}

// The output is assigned on failure too, so a refused body leaves the caller's vector empty rather
// than holding an earlier result. The check inside holds ZnBloat to that: false must come with no
// bytes.
bool Bloat(const std::vector<uint8_t> & body, std::vector<uint8_t> * out, const RectF & map = MAP) {
    CGuarded guarded(body);
    TArray<uint8_t> bytes;
    const bool ok = ZnBloat(map, 0, guarded.Data(), body.size(), &bytes);
    out->assign(bytes.begin(), bytes.end());
    EXPECT_TRUE(ok || bytes.Empty());
    return ok;
}

// Adds up the models over every entry of every definition, because each model takes one name from
// the list. A case that clears its only models therefore gets a list of 0 names.
uint32_t Models(const ZnTestContent & content) {
    uint32_t m = 0;
    for (const ZnTestDefinition & d : content.definitions)
        for (const ZnTestEntry & e : d.entries)
            m += uint32_t(e.models.size());
    return m;
}

// Here zonesAt is the offset of the zone count: 4 bytes of count, then the altitude 5 bytes into
// the first record. For a later zone the caller adds the size of the records before it. The copy
// is by memcpy because such an offset need not be aligned for a float.
float BloatedAltitude(const std::vector<uint8_t> & bloated, size_t zonesAt) {
    float altitude;
    std::memcpy(&altitude, &bloated[zonesAt + 4 + 5], 4);
    return altitude;
}

} // namespace

TEST(ZnSection, GeneratedSectionBloatsAndLoads) {
    const std::string folder = std::string("Z:") + OV_CONTENT_ROOT + "/terrain/";
    const std::string raw = TestReadFile(folder + "zones.raw"), namesFile = TestReadFile(folder + "zones.names");
    const std::string json = TestReadFile(folder + "map.json");
    std::smatch width, height;
    // The matches point into json, so it has to stay a named string for as long as they are read.
    // The patterns expect exactly one space after the colon.
    ASSERT_TRUE(std::regex_search(json, width, std::regex("\"width\": (\\d+)")) &&
                std::regex_search(json, height, std::regex("\"height\": (\\d+)")));
    // The file gives the size in units of 96, so a width of 256 would make a map 24576 wide.
    const RectF map{0, 0, std::stof(width[1]) * 96, std::stof(height[1]) * 96};
    ASSERT_FALSE(raw.empty());
    // The length is passed explicitly because the names are separated by zeros; built from the
    // pointer alone, the string would stop after the first name.
    const std::wstring names(reinterpret_cast<const wchar_t *>(namesFile.data()), namesFile.size() / 2);

    std::vector<uint8_t> bloated, again;
    // Created before the first bloat, so the checks at the end of the test see the lines of both
    // bloats and of the load.
    CTestLogLines log(true);
    ASSERT_TRUE(Bloat({raw.begin(), raw.end()}, &bloated, map));
    // A second run over the same bytes must give the same result, which would show up
    // uninitialised bytes or state kept between runs.
    ASSERT_TRUE(Bloat({raw.begin(), raw.end()}, &again, map));
    EXPECT_EQ(bloated, again);
    ZonesPtr zones = Load(bloated, names, map);
    ASSERT_TRUE(zones);

    const ZnDefSet & defs = zones->definitions;
    EXPECT_EQ(defs.created, 3u);
    ASSERT_TRUE(ZnDefFind(&defs, 3) && ZnDefFind(&defs, 4) && ZnDefFind(&defs, 9));
    EXPECT_EQ(ZnDefFind(&defs, 4)->entries[0].level, 3u);  // the id after 3 from the free ids
    EXPECT_EQ(ZnDefFind(&defs, 9)->modelCount, 0u);
    EXPECT_TRUE(log.Has("1 Zones: Zone id #9 has zero models"));
    // The definitions take disjoint runs of the names, in order.
    const wchar_t * list = names.c_str();
    // Definition 9 is left out because it has no models and takes no names. The pointer carries on
    // from one definition to the next, stepping over each name and its zero, so it must stand at
    // the final terminator after the loop: no name is left unused.
    for (uint32_t id : {3u, 4u}) {
        const ZnDefinition * d = ZnDefFind(&defs, id);
        for (uint32_t i = 0; i < d->modelCount; ++i, list += std::wcslen(list) + 1)
            EXPECT_STREQ(d->entries[0].names[i], list) << id << " " << i;
    }
    EXPECT_EQ(*list, 0);
    // Three clusters; the last code byte's high nibble is left over.
    EXPECT_EQ(zones->models.clusters.size(), 3u);
    const ZnDefinition * meadow = ZnDefFind(&defs, 3);
    // The lookup is by name. This is the meadow's second name yet its cluster index is 2, so a
    // name's place in the entry cannot stand in for the index.
    const ZnCluster * tuft = ZnClusterFind(&zones->models, meadow->entries[0].names[1]);
    ASSERT_TRUE(tuft);
    EXPECT_EQ(tuft->index, 2u);
    EXPECT_EQ(ZnSize(tuft->width, tuft->height), ZnSize(2048, 1024));

    const ZnZoneSet & set = zones->zones;
    ASSERT_EQ(set.zones.size(), 6u);
    const float altitudes[] = {5518.0f, -25000.0f, 24999.0f, 0.0f, -15845.0f, 0.0f};
    for (size_t i = 0; i < set.zones.size(); ++i) {
        EXPECT_EQ(set.zones[i]->altitude, altitudes[i]) << i;
        EXPECT_TRUE(ZnCoverageFits(set.zones[i]->coverage, set.coverage.Count()));
    }
    EXPECT_EQ(set.zones[0]->definition, meadow);
    EXPECT_EQ(meadow->useCount, 3);
    EXPECT_EQ(set.zones[4]->coverage.cells.x0, 0);  // the zone over the map's edges
    // y1 is one past the last row: a map 18432 high has rows 0 to 95 and gives 96 here.
    EXPECT_EQ(set.zones[4]->coverage.cells.y1, int32_t(map.maxY / 192));
    // Found by the partition, each once.
    std::vector<void *> found;
    PartitionQueryRect(set.partition.get(), map, &found);
    EXPECT_EQ(found.size(), 6u);
    // The vector still holds the six zones of the first query, so the count of 1 also requires the
    // query to replace its contents instead of appending.
    PartitionQueryRect(set.partition.get(), {9000, 9000, 9001, 9001}, &found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], set.zones[1].get());
    // The cluster models themselves are not in this test's archive.
    for (const std::string & line : log.Lines()) {
        // Lines about model files are let through; no other line may start with 2, the digit that
        // also leads the vertex count messages below. The zero models line starts with 1 and
        // passes.
        if (line.find("Model: file") == std::string::npos) {
            EXPECT_NE(line[0], '2') << line;
        }
    }
}

TEST(ZnSection, EdgeCasesOfBothForms) {
    using Change = std::function<void(ZnTestContent &)>;
    // Makes a regular polygon of radius 200 around (300, 300). The negative angle fixes the
    // winding: four vertices come out as (500, 300), (300, 100), (100, 300), (300, 500).
    auto zoneOf = [](uint32_t vertices) {
        ZnTestZone z;
        z.vertices.clear();
        for (uint32_t i = 0; i < vertices; ++i) {
            const float a = -6.2831853f * float(i) / float(vertices);
            z.vertices.push_back({300 + 200 * std::cos(a), 300 + 200 * std::sin(a)});
        }
        return z;
    };
    // The two forms are judged apart because they fail differently: a bad grid or zones length is
    // refused only in the bloated form. A null message means that neither form may log anything,
    // even when it is refused.
    struct Case {
        const char * what;
        Change change;
        bool raw, bloated;     // whether each form is taken
        const char * message;  // a line either form logs
    } cases[] = {
        {"plain", [](ZnTestContent &) {}, true, true, nullptr},
        {"zero models", [](ZnTestContent & s) { s.definitions[0].entries[0].models.clear(); }, true, true,
         "1 Zones: Zone id #0 has zero models"},
        {"a taken id", [](ZnTestContent & s) { s.definitions.push_back(s.definitions[0]); s.definitions[1].id = 1; }, false, false, nullptr},
        {"id 65535", [](ZnTestContent & s) { s.definitions[0].id = 65535; s.zones[0].definition = 65535; }, true, true, nullptr},
        {"id 65536", [](ZnTestContent & s) { s.definitions[0].id = 65536; s.zones[0].definition = 65536; }, false, false, nullptr},
        {"scale 0.5", [](ZnTestContent & s) { s.definitions[0].entries[0].scaleVariation = 0.5f; }, true, true, nullptr},
        {"scale 0.6", [](ZnTestContent & s) { s.definitions[0].entries[0].scaleVariation = 0.6f; }, false, false, nullptr},
        {"noise 5", [](ZnTestContent & s) { s.definitions[0].entries[0].distribution = 5; }, false, false, nullptr},
        {"odd cluster count", [](ZnTestContent & s) {
             // Three models give three names, which makes the indices 2, 0 and 1 valid. The next
             // case has a single name, so its index 1 is refused.
             s.definitions[0].entries[0].models.resize(3);
             s.clusterNames = {2, 0, 1};
             s.clusterCodes = {0, 15, 4, 0xF};  // the last nibble is left over
         }, true, true, nullptr},
        {"cluster name past the names read", [](ZnTestContent & s) { s.clusterNames = {0, 1}; }, false, false, nullptr},
        {"zone of definition 0", [](ZnTestContent & s) { s.zones[0].definition = 0; }, false, false, nullptr},
        {"zone of no definition", [](ZnTestContent & s) { s.zones[0].definition = 2; }, false, false, nullptr},
        {"zone of 100 vertices", [&](ZnTestContent & s) { s.zones[0] = zoneOf(100); }, true, true, nullptr},
        {"zone of 101 vertices", [&](ZnTestContent & s) { s.zones.insert(s.zones.begin(), zoneOf(101)); }, true, true,
         "2 Zone vertex count exceeded 100"},
        {"zone of 2 vertices", [&](ZnTestContent & s) { s.zones.push_back(zoneOf(2)); }, true, true,
         "2 Zone vertex count below 3"},
        {"no zones", [](ZnTestContent & s) { s.zones.clear(); s.coverage.clear(); }, true, true, nullptr},
        {"infinite vertex", [](ZnTestContent & s) { s.zones[0].vertices[1].x = INFINITY; }, false, false, nullptr},
        {"grid past the blob", [](ZnTestContent & s) { s.zones[0].offset = 1; }, true, false, nullptr},
        {"grid inverted", [](ZnTestContent & s) { s.zones[0].cells[1] = 5; }, true, false, nullptr},
        {"grid 6 cells wide", [](ZnTestContent & s) { s.zones[0].cells[2] = 6; s.coverage.resize(6); }, true, false, nullptr},
        {"zones length of every record", [](ZnTestContent & s) { s.zonesLength = 4 + 13 + 32 + 20; }, true, true, nullptr},
        {"zones length 3", [](ZnTestContent & s) { s.zonesLength = 3; }, true, false, nullptr},
    };
    for (const Case & c : cases) {
        ZnTestContent content;
        c.change(content);
        // Counted after the change, so the list holds exactly the names this case needs and a
        // refusal cannot come from a lack of them.
        const std::wstring names = ZnTestNames(Models(content));
        CTestLogLines log(true);
        std::vector<uint8_t> bloated;
        EXPECT_EQ(Bloat(ZnTestBody(content, true), &bloated), c.raw) << c.what;
        if (c.raw) {
            // What the bloat accepts must also load, so a raw case passes through both steps.
            EXPECT_TRUE(Load(bloated, names)) << c.what;
        }
        EXPECT_EQ(bool(Load(ZnTestBody(content, false), names)), c.bloated) << c.what;
        if (c.message) {
            EXPECT_TRUE(log.Has(c.message)) << c.what;
        } else {
            // The streamed text is evaluated only when the check fails, so Lines()[0] is not
            // reached while the list is empty.
            EXPECT_TRUE(log.Lines().empty()) << c.what << ": " << log.Lines()[0];
        }
    }
}

TEST(ZnSection, AltitudeCodesAndTheZoneCountLength) {
    ZnTestContent content;
    content.zones.push_back(content.zones[0]);
    content.zones[0].altitudeCode = 0;
    content.zones[1].altitudeCode = 65535;
    std::vector<uint8_t> bloated;
    ASSERT_TRUE(Bloat(ZnTestBody(content, true), &bloated));
    // Header, definitions, clusters, then sub-chunk 3 whose length counts the zone count alone.
    size_t at = 8;
    // A sub-chunk is a tag byte, a 4-byte length and its content, hence the step of 5 + length.
    // The walk has to stop at sub-chunk 3: its length of 4 would lead to the first zone record,
    // not to another header.
    for (int skip = 0; skip < 2; ++skip) {
        uint32_t length;
        std::memcpy(&length, &bloated[at + 1], 4);
        at += 5 + length;
    }
    ASSERT_EQ(bloated[at], 3);
    uint32_t length, count;
    std::memcpy(&length, &bloated[at + 1], 4);
    std::memcpy(&count, &bloated[at + 5], 4);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(BloatedAltitude(bloated, at + 5), -25000.0f);
    // One record is 13 + 32 + 20 = 65 bytes. Both values fit a step of 50000 / 65536 from -25000:
    // 65535 steps reach 24999.237. The load then keeps the whole number, 24999.
    EXPECT_EQ(BloatedAltitude(bloated, at + 5 + 13 + 32 + 20), 24999.237f);
    ZonesPtr zones = Load(bloated, ZnTestNames(1));
    ASSERT_TRUE(zones);
    EXPECT_EQ(zones->zones.zones[0]->altitude, -25000.0f);
    EXPECT_EQ(zones->zones.zones[1]->altitude, 24999.0f);
    // Both zones computed the same grid, one after the other in the blob.
    EXPECT_EQ(zones->zones.zones[1]->coverage.offset, 3u);
    EXPECT_EQ(zones->zones.coverage.Count(), 6u);
}

TEST(ZnSection, DependencyNamesMustLast) {
    ZnTestContent content;
    content.definitions.push_back(ZnTestDefinition{});
    content.definitions[1].entries[0].models.resize(2);
    const std::vector<uint8_t> body = ZnTestBody(content, false);
    EXPECT_TRUE(Load(body, ZnTestNames(3)));
    // The definitions need 1 + 2 names. One name short fails the whole load; it does not drop the
    // last model.
    EXPECT_FALSE(Load(body, ZnTestNames(2)));
    EXPECT_FALSE(Load(body, L""));
    CGuarded guarded(body);
    EXPECT_FALSE(ZnLoad(MAP, 0, guarded.Data(), body.size(), nullptr));
    // The name list is a temporary that dies with this statement, so the checks below also require
    // the zones to hold names that outlive the caller's list.
    ZonesPtr two = Load(body, ZnTestNames(3));
    EXPECT_STREQ(ZnDefFind(&two->definitions, 1)->entries[0].names[0], L"m0");
    EXPECT_STREQ(ZnDefFind(&two->definitions, 2)->entries[0].names[0], L"m1");
    EXPECT_STREQ(ZnDefFind(&two->definitions, 2)->entries[0].names[1], L"m2");
}

TEST(ZnSection, HeadersAndCuts) {
    const std::vector<uint8_t> body = ZnTestBody(ZnTestContent{}, false), raw = ZnTestBody(ZnTestContent{}, true);
    const std::wstring names = ZnTestNames(1);
    std::vector<uint8_t> out;
    // Every proper prefix must be refused, including cuts among the zone records, which sub-chunk
    // 3's length does not count. The empty body is tried separately at the end, with a null
    // pointer.
    for (size_t cut = 1; cut < body.size(); ++cut)
        EXPECT_FALSE(Load({body.begin(), body.begin() + ptrdiff_t(cut)}, names)) << cut;
    for (size_t cut = 1; cut < raw.size(); ++cut)
        EXPECT_FALSE(Bloat({raw.begin(), raw.begin() + ptrdiff_t(cut)}, &out)) << cut;
    // One bit is flipped in the first byte of each 4-byte half of the 8-byte header; either change
    // alone must be enough for a refusal.
    for (size_t at : {0, 4}) {
        std::vector<uint8_t> wrong = body;
        wrong[at] ^= 1;
        EXPECT_FALSE(Load(wrong, names)) << at;
        wrong = raw;
        wrong[at] ^= 1;
        EXPECT_FALSE(Bloat(wrong, &out)) << at;
    }
    EXPECT_FALSE(ZnLoad(MAP, 0, nullptr, 0, names.c_str()));
}

TEST(ZnSection, DetailLevelIsTakenWhenTheObjectIsMade) {
    ZnSetDetailLevel(2);
    ZonesPtr high = Load(ZnTestBody(ZnTestContent{}, false), ZnTestNames(1));
    // Set while the first object is alive: its detail must still read 2 afterwards. The level
    // stays at 0 when the test ends.
    ZnSetDetailLevel(0);  // counts as 1
    ZonesPtr normal = Load(ZnTestBody(ZnTestContent{}, false), ZnTestNames(1));
    ASSERT_TRUE(high && normal);
    EXPECT_EQ(high->definitions.detail, 2u);
    EXPECT_EQ(ZnDefFind(&high->definitions, 1)->entries[0].fadeStart, 14092.0f);  // level 2, fade class 0
    EXPECT_EQ(normal->definitions.detail, 1u);
    EXPECT_EQ(ZnDefFind(&normal->definitions, 1)->entries[0].fadeStart, 6796.0f);
    EXPECT_TRUE(high->zones.partition && high->zones.partition->initialised);
}
