// The map file's dependency lists, Header and Map Parameters sections.
#include "Engine/Map/MapFile.h"
#include "Engine/Map/MapParams.h"
#include "Base/rtl/Str.h"
#include "MapTestImages.h"
#include "Support/TestLog.h"

#include <limits>

namespace {

// Built from the count, not from the first zero: the list keeps its names one after another, each
// with its terminator, and those zeros must take part in the comparison.
std::wstring Joined(const MapDependencyList & list) {
    return std::wstring(list.Data(), list.Count());
}

} // namespace

TEST(MapPath, ReadsAndRefusesLists) {
    // The two sides of the length limit: 259 characters is the longest name accepted.
    const std::wstring long259(259, L'n'), long260(260, L'n');
    struct Case {
        const char *              what;
        Bytes                     body;
        bool                      read;
        std::wstring              appended;  // to the list "old" (with its terminator)
        const char *              message;   // the level-2 line, or null
    };
    // After the complete name "a" come three bytes: one whole 16-bit character and half of
    // another, with no terminator. They are dropped without an error.
    Bytes unterminated = ListBody({L"a"});
    unterminated.push_back('b');
    unterminated.push_back(0);
    unterminated.push_back('c');
    // Five bytes, signature and version, are the least a list can have, and they make an empty
    // one. The older signature 0x76981124 is still read. In the case of the second name, the first
    // is valid but must not be appended either: a list is taken whole or not at all.
    const Case cases[] = {
        {"5 bytes: empty list", ListBody({}), true, L"", nullptr},
        {"old signature", ListBody({L"a", L"bc"}, 0x76981124, 1), true, std::wstring(L"a\0bc\0", 5), nullptr},
        {"259 characters", ListBody({long259}), true, long259 + L'\0', nullptr},
        {"unterminated tail ignored", unterminated, true, std::wstring(L"a\0", 2), nullptr},
        {"4 bytes", {0x30, 0x98, 0x93, 0x29}, false, L"", "MapPath: Invalid size"},
        {"bad signature", ListBody({L"a"}, 0x12345678, 1), false, L"",
         "MapPath: Invalid signature (expected 29939830, found 12345678)"},
        {"version 2", ListBody({L"a"}, 0x29939830, 2), false, L"", "MapPath: Invalid version (found 2, expected 1)"},
        {"second name 260 characters", ListBody({L"first", long260}), false, L"",
         nullptr},
        {"empty name", ListBody({L"a", L""}), false, L"", "MapPath: Invalid filename ''"},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        MapDependencyList list;
        // The count of 4 includes the terminator, as for names that are read.
        list.Append(L"old", 4);
        CTestLogLines log;
        EXPECT_EQ(MapPathRead(c.body.size(), c.body.data(), &list), c.read);
        // A failure leaves the list as it was, with the names of earlier chunks.
        EXPECT_EQ(Joined(list), std::wstring(L"old\0", 4) + c.appended);
        // A refused list without a given message must still log exactly one line, whose text is
        // left open because it concerns the overlong name. A list that is read logs nothing.
        if (c.message)
            EXPECT_EQ(log.Lines(), std::vector<std::string>{c.message});
        else if (c.read)
            EXPECT_TRUE(log.Lines().empty());
        else
            ASSERT_EQ(log.Lines().size(), 1u);
    }
}

TEST(MapPath, WritesTheCurrentSignature) {
    const Bytes old = ListBody({L"one", L"two"}, 0x76981124, 1);
    MapDependencyList list;
    ASSERT_TRUE(MapPathRead(old.size(), old.data(), &list));
    // MapPathWrite gets a pointer and no count, so an empty name has to mark the end: "one", "two"
    // and one more zero. Without it the writer would run past the array.
    list.Push(0);
    TArray<uint8_t> written;
    MapPathWrite(list.Data(), &written);
    // Read under the old signature, written under the current one, with the names unchanged.
    EXPECT_EQ(Bytes(written.begin(), written.end()), ListBody({L"one", L"two"}));
    // A valid name has 1 to 259 characters.
    EXPECT_FALSE(MapPathCheckName(L""));
    EXPECT_TRUE(MapPathCheckName(std::wstring(259, L'x').c_str()));
    EXPECT_FALSE(MapPathCheckName(std::wstring(260, L'x').c_str()));
}

