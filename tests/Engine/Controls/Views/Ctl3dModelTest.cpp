// Tests of the Views folder: the view control and the 3-D model views.
// The 3-D model view on the recording device: the generator's textured box in an archive of the
// test's own, drawn on the frame's cache draw; its batches told apart by the eye of the view they
// name; commands shown only at the next draw; a sequence started in one of two views, seen in its
// bone pose; the light; a light record of intensities 0; a missing and a damaged file.
#include "Engine/Controls/CtlTestSupport.h"
#include "AgentView/AvTestSupport.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/Views/Ctl3dModel.h"
#include "Engine/Events/Evt.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Image/ImgFmt.h"

#include <cmath>
#include <map>
#include <optional>
#include <string>

namespace {

// The bytes run red, green, blue: the light test passes RED at intensity 1 and finds r=1 with g
// and b at 0 in the recorded command.
constexpr uint8_t WHITE[3] = {255, 255, 255}, RED[3] = {255, 0, 0};
constexpr uint32_t NO_FILE = 0x1e6ff, DAMAGED_FILE = 0x1e6fe;  // below the generator's model range

// Fixture for a view on the recording device. SetUp fills an archive and notes the open handles,
// View makes a view with a known eye and target, and Frame, BatchesFrom and PosesByEye each run
// one UI frame and read what it sent. TearDown then expects the handle count to be back where it
// started.
class Ctl3dModelTest : public CCtlKeyTest {
protected:
    void SetUp() override {
        CCtlKeyTest::SetUp();
        IFrame::CycleWindowSize(1024, 768);
        // The box's texture becomes resident once touched, as a back end makes it.
        m_device.Recorder().ScriptTextures({IMG_XRGB_8888, IMG_ARGB_8888, IMG_ARGB_4444, IMG_DXT1});
        // Opened before any view exists, so that the errors of a model's loading are in the
        // capture when ErrorLines reads it.
        m_capture = LogCaptureOpen(false);
        m_archive.emplace("Ctl3dModel");
        m_box = AvTestPutCatalogueFile("textured_box");
        // Its skin texture and compiled material are files of their own.
        for (const auto & entry : std::filesystem::directory_iterator(AvTestCatalogueFolder())) {
            // The file's stem is its id in decimal, so "1234.tga" is put as file 1234. A texture
            // or material with a stem that is no number would make stoul throw and fail SetUp.
            const std::string extension = entry.path().extension().string();
            if (extension == ".tga" || extension == ".qmat")
                AvTestPutFile(uint32_t(std::stoul(entry.path().stem().string())), TestReadFile(entry.path()));
        }
        // Taken after the archive is filled and before a view is made, so what a test adds to the
        // count is its own to release.
        m_handles = HandleTestOpenCount();
    }
    // The order matters: the view goes first, then the model caches are flushed so that they hold
    // nothing of it, and only then are the handles counted, with the archive still open as it was
    // when the first count was taken.
    void TearDown() override {
        if (m_view && FrIsValid(m_view))
            FrDestroy(m_view);
        ModelFlushCaches();
        EXPECT_EQ(HandleTestOpenCount(), m_handles) << "the view's model, light and zone released with it";
        m_archive.reset();
        LogCaptureClose(m_capture);
        CCtlKeyTest::TearDown();
    }
    static std::wstring Name(uint32_t id) {
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(id, name);
        return name;
    }
    // Remembers the frame in m_view, which is the one frame TearDown destroys; a test that makes
    // another must destroy that itself. The eye set here, 0, -10, -2, is the one the tests look
    // for in the batches.
    FrameId View(uint32_t file) {
        m_view = FrCreate(0, 0, 1, Ctl3dModelProc, 0, nullptr);
        FrSetPosition(m_view, {100, 100}, {300, 200});
        Ctl3dModelSetModel(m_view, Name(file).c_str());
        Ctl3dModelSetVector(m_view, {0, -10, -2});
        // The message carries the address of the vector, not its value. TARGET is static, so the
        // address stays good however long the test runs.
        FrSendMessage(m_view, CTL_3D_MODEL_SET_TARGET, reinterpret_cast<uintptr_t>(&TARGET), 0);
        return m_view;
    }
    // One UI frame; the recorder's lines of it.
    std::vector<std::string> Frame() {
        // Clearing first makes the result the lines of this frame alone. They are returned by
        // value, so a later Clear does not touch them.
        m_device.Recorder().Clear();
        IFrame::CycleTick(16);
        IFrame::CycleFrame(EVT_DISPATCH_LIVE);
        return m_device.Recorder().Lines();
    }
    // The batches of one UI frame drawn from the eye, read while the device holds their view.
    std::vector<std::string> BatchesFrom(const Vec3 & eye) {
        std::vector<std::string> found;
        // The matrices are read inside the callback because the batch names its view only by a
        // number, which is looked up while the frame is being drawn.
        m_device.Recorder().OnRecord(DDI_CMD_DRAW_BATCH, [&](uint32_t, const DdiCommand &) {
            // The newest line is taken as the batch's own, which needs the recorder to add the
            // line before it calls back.
            const std::string & line = m_device.Recorder().Lines().back();
            // The number starts 6 characters on, after " view=", and stoul stops at the first
            // character that is no digit: " view=12 part=0" gives 12. Batches that name no view
            // are passed over.
            const size_t at = line.find(" view=");
            if (at == std::string::npos)
                return;
            float view[16], projection[16], camera[3];
            DdiViewGetMatrices(uint32_t(std::stoul(line.substr(at + 6))), view, projection, camera);
            const float d[3] = {camera[0] - eye.x, camera[1] - eye.y, camera[2] - eye.z};
            // A squared distance below 1e-6 means within 0.001 of the eye. The eyes 0, -10, -2 and
            // 8, -6, -3 differ by 64 + 16 + 1 = 81, so they cannot be confused.
            if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < 1e-6f)
                found.push_back(line);
        });
        Frame();
        // The callback holds references to locals of this call, so it must be taken off before the
        // return.
        m_device.Recorder().OnRecord(DDI_CMD_DRAW_BATCH, nullptr);
        return found;
    }
    // By eye: the bone matrices of the part each batch of one UI frame drew.
    std::map<std::string, std::vector<float>> PosesByEye(const std::vector<Vec3> & eyes) {
        std::map<std::string, std::vector<float>> poses;
        m_device.Recorder().OnRecord(DDI_CMD_DRAW_BATCH, [&](uint32_t, const DdiCommand &) {
            const std::string & line = m_device.Recorder().Lines().back();
            const size_t view = line.find(" view="), model = line.find(" model="), part = line.find(" part=");
            if (view == std::string::npos || model == std::string::npos || part == std::string::npos)
                return;
            float v[16], projection[16], camera[3];
            DdiViewGetMatrices(uint32_t(std::stoul(line.substr(view + 6))), v, projection, camera);
            for (const Vec3 & eye : eyes) {
                if (std::fabs(camera[0] - eye.x) + std::fabs(camera[1] - eye.y) + std::fabs(camera[2] - eye.z) > 1e-3f)
                    continue;
                uint32_t count = 0;
                // Each matrix is 12 floats, so 2 bones give 24 values. They are copied so that a
                // pose can be compared after the frame. A count of 0 still makes an entry, an
                // empty one, which is why the caller checks for that as well as for the number of
                // entries.
                const float * bones = DdiModelGetBoneMatrices(uint32_t(std::stoul(line.substr(model + 7))),
                                                              uint32_t(std::stoul(line.substr(part + 6))), &count);
                poses[std::to_string(eye.x)].assign(bones, bones + 12 * count);
            }
        });
        Frame();
        m_device.Recorder().OnRecord(DDI_CMD_DRAW_BATCH, nullptr);
        return poses;
    }
    // Counts lines, not occurrences: a line that holds the text twice adds one.
    static size_t Count(const std::vector<std::string> & lines, const std::string & text) {
        size_t n = 0;
        for (const std::string & line : lines)
            n += line.find(text) != std::string::npos;
        return n;
    }
    // Reads the capture to its end and drops lines of other levels, so a second call sees just
    // what was logged since the first. The wide characters are narrowed one by one, which suits
    // plain ASCII messages.
    std::vector<std::string> ErrorLines() {
        std::vector<std::string> lines;
        uint32_t level = 0;
        while (const wchar_t * line = LogCaptureNext(m_capture, &level)) {
            if (level == LOG_LEVEL_ERROR)
                lines.emplace_back(line, line + std::wcslen(line));
        }
        return lines;
    }

