// The load, bloat and write driver over the section table, on hand-made containers and on the
// generator's map file.
#include "Engine/Map/MapData.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Sections/MapCollision.h"
#include "Engine/Map/Sections/MapLight.h"
#include "Engine/Map/Sections/MapLocations.h"
#include "Engine/Map/Sound/MapSound.h"
#include "Engine/Map/Props.h"
#include "Engine/Map/Water/CubeMap.h"
#include "Engine/Map/Water/MapWaterInt.h"
#include "Base/rtl/File.h"
#include "Engine/Events/Evt.h"
#include "Engine/Events/EvtTestSupport.h"
#include "Engine/Map/Env.h"
#include "Engine/Services/MsProgress.h"
#include "Engine/Terrain/Terrain.h"
#include "Engine/Terrain/Zones/ZnZones.h"
#include "MapTestImages.h"
#include "Support/TestDefaultArchive.h"
#include "Support/TestLog.h"

#include <cstdio>

namespace {

struct Reports {
    // The values in the order they were reported, so a test can check both how many reports came
    // and where they ended.
    std::vector<float> values;
    // A static function, so that it can be handed to MsProgressInit or MapBloatFile as a plain
    // callback. The user pointer given with it must be a Reports that outlives the work, since the
    // cast is unchecked.
    static void Record(int code, void * user, float value) {
        EXPECT_EQ(code, 0);
        static_cast<Reports *>(user)->values.push_back(value);
    }
};

// The map-prefixed lines of a log, as the driver writes them.
std::vector<std::string> MapLines(const CTestLogLines & log) {
    // The match is a case-sensitive substring anywhere in the line, so "MapPath:" messages are
    // kept too, along with any level digit in front of the text.
    std::vector<std::string> lines;
    for (const std::string & line : log.Lines())
        if (line.find("Map") != std::string::npos)
            lines.push_back(line);
    return lines;
}

// A map file's load runs in an event context: its messages are left out during playback.
class MapFileLoad : public CEvtTest {
protected:
    void SetUp() override {
        // The base fixture comes up first and goes down last; the context lives between the two.
        CEvtTest::SetUp();
        m_context = EvtContextCreate(EVT_CTX_APPLICATION, nullptr, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
        // The tick is one millisecond past the context's last one, so time moves forward for it.
        // The property context is set after the tick, from the context just made.
        TestTick(m_context, m_context->lastTickMs + 1);
        PropSetContext(m_context->prop);
    }
    void TearDown() override {
        // The reverse of SetUp: the context is told to end and its properties are let go before
        // the tick. m_context is still read for the time of that tick, and only then does the base
        // fixture go down.
        EvtEndCurrentContext();
        PropSetContext(nullptr);
        TestTick(m_context, m_context->lastTickMs + 1);
        CEvtTest::TearDown();
    }
    // The default archive is set outside every context: before SetUp, cleared after TearDown.
    CTestDefaultArchive m_archive{"map_load"};
    // Null until SetUp has run. Tests reach the context's flags through it.
    EvtContext *        m_context = nullptr;
};

} // namespace

// Header and Map Parameters alone: every other section is made by its Create, and the driver
// reports once per section at k/19.
TEST(MapData, LoadCreatesAbsentSectionsAndReportsEach) {
    // Only the two sections named here are in the container, so whatever else the map holds
    // afterwards came from Create.
    const Bytes image = Container(3, {{Data(MAP_SECTION_HEADER), Header()}, {Data(MAP_SECTION_PARAMS), Params()}});
    Reports reports;
    MsProgress progress;
    MsProgressInit(&progress, Reports::Record, &reports);
    MapObject * map = MapDataLoad(MAP_KIND_CLIENT, L"plain.map", image.size(), image.data(), &progress);
    ASSERT_NE(map, nullptr);
    // An ASSERT, because the loop below indexes all 19 entries. The count is that of the client
    // kind's section list.
    ASSERT_EQ(reports.values.size(), 19u);
    // Each report comes when a section is done, not when it starts: the first is 1/19, about
    // 0.053, and the last is exactly 1.
    for (size_t k = 0; k < 19; ++k)
        EXPECT_NEAR(reports.values[k], float(k + 1) / 19, 1e-5) << k;
    // However many ranges the load opens for its sections, a single one may be left when it
    // returns.
    EXPECT_EQ(progress.ranges.Count(), 1u);
    ASSERT_NE(map->terrain, nullptr);
    EXPECT_EQ(map->terrain->extent.maxX, 3072.0f);
    EXPECT_NE(map->zones, nullptr);
    // The absent Mission is filled with defaults, not left empty: a set height in the first vector
    // and one entry in the third list.
    EXPECT_EQ(map->mission.vectors[0].z, -7000.0f);
    EXPECT_EQ(map->mission.lists[2].size(), 1u);
    MapDataDestroy(map);
}

TEST(MapData, LoadFailures) {
    // Little-endian, the first four bytes are 0x29939830, the signature MapPathRead accepts; the
    // fifth is the version, and 7 is refused. The size and signature pass, so the version alone
    // fails.
    const Bytes badList = {0x30, 0x98, 0x93, 0x29, 7};
    // The lines are the whole expected log, in order, so an extra message fails a case as much as
    // a lost one.
    struct Case {
        const char *             what;
        const wchar_t *          name;
        uint8_t                  type;
        Chunks                   chunks;
        std::vector<std::string> lines;
    };
    // An archive file's name is its id in encoded form. Messages show such a name as the id in
    // hex, padded to six digits: 0x1234 is printed as 0x001234.
    wchar_t encoded[FILE_NAME_CHARS];
    FileIdToName(0x1234, encoded);
    // Where a section's own reader logs, its line comes first and the driver's line naming the
    // chunk follows. Container type 1 gets as far as the sections, as type 3 does, while type 2 is
    // refused before any chunk is looked at. A section with neither chunk is made by Create, but
    // the Terrain case has a valid list naming "a" and no data, and that counts as corrupt data.
    const Case cases[] = {
        {"no Header", L"plain.map", 3, {{Data(MAP_SECTION_PARAMS), Params()}},
         {"Map 'plain.map' missing chunk 'Header Bloated Data'"}},
        {"no Header, archive name", encoded, 3, {{Data(MAP_SECTION_PARAMS), Params()}},
         {"Map '0x001234' missing chunk 'Header Bloated Data'"}},
        {"Header version 2", L"m", 3, {{Data(MAP_SECTION_HEADER), Words({0x39871124, 2})}},
         {"Map incorrect header version (found 2, expected 3)", "Map 'm' corrupt chunk 'Header Bloated Data'"}},
        {"corrupt parameters", L"m", 1, {{Data(MAP_SECTION_HEADER), Header()}, {Data(MAP_SECTION_PARAMS), Header()}},
         {"Map 'm' corrupt chunk 'Map Parameters Bloated Data'"}},
        {"unreadable list", L"m", 3,
         {{Data(MAP_SECTION_HEADER), Header()}, {Data(MAP_SECTION_PARAMS), Params()},
          {MapChunkId(MAP_SECTION_ZONES, MAP_VARIANT_BLOATED, true), badList}},
         {"MapPath: Invalid version (found 7, expected 1)", "Map 'm' corrupt chunk 'Zones Bloated Dependencies'"}},
        {"a list without data", L"m", 3,
         {{Data(MAP_SECTION_HEADER), Header()}, {Data(MAP_SECTION_PARAMS), Params()},
          {MapChunkId(MAP_SECTION_TERRAIN, MAP_VARIANT_BLOATED, true), {0x30, 0x98, 0x93, 0x29, 1, 'a', 0, 0, 0}}},
         {"Map 'm' corrupt chunk 'Terrain Bloated Data'"}},
        {"container type 2", L"m", 2, {{Data(MAP_SECTION_HEADER), Header()}}, {"Map 'm' is not a valid riff type"}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes image = Container(c.type, c.chunks);
        // Set up anew for each case, so that a load given up halfway leaves nothing for the next
        // one. Null callback and user are accepted.
        MsProgress progress;
        MsProgressInit(&progress, nullptr, nullptr);
        CTestLogLines log;
        EXPECT_EQ(MapDataLoad(MAP_KIND_CLIENT, c.name, image.size(), image.data(), &progress), nullptr);
        EXPECT_EQ(log.Lines(), c.lines);
    }
}

TEST(MapData, DefaultMap) {
    MsProgress progress;
    MsProgressInit(&progress, nullptr, nullptr);
    // The two sides are centred on the origin, so 6144 runs from -3072 to 3072 on each axis.
    MapObject * map = MapDataCreateDefault(MAP_KIND_CLIENT, {6144, 6144}, &progress);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->params.rect.minX, -3072.0f);
    EXPECT_EQ(map->params.rect.maxY, 3072.0f);
    ASSERT_NE(map->terrain, nullptr);
    // Terrain cells are 96 units wide: 6144 / 96 = 64.
    EXPECT_EQ(map->terrain->width, 64u);
    EXPECT_FLOAT_EQ(progress.current, 1.0f);
    MapDataDestroy(map);
}

// The generator's stored map converts to the bloated variant: the section chunks and their lists
// in variant 2, Header, Map Parameters, Mission, Environment, Collision, Light and Sound unchanged;
// that form loads.
TEST(MapData, BloatsAndLoadsTheGeneratedMap) {
    const Bytes stored = Generated();
    ASSERT_FALSE(stored.empty());
    const Chunks source = Read(stored);
    MsProgress progress;
    MsProgressInit(&progress, nullptr, nullptr);
    TArray<uint8_t> out;
    // The stored map is in the stripped variant; the kind picks the sections and the container
    // type, the variant picks the chunk ids of the output.
    ASSERT_TRUE(MapDataBloat(L"m", stored.size(), stored.data(), MAP_KIND_CLIENT, MAP_VARIANT_BLOATED, &progress, &out));
    const Bytes image(out.begin(), out.end());
    // A container starts with four signature bytes, and the fifth is its type. The client kind's
    // type is 3.
    EXPECT_EQ(image[4], 3);
    const Chunks bloated = Read(image);
    // The full set of ids is compared, so a chunk that is dropped, added or left in the stripped
    // variant shows up here before any contents are looked at.
    std::vector<uint32_t> ids;
    for (const auto & entry : bloated)
        ids.push_back(entry.first);
    // A section's list has the id of its data with this bit set, which is why the lists come after
    // all the data chunks in the expected order.
    const uint32_t lists = MAP_CHUNK_DEPENDENCIES;
    EXPECT_EQ(ids, (std::vector<uint32_t>{Data(0), Data(2), Data(3), Data(4), Data(6), Data(7), Data(9), Data(10),
                                          Data(12), Data(14), Data(15), Data(18), Data(19), Data(20), Data(21),
                                          Data(2) | lists, Data(3) | lists, Data(4) | lists, Data(6) | lists,
                                          Data(9) | lists, Data(18) | lists}));
    // The same section is looked up under a different id on each side, bloated against stripped,
    // and the bodies must agree byte for byte. Sections whose data is converted have no place in
    // this loop.
    for (uint32_t section : {MAP_SECTION_HEADER, MAP_SECTION_PARAMS, MAP_SECTION_MISSION, MAP_SECTION_ENVIRONMENT,
                             MAP_SECTION_COLLISION, MAP_SECTION_LIGHT, MAP_SECTION_SOUND, MAP_SECTION_WATER,
                             MAP_SECTION_CUBEMAP, MAP_SECTION_VISDATA, MAP_SECTION_OCCLUDERS})
        EXPECT_EQ(bloated.at(Data(section)), source.at(Data(section, MAP_VARIANT_STRIPPED))) << section;
    // Dependency lists are carried over as they are, also for Terrain, Zones and Props, whose data
    // is not compared above.
    for (uint32_t section :
         {MAP_SECTION_TERRAIN, MAP_SECTION_ZONES, MAP_SECTION_PROPS, MAP_SECTION_ENVIRONMENT, MAP_SECTION_WATER})
        EXPECT_EQ(bloated.at(Data(section) | lists), source.at(Data(section, MAP_VARIANT_STRIPPED) | lists));

    // The bloat has already run this progress to its end, so it is started again before the load.
    MsProgressInit(&progress, nullptr, nullptr);
    MapObject * map = MapDataLoad(MAP_KIND_CLIENT, L"m", image.size(), image.data(), &progress);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->params.rect.maxX, 24576.0f);
    EXPECT_EQ(map->params.rect.maxY, 18432.0f);
    ASSERT_NE(map->terrain, nullptr);
    // 24576 / 96 = 256 cells along x.
    EXPECT_EQ(map->terrain->width, 256u);
    ASSERT_NE(map->zones, nullptr);
    EXPECT_FALSE(map->zones->zones.zones.empty());
    ASSERT_NE(map->props, nullptr);
    EXPECT_EQ(PropsDevCount(map->props), 15u);  // a dozen, and the bridge, fence and post with outlines
    EXPECT_EQ(map->mission.lists[0].size(), 2u);
    // Half a turn, stored as the negative angle; the tolerance allows for the rounded constant.
    EXPECT_NEAR(map->mission.lists[0][1].angle, -3.1416f, 1e-3);
    ASSERT_NE(map->environment, nullptr);
    EXPECT_EQ(EnvDevRegionCount(map->environment), 4u);
    // The small sections: the locations converted from their stripped records, the lights, the
    // sound sources but the one with its background radius beyond the outer; no walls on a client.
    ASSERT_TRUE(map->locations && map->light && map->sound && map->collision);
    EXPECT_EQ(map->locations->lists[0].size(), 2u);
    EXPECT_EQ(map->locations->lists[1].size(), 1u);
    // A quarter turn in radians, which must survive the conversion of the stripped record.
    EXPECT_FLOAT_EQ(map->locations->lists[0][0].angle, 1.5707964f);
    EXPECT_EQ(map->light->handles.size(), 3u);
    EXPECT_EQ(map->sound->sources.size(), 2u);
    EXPECT_TRUE(map->collision->polylines.empty());
    ASSERT_NE(map->water, nullptr);
    EXPECT_EQ(MapWaterDevGet(map->water).quality, 1u);
    EXPECT_FALSE(map->water->frameNames[31].empty());
    ASSERT_NE(map->cubeMap, nullptr);
    // Checked with ASSERT because the next line reads the first sample.
    ASSERT_EQ(map->cubeMap->samples.size(), 3u);
    EXPECT_EQ(map->cubeMap->samples[0].flags, 1u);
    MapDataDestroy(map);

