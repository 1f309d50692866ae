// The file cache's requests without a file server: their ids.
#include "FcTestSupport.h"
#include "Net/Game/Files/Fc.h"

#include <gtest/gtest.h>

namespace {

class FcApi : public CFcStarted {};

// Each request takes the counter + 1; after 0xFFFFFFFF comes 1, never 0.
TEST_F(FcApi, RequestIdsSkipZeroWhenTheCounterWraps) {
    const uint32_t base = 0x3001;
    FcTestSetRequestCounter(0xFFFFFFFE);
    const uint32_t ids[] = {FcRequestFiles(&base, 1, 1), FcRequestFiles(&base, 1, 1), FcRequestFiles(&base, 1, 1)};
    EXPECT_EQ(ids[0], 0xFFFFFFFFu);
    EXPECT_EQ(ids[1], 1u);
    EXPECT_EQ(ids[2], 2u);
    for (uint32_t id : ids) {
        EXPECT_NE(FcGetRequestState(id), uint32_t(FC_STATE_DONE)) << id;
        FcCancelRequest(id);
        EXPECT_EQ(FcGetRequestState(id), uint32_t(FC_STATE_DONE)) << id;
    }
    EXPECT_EQ(FcGetRequestState(0), uint32_t(FC_STATE_DONE)) << "none pending";
}

} // namespace
