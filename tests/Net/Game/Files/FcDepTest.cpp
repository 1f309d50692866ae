// Manifest parsing and dependency expansion.
#include "Net/Game/Files/FcDep.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// A manifest: u32 0, then per record file id, base id, dependencies, 0.
std::vector<uint32_t> Manifest(std::initializer_list<std::vector<uint32_t>> records) {
    // The record {1001, 1, 2} becomes the words 0, 1001, 1, 2, 0.
    std::vector<uint32_t> words{0};
    for (const std::vector<uint32_t> & record : records) {
        words.insert(words.end(), record.begin(), record.end());
        words.push_back(0);
    }
    return words;
}

// The cut lowers only the byte count passed on, not the words: {0} with a cut of 1 is announced as
// 3 bytes.
uint32_t Load(const std::vector<uint32_t> & words, uint32_t cut = 0) {
    return FcDepLoad(uint32_t(words.size() * 4) - cut, words.data());
}

std::vector<uint32_t> Expand(std::vector<uint32_t> bases, bool noExpansion = false) {
    std::vector<FcPair> pairs;
    // Requests carry file id 0; the expansion has to fill in the real one from the table.
    for (uint32_t base : bases)
        pairs.push_back({0, base});
    FcDepExpand(&pairs, noExpansion);
    std::vector<uint32_t> out;
    for (const FcPair & pair : pairs) {
        // Holds because the manifests expanded here give each record a file id of its base id plus
        // 1000.
        EXPECT_EQ(pair.fileId, pair.baseId + 1000);
        out.push_back(pair.baseId);
    }
    return out;
}

class FcDep : public ::testing::Test {
protected:
    // The loaded table outlives a test body, so it is cleared to keep one test's records out of
    // the next.
    void TearDown() override { FcDepClear(); }
};

TEST_F(FcDep, ParseErrorsAndRejectedGraphs) {
    // The cut of 4 drops exactly the last record's closing 0. The diamond reaches base id 4 by two
    // paths without a loop, so it must load where the cycles are refused.
    const struct {
        const char * name;
        std::vector<uint32_t> words;
        uint32_t cut;
        uint32_t code;
    } cases[] = {
        {"empty table", {0}, 0, FC_DEP_OK},
        {"under 4 bytes", {0}, 1, FC_DEP_SHORT},
        {"first word", {1}, 0, FC_DEP_BAD_START},
        {"record cut before its ids", {0, 1001}, 0, FC_DEP_SHORT},
        {"file id 0", Manifest({{0, 1}}), 0, FC_DEP_ZERO_FILE},
        {"base id 0", Manifest({{1001, 0}}), 0, FC_DEP_ZERO_BASE},
        {"list without its 0", Manifest({{1001, 1, 2}, {1002, 2}}), 4, FC_DEP_UNTERMINATED},
        {"duplicate base id", Manifest({{1001, 1}, {1002, 1}}), 0, FC_DEP_DUPLICATE},
        {"dangling dependency", Manifest({{1001, 1, 7}}), 0, FC_DEP_DANGLING},
        {"self dependency", Manifest({{1001, 1, 1}}), 0, FC_DEP_CYCLE},
        {"three-record cycle", Manifest({{1001, 1, 2}, {1002, 2, 3}, {1003, 3, 1}}), 0, FC_DEP_CYCLE},
        {"diamond", Manifest({{1001, 1, 2, 3}, {1002, 2, 4}, {1003, 3, 4}, {1004, 4}}), 0, FC_DEP_OK},
    };
    for (const auto & c : cases)
        EXPECT_EQ(Load(c.words, c.cut), c.code) << c.name;
}

TEST_F(FcDep, ExpansionPutsDependenciesFirstAndEachFileOnce) {
    ASSERT_EQ(Load(Manifest({{1001, 1, 2}, {1002, 2, 3}, {1003, 3}, {1004, 4, 2, 3}, {1005, 5}})), FC_DEP_OK);
    EXPECT_EQ(Expand({1}), (std::vector<uint32_t>{3, 2, 1}));
    EXPECT_EQ(Expand({1, 3}), (std::vector<uint32_t>{3, 2, 1}));
    // 4 pulls in 2, which pulls in 3, giving 3, 2, 4; base id 1 then adds only itself, as its
    // dependencies are already listed.
    EXPECT_EQ(Expand({4, 1}), (std::vector<uint32_t>{3, 2, 4, 1}));
    EXPECT_EQ(Expand({1}, true), (std::vector<uint32_t>{1}));
    EXPECT_EQ(Expand({9, 5}), (std::vector<uint32_t>{5}));  // unknown base ids are dropped
    std::vector<FcPair> all;
    FcDepListAll(&all);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[3].baseId, 4u);
    EXPECT_EQ(FcDepFind(4), 1004u);
    // 0 can mean "not found" because a record with file id 0 is refused at load.
    EXPECT_EQ(FcDepFind(9), 0u);
}

TEST_F(FcDep, AFailedLoadKeepsTheTableAndSortedPairsEndWithTheMark) {
    ASSERT_EQ(Load(Manifest({{1001, 1}})), FC_DEP_OK);
    // Base id 2 depends on itself, so this load fails and the lookup below must still see the
    // first table.
    EXPECT_EQ(Load(Manifest({{1002, 2, 2}})), FC_DEP_CYCLE);
    EXPECT_EQ(FcDepFind(1), 1001u);

    const std::vector<uint32_t> words = Manifest({{1030, 30}, {0x80001010, 0x80000010, 30}, {1020, 20}});
    std::vector<FcPair> pairs;
    ASSERT_TRUE(FcDepSortedPairs(uint32_t(words.size() * 4), words.data(), &pairs));
    // Three records plus the closing mark; the dependency on 30 adds no pair of its own.
    ASSERT_EQ(pairs.size(), 4u);
    EXPECT_EQ(pairs[0].baseId, 20u);
    EXPECT_EQ(pairs[1].baseId, 30u);
    // Compared as signed numbers, this base id would be negative and come first.
    EXPECT_EQ(pairs[2].baseId, 0x80000010u);  // unsigned order
    EXPECT_EQ(pairs[3].fileId, 0xFFFFFFFFu);
    // Three bytes cannot hold even the leading word; the failure also has to empty the four pairs
    // left from the call above.
    EXPECT_FALSE(FcDepSortedPairs(3, words.data(), &pairs));
    EXPECT_TRUE(pairs.empty());
}

} // namespace
