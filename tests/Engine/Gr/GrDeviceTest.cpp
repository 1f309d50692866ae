/*
 * Drives the graphics device layer against a recording back end and checks the commands it sends,
 * the settings it keeps and the callback table the back end reads through. The fixture owns one
 * recorder and the devices a test creates; a test scripts the recorder's answers, acts on a device
 * and compares the recorded text with a literal stream. Setters leave work pending and a later
 * validation or option read sends it, so a device has to be settled and the recorder cleared
 * before a stream is compared. Closing a device is recorded as well.
 */
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/Support/GrRecorder.h"
#include "Support/TestAssert.h"

#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace {

class GrDev : public testing::Test {
protected:
    // The body runs before the members are destroyed, so the recorder is still there to take the
    // destroy command of each device left open.
    ~GrDev() override {
        for (HGrDevice handle : m_handles)
            HandleClose(handle);
    }

    // Tracks only a handle that exists, so a refused creation leaves nothing for the destructor to
    // close. The adapter is 0 throughout.
    HGrDevice Create(int32_t backEnd = DDI_BACKEND_DX9, HGrDevice shareFrom = nullptr) {
        HGrDevice handle = GrDeviceCreate(backEnd, 0, shareFrom);
        if (handle)
            m_handles.push_back(handle);
        return handle;
    }

    // Forgets the handle before closing it; otherwise the destructor would close it a second time.
    void Close(HGrDevice handle) {
        std::erase(m_handles, handle);
        HandleClose(handle);
    }

    // A device in windowed mode with nothing pending, and an empty recording.
    HGrDevice CreateSettled() {
        HGrDevice handle = Create();
        // The mode switch stays pending until the validation below sends it. Clearing the recorder
        // afterwards drops the creation and the switch, so a test's stream starts with its own
        // commands.
        GrDeviceSetDisplayMode(handle, GR_DISPLAY_WINDOWED);
        EXPECT_TRUE(GrDeviceValidate(handle));
        m_recorder.Clear();
        return handle;
    }

    CGrRecorder            m_recorder{DDI_BACKEND_DX9};
    std::vector<HGrDevice> m_handles;
};

} // namespace