    static constexpr Vec3 TARGET{0, 0, -1};
    LogCapture *                  m_capture = nullptr;
    // Optional, so that the archive can be opened and closed at chosen points of SetUp and
    // TearDown rather than with the fixture object.
    std::optional<CAvTestArchive> m_archive;
    uint32_t                      m_box = 0, m_handles = 0;
    FrameId                       m_view = 0;
};

TEST_F(Ctl3dModelTest, CameraAndSequenceShowAtTheNextDrawAndNoneDrawsByItself) {
    View(m_box);
    Ctl3dModelSetLight(m_view, {0, 1, 0}, WHITE, 0.25f, RED, 1.0f);
    Frame();
    EXPECT_EQ(BatchesFrom({0, -10, -2}).size(), 1u) << "the box seen from the eye";

    // From here to the check for an empty recorder no frame may run, or its drawing would be taken
    // for something the commands sent.
    m_device.Recorder().Clear();
    Ctl3dModelSetVector(m_view, {8, -6, -3});
    const Vec3 target{1, 1, -1};
    FrSendMessage(m_view, CTL_3D_MODEL_SET_TARGET, reinterpret_cast<uintptr_t>(&target), 0);
    Ctl3dModelSetPair(m_view, 0x200, 0);
    FrSendMessage(m_view, CTL_3D_MODEL_NOTHING, 0, 0);
    EXPECT_TRUE(m_device.Recorder().Lines().empty()) << "the commands send nothing to the device";
    std::vector<HandleRec *> content;
    IFrame::ContentCollect(FrMsgGetFrame(m_view), 0, &content);
    EXPECT_TRUE(content.empty()) << "nor draw into the frame's layers";
    const std::vector<std::string> moved = BatchesFrom({8, -6, -3});
    EXPECT_EQ(moved.size(), 1u) << "the next draw shows the new camera";
    // This runs a further frame: the old eye must be gone, not drawn beside the new one.
    EXPECT_TRUE(BatchesFrom({0, -10, -2}).empty());
    EXPECT_TRUE(ErrorLines().empty());
}

