// The "Props" section: both forms built here byte by byte, loaded, bloated and damaged; keys,
// looks kept for props without a model, and the debug mode cycle.
#include "Engine/Map/Props.h"
#include "Engine/Map/PropsInt.h"
#include "Engine/Services/MsChunk.h"
#include "PropsTestBody.h"

#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace PropsTest;

// A side is 6,144 units, four cells of 1,536, so these tests stay far from the larger cells used
// for wide maps. Props need not lie inside it: the position at -2097151 still loads.
constexpr RectF MAP = {-3072.0f, -3072.0f, 3072.0f, 3072.0f};
// The length 13 is needed because a wstring made from the pointer alone would stop after "box".
// The zero that c_str() adds after the last name forms the empty name ending the list. Indices 0
// to 2 are valid, and 3 is the first one past the list.
const std::wstring PATHS(L"box\0pine\0tex\0", 13);  // and the list's final empty name

// A prop in quantised form. An angle byte counts 256 steps to a turn, so 64 is a quarter turn. A
// scale byte s becomes s * (2 - 1/128) / 256 + 1/128, so the default 128 gives 1.00390625, not
// exactly 1. Offsets are whole units relative to the position, in x and y.
struct StrippedRecord {
    uint16_t path = 0;
    Vec3     position{10.0f, 20.0f, 30.0f};
    uint8_t  angles[3] = {0, 0, 0};
    uint8_t  scale = 128;
    uint8_t  flags = 0;
    std::vector<std::pair<int16_t, int16_t>> offsets;
};

// The defaults make a body that converts: one record, and key 3 on prop 0. A test changes members
// before calling Build. Keys and overrides name props by index, so a test that clears the records
// must clear the keys too.
struct Stripped {
    uint8_t version = 18;
    std::vector<StrippedRecord> records{StrippedRecord{}};
    std::vector<PropKeyRecord> keys{{3, 0}};
    bool    overrides = false;
    uint8_t overrideZero = 0;

    // Unlike the bloated form, no byte size follows a tag here, so a reader can find the next part
    // only through the counts. A wrong count therefore shifts everything that comes after it.
    Bytes Build() const {
        Bytes out;
        Put(&out, PROPS_SIGNATURE);
        out.push_back(version);
        out.push_back(0);
        Put(&out, uint16_t(records.size()));
        for (const StrippedRecord & r : records) {
            // Zeroed first, so that any byte of the record not set below has a fixed value and two
            // builds give equal bodies.
            PropStrippedRecord s{};
            s.path = r.path;
            std::memcpy(s.position, &r.position, 12);
            std::memcpy(s.angles, r.angles, 3);
            s.scale = r.scale;
            s.flags = r.flags;
            // The count is one byte, so a record can carry at most 255 offsets. They follow their
            // own record directly, before the next one.
            s.extraCount = uint8_t(r.offsets.size());
            Put(&out, s);
            for (const auto & o : r.offsets) {
                Put(&out, o.first);
                Put(&out, o.second);
            }
        }
        out.push_back(4);
        Put(&out, uint16_t(keys.size()));
        for (const PropKeyRecord & k : keys)
            Put(&out, k);
        // Tag 6 is optional in this form: the conversion accepts a body with it or without it.
        if (overrides) {
            out.push_back(6);
            out.push_back(overrideZero);
            Put(&out, uint16_t(1));
            // Prop 0 takes path 1 as its texture.
            Put(&out, PropOverrideRecord{0, 1});
        }
        out.push_back(255);
        return out;
    }
};

// Owns the loaded props for one scope. The body is often a temporary that is gone once the
// constructor returns, so the loader must not keep pointers into it. Do not copy a Loaded: both
// copies would destroy the same props.
struct Loaded {
    Props * props;
    explicit Loaded(const Bytes & body, bool keep = false)
        : props(PropsLoad(MAP, body.data(), body.size(), PATHS.c_str(), keep)) {}
    // A refused body leaves props null, and then there is nothing to destroy.
    ~Loaded() {
        if (props)
            PropsDestroy(props);
    }
};

} // namespace