TEST_F(GrDev, CreationSendsOneMainFlushAndTheBackEndReadsThroughTheTable) {
    HGrDevice handle = Create();
    ASSERT_TRUE(handle);
    EXPECT_EQ(m_recorder.Text(), "b2 CREATE_DEVICE adapter=0 table=set\nb2 -> 0\n");
    EXPECT_EQ(GrDeviceGetBackEnd(handle), DDI_BACKEND_DX9);
    EXPECT_TRUE(GrDeviceExists());
    const DdiCallbacks & table = m_recorder.Table();
    uint32_t id = GrTestDeviceId(handle);
    // 77 is a marker: the lookup below answers false while no mode is chosen, and the unchanged 77
    // shows that a false answer leaves the output alone.
    uint32_t value = 77;
    EXPECT_FALSE(table.deviceGetDisplayMode(id, &value));
    EXPECT_EQ(value, 77u);
    EXPECT_STREQ(table.deviceGetTitle(id), "Untitled");
    EXPECT_EQ(table.deviceGetWindowHandle(id), nullptr);
    // Options are read in the current mode only.
    EXPECT_ASSERTS(table.deviceGetOption(id, GR_OPT_SHADER_LEVEL, &value));
    const float * constants = nullptr;
    table.deviceGetShaderConstants(id, &value, &constants);
    EXPECT_EQ(value, 0u);
    table.trace("ignored %d", 1);
    // Ids of no object fail in the geometry and model entries too.
    EXPECT_ASSERTS(table.geometryGetIndexCount(12345));
    EXPECT_ASSERTS(table.modelGetInfo(12345));

    GrDeviceSetTitle(handle, L"Ov test");
    // The switch is not yet applied when the table is read below. The callbacks show the new mode
    // and title at once, without a validation.
    GrDeviceSetDisplayMode(handle, GR_DISPLAY_WINDOWED);
    EXPECT_STREQ(table.deviceGetTitle(id), "Ov test");
    EXPECT_TRUE(table.deviceGetDisplayMode(id, &value));
    EXPECT_EQ(value, GR_DISPLAY_WINDOWED);
    EXPECT_TRUE(table.deviceGetOption(id, GR_OPT_SHADER_LEVEL, &value));
    EXPECT_EQ(value, 3u);
    // The marker again: windowed mode has a shader level of 3 but no antialias value yet, so this
    // lookup fails and must not write.
    value = 77;
    EXPECT_FALSE(table.deviceGetOption(id, GR_OPT_ANTIALIAS, &value));
    EXPECT_EQ(value, 77u);

    // What the back end writes, with and without notification.
    table.deviceSetOption(id, GR_DISPLAY_WINDOWED, GR_OPT_WIDTH, 800, false);
    // Notification is asked for here, but the option belongs to a mode that is not current. The
    // validation and the clear below remove everything still pending from the title and the first
    // switch.
    table.deviceSetOption(id, GR_DISPLAY_FULLSCREEN, GR_OPT_CAPS, 0x40, true);
    EXPECT_TRUE(GrDeviceValidate(handle));
    m_recorder.Clear();
    // Windowed is already the current mode, so even with notification nothing is marked and the
    // stream stays empty.
    table.deviceSetDisplayMode(id, GR_DISPLAY_WINDOWED, true);
    EXPECT_TRUE(GrDeviceValidate(handle));
    EXPECT_EQ(m_recorder.Text(), "");
    // A notified change in the current mode marks bit 0x100. The option read on the next line
    // sends it, which accounts for the single apply in the stream compared below.
    table.deviceSetOption(id, GR_DISPLAY_WINDOWED, GR_OPT_ANTIALIAS, 4, true);
    EXPECT_EQ(GrDeviceGetOption(handle, GR_OPT_WIDTH), 800u);
    EXPECT_EQ(GrDeviceGetModeOption(handle, GR_DISPLAY_FULLSCREEN, GR_OPT_CAPS), 0x40u);
    // Without notification the mode changes but no work is marked, so no second apply shows up in
    // the stream.
    table.deviceSetDisplayMode(id, GR_DISPLAY_FULLSCREEN, false);
    EXPECT_EQ(GrDeviceGetDisplayMode(handle), GR_DISPLAY_FULLSCREEN);
    EXPECT_EQ(m_recorder.Text(), "b2 APPLY_CHANGES mask=0x100\nb2 -> 0\n");

    // A reset reported by the back end has to move the flush count by exactly one, so the earlier
    // count is taken first.
    uint32_t stamp = GrDeviceGetFlushCount(handle);
    table.deviceNotifyReset(id);
    EXPECT_EQ(GrDeviceGetFlushCount(handle), stamp + 1);
}

TEST_F(GrDev, TheStubRefusesAndARefusedDeviceIsDestroyedAgain) {
    // The real stub refuses creation. No default device may remain, and the queries on a null
    // handle then give their answers for no device instead of asserting.
    EXPECT_FALSE(Create(DDI_BACKEND_STUB));
    EXPECT_FALSE(GrDeviceExists());
    EXPECT_EQ(GrDeviceGetDisplayMode(nullptr), GR_DISPLAY_NONE);
    EXPECT_EQ(GrDeviceGetBackEnd(nullptr), 3);

    // The scripted refusal is the 4 in the stream. The layer sends the destroy itself, within the
    // failed creation, since the caller gets no handle to close.
    m_recorder.Answer(DDI_CMD_CREATE_DEVICE, DDI_NO_DEVICE);
    EXPECT_FALSE(Create());
    EXPECT_EQ(m_recorder.Text(), "b2 CREATE_DEVICE adapter=0 table=set\nb2 -> 4\nb2 DESTROY_DEVICE\nb2 -> 0\n");
    EXPECT_FALSE(GrDeviceExists());
}

