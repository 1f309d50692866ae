// The prop path data as the bloat builds it from model files of a test folder: placing, rounding
// and simplifying outlines, numbering groups and links across props, extra points and pairs, the
// footprint radius, damaged outlines and the arrays kept only by the re-import.
#include "Engine/Map/Props.h"
#include "Base/rtl/File.h"
#include "Engine/Map/Props/PropsPath.h"
#include "Engine/Map/PropsInt.h"
#include "Engine/Model/MdlFormat.h"
#include "../MapTestImages.h"

#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// The cases place props at (1000, 2000) and (3000, 2000), which lie well inside this rectangle.
constexpr RectF MAP = {0.0f, 0.0f, 8192.0f, 8192.0f};
constexpr uint8_t SCALE_BYTE = 128;  // 1.00390625

// Appends the value's bytes as they lie in memory, padding included, so T must be trivially
// copyable. The width written is that of T, which is why callers cast counts to uint16_t first.
template <class T>
void Append(Bytes * out, const T & value) {
    const auto * bytes = reinterpret_cast<const uint8_t *>(&value);
    out->insert(out->end(), bytes, bytes + sizeof value);
}

// What ModelFile turns into a file. The outline and radius are written only with stream set; a
// model without it gives a container with no chunks.
struct Model {
    std::vector<PropOutlinePoint> outline;
    float radius = 0.0f;
    bool  stream = true;  // without one: no outline chunks at all
};

// A collision stream: the outline chunk and one radius entry.
Bytes ModelFile(const Model & model) {
    Chunks chunks;
    if (model.stream) {
        // Two header words, the version and the point count, then the points packed behind them as
        // raw structs.
        Bytes outline = Words({MDL_COLLISION_VERSION, uint32_t(model.outline.size())});
        for (const PropOutlinePoint & p : model.outline)
            Append(&outline, p);
        chunks[MDL_CHUNK_COLLISION] = outline;
        Bytes entries = Words({1, 1, 0, 0, 0, 0});  // version, count, then id 0 and its value
        // The radius goes in as float bits over the fourth word (byte 12); listing it among the
        // words would have converted it to an integer.
        std::memcpy(entries.data() + 12, &model.radius, 4);
        chunks[MDL_CHUNK_SIZE_RECORDS] = entries;
    }
    return Container(2, chunks);
}

// One prop to place. The model is an index into the list given to Models, and offsets are extra
// points relative to the prop's position, stored as whole numbers.
struct Placed {
    uint8_t model;
    float   x, y;
    uint8_t flags = 0;
    std::vector<std::pair<int16_t, int16_t>> offsets = {};
};

// Builds the input of PropsBloat by hand: signature, a byte 17, the record chunk, an empty key
// chunk and the end tag. A record is followed directly by its offset pairs, and extraCount tells
// how many there are. That count is one byte, so a prop can have at most 255 offsets here.
Bytes Stripped(const std::vector<Placed> & props) {
    Bytes out = Words({PROPS_SIGNATURE});
    out.push_back(17);
    out.push_back(PROPS_TAG_RECORDS);
    Append(&out, uint16_t(props.size()));
    for (const Placed & p : props) {
        // Zeroed first, so the fields no case sets go out as 0.
        PropStrippedRecord r{};
        r.path = p.model;
        r.position[0] = p.x;
        r.position[1] = p.y;
        r.scale = SCALE_BYTE;
        r.flags = p.flags;
        r.extraCount = uint8_t(p.offsets.size());
        Append(&out, r);
        for (const auto & [dx, dy] : p.offsets) {
            Append(&out, dx);
            Append(&out, dy);
        }
    }
    out.push_back(PROPS_TAG_KEYS);
    Append(&out, uint16_t(0));
    out.push_back(PROPS_TAG_END);
    return out;
}

// A placed point as expected: x, y, group, flags, link, second group.
struct Point {
    float    x, y;
    uint32_t group, flags;
    uint16_t link, second;
    // Compares the floats exactly, which works because the expected positions are whole numbers
    // after rounding.
    bool operator==(const Point &) const = default;
};

// Lets gtest print a differing point in readable form; without it a failure would show raw bytes.
std::ostream & operator<<(std::ostream & out, const Point & p) {
    return out << "(" << p.x << ", " << p.y << " g" << p.group << " f" << p.flags << " l" << p.link << " s"
               << p.second << ")";
}