// Both views show the same model file, so a sequence kept with the shared model instead of the
// view would change both poses and fail the last comparison.
TEST_F(Ctl3dModelTest, ASequenceStartsAtTheNextDrawOfItsViewOnly) {
    // Two views of the box from two eyes, animated alike until one plays the second sequence.
    const Vec3 eyeA{0, -10, -2}, eyeB{1, -10, -2};
    const FrameId a = View(m_box);
    const FrameId b = FrCreate(0, 0, 2, Ctl3dModelProc, 0, nullptr);
    FrSetPosition(b, {500, 100}, {300, 200});
    Ctl3dModelSetModel(b, Name(m_box).c_str());
    Ctl3dModelSetVector(b, eyeB);
    FrSendMessage(b, CTL_3D_MODEL_SET_TARGET, reinterpret_cast<uintptr_t>(&TARGET), 0);
    for (const FrameId view : {a, b})
        Ctl3dModelSetLight(view, {0, 1, 0}, WHITE, 0.25f, RED, 1.0f);
    Frame();
    auto poses = PosesByEye({eyeA, eyeB});
    // The keys are "0.000000" for a and "1.000000" for b, so the first entry is a's and the next
    // is b's. The size is asserted because the lines below dereference both.
    ASSERT_EQ(poses.size(), 2u);
    ASSERT_FALSE(poses.begin()->second.empty()) << "the box's root bone";
    // The floats are compared exactly, so both views must have advanced by the same time in the
    // same frame.
    EXPECT_EQ(poses.begin()->second, std::next(poses.begin())->second) << "the same pose before";
    Ctl3dModelSetPair(b, 0x200, 0);
    poses = PosesByEye({eyeA, eyeB});
    ASSERT_EQ(poses.size(), 2u);
    EXPECT_NE(poses.begin()->second, std::next(poses.begin())->second) << "the second sequence's pose";
    // TearDown knows only a, which View stored in m_view; b left alive would show up in its handle
    // count.
    FrDestroy(b);
}

