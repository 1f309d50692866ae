#include "Base/rtl/Handle.h"
#include "Engine/Events/Evt.h"
#include "Engine/Gr/GrDevice.h"
#include "Support/TestAssert.h"

namespace {

// A back end that accepts everything.
DdiResult Accept(uint32_t, uint32_t, const void *) {
    return DDI_OK;
}

} // namespace

TEST(EvtGr, AttachKeepsADuplicateUntilDetached) {
    GrDdiSetTestBackEnd(DDI_BACKEND_STUB, Accept);
    HGrDevice handle = GrDeviceCreate(DDI_BACKEND_STUB, 0, nullptr);
    ASSERT_TRUE(handle);
    CRefCounted * device = HandleGetObject(handle, HandleKey("grdv"));
    EXPECT_ASSERTS(EvtGrAttach(nullptr));
    EXPECT_ASSERTS(EvtGrDetach());
    EvtGrAttach(handle);
    EXPECT_ASSERTS(EvtGrAttach(handle));
    // The caller's handle may go; the event system's duplicate keeps the device.
    HandleClose(handle);
    EXPECT_EQ(device->RefCount(), 1u);
    EXPECT_TRUE(GrDeviceExists());
    EvtGrDetach();
    EXPECT_FALSE(GrDeviceExists());
    EXPECT_ASSERTS(EvtGrDetach());
    EvtSetShutdownCallback(nullptr);
    GrDdiSetTestBackEnd(DDI_BACKEND_STUB, nullptr);
}