// A test calls Models first, then Bloat, which uses the path list Models left behind; Radius
// afterwards reads the buffer Bloat filled. The caller frees the Props that Bloat returns with
// PropsDestroy.
class PropsPathData : public ::testing::Test {
protected:
    // The models written as files of the folder, their names the dependency list.
    void Models(const std::vector<Model> & models) {
        // The list is the full paths, each ended by a null. The terminator c_str() adds makes a
        // second null after the last one. A prop's model index counts along this list.
        m_paths.clear();
        for (size_t i = 0; i < models.size(); ++i) {
            const std::wstring name = L"m" + std::to_wstring(i) + L".mdl";
            const Bytes bytes = ModelFile(models[i]);
            m_folder.Put(name, std::string(bytes.begin(), bytes.end()));
            m_paths += m_folder.Path(name) + L'\0';
        }
    }
    // Bloated and read back with the path data kept (or not).
    Props * Bloat(const std::vector<Placed> & props, bool keep = true) {
        const Bytes stripped = Stripped(props);
        // Cases bloats many times on one fixture, so the output of the previous case is dropped
        // before the next is written.
        m_bloated.Truncate(0);
        if (!PropsBloat(stripped.data(), stripped.size(), m_paths.c_str(), nullptr, &m_bloated))
            return nullptr;
        return PropsLoad(MAP, m_bloated.Data(), m_bloated.Count(), m_paths.c_str(), keep);
    }
    // The footprint radius the bloat wrote into record i.
    float Radius(uint32_t i) const {
        // Records differ in length, since a record is followed by its extra points, here as Vec2
        // and not as the 16-bit pairs of the stripped form. Record i is therefore found by
        // stepping over those before it. i must be a prop of the latest Bloat.
        size_t at = PROPS_HEADER + 5 + 2;
        for (uint32_t k = 0; k < i; ++k) {
            // Copied out with memcpy because a record can start at any byte offset.
            PropBloatedRecord r;
            std::memcpy(&r, m_bloated.Data() + at, sizeof r);
            at += sizeof r + r.extraCount * sizeof(Vec2);
        }
        float radius;
        std::memcpy(&radius, m_bloated.Data() + at + offsetof(PropBloatedRecord, radius), 4);
        return radius;
    }
    static std::vector<Point> Points(const Props * props) {
        // The pairs are fetched because the call returns both, then dropped; Cases checks them
        // separately.
        std::vector<PropPathPoint> points;
        std::vector<Vec2> pairs;
        PropsGetPathData(props, &points, &pairs);
        std::vector<Point> out;
        for (const PropPathPoint & p : points)
            out.push_back({p.x, p.y, p.group, p.flags, p.link, p.secondGroup});
        return out;
    }

    CTestFolder     m_folder{"props_path"};
    std::wstring    m_paths;
    TArray<uint8_t> m_bloated;
};

// The factor SCALE_BYTE stands for. It is 257/256, so products with the small whole radii used
// here are exact in a float (40 gives 40.15625) and can be compared with EXPECT_EQ.
constexpr float SCALE = 1.00390625f;

// Takes the position first, while the struct holds the four byte fields before it.
PropOutlinePoint P(float x, float y, uint8_t group = 0, uint8_t flags = 0, uint8_t link = 0, uint8_t second = 0) {
    return {group, flags, link, second, x, y, 0.0f};
}

struct Case {
    const char *          name;
    std::vector<Model>    models;
    std::vector<Placed>   props;
    // Expected after scaling, placing and rounding: (20, 10) on the prop at (1000, 2000) becomes
    // (1020.08, 2010.04) and so (1020, 2010).
    std::vector<Point>    points;
    // The prop of each group, indexed by group number with an entry for group 0 too; empty when no
    // point has a group. In the two-prop case the first prop uses groups up to 2, so the second's
    // group 1 becomes 3, and owners[3] is 1.
    std::vector<uint16_t> owners;
    // Two entries to a pair. In the case that has one, the linked point without a group, (1020,
    // 2010), stands with the point after it, (1000, 2010).
    std::vector<Vec2>     pairs;
    // Given before scaling; the test multiplies them by SCALE.
    std::vector<float>    radii;  // the models' outline radii of each prop
};