TEST(MapHeader, Versions) {
    struct Case {
        const char * what;
        Bytes        body;
        bool         loads;
        const char * message;
    };
    // A Header is two words, signature and version, eight bytes in all.
    const Bytes v3 = Words({0x39871124, 3}), v2 = Words({0x39871124, 2}), foreign = Words({0x39871125, 3});
    Bytes longer = v3;
    longer.push_back(9);
    // More bytes than needed are accepted, one byte less is not. Only a wrong version has a
    // message of its own; a short body or a foreign signature fails silently here.
    const Case cases[] = {
        {"version 3", v3, true, nullptr},
        {"longer body", longer, true, nullptr},
        {"version 2", v2, false, "Map incorrect header version (found 2, expected 3)"},
        {"7 bytes", Bytes(v3.begin(), v3.end() - 1), false, nullptr},
        {"bad signature", foreign, false, nullptr},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        CTestLogLines log;
        // The last three arguments are null: the Header is checked from its body alone.
        EXPECT_EQ(MapSectionHeaderLoad(MAP_VARIANT_BLOATED, L"m", MAP_KIND_CLIENT, c.body.size(), c.body.data(),
                                       nullptr, nullptr, nullptr),
                  c.loads);
        EXPECT_EQ(log.Lines(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
    TArray<uint8_t> written;
    MapSectionHeaderWrite(&written);
    EXPECT_EQ(Bytes(written.begin(), written.end()), v3);
}

namespace {

// Four different words, so that one cannot stand in for another unnoticed.
constexpr uint32_t GUID[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
// 256 by 192 cells of 96 units.
constexpr RectF    RECT = {0, 0, 24576, 18432};

Bytes ParamsBody(const RectF & rect, uint32_t flags) {
    return Params(rect, flags, {GUID[0], GUID[1], GUID[2], GUID[3]});
}

} // namespace

TEST(MapParams, RectFromExtent) {
    struct Case {
        float w, h;
        RectF rect;
    };
    // The minimum corner is half the side, negated, cut down to a multiple of 3072. For 9216 the
    // half is 4608, cut to 3072, so x runs from -3072 to 6144; for 3072 it is 1536, cut to 0, so y
    // starts at 0.
    const Case cases[] = {
        {6144, 6144, {-3072, -3072, 3072, 3072}},
        {9216, 3072, {-3072, 0, 6144, 3072}},
        {0, 0, {0, 0, 0, 0}},
    };
    for (const Case & c : cases) {
        const RectF r = MapParamsRectFromExtent(c.w, c.h);
        EXPECT_EQ(std::vector<float>({r.minX, r.minY, r.maxX, r.maxY}),
                  std::vector<float>({c.rect.minX, c.rect.minY, c.rect.maxX, c.rect.maxY}))
            << c.w << " x " << c.h;
    }
    MapParams created;
    MapParamsCreate(&created, 6144, 6144);
    // A new map starts at material level 3, kept in the top byte, and that level brings the
    // alternative materials with it.
    EXPECT_EQ(created.flags, 3u << 24 | MAP_PARAMS_ALT_MATERIALS);
    // The call takes no parameters object: the mode is kept outside of it and would otherwise
    // carry over into later tests.
    MapParamsClearMaterialMode();
}

TEST(MapParams, MaterialLevels) {
    struct Case {
        uint32_t flags;
        uint32_t level;
        bool     alternative;
    };
    // The level is the top byte of the flags, with 0 read as 1. From level 3 up the alternative
    // materials flag is set on load, though the body does not have it.
    const Case cases[] = {{0x0, 1, false}, {0x01000001, 1, false}, {0x02000000, 2, false}, {0x03000000, 3, true},
                          {0x04000000, 4, true}};
    for (const Case & c : cases) {
        const Bytes body = ParamsBody(RECT, c.flags);
        MapParams params;
        ASSERT_TRUE(MapParamsLoad(&params, L"map", body.size(), body.data()));
        EXPECT_EQ(MapParamsGetMaterialLevel(params), c.level) << std::hex << c.flags;
        EXPECT_EQ((params.flags & MAP_PARAMS_ALT_MATERIALS) != 0, c.alternative) << std::hex << c.flags;
        // The other low 24 bits pass through as stored, such as the 1 in 0x01000001.
        EXPECT_EQ(params.flags & 0xFFFFFF & ~MAP_PARAMS_ALT_MATERIALS, c.flags & 0xFFFFFF);
    }
    MapParamsClearMaterialMode();
}

TEST(MapParams, GuidIsUnmaskedWithTheName) {
    const Bytes body = ParamsBody(RECT, 0x02000000);
    MapParams a, b;
    ASSERT_TRUE(MapParamsLoad(&a, L"first", body.size(), body.data()));
    ASSERT_TRUE(MapParamsLoad(&b, L"Second", body.size(), body.data()));
    // One body under two names gives two GUIDs, so a map's GUID depends on the name it is loaded
    // with. The rectangle and flags do not.
    EXPECT_NE(std::memcmp(a.guid, b.guid, sizeof a.guid), 0);
    EXPECT_EQ(std::memcmp(&a.rect, &b.rect, sizeof a.rect), 0);
    EXPECT_EQ(a.flags, b.flags);
    // The shift binds tighter than the xor: the hash of the name without its first letter is
    // shifted left by one, then combined with the hash of the whole name.
    const uint32_t mask = StrHashIW(L"irst") << 1 ^ StrHashIW(L"first");
    EXPECT_EQ(a.guid[0], GUID[0] ^ mask);
    // The hash ignores case.
    MapParams c;
    ASSERT_TRUE(MapParamsLoad(&c, L"FIRST", body.size(), body.data()));
    EXPECT_EQ(std::memcmp(a.guid, c.guid, sizeof a.guid), 0);
}

TEST(MapParams, RefusesBodiesAndRectangles) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char * what;
        RectF        rect;
        bool         loads;
    };
    // An empty rectangle is allowed, but its corner must still lie within the coordinate range.
    // The side limit is inclusive: 393216 / 96 = 4096 cells loads, while 393312 / 96 = 4097 does
    // not.
    const Case cases[] = {
        {"the generator's", RECT, true},
        {"empty", {5, 5, 5, 5}, true},
        {"4,096 cells", {-196608, -196608, 196608, 196608}, true},
        {"inverted x", {10, 0, 0, 10}, false},
        {"inverted y", {0, 10, 10, 0}, false},
        {"not a number", {0, 0, nan, 10}, false},
        {"infinite", {-inf, 0, 0, 10}, false},
        {"beyond the coordinate range", {2097152, 0, 2097152, 0}, false},
        {"a side over 4,096 cells", {0, 0, 393312, 96}, false},
    };
    for (const Case & c : cases) {
        const Bytes body = ParamsBody(c.rect, 0);
        MapParams params{};
        EXPECT_EQ(MapParamsLoad(&params, L"map", body.size(), body.data()), c.loads) << c.what;
    }
    // A body that loads as it stands, from the first case, so each refusal below is due to the one
    // change made: a byte less, then a different fifth byte.
    Bytes body = ParamsBody(RECT, 0);
    MapParams params{};
    EXPECT_FALSE(MapParamsLoad(&params, L"map", body.size() - 1, body.data()));
    body[4] = 3;
    EXPECT_FALSE(MapParamsLoad(&params, L"map", body.size(), body.data()));
    MapParamsClearMaterialMode();
}

TEST(MapKinds, SectionListsAndTable) {
    // Joins the display names in table order, so the strings below pin the order of the sections
    // as well as their presence.
    const auto names = [](uint32_t kind) {
        std::wstring joined;
        const MapKindInfo & info = MapGetKind(kind);
        for (uint32_t i = 0; i < info.count; ++i)
            joined += std::wstring(i ? L", " : L"") + MapGetSectionHandler(info.entries[i].section).displayName;
        return joined;
    };
    const std::wstring client = L"Header, Map Parameters, Props, Zones, Collision, CubeMap, Terrain, Mission, Water, "
                                L"Path, Environment, Locations, Light, Shore, Sight, Sound, VisData, Occluders, NavMesh";
    // The client's list with two sections more: the old Editor after Map Parameters, and Editor at
    // the end.
    const std::wstring edit = L"Header, Map Parameters, Editor (old), Props, Zones, Collision, CubeMap, Terrain, "
                              L"Mission, Water, Path, Environment, Locations, Light, Shore, Sight, Sound, VisData, "
                              L"Occluders, NavMesh, Editor";
    EXPECT_EQ(names(MAP_KIND_CLIENT), client);
    EXPECT_EQ(names(MAP_KIND_EDIT), edit);
    EXPECT_EQ(names(MAP_KIND_EDIT_BLOATED), edit);
    EXPECT_EQ(names(MAP_KIND_SERVER), L"Header, Map Parameters, Props, Terrain, Mission, Path, Locations, Sight, NavMesh");
    struct Kind {
        uint32_t kind, count, loadVariant, containerType;
    };
    // Kind, section count, load variant and container type. The two edit kinds share their 21
    // sections and differ in the variant they load, 0 against 2; only the client's container has
    // type 3.
    for (const Kind & k : {Kind{0, 19, 2, 3}, Kind{1, 21, 0, 1}, Kind{2, 9, 2, 1}, Kind{3, 21, 2, 1}}) {
        const MapKindInfo & info = MapGetKind(k.kind);
        EXPECT_EQ(info.count, k.count) << k.kind;
        EXPECT_EQ(info.loadVariant, k.loadVariant) << k.kind;
        EXPECT_EQ(info.containerType, k.containerType) << k.kind;
        for (uint32_t i = 0; i < info.count; ++i) {
            const uint32_t section = info.entries[i].section;
            // The server takes Props and Terrain without their dependency lists; no other entry of
            // any kind has a flag.
            const bool bare = k.kind == MAP_KIND_SERVER && (section == MAP_SECTION_PROPS || section == MAP_SECTION_TERRAIN);
            EXPECT_EQ(info.entries[i].flags, bare ? MAP_ENTRY_NO_DEPENDENCIES : 0u) << k.kind << " " << section;
        }
    }
    // Only the Header has a Write; every listed section of the client kind loads.
    for (uint32_t s = 0; s < MAP_SECTION_COUNT; ++s)
        EXPECT_EQ(MapGetSectionHandler(s).write != nullptr, s == MAP_SECTION_HEADER) << s;
    const MapKindInfo & info = MapGetKind(MAP_KIND_CLIENT);
    for (uint32_t i = 0; i < info.count; ++i)
        EXPECT_NE(MapGetSectionHandler(info.entries[i].section).load, nullptr) << info.entries[i].section;
    // Section, variant and list flag are packed into one id. Files are stored under these values,
    // so a change here would make existing maps unreadable.
    EXPECT_EQ(MapChunkId(MAP_SECTION_ZONES, MAP_VARIANT_STRIPPED, true), 0x11000003u);
}
