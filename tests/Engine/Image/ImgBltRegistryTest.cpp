// The converter registry holds exactly the listed (target, source, mode) triples; every other
// pair converts in two steps through "ARGB 8888", and the refused ones stop.
#include "Engine/Image/ImgBlt.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace {

using Triple = std::tuple<ImgFormat, ImgFormat, ImgBltMode>;  // target, source, mode

std::set<Triple> ListedConverters() {
    std::set<Triple> list;
    // Every format copies to itself, widens to ARGB 8888 and, apart from R 32F, narrows back from
    // it. These entries make the two-step route possible for any pair without a direct converter.
    for (ImgFormat f = 0; f < IMG_FORMAT_COUNT; ++f) {
        list.insert({f, f, 0});
        if (f != IMG_ARGB_8888) {
            list.insert({IMG_ARGB_8888, f, 0});
            if (f != IMG_R_32F)
                list.insert({f, IMG_ARGB_8888, 0});
        }
        if (f != IMG_R_32F && f != IMG_DXTN) {
            list.insert({f, f, IMG_BLT_BLEND});
            // VU 88 blends only onto itself. Leaving out its blend from ARGB 8888 also shuts the
            // two-step route, so blending any other source into it must stop.
            if (f != IMG_ARGB_8888 && f != IMG_VU_88)
                list.insert({f, IMG_ARGB_8888, IMG_BLT_BLEND});
        }
    }
    // Pairs are written source first here, the reverse of Triple. The loop below swaps them, so
    // {IMG_L_8, IMG_RGB_565} becomes the key (RGB 565, L 8, 0).
    const std::pair<ImgFormat, ImgFormat> direct[] = {  // source, target
        {IMG_ARGB_4444, IMG_DXT5}, {IMG_L_8, IMG_RGB_565},     {IMG_A_8, IMG_ARGB_4444}, {IMG_P_8, IMG_RGB_888},
        {IMG_DXT1, IMG_ARGB_1555}, {IMG_DXT1, IMG_RGB_565},    {IMG_DXT1, IMG_L_8},      {IMG_DXT1, IMG_A_8},
        {IMG_DXT1, IMG_DXT3},      {IMG_DXT1, IMG_DXT5},       {IMG_DXT2, IMG_ARGB_4444}, {IMG_DXT3, IMG_ARGB_4444},
        {IMG_DXT4, IMG_ARGB_4444}, {IMG_DXT5, IMG_ARGB_4444},  {IMG_DXTA, IMG_ARGB_4444}, {IMG_DXT3, IMG_DXT1},
        {IMG_DXT5, IMG_DXT3},      {IMG_DXTA, IMG_DXT5},       {IMG_DXTL, IMG_RGB_565},  {IMG_DXTL, IMG_DXT1},
    };
    for (auto [s, t] : direct)
        list.insert({t, s, 0});
    // Only the first entry spells out std::pair. The element type is deduced from it, and the bare
    // braces after it could not supply one by themselves.
    for (auto [s, t] : {std::pair{IMG_ARGB_4444, IMG_DXT5}, {IMG_DXT2, IMG_DXT1}, {IMG_DXT2, IMG_DXT3},
                        {IMG_DXT3, IMG_DXT1}})
        list.insert({t, s, IMG_BLT_BLEND});
    list.insert({IMG_DXT1, IMG_ARGB_8888, 2});
    // This loop and the next walk the enum by value, so they rely on the block formats being
    // numbered consecutively. A format inserted into either range would join the list and change
    // the total.
    for (ImgFormat t = IMG_DXT1; t <= IMG_DXTL; ++t)
        list.insert({t, IMG_ARGB_8888, 3});
    for (ImgFormat f = IMG_DXT1; f <= IMG_DXT5; ++f)
        list.insert({f, f, 3});
    list.insert({IMG_DXT3, IMG_DXT2, 3});
    list.insert({IMG_DXT1, IMG_DXT5, 3});
    for (ImgFormat t : {IMG_DXT1, IMG_DXT3, IMG_DXT5}) {
        list.insert({t, IMG_ARGB_8888, 4});
        list.insert({t, t, 4});
    }
    list.insert({IMG_DXT3, IMG_DXTA, 4});
    list.insert({IMG_DXT5, IMG_DXTA, 4});
    list.insert({IMG_DXT5, IMG_DXT5, 5});
    return list;
}