TEST_F(Ctl3dModelTest, TheViewIsLitByItsLightAndIntensities0LeaveItUnlitButDrawn) {
    View(m_box);
    Ctl3dModelSetLight(m_view, {0, 1, 0}, WHITE, 0.25f, RED, 1.0f);
    Frame();
    std::vector<std::string> lines = Frame();
    // Red at full intensity, white at a quarter as the second colour.
    EXPECT_EQ(Count(lines, "SET_LIGHT slot=0 type=0 b=0 g=0 r=1 b2=0.25 g2=0.25 r2=0.25"), 1u);
    std::vector<std::string> box = BatchesFrom({0, -10, -2});
    ASSERT_EQ(box.size(), 1u);
    EXPECT_NE(box[0].find("lights=0x1"), std::string::npos) << box[0];

    // The count with one light in place. No frame runs between the next call and its check, so the
    // release must happen in the call itself, not at the next draw.
    const uint32_t lit = HandleTestOpenCount();
    Ctl3dModelSetLight(m_view, {0, 1, 0}, WHITE, 0, RED, 0);
    EXPECT_EQ(HandleTestOpenCount(), lit - 2) << "the light and its zone released, none made";
    lines = Frame();
    EXPECT_EQ(Count(lines, "SET_LIGHT"), 0u);
    box = BatchesFrom({0, -10, -2});
    ASSERT_EQ(box.size(), 1u) << "still drawn";
    EXPECT_NE(box[0].find("lights=0x0"), std::string::npos) << box[0];

    // Here only the first intensity is above 0, which is enough; the handle count returns to the
    // lit value because the light and its zone are made again.
    Ctl3dModelSetLight(m_view, {0, 0, 1}, WHITE, 0.5f, RED, 0);
    EXPECT_EQ(HandleTestOpenCount(), lit) << "either intensity makes a light";
    box = BatchesFrom({0, -10, -2});
    ASSERT_EQ(box.size(), 1u);
    EXPECT_NE(box[0].find("lights=0x1"), std::string::npos) << box[0];
}

TEST_F(Ctl3dModelTest, AMissingOrDamagedFileDrawsThePlaceholderWithItsLoadersErrorLine) {
    const std::string box = TestReadFile(AvTestCatalogueFolder() / (std::to_string(m_box) + ".mdl"));
    // Keeps the first half of the box's bytes, so the file begins as a proper model and ends too
    // early. NO_FILE is never put into the archive.
    ASSERT_TRUE(AvTestPutFile(DAMAGED_FILE, box.substr(0, box.size() / 2)));
    struct Case {
        const char * name;
        uint32_t     file;
        const char * error;
    };
    const Case cases[] = {
        {"no such file", NO_FILE, "could not be opened"},
        {"half of the box's file", DAMAGED_FILE, "runs past the end"},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        View(c.file);
        Ctl3dModelSetLight(m_view, {0, 1, 0}, WHITE, 0.25f, RED, 1.0f);
        Frame();
        // Asks for at least one batch rather than a fixed number, so the test does not depend on
        // how the placeholder is built.
        EXPECT_FALSE(BatchesFrom({0, -10, -2}).empty()) << "the model system's stand-in";
        // Called once in each round, which empties the capture, so the first error belongs to this
        // case and not to the one before.
        const std::vector<std::string> errors = ErrorLines();
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
        FrDestroy(m_view);
        // Cleared because the frame is already destroyed; TearDown then has nothing left to
        // destroy.
        m_view = 0;
    }
}

} // namespace
