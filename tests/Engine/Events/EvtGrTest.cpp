#include "Base/rtl/Handle.h"
#include "Engine/Events/Evt.h"
#include "Support/TestAssert.h"

namespace {

class CDevice : public CRefCounted {};

} // namespace

TEST(EvtGr, AttachKeepsADuplicateUntilDetached) {
    auto * device = new CDevice;
    HandleRec * handle = HandleCreate(device, "GrDevice", HANDLE_KEY_ANY, nullptr, nullptr);
    EXPECT_ASSERTS(EvtGrAttach(nullptr));
    EXPECT_ASSERTS(EvtGrDetach());
    EvtGrAttach(handle);
    EXPECT_ASSERTS(EvtGrAttach(handle));
    // The caller's handle may go; the event system's duplicate keeps the device.
    HandleClose(handle);
    EXPECT_EQ(device->RefCount(), 1u);
    EvtGrDetach();
    EXPECT_ASSERTS(EvtGrDetach());
    EvtSetShutdownCallback(nullptr);
}