TEST(ImgBltRegistry, HoldsExactlyTheListedConverters) {
    std::set<Triple> listed = ListedConverters();
    // Checks the list itself before it is used: an entry repeated by two rules would collapse in
    // the set and make the total smaller.
    EXPECT_EQ(listed.size(), 154u);
    uint32_t found = 0;
    for (ImgFormat t = 0; t < IMG_FORMAT_COUNT; ++t) {
        for (ImgFormat s = 0; s < IMG_FORMAT_COUNT; ++s) {
            // Probes every key of the three ranges, so a converter that is registered but not
            // listed fails just as a missing one does.
            for (ImgBltMode m = 0; m < 6; ++m) {
                const ImgBltConverter * c = ImgBltFind(t, s, m);
                bool expected = listed.count({t, s, m}) != 0;
                EXPECT_EQ(c != nullptr, expected) << ImgFmtGetName(t) << " from " << ImgFmtGetName(s) << " mode " << m;
                if (c) {
                    ++found;
                    // The converter found must carry the key asked for. A lookup that returned an
                    // entry stored under another key would pass the null check alone.
                    EXPECT_EQ(c->target, t);
                    EXPECT_EQ(c->source, s);
                    EXPECT_EQ(c->mode, m);
                }
            }
        }
    }
    EXPECT_EQ(found, 154u);
}

// A 5 x 6 level with random bytes (whole blocks for block formats), converted once.
std::vector<uint8_t> Convert(ImgFormat dstFormat, ImgFormat srcFormat, ImgBltMode mode,
                             const std::vector<uint8_t> & src, std::vector<uint8_t> dst, uint32_t * steps = nullptr) {
    // Both sides get this same array, so P 8 to P 8 counts as a plain one-step copy, as listed.
    // With two different palettes it would take two steps. Entry i repeats i in all four bytes:
    // entry 0x40 is 0x40404040.
    static uint32_t palette[256];
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = i * 0x01010101u;
    uint8_t * dstLevels[] = {dst.data()};
    const uint8_t * srcLevels[] = {src.data()};
    ImgBltConvert(dstLevels, palette, dstFormat, nullptr, srcLevels, palette, srcFormat, nullptr, {5, 6}, 1, mode,
                  steps);
    // dst came in by value, so the caller's buffer is unchanged and can be the start of another
    // conversion.
    return dst;
}

std::vector<uint8_t> RandomLevel(std::mt19937 & rng) {
    std::vector<uint8_t> bytes(4 * 8 * 8);  // room for any format's 5 x 6 level
    for (uint8_t & b : bytes)
        b = uint8_t(rng());
    return bytes;
}