TEST_F(GrDev, ProbingTakesTheFirstKindThatAnswersWithoutTheReferenceBit) {
    struct Case {
        std::optional<DdiResult> stubAnswer;  // none: the real stub
        uint32_t                 stubCaps;
        DdiResult                dx9Answer;
        uint32_t                 dx9Caps;
        int32_t                  chosen;
    };
    // The stub is preferred when it answers without the reference bit, and DX9 is the choice in
    // the other rows. In the fourth row both kinds fail, and in the fifth both carry the bit (the
    // stub with 0x2 besides); both rows still end at DX9.
    const Case cases[] = {
        {std::nullopt, 0, DDI_OK, 0, DDI_BACKEND_DX9},
        {DDI_OK, 0, DDI_OK, 0, DDI_BACKEND_STUB},
        {DDI_OK, GR_CAP_REFERENCE, DDI_OK, 0, DDI_BACKEND_DX9},
        {DDI_NO_D3D, 0, DDI_NO_D3D, 0, DDI_BACKEND_DX9},
        {DDI_OK, GR_CAP_REFERENCE | 0x2, DDI_OK, GR_CAP_REFERENCE, DDI_BACKEND_DX9},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << "stub " << (c.stubAnswer ? int(*c.stubAnswer) : -1) << " dx9 "
                                        << c.dx9Answer << " caps " << c.dx9Caps);
        // Declared ahead of the devices and alive for one row. The devices are closed at the end
        // of the row, before this recorder goes away.
        std::optional<CGrRecorder> stub;
        if (c.stubAnswer) {
            stub.emplace(DDI_BACKEND_STUB);
            stub->Answer(DDI_CMD_ENUM_ADAPTER, *c.stubAnswer);
            stub->ScriptAdapter({0, 0, c.stubCaps, 0, 0, 0, 0});
        }
        m_recorder.Clear();
        m_recorder.Answer(DDI_CMD_ENUM_ADAPTER, c.dx9Answer);
        m_recorder.ScriptAdapter({0, 0, c.dx9Caps, 0, 0, 0, 0});
        HGrDevice first = Create(DDI_BACKEND_PROBE);
        ASSERT_TRUE(first);
        // The second probe must reuse the answer of the first, so the count below is one question
        // for two devices.
        HGrDevice second = Create(DDI_BACKEND_PROBE);
        EXPECT_EQ(GrDeviceGetBackEnd(first), c.chosen);
        EXPECT_EQ(GrDeviceGetBackEnd(second), c.chosen);
        // Asked once, only for the capability flags, directly on slot 0.
        const CGrRecorder & asked = stub && c.chosen == DDI_BACKEND_STUB ? *stub : m_recorder;
        EXPECT_EQ(asked.Lines().front(), "d ENUM_ADAPTER adapter=0 chars=0 text=0 caps=set memory=0");
        EXPECT_EQ(asked.Calls().front().slot, 0u);
        // Counts the questions to the chosen kind only. A stub that was asked and passed over has
        // its own recorder, which is not looked at here.
        size_t asks = 0;
        for (const std::string & line : asked.Lines())
            asks += line.starts_with("d ENUM_ADAPTER");
        EXPECT_EQ(asks, 1u);
        // With both devices closed, the next row starts with none and must ask again, as its own
        // count of one requires.
        Close(second);
        Close(first);
    }
}

TEST_F(GrDev, CreationOffAnInteractiveThreadAsserts) {
    // A context without the interactive flag. It is taken off the thread before it is destroyed,
    // so the thread never points at a destroyed context.
    PropContext * context = PropContextCreate(0);
    PropSetContext(context);
    TestAssertion failure = TestCatchAssert([] { GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr); });
    PropSetContext(nullptr);
    PropContextDestroy(context);
    EXPECT_EQ(failure.expression, "PropIsInteractive()");
    // The assertion comes before any traffic: not even an adapter question reached the back end.
    EXPECT_TRUE(m_recorder.Calls().empty());
}

