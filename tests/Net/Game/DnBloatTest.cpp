// Classification of fetched files and the calls to their expanders.
#include "Net/Game/DnBloat.h"

#include "Base/rtl/Riff.h"
#include "Exe/ExeTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Serializes a container of the given type whose one chunk, id 1, holds the single byte 7. The
// string is built from a range, so zero bytes inside it are kept.
std::string Container(uint8_t type) {
    HRiff riff = RiffCreate(type);
    RiffBeginChunk(riff, 1)->Push(7);
    RiffEndChunk(riff, 1);
    TArray<uint8_t> bytes;
    RiffSerialize(riff, &bytes);
    HandleClose(riff);
    return std::string(bytes.begin(), bytes.end());
}

// Kind and flags come from the data alone and do not promise that it expands: the short QTEX data
// and container type 1 are both recognised, yet their expansion fails.
TEST(DnBloat, KindsFlagsAndFailures) {
    const struct {
        std::string data;
        uint32_t kind;
        uint32_t flags;
        bool failed;
    } cases[] = {
        {"abc", DN_KIND_PLAIN, 0, false},
        {"QTEX....", DN_KIND_TEXTURE, 0, true},  // too short to be a container
        {"QTTX....", DN_KIND_TERRAIN_TEXTURE, 0, false},
        {Container(1), DN_KIND_SERVER_MAP, 0, true},
        {Container(2), DN_KIND_MODEL, 0, false},
        {Container(3), DN_KIND_MAP, DN_BLOAT_OWNER_ONLY | DN_BLOAT_HEAVY, false},
        {Container(4), DN_KIND_INVALID, 0, true},
        {Container(5), DN_KIND_MODEL5, 0, false},
        {Container(6), DN_KIND_INVALID, 0, true},
        {Container(7), DN_KIND_INVALID, 0, true},
        {Container(8), DN_KIND_CONTAINER8, 0, false},
        // A chunk cut short by the end only ends the chunk sequence: the container still opens.
        {Container(2).substr(0, 13), DN_KIND_MODEL, 0, false},
    };
    for (const auto & c : cases) {
        const uint32_t size = uint32_t(c.data.size());
        EXPECT_EQ(DnBloatGetKind(size, c.data.data()), c.kind) << c.data;
        EXPECT_EQ(DnBloatGetTypeFlags(size, c.data.data()), c.flags) << c.data;
        TArray<uint8_t> output;
        // Starts as the opposite of the expected value, so a call that leaves it unwritten fails
        // the check.
        bool failed = !c.failed;
        void * step = nullptr;
        DnBloat(0x1234, size, c.data.data(), &failed, &output, &step);
        EXPECT_EQ(failed, c.failed) << c.data;
        // Even the type 5 container, which has only chunk 1, asks for no second step.
        EXPECT_EQ(step, nullptr);
    }
}

} // namespace