// Each case changes one thing in a body that loads as built, so a refusal can be traced to that
// change. The counts read back are compared with the changed body, not with fixed numbers.
TEST(PropsSection, LoadsAndRefusesBloatedBodies) {
    struct Case {
        const char * what;
        void (*damage)(Bloated *);
        bool loads;
    };
    // Versions 17 and 18 load and 16 does not. A coordinate of 2097152 (2 to the power 21) is
    // refused, while 2097151 in size still loads. The case with count 0 also clears keys and
    // overrides, since either would name a prop that no longer exists.
    const Case cases[] = {
        {"as built", [](Bloated *) {}, true},
        {"count 0, no keys", [](Bloated * b) { b->records.clear(), b->keys.clear(), b->overrideList.clear(); }, true},
        {"version 18", [](Bloated * b) { b->version = 18; }, true},
        {"tag 6 missing", [](Bloated * b) { b->overrides = false; }, true},
        {"tag 6 first byte not 0", [](Bloated * b) { b->overrideZero = 1; }, false},
        {"version 16", [](Bloated * b) { b->version = 16; }, false},
        {"signature", [](Bloated * b) { b->signature ^= 1; }, false},
        {"no end", [](Bloated * b) { b->end = false; }, false},
        {"path index past the list", [](Bloated * b) { b->records[0].path = 3; }, false},
        {"key naming no prop", [](Bloated * b) { b->keys[0].prop = 2; }, false},
        {"override of no prop", [](Bloated * b) { b->overrideList[0].prop = 2; }, false},
        {"override path past the list", [](Bloated * b) { b->overrideList[0].path = 3; }, false},
        {"NaN position", [](Bloated * b) { b->records[1].position.y = NAN; }, false},
        {"position beyond the limit", [](Bloated * b) { b->records[0].position.x = 2097152.0f; }, false},
        {"position at the limit", [](Bloated * b) { b->records[0].position.x = -2097151.0f; }, true},
        {"scale 0", [](Bloated * b) { b->records[0].scale = 0.0f; }, false},
        {"infinite radius", [](Bloated * b) { b->records[0].radius = INFINITY; }, false},
        {"path points as counted", [](Bloated * b) { b->pathCounts[0] = 2; }, true},
        {"path owners short", [](Bloated * b) { b->pathCounts[1] = 3, b->pathBytes[1] = 4; }, false},
        {"path pairs long", [](Bloated * b) { b->pathCounts[2] = 1, b->pathBytes[2] = 12; }, false},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        Bloated b;
        c.damage(&b);
        // Both modes must give the same verdict: leaving out the path arrays must not mean leaving
        // out their checks.
        for (bool keep : {false, true}) {
            Loaded loaded(b.Build(), keep);
            ASSERT_EQ(loaded.props != nullptr, c.loads);
            if (!loaded.props)
                continue;
            EXPECT_EQ(PropsDevCount(loaded.props), b.records.size());
            uint32_t counts[3];
            PropsDevPathCounts(loaded.props, counts);
            // A client load checks the path arrays but keeps none of them.
            EXPECT_EQ(counts[0], keep ? b.pathCounts[0] : 0u);
        }
    }
}

// The radius the prop is placed with, its extra points, and the keyed flags.
TEST(PropsSection, PlacesPropsAndLinksKeys) {
    Bloated b;
    b.records[0].flags = 0;
    b.records[1].flags = PROP_KEYED_FADES;
    // Key 44 stands twice, on prop 0 and then on prop 1, and prop 1 also has key 45. This tests a
    // repeated key and a prop with two keys at once.
    b.keys = {{44, 0}, {45, 1}, {44, 1}};
    Loaded loaded(b.Build());
    ASSERT_NE(loaded.props, nullptr);
    const PropsDevState first = PropsDevGetProp(loaded.props, 0);
    const PropsDevState second = PropsDevGetProp(loaded.props, 1);
    EXPECT_EQ(first.radius, 50.0f);
    // No radius in the record and no bounds read yet: 200.
    EXPECT_EQ(second.radius, 200.0f);
    // A keyed prop stored with flags 0 comes out with PROP_NEVER_FADES, while one stored with
    // PROP_KEYED_FADES keeps just that flag.
    EXPECT_EQ(first.flags, uint32_t(PROP_NEVER_FADES));
    EXPECT_EQ(second.flags, uint32_t(PROP_KEYED_FADES));
    EXPECT_TRUE(first.keyed && second.keyed);
    EXPECT_TRUE(first.textureOverride);
    EXPECT_FALSE(second.textureOverride);
    // The bloated form holds extra points as finished coordinates, so (1, 2) comes back unchanged
    // and is not added to the prop's position (-500, 700).
    EXPECT_EQ(PropsDevExtraPoints(loaded.props, 1).size(), 1u);
    EXPECT_EQ(PropsDevExtraPoints(loaded.props, 1)[0].y, 2.0f);
    // The first entry of a key is the one found.
    EXPECT_EQ(PropsFindByKey(loaded.props, 44), 0);
    EXPECT_EQ(PropsFindByKey(loaded.props, 45), 1);
    EXPECT_EQ(PropsFindByKey(loaded.props, 46), -1);
}