TEST_F(GrDev, OptionsAndModesMarkWhatTheBackEndMustRedo) {
    struct Case {
        const char *                     name;
        std::function<bool(HGrDevice)> act;  // answers what the last validation answered
        const char *                     stream;
    };
    // Each row gives the stream that one action causes on a settled windowed device. Option 3
    // marks 0x10, option 4 marks 0x20 and option 5 marks 0x100. Window state marks three bits,
    // 0x80000, 0x2000 and 0x400, which make 0x82400. A mode switch marks every bit except 0x80000,
    // hence 0xfff7ffff.
    const Case cases[] = {
        {"another mode's option", [](HGrDevice h) { GrDeviceSetModeOption(h, GR_DISPLAY_FULLSCREEN, 5, 4);
                                                     return GrDeviceValidate(h); }, ""},
        {"current mode's option", [](HGrDevice h) { GrDeviceSetModeOption(h, GR_DISPLAY_WINDOWED, 5, 4);
                                                     return GrDeviceValidate(h); },
         "b2 APPLY_CHANGES mask=0x100\nb2 -> 0\n"},
        {"window state", [](HGrDevice h) { GrDeviceSetModeOption(h, GR_DISPLAY_WINDOWED, 16, 1);
                                            return GrDeviceValidate(h); },
         "b2 APPLY_CHANGES mask=0x82400\nb2 -> 0\n"},
        {"an option without a change bit", [](HGrDevice h) { GrDeviceSetModeOption(h, GR_DISPLAY_WINDOWED, 22, 60);
                                                              return GrDeviceValidate(h); }, ""},
        {"switch", [](HGrDevice h) { GrDeviceSetDisplayMode(h, GR_DISPLAY_FULLSCREEN);
                                      return GrDeviceValidate(h); },
         "b2 APPLY_CHANGES mask=0xfff7ffff\nb2 -> 0\n"},
        {"same mode", [](HGrDevice h) { GrDeviceSetDisplayMode(h, GR_DISPLAY_WINDOWED);
                                         return GrDeviceValidate(h); }, ""},
        {"title", [](HGrDevice h) { GrDeviceSetTitle(h, L"x");
                                     return GrDeviceValidate(h); },
         "b2 APPLY_CHANGES mask=0x10000\nb2 -> 0\n"},
        {"a read applies", [](HGrDevice h) { GrDeviceSetModeOption(h, GR_DISPLAY_WINDOWED, 3, 60);
                                              return GrDeviceGetOption(h, 3) == 60; },
         "b2 APPLY_CHANGES mask=0x10\nb2 -> 0\n"},
        {"a refused apply is resent", [](HGrDevice h) {
             // The first validation is refused and answers false, the second sends the same 0x20
             // again, and the third finds nothing left to send. That is why the stream ends after
             // two applies.
             GrDeviceSetModeOption(h, GR_DISPLAY_WINDOWED, 4, 0x18000);
             bool refused = !GrDeviceValidate(h);
             return refused && GrDeviceValidate(h) && GrDeviceValidate(h); },
         "b2 APPLY_CHANGES mask=0x20\nb2 -> 1\nb2 APPLY_CHANGES mask=0x20\nb2 -> 0\n"},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        HGrDevice handle = CreateSettled();
        int applies = 0;
        // Sets the answer while the command is being recorded, so it applies to that same command.
        // Only the row with "refused" in its name has its first apply turned down.
        m_recorder.OnRecord(DDI_CMD_APPLY_CHANGES, [&](uint32_t, const DdiCommand &) {
            m_recorder.Answer(DDI_CMD_APPLY_CHANGES, ++applies == 1 && std::strstr(c.name, "refused")
                                                         ? DDI_NOT_APPLIED : DDI_OK);
        });
        EXPECT_TRUE(c.act(handle));
        EXPECT_EQ(m_recorder.Text(), c.stream);
        // The callback holds references to the locals of this round, so it is removed before they
        // go out of scope and before the close sends another command.
        m_recorder.OnRecord(DDI_CMD_APPLY_CHANGES, nullptr);
        m_recorder.Answer(DDI_CMD_APPLY_CHANGES, DDI_OK);
        Close(handle);
        m_recorder.Clear();
    }
    HGrDevice handle = CreateSettled();
    // These options cannot be set by a caller. The attempts below with no mode, an option index
    // equal to the count and a null title are misuses too, and the reads after them show that
    // nothing was stored.
    for (uint32_t option : {23u, 24u, 26u})
        EXPECT_ASSERTS(GrDeviceSetModeOption(handle, GR_DISPLAY_WINDOWED, option, 1));
    EXPECT_ASSERTS(GrDeviceSetModeOption(handle, GR_DISPLAY_NONE, 5, 1));
    EXPECT_ASSERTS(GrDeviceSetDisplayMode(handle, GR_DISPLAY_NONE));
    EXPECT_ASSERTS(GrDeviceGetOption(handle, GR_OPTION_COUNT));
    EXPECT_ASSERTS(GrDeviceSetTitle(handle, nullptr));
    EXPECT_EQ(GrDeviceGetOption(handle, GR_OPT_ANTIALIAS), 0u);
    EXPECT_EQ(GrDeviceGetShaderLevel(GrTestDeviceId(handle)), 3u);
}

