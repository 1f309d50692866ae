/*
 * Checks how a Gr device collects command records in its three buffers and sends them on a flush.
 * Records are reserved with GrDeviceAllocCommand, filled in place and sent by Flush; a recorder
 * stands at the receiving end, keeps what arrives, and can be told to answer with an error or to
 * run a handler while a record is being sent. The last test turns on the recorder itself and
 * checks that it reports malformed records.
 */
#include "Engine/Gr/Support/GrRecorder.h"
#include "Engine/Gr/GrDevInt.h"
#include "Support/TestAssert.h"

#include <gtest/gtest-spi.h>

namespace {

class GrCommand : public testing::Test {
protected:
    GrCommand() {
        m_handle = GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr);
        m_id = GrTestDeviceId(m_handle);
        GrDeviceSetDisplayMode(m_handle, GR_DISPLAY_WINDOWED);
        GrDeviceValidate(m_handle);
        // Whatever creating and validating the device sent is dropped, so the expected texts hold
        // only the test's own records.
        m_recorder.Clear();
    }
    ~GrCommand() override { HandleClose(m_handle); }

    bool Flush() { return IGrDev::Flush(IGrDev::FromId(m_id)); }

    // A record written through the public allocator, as the writers outside the device do.
    void Clear(uint32_t buffer, uint32_t argb) {
        // The pointer leads into the buffer itself, which may move when it grows, so the fields
        // are filled in before anything else is allocated.
        auto * clear = reinterpret_cast<DdiCmdClear *>(GrDeviceAllocCommand(m_id, buffer, sizeof(DdiCmdClear)));
        clear->hdr.type = DDI_CMD_CLEAR;
        clear->flags = 1;
        clear->argb = argb;
    }
    void Release(uint32_t buffer, uint32_t id) {
        auto * release = reinterpret_cast<DdiCmdReleaseResource *>(
            GrDeviceAllocCommand(m_id, buffer, sizeof(DdiCmdReleaseResource)));
        release->hdr.type = DDI_CMD_RELEASE_RESOURCE;
        release->kind = GR_KIND_GEOSET;
        release->id = id;
    }

    CGrRecorder m_recorder{DDI_BACKEND_DX9};
    HGrDevice   m_handle;
    uint32_t    m_id;
};

} // namespace

TEST_F(GrCommand, EmptyBuffersSendNothing) {
    EXPECT_TRUE(Flush());
    EXPECT_TRUE(m_recorder.Calls().empty());
}

// Buffer 0 goes before buffer 2 although its record was written second. Its DDI_FAILED, shown as
// 7, is overridden by the 0 that buffer 2 returns, so the flush succeeds.
TEST_F(GrCommand, BuffersGoInOrderAndTheLastOneSentGivesTheAnswer) {
    Clear(DDI_BUFFER_MAIN, 0xff000000);
    Release(DDI_BUFFER_RELEASE, 5);
    m_recorder.Answer(DDI_CMD_RELEASE_RESOURCE, DDI_FAILED);
    EXPECT_TRUE(Flush());
    EXPECT_EQ(m_recorder.Text(), "b0 RELEASE_RESOURCE kind=4 id=5\nb0 -> 7\n"
                                 "b2 CLEAR flags=0x1 argb=0xff000000\nb2 -> 0\n");
    m_recorder.Clear();
    // Now buffer 0 is the only one with a record, so its failure is the flush's result. The answer
    // set above is still in force: clearing the recorder drops the calls, not the answers.
    Release(DDI_BUFFER_RELEASE, 6);
    EXPECT_FALSE(Flush());
    // A lost device and a requested reset are no failures.
    m_recorder.Answer(DDI_CMD_CLEAR, DDI_RESET);
    Clear(DDI_BUFFER_MAIN, 0);
    EXPECT_TRUE(Flush());
    EXPECT_EQ(m_recorder.Calls().back().bytes.size(), sizeof(DdiCmdClear));
}

TEST_F(GrCommand, RecordsAppendedDuringASendMoveToTheNextBuffer) {
    bool once = true;
    // Buffer 2 while it is sent: the next flush's buffer 0.
    m_recorder.OnRecord(DDI_CMD_CLEAR, [&](uint32_t, const DdiCommand &) {
        // Only the first CLEAR appends another; the appended one goes out in the second flush and
        // must leave nothing for a third.
        if (once)
            Clear(DDI_BUFFER_MAIN, 0x2);
        once = false;
    });
    // Buffer 0 while it is sent: buffer 1 of the same flush. Buffer 0 after it was sent: the next flush.
    m_recorder.OnRecord(DDI_CMD_RELEASE_RESOURCE, [&](uint32_t, const DdiCommand & command) {
        uint32_t id = reinterpret_cast<const DdiCmdReleaseResource &>(command).id;
        if (id == 1)
            Release(DDI_BUFFER_RELEASE, 2);
        if (id == 2)
            Release(DDI_BUFFER_RELEASE, 3);
    });
    // Id 1 in buffer 0 adds id 2, which goes out in buffer 1 and adds id 3; then CLEAR 0x1 in
    // buffer 2 adds CLEAR 0x2. Id 3 was appended before CLEAR 0x2, and the second flush sends both
    // from buffer 0 in that order.
    Release(DDI_BUFFER_RELEASE, 1);
    Clear(DDI_BUFFER_MAIN, 0x1);
    EXPECT_TRUE(Flush());
    EXPECT_EQ(m_recorder.Text(), "b0 RELEASE_RESOURCE kind=4 id=1\nb0 -> 0\n"
                                 "b1 RELEASE_RESOURCE kind=4 id=2\nb1 -> 0\n"
                                 "b2 CLEAR flags=0x1 argb=0x1\nb2 -> 0\n");
    m_recorder.Clear();
    EXPECT_TRUE(Flush());
    EXPECT_EQ(m_recorder.Text(), "b0 RELEASE_RESOURCE kind=4 id=3\nb0 CLEAR flags=0x1 argb=0x2\nb0 -> 0\n");
    m_recorder.Clear();
    EXPECT_TRUE(Flush());
    EXPECT_EQ(m_recorder.Text(), "");
}

