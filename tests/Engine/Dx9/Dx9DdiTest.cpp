/*
 * Feeds command records to the Direct3D 9 back end and watches it work on the fixture's fake.
 * Records are built with Dx9Record, gathered in a CDx9Buffer and handed to a numbered slot by Run,
 * which returns one result for the whole walk. Opening a slot without a game window answers
 * DDI_NO_DEVICE but leaves a device record behind, and several tests rely on that record. Until
 * Close, such a slot keeps its place in the table, its owning thread and its count on the Direct3D
 * binding.
 */
#include "Engine/Dx9/Support/Dx9Fixture.h"
#include "Os/OsFpu.h"
#include "Os/OsThread.h"
#include "Support/TestAssert.h"

#include <thread>

namespace {

using Dx9Ddi = CDx9FakeTest;

// Builds a record that writes a non-zero word through caps, which shows whether the walk reached
// it. The record keeps the pointer, so the variable has to outlive Run.
DdiCmdEnumAdapter CapsInto(uint32_t * caps) {
    auto command = Dx9Record<DdiCmdEnumAdapter>(DDI_CMD_ENUM_ADAPTER);
    command.caps = caps;
    return command;
}

DdiCmdReleaseResource Release(uint32_t kind, uint32_t id) {
    auto command = Dx9Record<DdiCmdReleaseResource>(DDI_CMD_RELEASE_RESOURCE);
    command.kind = kind;
    command.id = id;
    return command;
}

TEST_F(Dx9Ddi, TheWalkReturnsTheLastResultWithLossAndResetHiddenAndGoesOnAfterFailures) {
    ASSERT_EQ(Open(1), DDI_NO_DEVICE);  // no game window yet: the record stays until command 5
    IDx9::DxDevice * device = Dx9DdiTestDevice(1);
    ASSERT_TRUE(device);
    device->lost = 1;
    const auto prepare = Dx9Record<DdiCmdId>(DDI_CMD_PREPARE_MATERIAL);
    uint32_t size = 0;
    // Run on its own, the record shows its raw result, DDI_LOST, and its size. Through the walk
    // the same record answers DDI_OK, because a loss is hidden there.
    EXPECT_EQ(Dx9DdiRunCommand(1, device, &prepare.hdr, &size), DDI_LOST);
    EXPECT_EQ(size, sizeof(prepare));
    EXPECT_EQ(CDx9Buffer().Add(Release(10, 3)).Add(prepare).Run(1), DDI_OK);

    uint32_t caps = 0;
    EXPECT_EQ(CDx9Buffer().Add(Dx9Record<Dx9BareRecord>(19)).Add(CapsInto(&caps)).Run(1), DDI_OK);
    EXPECT_NE(caps, 0u) << "a failing record stops nothing";
    caps = 0;
    // The same two records in the other order: the unknown one now comes last, so its result is
    // the one returned.
    EXPECT_EQ(CDx9Buffer().Add(CapsInto(&caps)).Add(Dx9Record<Dx9BareRecord>(19)).Run(1), DDI_UNKNOWN);
    EXPECT_NE(caps, 0u);
    for (uint32_t type : {19u, 25u, 31u, 35u, 200u})
        EXPECT_EQ(CDx9Buffer().Add(Dx9Record<Dx9BareRecord>(type)).Run(1), DDI_UNKNOWN) << type;
    EXPECT_EQ(Close(1), DDI_OK);
}

TEST_F(Dx9Ddi, ARecordLongerThanTheRestIsRunAndEndsTheWalk) {
    uint32_t first = 0, second = 0;
    auto longer = CapsInto(&first);
    // The record claims 4096 bytes, more than the buffer holds. It is still run, so first is
    // written, but the step past it leaves the buffer and second stays 0.
    longer.hdr.size = 4096;
    EXPECT_EQ(CDx9Buffer().Add(longer).Add(CapsInto(&second)).Run(0), DDI_OK);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(second, 0u);
}

TEST_F(Dx9Ddi, EnumeratingOnAHighSlotGrowsTheTableAndLeavesItEmptyAndUnbound) {
    wchar_t text[64];
    uint32_t slotsDuring = 0, ownerDuring = 0, precisionDuring = 0;
    // The values are read in the middle of the enumeration, since the slot table and the owner are
    // back at 0 by the time Run returns.
    m_fake.onCall = [&](const char name[]) {
        if (std::string(name) == "GetAdapterIdentifier") {
            slotsDuring = Dx9DdiTestSlotCount();
            ownerDuring = Dx9DdiTestOwner();
            precisionDuring = OsFpuGetPrecision();
        }
    };
    // Starting from double precision makes both changes visible: to single during the call, and
    // back afterwards. The precision found here is restored below.
    const uint32_t precision = OsFpuSetPrecision(OS_FPU_PRECISION_DOUBLE);
    auto command = CapsInto(nullptr);
    command.text = text;
    command.textChars = 64;
    EXPECT_EQ(CDx9Buffer().Add(command).Run(5), DDI_OK);
    EXPECT_EQ(OsFpuGetPrecision(), OS_FPU_PRECISION_DOUBLE) << "the caller's precision comes back";
    OsFpuSetPrecision(precision);
    // The hook holds references to locals of this test, so it must not stay installed after them.
    m_fake.onCall = nullptr;
    // Slot 5 needs six entries, 0 to 5.
    EXPECT_EQ(slotsDuring, 6u);
    EXPECT_EQ(ownerDuring, OsThreadGetCurrentId());
    EXPECT_EQ(precisionDuring, OS_FPU_PRECISION_SINGLE);
    EXPECT_STREQ(text, L"Fake Adapter");
    EXPECT_EQ(Dx9DdiTestSlotCount(), 0u);
    EXPECT_EQ(Dx9DdiTestOwner(), 0u);
}

TEST_F(Dx9Ddi, TheBackEndBelongsToOneThreadWhileASlotIsInUse) {
    Open(0);
    EXPECT_EQ(Dx9DdiTestOwner(), OsThreadGetCurrentId());
    bool asserted = false;
    {
        CTestAssertCatcher catcher;
        // The assertion arrives as an exception and is caught inside the thread, because one that
        // leaves a thread's function ends the process.
        std::thread([&] {
            try {
                uint32_t caps = 0;
                CDx9Buffer().Add(CapsInto(&caps)).Run(0);
            } catch (const TestAssertion &) {
                asserted = true;
            }
        }).join();
    }
    EXPECT_TRUE(asserted);
    EXPECT_EQ(Close(0), DDI_OK);
    EXPECT_EQ(Dx9DdiTestOwner(), 0u);
    DdiResult other = DDI_UNKNOWN;
    uint32_t otherOwner = 0;
    std::thread([&] {
        other = Open(0);
        otherOwner = Dx9DdiTestOwner();
        Close(0);
    }).join();
    // The usual answer without a window. The other thread could take the back end over because
    // Close had cleared the owner.
    EXPECT_EQ(other, DDI_NO_DEVICE);
    EXPECT_NE(otherOwner, OsThreadGetCurrentId());
    EXPECT_EQ(Dx9DdiTestOwner(), 0u);
}

TEST_F(Dx9Ddi, ALostDeviceInAnOpenSceneSkipsTheWholeBatch) {
    Open(2);
    IDx9::DxDevice * device = Dx9DdiTestDevice(2);
    device->sceneOpen = 1;
    device->lost = 1;
    auto batch = Dx9Record<DdiCmdDrawBatch>(DDI_CMD_DRAW_BATCH);
    const auto inner = Dx9Record<DdiCmdBatchTextures>(DDI_CMD_BATCH_TEXTURES);
    // The total covers the batch record and both inner ones, so skipping it brings the walk
    // straight to the caps record.
    batch.total = sizeof(batch) + 2 * sizeof(inner);
    uint32_t caps = 0;
    EXPECT_EQ(CDx9Buffer().Add(batch).Add(inner).Add(inner).Add(CapsInto(&caps)).Run(2), DDI_OK);
    EXPECT_NE(caps, 0u) << "the walk goes on after the batch";
    // Outside a batch an inner record is a programming error.
    EXPECT_ASSERTS(CDx9Buffer().Add(inner).Run(2));
    Close(2);
}

TEST_F(Dx9Ddi, ReleasesGoByKind) {
    Open(0);
    // This slot has no perf object, and the kinds below must be accepted without one.
    ASSERT_FALSE(Dx9DdiTestDevice(0)->perf);
    for (uint32_t kind : {4u, 6u, 7u, 10u})
        EXPECT_EQ(CDx9Buffer().Add(Release(kind, 1)).Run(0), DDI_OK) << kind;
    EXPECT_ASSERTS(CDx9Buffer().Add(Release(5, 1)).Run(0));
    Close(0);
}

TEST_F(Dx9Ddi, AnOpenedSlotCopiesItsAdapterAndHoldsTheBindingUntilDestroyed) {
    EXPECT_EQ(Open(3, 0), DDI_NO_DEVICE);
    const IDx9::DxDevice * device = Dx9DdiTestDevice(3);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->slot, 3u);
    EXPECT_EQ(device->adapter.vendorId, 0x1234u);
    EXPECT_EQ(Dx9BindTestCount(), 1u);
    // No game window yet: nothing to apply, which is no failure.
    EXPECT_EQ(CDx9Buffer().Add(Dx9Record<DdiCmdWord>(DDI_CMD_APPLY_CHANGES)).Run(3), DDI_OK);
    // Slot 3 makes a table of four entries, 0 to 3.
    EXPECT_EQ(Dx9DdiTestSlotCount(), 4u);
    EXPECT_EQ(Close(3), DDI_OK);
    EXPECT_EQ(Dx9BindTestCount(), 0u);
    EXPECT_EQ(Dx9DdiTestSlotCount(), 0u);
    // Without Direct3D the opening answers 5; destroying the slot still balances the binding.
    FakeD3d9Install(nullptr);
    Dx9BindSetTestCreate([]() -> IDirect3D9 * { return nullptr; });
    EXPECT_EQ(Open(0), DDI_NO_D3D);
    // A failed opening still counts as one acquire, which is why Close has to follow it too.
    EXPECT_EQ(Dx9BindTestCount(), 1u);
    EXPECT_EQ(CDx9Buffer().Add(Dx9Record<DdiCmdWord>(DDI_CMD_APPLY_CHANGES)).Run(0), DDI_NO_D3D);
    EXPECT_EQ(Close(0), DDI_OK);
    EXPECT_EQ(Dx9BindTestCount(), 0u);
    EXPECT_EQ(EnumAdapter(0), DDI_NO_D3D);
    FakeD3d9Install(&m_fake);
}

} // namespace
