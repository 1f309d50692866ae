// Bodies of the bloated "Props" section built byte by byte: a record list, the path arrays,
// keys, overrides and the end, each part replaceable by a test.
#pragma once
#include "Engine/Map/PropsInt.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace PropsTest {

using Bytes = std::vector<uint8_t>;


// Appends the value's bytes as they lie in memory. The width written is that of the argument's
// type, so callers cast counts to the field's width first, as in uint16_t(records.size()).
template <class T>
inline void Put(Bytes * out, const T & value) {
    const auto * bytes = reinterpret_cast<const uint8_t *>(&value);
    out->insert(out->end(), bytes, bytes + sizeof value);
}

// The size counts the body alone, without the tag and the size field, so an empty part such as the
// end takes five bytes.
inline void Sub(Bytes * out, uint8_t tag, const Bytes & body) {
    out->push_back(tag);
    Put(out, uint32_t(body.size()));
    out->insert(out->end(), body.begin(), body.end());
}

// A radius of 0 stands for none given: the loader then falls back to 200 until bounds are known.
// Extra points are absolute, not offsets from the position.
struct Record {
    uint16_t path = 0;
    Vec3     position{100.0f, 200.0f, 0.0f};
    float    scale = 1.0f;
    float    radius = 50.0f;
    uint8_t  flags = 0;
    std::vector<Vec2> extra;
};

// The bloated form: every part can be replaced by a test.
struct Bloated {
    uint32_t signature = PROPS_SIGNATURE;
    uint8_t  version = 17;
    // The second prop has no radius and one extra point, so the default body covers both branches
    // without changes.
    std::vector<Record> records{Record{}, Record{1, {-500.0f, 700.0f, 10.0f}, 2.0f, 0.0f, 0, {{1.0f, 2.0f}}}};
    // Points, owners and pairs, written under tags 1, 2 and 3.
    uint32_t pathCounts[3] = {0, 0, 0};
    size_t   pathBytes[3] = {0, 0, 0};  // written: counts times record sizes unless set
    std::vector<PropKeyRecord> keys{{44, 1}};
    bool     overrides = true;
    uint8_t  overrideZero = 0;
    std::vector<PropOverrideRecord> overrideList{{0, 2}};
    bool     end = true;

    // Nothing is checked here, so a test can write counts and contents that disagree.
    Bytes Build() const {
        Bytes out;
        Put(&out, signature);
        out.push_back(version);
        Bytes body;
        Put(&body, uint16_t(records.size()));
        for (const Record & r : records) {
            PropBloatedRecord b{};
            b.path = r.path;
            std::memcpy(b.position, &r.position, 12);
            // The same axes that the stripped form gives for angles of 0.
            const float up[3] = {0, 0, -1}, forward[3] = {0, 1, 0};
            std::memcpy(b.up, up, 12);
            std::memcpy(b.forward, forward, 12);
            b.scale = r.scale;
            b.radius = r.radius;
            b.flags = r.flags;
            b.extraCount = uint8_t(r.extra.size());
            Put(&body, b);
            for (const Vec2 & p : r.extra)
                Put(&body, p);
        }
        Sub(&out, 0, body);
        const size_t sizes[3] = {PROPS_PATH_POINT, PROPS_PATH_OWNER, PROPS_PATH_PAIR};
        for (uint32_t i = 0; i < 3; ++i) {
            Bytes path;
            Put(&path, pathCounts[i]);
            // With count 3 and 4 bytes set, the part holds the count and 4 bytes of filler, too
            // few for three owners. A byte size of 0 means derived from the count.
            path.resize(path.size() + (pathBytes[i] ? pathBytes[i] : pathCounts[i] * sizes[i]), 0x11);
            Sub(&out, uint8_t(1 + i), path);
        }
        body.clear();
        Put(&body, uint16_t(keys.size()));
        for (const PropKeyRecord & k : keys)
            Put(&body, k);
        Sub(&out, 4, body);
        if (overrides) {
            body = {overrideZero};
            Put(&body, uint16_t(overrideList.size()));
            for (const PropOverrideRecord & o : overrideList)
                Put(&body, o);
            Sub(&out, 6, body);
        }
        if (end)
            Sub(&out, 255, {});
        return out;
    }
};

} // namespace PropsTest