    // The stored form itself is not what the client loads.
    MsProgressInit(&progress, nullptr, nullptr);
    // Created only now, so that it holds the lines of this load and none from the bloat or the
    // first load. The client looks for bloated ids, so the Header is already missing and no later
    // section is tried.
    CTestLogLines log;
    EXPECT_EQ(MapDataLoad(MAP_KIND_CLIENT, L"m", stored.size(), stored.data(), &progress), nullptr);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"Map 'm' missing chunk 'Header Bloated Data'"});
}

TEST(MapData, BloatFailureWritesNothing) {
    Chunks chunks = Read(Generated());
    // Only the Zones body is cut, and the container is built again around it. The damage is
    // therefore found by the section and not by the container's reader.
    chunks.at(Data(MAP_SECTION_ZONES, MAP_VARIANT_STRIPPED)).resize(20);
    const Bytes damaged = Container(3, chunks);
    MsProgress progress;
    MsProgressInit(&progress, nullptr, nullptr);
    TArray<uint8_t> out;
    CTestLogLines log;
    EXPECT_FALSE(
        MapDataBloat(L"m", damaged.size(), damaged.data(), MAP_KIND_CLIENT, MAP_VARIANT_BLOATED, &progress, &out));
    // Header, Map Parameters and Props come before Zones in the client's list and have been
    // handled by then, yet none of their output may reach the caller's array.
    EXPECT_TRUE(out.Empty());
    // Without an archive the props' models are missing as well, which their bloat logs.
    std::vector<std::string> mapLines;
    // rfind with position 0 can match only at the start of the line, so this is a prefix test.
    for (const std::string & line : log.Lines())
        if (line.rfind("Map '", 0) == 0)
            mapLines.push_back(line);
    EXPECT_EQ(mapLines, std::vector<std::string>{"Map 'm' corrupt chunk 'Zones Stripped Data'"});
}