TEST_F(GrCommand, MisuseIsFatal) {
    EXPECT_ASSERTS(GrDeviceAllocCommand(m_id, 3, sizeof(DdiCmdClear)));
    EXPECT_ASSERTS(GrDeviceAllocCommand(m_id + 1, 0, sizeof(DdiCmdClear)));
    EXPECT_ASSERTS(GrDeviceAllocCommand(m_id, 0, 6));
    // The flag proves that the handler ran; had the CLEAR not been sent, the check inside it would
    // have been skipped without a failure.
    bool asserted = false;
    m_recorder.OnRecord(DDI_CMD_CLEAR, [&](uint32_t, const DdiCommand &) {
        // A flush may not start while one runs.
        EXPECT_ASSERTS(Flush());
        asserted = true;
    });
    Clear(DDI_BUFFER_MAIN, 0);
    Flush();
    EXPECT_TRUE(asserted);
}

// Every record type written at its own size, read back by the recorder's independent field tables.
TEST_F(GrCommand, EveryRecordHasTheSizeOfItsFields) {
    struct Case {
        uint32_t type;
        uint32_t bytes;
        uint32_t buffer;
        uint32_t count;  // clip planes or touched words
    };
    // Each row names a buffer in which the recorder accepts that type. Two clip planes add 16
    // bytes each to their header, and TOUCH_TEXTURES is tried with an odd and an even number of
    // words.
    const Case cases[] = {
        {DDI_CMD_CLEAR, sizeof(DdiCmdClear), 2, 0},
        {DDI_CMD_SET_CLIP_PLANES, sizeof(DdiCmdSetClipPlanes) + 16 * 2, 2, 2},
        {DDI_CMD_DESTROY_WINDOW, sizeof(DdiCommand), 2, 0},
        {DDI_CMD_COPY_BACK_BUFFER, sizeof(DdiCmdId), 2, 0},
        {DDI_CMD_SET_CURSOR, sizeof(DdiCmdSetCursor), 2, 0},
        {DDI_CMD_DISABLE_FEATURES, sizeof(DdiCmdWord), 2, 0},
        {DDI_CMD_GET_DEVICE_INFO, sizeof(DdiCmdGetDeviceInfo), 2, 0},
        {DDI_CMD_GET_WINDOW, sizeof(DdiCmdGetWindow), 2, 0},
        {DDI_CMD_SET_FOG, sizeof(DdiCmdSetFog), 2, 0},
        {DDI_CMD_SET_FOG_RANGE, sizeof(DdiCmdSetFogRange), 2, 0},
        {DDI_CMD_IME_CONTROL, sizeof(DdiCmdImeControl), 2, 0},
        {DDI_CMD_CREATE_DEVICE, sizeof(DdiCmdCreateDevice), 2, 0},
        {DDI_CMD_ENABLE_PERF_HUD, sizeof(DdiCmdWord), 1, 0},
        {DDI_CMD_PRESENT, sizeof(DdiCmdWord), 2, 0},
        {DDI_CMD_READ_BACK_BUFFER, sizeof(DdiCmdReadBackBuffer), 2, 0},
        {DDI_CMD_APPLY_CHANGES, sizeof(DdiCmdWord), 2, 0},
        {DDI_CMD_SET_RENDER_TARGET, sizeof(DdiCmdSetRenderTarget), 2, 0},
        {DDI_CMD_SET_VIEWPORT, sizeof(DdiCmdSetViewport), 2, 0},
        {DDI_CMD_RELEASE_RESOURCE, sizeof(DdiCmdReleaseResource), 0, 0},
        {DDI_CMD_SET_LIGHT, sizeof(DdiCmdSetLight), 2, 0},
        {DDI_CMD_PERF_GRAPH_DATA, sizeof(DdiCmdPerfGraphData), 2, 0},
        {DDI_CMD_PREPARE_MATERIAL, sizeof(DdiCmdId), 2, 0},
        {DDI_CMD_TOUCH_TEXTURES, DdiCmdTouchTextures::Bytes(3), 1, 3},
        {DDI_CMD_TOUCH_TEXTURES, DdiCmdTouchTextures::Bytes(4), 1, 4},
        {DDI_CMD_UPDATE_TEXTURE, sizeof(DdiCmdUpdateTexture), 1, 0},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        DdiCommand * command = GrDeviceAllocCommand(m_id, c.buffer, c.bytes);
        command->type = c.type;
        // The length of these two types depends on a count stored in the record, so it has to
        // agree with the bytes reserved above.
        if (c.type == DDI_CMD_SET_CLIP_PLANES)
            reinterpret_cast<DdiCmdSetClipPlanes *>(command)->count = c.count;
        if (c.type == DDI_CMD_TOUCH_TEXTURES)
            reinterpret_cast<DdiCmdTouchTextures *>(command)->words = c.count;
        // Create-device hands over the table, which the recorder copies.
        if (c.type == DDI_CMD_CREATE_DEVICE)
            reinterpret_cast<DdiCmdCreateDevice *>(command)->callbacks = &m_recorder.Table();
        Flush();
        EXPECT_EQ(m_recorder.Calls().size(), 1u);
        m_recorder.Clear();
    }
    // A draw batch: one header whose total covers its inner records.
    GrDeviceAllocCommand(m_id, DDI_BUFFER_MAIN, sizeof(DdiCmdDrawBatch));
    // The inner records directly follow the header, since all go into the main buffer one after
    // another; total adds up the header and the three sizes.
    uint32_t inner[] = {DDI_CMD_BATCH_TEXTURES, DDI_CMD_BATCH_MATERIAL, DDI_CMD_BATCH_GEOSET_PART};
    uint32_t sizes[] = {sizeof(DdiCmdBatchTextures), sizeof(DdiCmdBatchMaterial), sizeof(DdiCmdBatchPart)};
    uint32_t total = sizeof(DdiCmdDrawBatch);
    for (int i = 0; i < 3; ++i) {
        GrDeviceAllocCommand(m_id, DDI_BUFFER_MAIN, sizes[i])->type = inner[i];
        total += sizes[i];
    }
    // The buffer may have moved while it grew.
    auto * batch = reinterpret_cast<DdiCmdDrawBatch *>(IGrDev::FromId(m_id)->buffers[DDI_BUFFER_MAIN].Data());
    // The header is at the head of the buffer only because the flushes above have emptied it.
    batch->hdr.type = DDI_CMD_DRAW_BATCH;
    batch->total = total;
    // A CLEAR behind the batch is read correctly only if total leads exactly to the end of the
    // inner records.
    Clear(DDI_BUFFER_MAIN, 0);
    Flush();
    ASSERT_EQ(m_recorder.Lines().size(), 3u);
    EXPECT_TRUE(m_recorder.Lines()[0].starts_with("b2 DRAW_BATCH ambient=0x0 total="));
    EXPECT_NE(m_recorder.Lines()[0].find("| BATCH_TEXTURES collage=0 depth=0 | BATCH_MATERIAL material=0 flags=0x0 "
                                         "| BATCH_GEOSET_PART model=0"),
              std::string::npos);
    EXPECT_EQ(m_recorder.Lines()[1], "b2 CLEAR flags=0x1 argb=0x0");
}