TEST_F(GrDev, ValuesTheBackEndStoresBackAreReadAfterTheApply) {
    // The second word comes back as the vendor id and the last as the video memory, 256 << 20
    // bytes. Both scripts must be in place before the creation and the switch that read them.
    m_recorder.ScriptAdapter({0x1234, 0x10de, 0x2e, 1, 2, 60, 256u << 20});
    m_recorder.ScriptBackBuffer(32, 1024, 768);
    HGrDevice handle = Create();
    GrDeviceSetModeOption(handle, GR_DISPLAY_FULLSCREEN, GR_OPT_COLOR_DEPTH, 24);
    GrDeviceSetDisplayMode(handle, GR_DISPLAY_FULLSCREEN);
    // 24 was asked for and 32 is read: the read first applies the pending switch, the back end
    // stores the depth of its real buffer, and only then is the value taken. The width of 1024 was
    // never set by the test.
    EXPECT_EQ(GrDeviceGetOption(handle, GR_OPT_COLOR_DEPTH), 32u);
    EXPECT_EQ(GrDeviceGetOption(handle, GR_OPT_WIDTH), 1024u);
    // Windowed and hidden were never current on this device, yet they hold these adapter words as
    // well.
    EXPECT_EQ(GrDeviceGetModeOption(handle, GR_DISPLAY_WINDOWED, GR_OPT_VIDEO_MEMORY), 256u << 20);
    EXPECT_EQ(GrDeviceGetModeOption(handle, GR_DISPLAY_HIDDEN, GR_OPT_VENDOR_ID), 0x10deu);
    // No mode was chosen at creation: the per-mode adapter words waited for one.
    EXPECT_EQ(GrDeviceGetOption(handle, GR_OPT_CAPS), 0u);
}