// MapLoadFile on an archive file: the cache stream is made from the stored one when it is missing
// or does not load, once per call.
TEST_F(MapFileLoad, RebloatsOnce) {
    const uint32_t id = GeneratedId();
    ASSERT_NE(id, 0u);
    // The size is passed along with the bytes because the map is binary and holds zeros, which
    // would end a plain C string early.
    m_archive.Put(id, std::string(reinterpret_cast<const char *>(Generated().data()), Generated().size()));
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(id, name);
    // The width of 8 counts the "0x", giving six digits for small ids. The longest result, for a
    // full 32-bit id, is ten characters and the terminator, which fits.
    char shown[16];
    std::snprintf(shown, sizeof shown, "%#08x", id);
    // The digit in front is the log level, which CTestLogLines adds when made with true: the
    // re-bloat is announced at level 1, failures come at level 2.
    const std::string rebloat = std::string("1 Map file '") + shown + "' failed to load.  Attempting to re-bloat.";
    const std::string failed = std::string("2 Map '") + shown + "' failed to load";

    // One call of MapLoadFile with its own progress and log, so the expected lines are those of
    // that call alone. The map is destroyed here, and just the outcome is returned.
    const auto load = [&](const std::vector<std::string> & expected) {
        MsProgress progress;
        MsProgressInit(&progress, nullptr, nullptr);
        CTestLogLines log(true);
        MapObject * map = MapLoadFile(name, MAP_KIND_CLIENT, &progress);
        EXPECT_EQ(MapLines(log), expected);
        if (map)
            MapDataDestroy(map);
        return map != nullptr;
    };
    // Stream 0 is the stored map and stream 1 the cache. The length comes from strlen, so the
    // bytes must not contain a zero. The ASSERT leaves only this lambda, and the file has to be
    // closed before the next load opens the stream.
    const auto writeStream = [&](uint8_t stream, const char * bytes) {
        uint32_t error = 0;
        HFile file = FileOpenStream(nullptr, id, stream, FILE_OPEN_WRITE, &error);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(FileWrite(file, bytes, uint32_t(std::strlen(bytes))));
        HandleClose(file);
    };

    // With no cache, the first load announces a re-bloat and leaves stream 1 behind; the second
    // finds it and logs nothing.
    EXPECT_FALSE(FileArchiveExists(nullptr, id, 1));
    EXPECT_TRUE(load({rebloat}));
    EXPECT_TRUE(FileArchiveExists(nullptr, id, 1));
    EXPECT_TRUE(load({}));
    // A damaged cache is reported first, then replaced from the stored stream, so the load after
    // it is silent again.
    writeStream(1, "damaged");
    EXPECT_TRUE(load({"2 Map '" + std::string(shown) + "' is not a valid riff type", rebloat}));
    EXPECT_TRUE(load({}));
    writeStream(1, "damaged");
    // Five bytes: the container signature and type 3, with no chunks. It passes as a container but
    // has no Header, so the one attempt to re-bloat fails and the load gives up with four lines
    // instead of trying again.
    writeStream(0, "zkvw\3");
    EXPECT_FALSE(load({"2 Map '" + std::string(shown) + "' is not a valid riff type", rebloat,
                       std::string("2 Map '") + shown + "' missing chunk 'Header Stripped Data'", failed}));
}