// Converts each body and loads the result, so the output is judged by the real reader and not by
// comparing bytes.
TEST(PropsSection, BloatsTheStrippedForm) {
    struct Case {
        const char * what;
        void (*change)(Stripped *);
        bool bloats;
    };
    const Case cases[] = {
        {"version 18, no tag 6", [](Stripped *) {}, true},
        {"version 17 with tag 6", [](Stripped * s) { s->version = 17, s->overrides = true; }, true},
        {"tag 6 first byte not 0", [](Stripped * s) { s->overrides = true, s->overrideZero = 2; }, false},
        {"count 0", [](Stripped * s) { s->records.clear(), s->keys.clear(); }, true},
        {"path index past the list", [](Stripped * s) { s->records[0].path = 3; }, false},
        {"NaN position", [](Stripped * s) { s->records[0].position.z = NAN; }, false},
        {"version 19", [](Stripped * s) { s->version = 19; }, false},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        Stripped s;
        c.change(&s);
        const Bytes body = s.Build();
        TArray<uint8_t> out;
        out.Push(0xEE);  // what the buffer held before stays
        ASSERT_EQ(PropsBloat(body.data(), body.size(), PATHS.c_str(), nullptr, &out), c.bloats);
        if (!c.bloats) {
            // A refused body must leave the buffer as it was, even when the damage is found after
            // the header.
            EXPECT_EQ(out.Count(), 1u);
            continue;
        }
        // Index 5 is the marker byte plus the four bytes of the signature. Input of version 18 is
        // written as 17 too.
        EXPECT_EQ(out.Data()[5], 17);  // the written version
        Loaded loaded(Bytes(out.Data() + 1, out.Data() + out.Count()));
        ASSERT_NE(loaded.props, nullptr);
        EXPECT_EQ(PropsDevCount(loaded.props), s.records.size());
    }
}

// Angles 0 give the world's axes; a quarter turn of c turns forward to x; offsets become points.
TEST(PropsSection, BloatDequantisesAnglesAndScale) {
    // Prop 0 keeps the defaults, prop 1 tests a turn in the third angle, the lowest scale and two
    // offsets, and prop 2 a turn in the first angle and the highest scale.
    Stripped s;
    s.records.push_back({1, {-40.0f, 50.0f, 0.0f}, {0, 0, 64}, 0, 0, {{-3, 4}, {5, -6}}});
    s.records.push_back({0, {0.0f, 0.0f, 0.0f}, {64, 0, 0}, 255, 0, {}});
    const Bytes body = s.Build();
    TArray<uint8_t> out;
    ASSERT_TRUE(PropsBloat(body.data(), body.size(), PATHS.c_str(), nullptr, &out));
    Loaded loaded(Bytes(out.begin(), out.end()));
    ASSERT_NE(loaded.props, nullptr);
    const PropsDevState a = PropsDevGetProp(loaded.props, 0);
    EXPECT_EQ(a.forward.x, 0.0f);
    EXPECT_EQ(a.forward.y, 1.0f);
    EXPECT_EQ(a.up.z, -1.0f);
    EXPECT_FLOAT_EQ(a.scale, 128.0f * (2.0f - 1.0f / 128.0f) / 256.0f + 1.0f / 128.0f);
    const PropsDevState b = PropsDevGetProp(loaded.props, 1);
    // A quarter turn goes through rounded trigonometry, so the axes are compared with a tolerance,
    // while angle 0 above must give exact values.
    EXPECT_NEAR(b.forward.x, 1.0f, 1e-6);
    EXPECT_NEAR(b.forward.y, 0.0f, 1e-6);
    // Scale code 0 gives 1/128 and not 0, which matters because the loader refuses a scale of 0.
    // Code 255 gives about 1.9922, just below 2.
    EXPECT_FLOAT_EQ(b.scale, 1.0f / 128.0f);
    const std::vector<Vec2> extra = PropsDevExtraPoints(loaded.props, 1);
    ASSERT_EQ(extra.size(), 2u);
    // The offsets are added to the position (-40, 50): -40 - 3 = -43 and 50 + 4 = 54, then -40 + 5
    // = -35 and 50 - 6 = 44.
    EXPECT_EQ(std::vector<float>({extra[0].x, extra[0].y, extra[1].x, extra[1].y}),
              std::vector<float>({-43.0f, 54.0f, -35.0f, 44.0f}));
    const PropsDevState c = PropsDevGetProp(loaded.props, 2);
    EXPECT_NEAR(c.up.y, -1.0f, 1e-6);  // a quarter turn of a tilts up to -y
    EXPECT_FLOAT_EQ(c.scale, 255.0f * (2.0f - 1.0f / 128.0f) / 256.0f + 1.0f / 128.0f);
}

