#include "Engine/Gr/GrStage.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// A pass as text: "colour/alpha@stage" per record, the pass end as "|colour".
std::string PassText(const GrStageRecord records[], uint32_t count) {
    std::ostringstream text;
    for (uint32_t i = 0; i < count; ++i) {
        const GrStageRecord & r = records[i];
        if (r.alphaOp == GR_OP_NONE)
            text << '|' << r.colourOp;
        else
            text << r.colourOp << '/' << r.alphaOp << '@' << r.texture << ' ';
    }
    return text.str();
}

// Every pass asked in order at one capacity, as a back end does.
std::vector<std::string> Passes(const std::vector<uint32_t> & ops, const std::vector<uint32_t> & flags,
                                uint32_t capacity) {
    std::vector<std::string> passes;
    std::vector<uint32_t> capacities;
    for (uint32_t pass = 0; pass < 16; ++pass) {
        capacities.push_back(capacity);
        GrStageRecord records[8] = {};
        bool last = false;
        uint32_t count = GrStage(uint32_t(ops.size()), ops.data(), flags.data(), pass, capacities.data(), records, &last);
        EXPECT_EQ(capacities[pass], count);
        passes.push_back(PassText(records, count));
        if (last)
            break;
    }
    return passes;
}

} // namespace

TEST(GrStage, PassesAtEveryCapacity) {
    struct Case {
        std::vector<uint32_t>    ops;
        std::vector<uint32_t>    flags;
        uint32_t                 capacity;
        std::vector<std::string> passes;
    };
    const Case cases[] = {
        // One plain stage: the stage, then a pass end carrying its operation.
        {{3}, {0}, 7, {"0/16@0 |3"}},
        {{5}, {0}, 2, {"0/0@0 |5"}},  // 5 swaps to an alpha operation
        // Combinable stages share a pass until only the pass end fits.
        {{3, 3, 3}, {0, 0, 0}, 7, {"0/16@0 3/16@1 3/16@2 |3"}},
        {{3, 3, 3}, {0, 0, 0}, 3, {"0/16@0 3/16@1 |3", "0/16@2 |3"}},
        {{3, 3, 3}, {0, 0, 0}, 2, {"0/16@0 |3", "0/16@1 |3", "0/16@2 |3"}},
        // Operations that cannot share a pass.
        {{1, 5}, {0, 0}, 7, {"0/0@0 5/16@1 |1"}},
        {{4, 5}, {0, 0}, 7, {"0/0@0 |4", "0/0@1 |5"}},
        // A later stage that asks for a new pass starts a new group.
        {{1, 1}, {0, GR_STAGE_NEW_PASS}, 7, {"0/0@0 |1", "0/0@1 |1"}},
        // A frame-buffer stage opens its own pass with its blend kind.
        {{3}, {GR_STAGE_FB_MODULATE | 0x8}, 7, {"3/16@0 |3"}},
        {{4}, {GR_STAGE_FB_KIND14 | 0x8}, 4, {"14/14@0 |4"}},
        // After a base stage of operation 0-2 the frame-buffer stage comes first, and a base
        // operation 0 becomes the swapped operation of the stage that went first.
        {{1, 3}, {0, GR_STAGE_FB_MODULATE | 0x8}, 7, {"3/3@1 1/16@0 |1"}},
        {{0, 4}, {0, GR_STAGE_FB_KIND13 | 0x8}, 7, {"13/13@1 20/16@0 |0"}},
        {{1, 4}, {0, GR_STAGE_FB_KIND13 | 0x8}, 6, {"13/13@1 1/16@0 |1"}},
        {{1, 4}, {0, GR_STAGE_FB_KIND13 | 0x8}, 2, {"13/13@1 |1", "0/0@0 |4"}},
    };
    for (const Case & c : cases) {
        std::vector<std::string> got = Passes(c.ops, c.flags, c.capacity);
        EXPECT_EQ(got, c.passes) << "ops[0]=" << c.ops[0] << " stages=" << c.ops.size() << " capacity=" << c.capacity;
    }
}

TEST(GrStage, NothingPastTheLastPass) {
    const uint32_t ops[] = {3};
    const uint32_t flags[] = {0};
    uint32_t capacities[] = {7, 7};
    GrStageRecord records[8] = {};
    bool last = false;
    EXPECT_EQ(GrStage(1, ops, flags, 0, capacities, records, &last), 2u);
    EXPECT_TRUE(last);
    records[0] = {};
    EXPECT_EQ(GrStage(1, ops, flags, 1, capacities, records, &last), 0u);
    EXPECT_TRUE(last);
    EXPECT_EQ(records[0].colourOp, 0);
    EXPECT_EQ(capacities[1], 7u);
}

// Secondary stages get records without a stage; blended stages left after the last primary
// stage get blend records; a new-pass flag inside a pass ends it.
TEST(GrStage, SecondaryBlendAndNewPassRecords) {
    struct Case {
        const char *             what;
        std::vector<uint32_t>    ops;
        std::vector<uint32_t>    flags;
        std::vector<std::string> passes;
    };
    const uint32_t fbSecondary = GR_STAGE_FB_MODULATE | GR_STAGE_SECONDARY;
    const Case cases[] = {
        {"a secondary stage between primary ones", {1, 3, 3}, {0, fbSecondary, 0}, {"0/0@0 3/16@-1 3/16@2 |1"}},
        {"two blended stages: the first opens the pass, the second gets a blend record",
         {3, 3, 3}, {0, GR_STAGE_FB_MODULATE, GR_STAGE_FB_MODULATE}, {"3/16@1 3/16@0 3/16@2 3/16@-1 |3"}},
        {"the first stage asks for a new pass", {3, 3}, {GR_STAGE_NEW_PASS, 0}, {"0/16@0 |3", "0/16@1 |3"}},
    };
    for (const Case & c : cases)
        EXPECT_EQ(Passes(c.ops, c.flags, 7), c.passes) << c.what;
}

// Flags 0x400000 and 0x80000 of a record go on to the later records of its pass, not to the pass end.
TEST(GrStage, CarriedFlagsReachTheLaterRecordsOfThePass) {
    const uint32_t ops[] = {3, 3, 3};
    const uint32_t flags[] = {0x80000, 0x10, 0};
    uint32_t capacities[] = {7};
    GrStageRecord records[8] = {};
    bool last = false;
    ASSERT_EQ(GrStage(3, ops, flags, 0, capacities, records, &last), 4u);
    EXPECT_TRUE(last);
    EXPECT_EQ(records[0].stageFlags, 0x80000);
    EXPECT_EQ(records[1].stageFlags, 0x80010);
    EXPECT_EQ(records[2].stageFlags, 0x80000);
    EXPECT_EQ(records[3].stageFlags, 0);
    EXPECT_EQ(records[3].alphaOp, GR_OP_NONE);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(records[i].pixelProgram, -1) << i;
        EXPECT_EQ(records[i].vertexProgram, -1) << i;
    }
}