TEST_F(GrDev, ASharedDeviceStartsWithTheOthersSettings) {
    HGrDevice first = Create();
    GrDeviceSetModeOption(first, GR_DISPLAY_FULLSCREEN, GR_OPT_WIDTH, 1280);
    GrDeviceSetModeOption(first, GR_DISPLAY_WINDOWED, GR_OPT_ANTIALIAS, 2);
    GrDeviceSetDisplayMode(first, GR_DISPLAY_WINDOWED);
    GrDeviceSetTitle(first, L"Shared");
    HGrDevice second = Create(DDI_BACKEND_DX9, first);
    const DdiCallbacks & table = m_recorder.Table();
    uint32_t id = GrTestDeviceId(second);
    uint32_t value = 0;
    // The table is read before any option read on the second device, so the copied settings must
    // be there from creation.
    EXPECT_TRUE(table.deviceGetOption(id, GR_OPT_ANTIALIAS, &value));
    EXPECT_EQ(value, 2u);
    // A width of 1280 exists, but under fullscreen. The table looks in the current mode, windowed,
    // and finds none; the read by mode below finds it.
    EXPECT_FALSE(table.deviceGetOption(id, GR_OPT_WIDTH, &value));
    EXPECT_EQ(GrDeviceGetModeOption(second, GR_DISPLAY_FULLSCREEN, GR_OPT_WIDTH), 1280u);
    EXPECT_EQ(GrDeviceGetDisplayMode(second), GR_DISPLAY_WINDOWED);
    EXPECT_STREQ(table.deviceGetTitle(id), "Shared");
    // The first stays the default.
    EXPECT_EQ(GrDeviceGetModeOption(nullptr, GR_DISPLAY_FULLSCREEN, GR_OPT_WIDTH), 1280u);
}

TEST_F(GrDev, DestroyingTheDefaultDeviceLeavesNone) {
    HGrDevice first = Create();
    HGrDevice second = Create();
    // Gives the second device a value of its own, so the reads below can tell which device
    // answered.
    GrDeviceSetModeOption(second, GR_DISPLAY_WINDOWED, GR_OPT_WIDTH, 640);
    m_recorder.Clear();
    Close(first);
    EXPECT_EQ(m_recorder.Text(), "b2 DESTROY_DEVICE\nb2 -> 0\n");
    // The second device is not promoted when the default goes away. It still works through its
    // handle, but a null handle reaches it only after it is made the default explicitly.
    EXPECT_FALSE(GrDeviceExists());
    EXPECT_EQ(GrDeviceGetDisplayMode(nullptr), GR_DISPLAY_NONE);
    EXPECT_ASSERTS(GrDeviceGetOption(nullptr, GR_OPT_WIDTH));
    EXPECT_ASSERTS(GrDeviceValidate(nullptr));
    EXPECT_EQ(GrDeviceGetModeOption(second, GR_DISPLAY_WINDOWED, GR_OPT_WIDTH), 640u);
    GrDeviceSetDefault(second);
    EXPECT_TRUE(GrDeviceExists());
    EXPECT_EQ(GrDeviceGetModeOption(nullptr, GR_DISPLAY_WINDOWED, GR_OPT_WIDTH), 640u);
}

TEST_F(GrDev, TheWindowAndTheAdapterComeFromTheBackEnd) {
    HGrDevice handle = CreateSettled();
    // A made-up pointer: the test only compares it and never uses it as a window.
    auto * window = reinterpret_cast<OsWindow>(uintptr_t(0x1234));
    m_recorder.SetWindow(window);
    EXPECT_EQ(GrDeviceGetWindow(handle), window);
    EXPECT_EQ(m_recorder.Text(), "b2 GET_WINDOW window=set\nb2 -> 0\n");

    m_recorder.ScriptAdapter({0, 0, 0x2e, 0, 0, 0, 64u << 20});
    // Starting at 1, with a letter in the text, lets the refused call below prove that it clears
    // all three outputs instead of leaving old values.
    uint32_t caps = 1;
    uint32_t memory = 1;
    wchar_t text[8] = L"x";
    EXPECT_TRUE(GrDeviceEnumAdapter(DDI_BACKEND_DX9, 0, 8, text, &caps, &memory));
    EXPECT_EQ(caps, 0x2eu);
    EXPECT_EQ(memory, 64u << 20);
    EXPECT_FALSE(GrDeviceEnumAdapter(DDI_BACKEND_STUB, 0, 8, text, &caps, &memory));
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(caps, 0u);
    EXPECT_EQ(memory, 0u);
}