// The downloader's entry writes the cache stream that the map then loads from, without a
// re-bloat; its progress goes to the caller's callback, ending at 1.
TEST_F(MapFileLoad, BloatFileWritesTheCacheStream) {
    const uint32_t id = GeneratedId();
    ASSERT_NE(id, 0u);
    const Bytes stored = Generated();
    Reports reports;
    // With no array given, the result goes into the archive under this id.
    ASSERT_TRUE(MapBloatFile(id, uint32_t(stored.size()), stored.data(), nullptr, Reports::Record, &reports));
    ASSERT_FALSE(reports.values.empty());
    EXPECT_NEAR(reports.values.back(), 1.0f, 1e-5);
    // The stored stream is not written. The load below has nothing to re-bloat from, so it can
    // only succeed through the cache stream.
    EXPECT_FALSE(FileArchiveExists(nullptr, id, 0));
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(id, name);
    MsProgress progress;
    MsProgressInit(&progress, nullptr, nullptr);
    CTestLogLines log(true);
    MapObject * map = MapLoadFile(name, MAP_KIND_CLIENT, &progress);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(MapLines(log), std::vector<std::string>{});
    EXPECT_NE(map->terrain, nullptr);
    MapDataDestroy(map);

    // The caller's array receives the cache form.
    TArray<uint8_t> out;
    // The callback and its user pointer may be null, and the array is then the only place the
    // result is looked for.
    ASSERT_TRUE(MapBloatFile(id, uint32_t(stored.size()), stored.data(), &out, nullptr, nullptr));
    EXPECT_EQ(Read(Bytes(out.begin(), out.end())).count(Data(MAP_SECTION_TERRAIN)), 1u);
}