// Looks given before a model exists are kept; the debug mode runs through its seven values.
TEST(PropsSection, KeepsLooksUntilTheModelAndCyclesDebugModes) {
    Loaded loaded(Bloated{}.Build());
    ASSERT_NE(loaded.props, nullptr);
    Props * props = loaded.props;
    // Without a model there is no texture to prepare, so the call reports false instead of
    // failing.
    EXPECT_FALSE(PropsPrepareTexture(props, 0, 1));
    PropsPlaySequence(props, 0, 0x100, 3);
    const float values[5] = {0.1f, 1.0f, 0.5f, 1.0f, 1.0f};
    PropsSetColourAdjust(props, 0, values);
    // The same five values as for prop 0, so the existing entry must be reused.
    PropsSetColourAdjust(props, 1, values);
    EXPECT_EQ(props->colourAdjusts.size(), 2u);  // one shared entry besides entry 0
    EXPECT_EQ(props->props[0]->colourAdjust, 1u);
    EXPECT_EQ(props->props[0]->sequence[0], 0x100u);
    PropsSetTexturePainter(props, 1, 9, [](HandleRec *, uint32_t, uint32_t) {});
    PropsSetTexturePainter(props, 0, 9, nullptr);  // the first painter of a value stays
    // Entry 0 and the one added for value 9. The second call finds value 9 already there and links
    // prop 0 to that entry, so its null painter is not stored.
    EXPECT_EQ(props->painters.size(), 2u);
    EXPECT_EQ(props->props[0]->texturePainter, 1u);
    // Value 0 puts the prop back on entry 0.
    PropsSetTexturePainter(props, 0, 0, nullptr);
    EXPECT_EQ(props->props[0]->texturePainter, 0u);
    std::vector<uint32_t> modes;
    // Eight calls for seven values, so that the first result, 6, must come round again, with 0
    // following 6.
    for (int i = 0; i < 8; ++i)
        modes.push_back(PropsCycleDebugMode(props));
    EXPECT_EQ(modes, (std::vector<uint32_t>{6, 0, 1, 2, 3, 4, 5, 6}));
}

// Levels 0 and 1 share the near distance, 14 cells of 1,536 units; levels 2 and 5 share the far
// one, 24 such cells.
TEST(PropsSection, DetailLevelSetsTheViewDistance) {
    for (const auto & [level, distance] : {std::pair{0u, 21504.0f}, {1u, 21504.0f}, {2u, 36864.0f}, {5u, 36864.0f}}) {
        PropsSetDetailLevel(level);
        EXPECT_EQ(PropsMaxViewDistance(), distance) << level;
    }
    // The level belongs to no Props object and outlives this test, so a fixed value is left for
    // the tests that run after it.
    PropsSetDetailLevel(1);
}