TEST(ImgBltRegistry, EveryPairConvertsAndTheRefusedOnesStop) {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(38);
    std::set<Triple> listed = ListedConverters();
    for (ImgFormat t = 0; t < IMG_FORMAT_COUNT; ++t) {
        for (ImgFormat s = 0; s < IMG_FORMAT_COUNT; ++s) {
            // No converter leads into R 32F except its own copy, not even from ARGB 8888, so
            // neither route exists and the conversion must stop.
            if (t == IMG_R_32F && s != IMG_R_32F) {
                EXPECT_ASSERTS(Convert(t, s, 0, RandomLevel(rng), RandomLevel(rng)));
                continue;
            }
            uint32_t steps = 0;
            Convert(t, s, 0, RandomLevel(rng), RandomLevel(rng), &steps);
            // The step count shows which route was taken: 1 for a listed triple, 2 for a pair that
            // went through ARGB 8888.
            EXPECT_EQ(steps, listed.count({t, s, 0}) ? 1u : 2u) << ImgFmtGetName(t) << " from " << ImgFmtGetName(s);
        }
    }
    const ImgBltConverter *first, *second;
    for (ImgFormat s = 0; s < IMG_FORMAT_COUNT; ++s) {
        if (s != IMG_DXTN)
            EXPECT_ASSERTS(ImgBltChooseConverters(IMG_DXTN, s, IMG_BLT_BLEND, true, &first, &second));
        if (s != IMG_VU_88)
            EXPECT_ASSERTS(ImgBltChooseConverters(IMG_VU_88, s, IMG_BLT_BLEND, true, &first, &second));
        for (ImgFormat t = 0; t < IMG_FORMAT_COUNT; ++t) {
            // With both flags set, DXT5 onto DXT5 is the only pair not expected to stop.
            if (s != IMG_DXT5 || t != IMG_DXT5)
                EXPECT_ASSERTS(ImgBltChooseConverters(t, s, IMG_BLT_BLEND | IMG_BLT_ALPHA_ONLY, true, &first, &second));
        }
    }
    // Blending works into every target with a blend from "ARGB 8888", in one step or two.
    uint32_t steps = 0;
    // No blend from RGB 565 to DXT3 is listed, so the source is first widened to ARGB 8888 and
    // then blended into the target by the listed DXT3 converter.
    Convert(IMG_DXT3, IMG_RGB_565, IMG_BLT_BLEND, RandomLevel(rng), RandomLevel(rng), &steps);
    EXPECT_EQ(steps, 2u);
}

// Keys that share one kernel convert alike.
TEST(ImgBltRegistry, SharedKernelsAgree) {
    std::mt19937 rng(39);
    const struct {
        Triple a, b;
    } shared[] = {
        {{IMG_AL_8, IMG_ARGB_8888, 0}, {IMG_L_8, IMG_ARGB_8888, 0}},
        {{IMG_RGB_888, IMG_RGB_888, IMG_BLT_BLEND}, {IMG_RGB_888, IMG_RGB_888, 0}},
        {{IMG_RGB_565, IMG_RGB_565, IMG_BLT_BLEND}, {IMG_RGB_565, IMG_RGB_565, 0}},
        {{IMG_RGB_555, IMG_RGB_555, IMG_BLT_BLEND}, {IMG_RGB_555, IMG_RGB_555, 0}},
        {{IMG_VU_88, IMG_VU_88, IMG_BLT_BLEND}, {IMG_VU_88, IMG_VU_88, 0}},
        {{IMG_L_8, IMG_L_8, IMG_BLT_BLEND}, {IMG_L_8, IMG_L_8, 0}},
        {{IMG_DXTL, IMG_DXTL, IMG_BLT_BLEND}, {IMG_DXTL, IMG_DXTL, 0}},
        {{IMG_DXTA, IMG_DXTA, IMG_BLT_BLEND}, {IMG_DXTA, IMG_DXTA, 0}},
        {{IMG_XRGB_8888, IMG_XRGB_8888, IMG_BLT_BLEND}, {IMG_ARGB_8888, IMG_ARGB_8888, IMG_BLT_BLEND}},
        {{IMG_XRGB_8888, IMG_ARGB_8888, IMG_BLT_BLEND}, {IMG_ARGB_8888, IMG_ARGB_8888, IMG_BLT_BLEND}},
        {{IMG_DXT5, IMG_DXT5, IMG_BLT_ALPHA_ONLY}, {IMG_DXT3, IMG_DXT3, IMG_BLT_ALPHA_ONLY}},
    };
    for (const auto & pair : shared) {
        for (int round = 0; round < 20; ++round) {
            // Blending reads the target as well, so both conversions must start from the same src
            // and the same dst. The whole buffers are compared, which also catches one converter
            // writing further than the other.
            std::vector<uint8_t> src = RandomLevel(rng), dst = RandomLevel(rng);
            auto [t, s, m] = pair.a;
            auto [t2, s2, m2] = pair.b;
            EXPECT_EQ(Convert(t, s, m, src, dst), Convert(t2, s2, m2, src, dst)) << ImgFmtGetName(t);
        }
    }
}

} // namespace