TEST_F(MapFileLoad, DiskPathIsNeverRebloated) {
    CTestFolder folder("map_path");
    // The file holds the stored form, which an archive file would be re-bloated from. Under a disk
    // path the load fails at the missing bloated Header, without the level 1 line.
    const std::wstring path = folder.Path(L"stored.map");
    const Bytes stored = Generated();
    uint32_t error = 0;
    HFile file = FileOpen(path.c_str(), FILE_OPEN_WRITE, &error);
    ASSERT_NE(file, nullptr);
    FileWrite(file, stored.data(), uint32_t(stored.size()));
    // Closed before the load, so that the bytes are on disk and the file is free to be opened
    // again.
    HandleClose(file);
    MsProgress progress;
    MsProgressInit(&progress, nullptr, nullptr);
    CTestLogLines log(true);
    EXPECT_EQ(MapLoadFile(path.c_str(), MAP_KIND_CLIENT, &progress), nullptr);
    // Narrowed character by character, which gives the logged text as long as the path is plain
    // ASCII.
    std::string shown(path.begin(), path.end());
    EXPECT_EQ(MapLines(log), (std::vector<std::string>{"2 Map '" + shown + "' missing chunk 'Header Bloated Data'",
                                                        "2 Map '" + shown + "' failed to load"}));
}

