// The framework's calls in the controls' forms: an attached procedure's creation parameter and
// flags, the fixed command sends, and the icon lists' image-list calls.
#include "FrContentSupport.h"
#include "FrTestSupport.h"
#include "Engine/Frame/FrCtlCalls.h"
#include "Engine/Frame/FrImageList.h"
#include "Support/TestAssert.h"

namespace {

class FrameCtlCalls : public CFrameTest {};

TEST_F(FrameCtlCalls, AttachProcDataCreatesWithTheParameterAndFlags) {
    const FrameId frame = FrCreate(0, 0, 0, FrTestProc(0), 0, nullptr);
    // Drops the calls made while the frame was created, so the list holds only what the attaching
    // causes.
    FrTestCalls().clear();
    uint32_t flags = 0;
    // The flags are read from the message itself, during the call.
    FrTestSetup(1).onCall = [&flags](const FrameMsg * msg, uintptr_t, uintptr_t) {
        if (msg->message == FR_MSG_CREATE)
            flags = msg->flags;
    };
    const uint32_t index = FrAttachProcData(frame, 0x15, FrTestProc(1), 0x77);
    // The procedure given to FrCreate holds index 0.
    EXPECT_EQ(index, 1u);
    const std::vector<FrCall> creates = FrTestCallsOf(FR_MSG_CREATE);
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].proc, 1);
    EXPECT_EQ(creates[0].data, 0x77u);
    // The framework may add its own active bit to the caller's flags, so it is masked out; passing
    // that bit in asserts, as the last check shows.
    EXPECT_EQ(flags & ~FR_PROC_ACTIVE, 0x15u);
    EXPECT_ASSERTS(FrAttachProcData(frame, FR_PROC_ACTIVE, FrTestProc(2), 0));
}

TEST_F(FrameCtlCalls, FixedCommands) {
    const FrameId frame = FrCreate(0, 0, 0, FrTestProc(0), 0, nullptr);
    FrTestCalls().clear();
    FrSendCmd72Zero(frame);
    FrSendCmd75(frame, 5, 0);
    // Comparing the whole list also proves the order and that nothing else was sent.
    EXPECT_EQ(FrTestCalls(), (std::vector<FrCall>{{0, frame, 72, 0, 0}, {0, frame, 75, 5, 0}}));
}

class FrameCtlImageList : public CFrameDrawTest {};

TEST_F(FrameCtlImageList, FramesUpdateAndEntryTextures) {
    HFrameImageList list = FrCreateImageList(IMG_ARGB_8888, 7, 18, {24, 24});
    FrImageListAddFrame(list, IMG_ARGB_8888, 7, 0);
    // The list starts with one layer, and the added frame makes two.
    EXPECT_EQ(IFrame::ImageListOf(list).layerCount, 2u);
    FrImageListUpdate(list, 2, 0);
    EXPECT_EQ(IFrame::ImageListOf(list).extraFlags, 2u);
    const uint32_t entry = FrImageListAllocEntry(list);
    ImgBuffer * image = GrTestPattern(IMG_ARGB_8888, {32, 32}, 5);
    HGrTexture source = Keep(GrTextureCreate(image, IMG_ARGB_8888, {32, 32}, 1, GR_TEXTURE_TRANSFER));
    FrImageListSetEntry(list, entry, source, 0, 0, 0, 0);
    Vec2 size{}, origin{}, entrySize{}, entryOrigin{};
    HandleRec * texture = FrImageListGetEntryRect(list, entry, &size, &origin);
    // Only the size and origin are wanted from this call, so the handle it returns is closed at
    // once.
    HandleClose(FrImageListGetEntry(list, entry, &entrySize, &entryOrigin));
    EXPECT_EQ(size.x, entrySize.x);
    EXPECT_EQ(origin.y, entryOrigin.y);
    ASSERT_NE(texture, nullptr);
    // The entry's texture is the list's own page, not a copy.
    EXPECT_EQ(texture->object, IFrame::ImageListPage(IFrame::ImageListOf(list), 0, 0)->object);
    HandleClose(texture);
    HandleRec * composed = FrImageListGetTexture(list, entry, &size, &origin);
    ASSERT_NE(composed, nullptr);
    // The origin is half a texel of a 32-wide texture, 0.5 / 32 = 0.015625.
    EXPECT_FLOAT_EQ(origin.x, 0.5f / 32);
    HandleClose(composed);
    // The handles got from the list are closed on their own; this one releases the list itself.
    HandleClose(list);
}

} // namespace
