// The generated tabard art (content composites/ID.dds) drawn through CpsDrawTabard: every pattern
// with its cloth and finish, every shape and every emblem, at both resolutions, with no file
// missing and no piece refused; the banner is opaque in its middle and clear beside its point.
#include "CpsTexPieces.h"
#include "Const/ConstWorld.h"
#include "Support/TestFolder.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

constexpr uint32_t COLOURS = 256, FINISHES = 14;

using CpsTabardArt = CCompositeFixture;

void PutArt(uint32_t file) {
    const std::string path = std::string("Z:") + OV_CONTENT_ROOT + "/composites/" + std::to_string(file) + ".dds";
    const std::string bytes = TestReadFile(path);
    ASSERT_FALSE(bytes.empty()) << path;
    CCompositeFixture::PutStream(file, 0, MdlBytes(bytes.begin(), bytes.end()));
}

TEST_F(CpsTabardArt, EveryPatternShapeAndEmblemDraws) {
    const uint32_t patterns = ConstGetTabardPatternCount(), shapes = ConstGetTabardShapeCount();
    const uint32_t emblems = ConstGetTabardEmblemCount();
    for (uint32_t n = 0; n < patterns; ++n)
        for (uint32_t i = 0; i < 2; ++i)
            PutArt(ConstGetTabardPatternFiles(n)[i]);
    for (uint32_t n = 1; n < shapes; ++n)
        PutArt(ConstGetTabardShapeFile(n));
    for (uint32_t n = 1; n < emblems; ++n)
        PutArt(ConstGetTabardEmblemFile(n));
    HGrTexture tabards[2] = {CpsCreateTabardTexture(0), CpsCreateTabardTexture(1)};
    for (uint32_t n = 0; n < std::max({patterns, shapes, emblems}); ++n) {
        SCOPED_TRACE(n);
        const uint32_t resolution = n % 2;
        const CpsTabardRecord record = {n * 7 % COLOURS, n * 11 % COLOURS, n * 13 % COLOURS, n % patterns,
                                        n % shapes,      n % emblems,      n % FINISHES};
        CTestLogLines log;
        EXPECT_TRUE(CpsDrawTabard(tabards[resolution], resolution, &record, n % 3 ? 0 : 1 + n % 7));
        EXPECT_EQ(log.Lines(), Lines{});
        EXPECT_EQ(GrTextureSampleAlpha(tabards[resolution], 0.5f, 0.3f, 0), 255u);
        EXPECT_EQ(GrTextureSampleAlpha(tabards[resolution], 0.02f, 0.98f, 0), 0u);
    }
    for (HGrTexture tabard : tabards)
        HandleClose(tabard);
}

} // namespace