TEST_F(MapFileLoad, NullNameIsTheDefaultMap) {
    MsProgress progress;
    MsProgressInit(&progress, nullptr, nullptr);
    // The name is the text "(null)", not a null pointer. The map has the same extent as one made
    // with sides of 6144: 6144 / 2 = 3072.
    MapObject * map = MapLoadFile(L"(null)", MAP_KIND_CLIENT, &progress);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->params.rect.maxX, 3072.0f);
    MapDataDestroy(map);
}

// While the event stream is played back, the end of a failed load says nothing of its own.
TEST_F(MapFileLoad, PlaybackLeavesOutTheFailure) {
    const uint32_t id = 0x2345;
    // A container without chunks in the stored stream and no cache, so the load and its re-bloat
    // both fail.
    m_archive.Put(id, "zkvw\3");
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(id, name);
    // Set for the one call and cleared straight after it, before TearDown ticks the context. The
    // check between is an EXPECT, so the flag is cleared even when it fails.
    m_context->flags |= EVT_CTX_PLAYBACK;
    MsProgress progress;
    MsProgressInit(&progress, nullptr, nullptr);
    CTestLogLines log(true);
    EXPECT_EQ(MapLoadFile(name, MAP_KIND_CLIENT, &progress), nullptr);
    m_context->flags &= ~EVT_CTX_PLAYBACK;
    // The re-bloat notice and the missing chunk are still logged; only the closing "failed to
    // load" line, which RebloatsOnce expects, is gone.
    EXPECT_EQ(MapLines(log), (std::vector<std::string>{"1 Map file '0x002345' failed to load.  Attempting to re-bloat.",
                                                        "2 Map '0x002345' missing chunk 'Header Stripped Data'"}));
}