// The recorder itself: what it must refuse.
namespace {

// SendBad is a free function without access to the fixture, so the test has to store the device id
// here first.
uint32_t s_id;

void SendBad(uint32_t buffer, uint32_t type, uint32_t bytes) {
    GrDeviceAllocCommand(s_id, buffer, bytes)->type = type;
    IGrDev::Flush(IGrDev::FromId(s_id));
}

} // namespace

TEST_F(GrCommand, TheRecorderRefusesWrongSizesTypesAndPlaces) {
    s_id = m_id;
    // EXPECT_NONFATAL_FAILURE passes only if the statement causes exactly one non-fatal failure
    // whose message contains the text, so the recorder has to complain once for each bad record.
    EXPECT_NONFATAL_FAILURE(SendBad(2, DDI_CMD_CLEAR, sizeof(DdiCmdClear) + 8), "CLEAR: size");
    EXPECT_NONFATAL_FAILURE(SendBad(2, 19, 8), "record of no type: 19");
    EXPECT_NONFATAL_FAILURE(SendBad(2, 31, 8), "record of no type: 31");
    EXPECT_NONFATAL_FAILURE(SendBad(2, DDI_CMD_RELEASE_RESOURCE, sizeof(DdiCmdReleaseResource)),
                            "RELEASE_RESOURCE in the wrong place");
    EXPECT_NONFATAL_FAILURE(SendBad(0, DDI_CMD_CLEAR, sizeof(DdiCmdClear)), "CLEAR in the wrong place");
    EXPECT_NONFATAL_FAILURE(SendBad(2, DDI_CMD_BATCH_MATERIAL, sizeof(DdiCmdBatchMaterial)),
                            "BATCH_MATERIAL in the wrong place");
    EXPECT_NONFATAL_FAILURE(SendBad(2, DDI_CMD_ENUM_ADAPTER, sizeof(DdiCmdEnumAdapter)),
                            "ENUM_ADAPTER in the wrong place");
}