// Damaged bodies of both forms (indices, counts against bytes, positions that are not numbers or
// too large) fail cleanly or load, never reaching an assertion.
TEST(PropsSection, DamagedBodiesFailCleanly) {
    // A fixed seed repeats the same damage in every run, so a failing case can be found again by
    // its index.
    std::mt19937 random(0x70726f70);
    const Bytes bloated = Bloated{}.Build();
    Stripped s;
    // A second record with an offset, and the override list, give the damage more kinds of field
    // to hit.
    s.records.push_back({1, {-40.0f, 50.0f, 0.0f}, {1, 2, 3}, 9, 0x22, {{-3, 4}}});
    s.overrides = true;
    const Bytes stripped = s.Build();
    uint32_t loadedCount = 0, bloatedCount = 0;
    CTestLogLines log;
    // Odd indices take the bloated body and even ones the stripped body, 1,500 of each. The
    // printed totals rely on this split.
    for (uint32_t i = 0; i < 3000; ++i) {
        Bytes body = i % 2 ? bloated : stripped;
        const uint32_t kind = random() % 4;
        const size_t at = random() % body.size();
        if (kind == 0) {
            body[at] = uint8_t(random());
        } else if (kind == 1) {
            // Keeps 1 to all of the bytes, so the body is never empty, and cutting at the last
            // byte leaves it whole.
            body.resize(at + 1);
        } else if (kind == 2 && at + 4 <= body.size()) {
            // The place is any byte offset, not a field's start, so the value is copied with
            // memcpy. A float that would not fit before the end falls through to the index damage
            // below.
            const float bad[] = {NAN, INFINITY, 3e9f, -2097152.0f};
            std::memcpy(&body[at], &bad[random() % 4], 4);
        } else {
            // A count or index word set to a small or a large value.
            const uint16_t value = random() % 2 ? uint16_t(random() % 8) : 0xFFFF;
            // At the last byte two bytes do not fit, and the body is tried undamaged.
            if (at + 2 <= body.size())
                std::memcpy(&body[at], &value, 2);
        }
        if (i % 2) {
            Loaded loaded(body);
            loadedCount += loaded.props != nullptr;
        } else {
            // The conversion copies keys and overrides as they are: reading its output checks them.
            TArray<uint8_t> out;
            if (PropsBloat(body.data(), body.size(), PATHS.c_str(), nullptr, &out)) {
                Loaded again(Bytes(out.begin(), out.end()), true);
                bloatedCount += again.props != nullptr;
            }
        }
    }
    // Guards the test itself: if all bodies were refused early, the deeper checks would go
    // unvisited and the loop would prove little.
    EXPECT_GT(loadedCount, 0u);
    EXPECT_GT(bloatedCount, 0u);
    std::printf("props mutation: %u of 1500 bloated bodies loaded, %u of 1500 stripped ones bloated and read\n", loadedCount,
                bloatedCount);
}

// A map side of more than 255 cells of 1,536 units takes cells of 3,072 and the grids' level 4;
// rectangles no partition can hold are cut or taken as empty, never asserted on.
TEST(PropsSection, WideMapsTakeLargerCells) {
    // The first map is 16 cells across and keeps level 3. A side of exactly 255 * 1,536 = 391,680
    // units already moves to level 4. The side of 4,000,000 would need over 1,300 cells even at
    // 3,072. Infinite, NaN and inverted rectangles fall back to level 3.
    const struct {
        RectF    rect;
        uint32_t level;
        float    cell;
    } cases[] = {
        {{0.0f, 0.0f, 24576.0f, 18432.0f}, 3, 1536.0f},
        {{0.0f, 0.0f, 255.0f * 1536.0f, 1536.0f}, 4, 3072.0f},
        {{-2e6f, -2e6f, 2e6f, 2e6f}, 4, 3072.0f},
        {{0.0f, 0.0f, INFINITY, 10.0f}, 3, 1536.0f},
        {{NAN, 0.0f, 10.0f, 10.0f}, 3, 1536.0f},
        {{10.0f, 10.0f, 0.0f, 0.0f}, 3, 1536.0f},
    };
    for (const auto & c : cases) {
        Props * props = PropsCreate(c.rect);
        EXPECT_EQ(props->visLevel, c.level);
        // The partition stores cells per unit, so the reciprocal is the cell's side.
        EXPECT_FLOAT_EQ(1.0f / props->partition.scale, c.cell);
        EXPECT_LE(props->partition.cellsAcross, PARTITION_MAX_CELLS);
        // Even an empty or invalid rectangle must keep one cell.
        EXPECT_GE(props->partition.cellsAcross, 1);
        PropsDestroy(props);
    }
}