// Positions are scaled by 1.00390625 about the prop at (1000, 2000) or (3000, 2000) and rounded.
const Case CASES[] = {
    {"two points rounded onto one keep one",
     {{{P(0, 0, 1), P(0.3f, 0.2f, 1)}, 40.0f}},
     {{0, 1000, 2000}},
     {{1000, 2000, 1, 0, 0, 0}},
     {0, 0},
     {},
     {40.0f}},
    {"unless the first ends its chain",
     {{{P(0, 0, 1, PROP_OUTLINE_CHAIN_END), P(0.3f, 0.2f, 1)}, 40.0f}},
     {{0, 1000, 2000}},
     {{1000, 2000, 1, 2, 0, 0}, {1000, 2000, 1, 0, 0, 0}},
     {0, 0},
     {},
     {40.0f}},
    {"flag bit 0: the extra points only",
     {{{P(0, 0, 1), P(10, 0, 1, PROP_OUTLINE_CHAIN_END)}, 25.0f}},
     {{0, 1000, 2000, PROP_NO_OUTLINE, {{5, 0}, {0, 5}}}},
     {{1005, 2000, 0, 0, 0, 0}, {1000, 2005, 0, 2, 0, 0}},
     {},
     {},
     {25.0f}},
    {"no outline and no extra points: nothing, radius 0",
     {{{}, 0.0f, false}},
     {{0, 1000, 2000}},
     {},
     {},
     {},
     {0.0f}},
    {"the second prop's groups and links after the first's",
     {{{P(0, 0, 1, 0, 1, 2), P(10, 0, 2, PROP_OUTLINE_CHAIN_END)}, 10.0f},
      {{P(0, 0, 1, PROP_OUTLINE_CHAIN_END, 1)}, 5.0f}},
     {{0, 1000, 2000}, {1, 3000, 2000}},
     {{1000, 2000, 1, 4, 1, 2}, {1010, 2000, 2, 2, 0, 0}, {3000, 2000, 3, 6, 2, 0}},
     {0, 0, 0, 1},
     {},
     {10.0f, 5.0f}},
    {"a nearly straight point goes; extra points first; a linked ungrouped point pairs",
     {{{P(0, 0), P(10, 0.5f), P(20, 0), P(20, 10, 0, 0, 1), P(0, 10, 0, PROP_OUTLINE_CHAIN_END)}, 30.0f}},
     {{0, 1000, 2000, 0, {{-50, 0}}}},
     {{950, 2000, 0, 2, 0, 0}, {1000, 2000, 0, 0, 0, 0}, {1020, 2000, 0, 0, 0, 0}, {1020, 2010, 0, 4, 1, 0},
      {1000, 2010, 0, 2, 0, 0}},
     {},
     {{1020, 2010}, {1000, 2010}},
     {30.0f}},
    {"a point that is no number: the prop without path data",
     {{{P(0, 0, 1), P(std::numeric_limits<float>::quiet_NaN(), 0, 1)}, 30.0f}},
     {{0, 1000, 2000, 0, {{5, 5}}}},
     {{1005, 2005, 0, 2, 0, 0}},
     {},
     {},
     {30.0f}},
};

TEST_F(PropsPathData, Cases) {
    for (const Case & c : CASES) {
        // Adds the case's name to any failure below, as the checks themselves don't print it.
        SCOPED_TRACE(c.name);
        Models(c.models);
        Props * props = Bloat(c.props);
        ASSERT_NE(props, nullptr);
        EXPECT_EQ(Points(props), c.points);
        uint32_t count = 0;
        const uint16_t * owners = PropsGetPathOwners(props, &count);
        EXPECT_EQ(std::vector<uint16_t>(owners, owners + count), c.owners);
        std::vector<PropPathPoint> points;
        std::vector<Vec2> pairs;
        PropsGetPathData(props, &points, &pairs);
        // Must hold before the loop indexes both lists by the same i.
        ASSERT_EQ(pairs.size(), c.pairs.size());
        for (size_t i = 0; i < pairs.size(); ++i)
            EXPECT_TRUE(pairs[i].x == c.pairs[i].x && pairs[i].y == c.pairs[i].y) << i;
        for (uint32_t i = 0; i < c.radii.size(); ++i)
            EXPECT_EQ(Radius(i), c.radii[i] * SCALE) << i;
        PropsDestroy(props);
    }
}

// The client's load checks the arrays but keeps none of them.
TEST_F(PropsPathData, WithoutTheReimportTheArraysAreEmpty) {
    Models({{{P(0, 0, 1, 0, 1), P(10, 0, 1, PROP_OUTLINE_CHAIN_END)}, 10.0f}});
    Props * props = Bloat({{0, 1000, 2000, 0, {{1, 1}}}}, false);
    ASSERT_NE(props, nullptr);
    EXPECT_TRUE(Points(props).empty());
    // Starts at a value other than 0, so the check below fails if the call leaves the count
    // untouched.
    uint32_t count = 7;
    PropsGetPathOwners(props, &count);
    EXPECT_EQ(count, 0u);
    PropsDestroy(props);
}

// A damaged outline is logged; an archive name without a file is logged by its id.
TEST_F(PropsPathData, DamagedAndMissingOutlinesAreLogged) {
    Models({{{P(0, 0, 1), P(0, std::numeric_limits<float>::infinity(), 1)}, 10.0f}});
    // A second dependency of two characters with no file behind it; the prop with model 1 refers
    // to it.
    m_paths += std::wstring(L"\x0101\x0102") + L'\0';
    // Set up before the bloat, whose lines are looked up in it afterwards.
    CTestLogLines log;
    Props * props = Bloat({{0, 1000, 2000}, {1, 3000, 2000}});
    ASSERT_NE(props, nullptr);
    EXPECT_TRUE(log.Has("Prop outline of '"));
    wchar_t name[FILE_NAME_CHARS] = {0x0101, 0x0102, 0, 0};
    char line[40];
    std::snprintf(line, sizeof line, "Prop FileExists: %08x", FileNameToId(name));
    EXPECT_TRUE(log.Has(line)) << line;
    // Neither prop has extra points, so with both outlines gone nothing is left.
    EXPECT_TRUE(Points(props).empty());
    PropsDestroy(props);
}

// Damaged outline chunks never stop the bloat: the prop keeps a whole outline or none, and its
// extra point stays.
TEST_F(PropsPathData, DamagedOutlineChunksLeaveThePropWithoutPathData) {
    constexpr uint32_t SEED = 0x6f75746c, CASES_RUN = 2000;
    std::printf("outline mutation seed %#x, %u cases\n", SEED, CASES_RUN);
    // mt19937 gives the same sequence for a seed on any platform, so a failing round, printed as
    // i, can be repeated.
    std::mt19937 rng(SEED);
    const Model model{{P(0, 0, 1, 0, 1, 2), P(10, 0.5f, 1), P(20, 0, 1), P(20, 10, 2, PROP_OUTLINE_CHAIN_END, 3)},
                      12.0f};
    Chunks chunks = Read(ModelFile(model));
    // The whole outline is kept aside, and every round damages a fresh copy; damage doesn't build
    // up.
    const Bytes outline = chunks.at(MDL_CHUNK_COLLISION);
    const std::wstring name = L"m0.mdl";
    m_paths = m_folder.Path(name) + L'\0';
    uint32_t kept = 0;
    for (uint32_t i = 0; i < CASES_RUN; ++i) {
        Bytes bytes = outline;
        const uint32_t hits = 1 + rng() % 6;
        for (uint32_t k = 0; k < hits; ++k) {
            const size_t at = rng() % bytes.size();
            // Two times in three a random byte, otherwise one flipped bit, which stays closer to
            // valid data.
            bytes[at] = rng() % 3 ? uint8_t(rng()) : uint8_t(bytes[at] ^ (1u << (rng() % 8)));
        }
        // One round in eight also cuts the chunk short, possibly to nothing. This comes after the
        // byte changes, which need a chunk that isn't empty.
        if (rng() % 8 == 0)
            bytes.resize(rng() % bytes.size());
        // The container is built anew around the damaged bytes, so the radius chunk stays as it
        // was.
        chunks[MDL_CHUNK_COLLISION] = bytes;
        const Bytes file = Container(2, chunks);
        m_folder.Put(name, std::string(file.begin(), file.end()));
        // Both props use the damaged model, but only the first has an extra point. That point must
        // survive, hence at least one point below.
        Props * props = Bloat({{0, 1000, 2000, 0, {{3, 3}}}, {0, 3000, 2000}});
        ASSERT_NE(props, nullptr) << i;
        const size_t points = Points(props).size();
        EXPECT_GE(points, 1u) << i;
        // More than one point means some of an outline got through. The total is printed, not
        // checked.
        kept += points > 1;
        PropsDestroy(props);
    }
    std::printf("outline mutation: %u of %u props kept path data from their outline\n", kept, CASES_RUN);
}

} // namespace
