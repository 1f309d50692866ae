// Form files and registered forms: the generator's form file by path and from an archive, the
// loader's edge cases with their log lines, damaged copies, a file past the control limit, and
// what a bound control gives the layout pass.
#include "FrLayoutSupport.h"
#include "Base/rtl/File.h"
#include "Engine/Frame/FrForm.h"
#include "Support/TestAssert.h"
#include "Support/TestCaseFile.h"
#include "Support/TestLog.h"
#include "Support/TestText.h"

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Each char becomes one wchar_t without any decoding, so the text has to be ASCII.
std::wstring Wide(const std::string & text) {
    return std::wstring(text.begin(), text.end());
}

// Loaded and registered forms sit in tables that outlive a frame, so the fixture empties them
// around each test. The helpers build the usual scene: a parent of known size and children whose
// names or ids a form can match. A child that measures as nothing gets its rectangle from the form
// alone.
class FrameForms : public CFrameLayoutTest {
protected:
    void SetUp() override {
        CFrameLayoutTest::SetUp();
        IFrame::FormTestReset();
    }
    void TearDown() override {
        IFrame::FormTestReset();
        CFrameLayoutTest::TearDown();
    }

    // A child of `parent` with a name, measured as nothing.
    static FrameId Named(FrameId parent, const wchar_t name[], uint32_t childId = 0) {
        return FrCreate(parent, 0, childId, FrTestProc(0), 0, name);
    }

    // A parent at `at` with this size.
    static FrameId Parent(Vec2 at, Vec2 size) {
        const FrameId parent = Make(0);
        FrSetPosition(parent, at, size);
        return parent;
    }

    // A named child of a new parent at the origin, bound by the form and laid out.
    static FrameId Bound(Vec2 parentSize, const wchar_t name[], const wchar_t form[]) {
        const FrameId parent = Parent({0, 0}, parentSize);
        // The child has to exist before the form is applied, since FrApplyForm binds the children
        // present at that moment. The pass afterwards turns the binding into a rectangle.
        const FrameId child = Named(parent, name);
        EXPECT_NE(FrApplyForm(parent, form), 0u);
        Pass();
        return child;
    }
};

TEST_F(FrameForms, RegisteredFormsMatchChildIds) {
    const FrameId parent = Parent({0, 0}, {300, 200});
    const FrameId child = Named(parent, nullptr, 7);
    // The form's size equals the parent's, so the anchors add no shift and the record's numbers
    // can be read straight off the result.
    const uint32_t size[2] = {300, 200};
    const FrFormRecord records[] = {{7, 10, 20, 30, 40, FR_ANCHOR_LEFT | FR_ANCHOR_TOP, 0, 0},
                                    {8, 0, 0, 5, 5, FR_ANCHOR_LEFT | FR_ANCHOR_TOP, 0, 0}};
    // The result is the running total of controls up to the end of this form: 2 after these two
    // records, 3 once Next adds one. Record 8 matches no child, which is allowed.
    EXPECT_EQ(FrRegisterForm(parent, L"Registered", size, 2, records), 2u);
    Pass();
    // Records measure y down from the top, while rectangles measure it up from the bottom: 200 -
    // 20 = 180 is the upper edge and 180 - 40 = 140 the lower.
    EXPECT_TRUE(RectNear(Rect(child), {10, 140, 40, 180}));
    // The name is taken: nothing is added, the form is applied all the same.
    const FrFormRecord other[] = {{7, 0, 0, 99, 99, 0, 0, 0}};
    EXPECT_EQ(FrRegisterForm(parent, L"REGISTERED", size, 1, other), 2u);
    EXPECT_EQ(FrRegisterForm(parent, L"Next", size, 1, other), 3u);
    // 0 means that no form has this name; the totals of forms with controls are never 0.
    EXPECT_EQ(FrApplyForm(parent, L"Unknown"), 0u);
}

TEST_F(FrameForms, MisuseIsFatal) {
    const uint32_t size[2] = {0, 0};
    // Exactly as many records as the tables can hold in all, so the first full registration fits
    // and a single further record does not.
    std::vector<FrFormRecord> records(0xFFFF, FrFormRecord{1, 0, 0, 1, 1, 0, 0, 0});
    EXPECT_ASSERTS(FrLoadFormFile(nullptr));
    EXPECT_ASSERTS(FrApplyForm(0, nullptr));
    // These refused calls add no records: the full 0xFFFF registered below still fits.
    EXPECT_ASSERTS(FrRegisterForm(0, nullptr, size, 1, records.data()));
    EXPECT_ASSERTS(FrRegisterForm(0, L"x", size, 0, records.data()));
    EXPECT_ASSERTS(FrRegisterForm(0, L"x", size, 1, nullptr));
    // The program's own tables stay within the 16-bit indexes.
    EXPECT_EQ(FrRegisterForm(0, L"All", size, 0xFFFF, records.data()), 0xFFFFu);
    EXPECT_ASSERTS(FrRegisterForm(0, L"More", size, 1, records.data()));
}

// Over the files tools/content/forms.py writes.
class FrFormContent : public FrameForms {
protected:
    void SetUp() override {
        // The case file comes from the environment. Without it the test is skipped, since there
        // are no generated files to load.
        const char * path = TestCaseFilePath("OV_FORM_CASES");
        if (!path)
            GTEST_SKIP() << "run by tools/content/forms.py --run";
        FrameForms::SetUp();
        // The first field of a row picks the member it fills. The last branch takes whatever the
        // earlier ones did not, so a new kind in this list also needs its own branch ahead of it.
        for (const TestCase & c : TestReadCases(path, {"seed", "forms", "archive", "edge", "damaged", "big"})) {
            if (c[0] == "seed")
                m_seed = c[1];
            else if (c[0] == "forms")
                m_forms = Wide(c[1]);
            else if (c[0] == "archive")
                m_archive = {Wide(c[1]), uint32_t(std::stoul(c[2]))};
            else if (c[0] == "edge")
                m_edges[c[1]] = Wide(c[2]);
            else if (c[0] == "damaged")
                m_damaged.push_back(Wide(c[1]));
            else
                m_big = {Wide(c[1]), uint32_t(std::stoul(c[2]))};
        }
    }

    // The generator's form file, loaded without a line.
    void LoadForms() {
        // The log is collected only while this object lives, so lines from loading the good file
        // do not mix with those a test expects later.
        CTestLogLines log;
        FrLoadFormFile(m_forms.c_str());
        EXPECT_EQ(log.Lines(), Lines{});
    }

    std::string                         m_seed;
    std::wstring                        m_forms;
    // The archive's path and the id of the form file inside it.
    std::pair<std::wstring, uint32_t>   m_archive;
    // From the name of an edge case to the path of its form file.
    std::map<std::string, std::wstring> m_edges;
    std::vector<std::wstring>           m_damaged;
    // The path of the oversized file and the control total expected after loading it.
    std::pair<std::wstring, uint32_t>   m_big;
};

TEST_F(FrFormContent, EdgeCasesWithTheirLines) {
    const struct {
        const char *          what;
        std::function<void()> run;
        Lines                 lines;
    } cases[] = {
        {"a control named like a child up to case, L and T",
         [] { EXPECT_TRUE(RectNear(Rect(Bound({300, 200}, L"caption", L"edgeLT")), {10, 156, 90, 180})); },
         {}},
        {"L and R stretch by the parent's width, at least 1",
         [] {
             const FrameId child = Bound({500, 200}, L"Bar", L"EdgeStretch");
             EXPECT_TRUE(RectNear(Rect(child), {0, 176, 400, 200}));
             // At 500 wide the control was 400, so 100 is left over. A parent of 50 would give 50
             // - 100 = -50, and the layout holds the width at 1 instead.
             FrSetSize(FrGetParent(child), {50, 200});
             Pass();
             EXPECT_TRUE(RectNear(Rect(child), {0, 176, 1, 200}));
         },
         {}},
        {"no horizontal letter keeps the offset from the centre",
         [] {
             const FrameId parent = Parent({0, 0}, {300, 200});
             const FrameId child = Named(parent, L"Middle");
             FrApplyForm(parent, L"EdgeCentred");
             // The form is applied once and only the parent's size changes, so each pass has to
             // work the place out again. Half a unit of tolerance covers rounding: 101 has its
             // centre at 50.5, which a control 100 wide on whole units cannot meet exactly.
             for (float width : {300.0f, 700.0f, 101.0f}) {
                 FrSetSize(parent, {width, 200});
                 Pass();
                 const FrRect r = Rect(child);
                 EXPECT_NEAR((r.x0 + r.x1) / 2, width / 2, 0.5f) << width;
                 EXPECT_FLOAT_EQ(r.x1 - r.x0, 100);
             }
         },
         {}},
        {"a section named like a loaded form up to case",
         [this] {
             // Applying to frame 0 is used here for its return value. The same total before and
             // after the load shows that the name still leads to the form loaded first.
             const uint32_t before = FrApplyForm(0, L"EdgeLT");
             FrLoadFormFile(m_edges.at("section").c_str());
             EXPECT_EQ(FrApplyForm(0, L"EdgeLT"), before);
         },
         {"Frame: Form 'edgelt' hashes to same value as an existing form."}},
        {"keys of one section with one hash; keys differing in case are one key to the reader",
         [this] {
             FrLoadFormFile(m_edges.at("keys").c_str());
             const FrameId parent = Parent({0, 0}, {300, 200});
             // The second child carries the key that collides with the reported 'KDQCAA'. It still
             // gets its rectangle, so the collision does not cost the section both controls.
             const FrameId child = Named(parent, L"caption"), first = Named(parent, L"ktacaa");
             EXPECT_NE(FrApplyForm(parent, L"EdgeKeys"), 0u);
             Pass();
             EXPECT_TRUE(RectNear(Rect(child), {2, 178, 22, 198}));  // the later values
             EXPECT_TRUE(RectNear(Rect(first), {1, 194, 4, 198}));
         },
         {"Frame: Control key 'KDQCAA' in form 'EdgeKeys' hashes to the same value as another key in the same "
          "section."}},
        {"a control without letters in a form without DefSize",
         [this] {
             FrLoadFormFile(m_edges.at("defsize").c_str());
             const FrameId child = Bound({300, 200}, L"LOOSE", L"EdgeNoSize");
             // The missing DefSize is logged once per axis, yet the control is still loaded and
             // keeps its own 3 by 4.
             EXPECT_FLOAT_EQ(Rect(child).x1 - Rect(child).x0, 3);
             EXPECT_FLOAT_EQ(Rect(child).y1 - Rect(child).y0, 4);
         },
         {"Control 'Loose' in form 'EdgeNoSize' requires a non-zero 'DefSize' width value",
          "Control 'Loose' in form 'EdgeNoSize' requires a non-zero 'DefSize' height value"}},
        {"registering a loaded name adds nothing and applies the loaded form",
         [] {
             const uint32_t size[2] = {10, 10};
             const FrFormRecord record{9, 0, 0, 5, 5, FR_ANCHOR_LEFT | FR_ANCHOR_TOP, 0, 0};
             const uint32_t first = FrRegisterForm(0, L"FreshA", size, 1, &record);
             EXPECT_EQ(FrRegisterForm(0, L"EDGELT", size, 1, &record), FrApplyForm(0, L"EdgeLT"));
             // FreshB ends one control after FreshA. Had the refused EDGELT stored its record in
             // between, this would be first + 2.
             EXPECT_EQ(FrRegisterForm(0, L"FreshB", size, 1, &record), first + 1);
         },
         {}},
        {"values beyond their 16-bit fields, DefSize beyond 65,535",
         [this] {
             FrLoadFormFile(m_edges.at("wide").c_str());
             const FrameId parent = Parent({0, 0}, {300, 200});
             const FrameId fits = Named(parent, L"Fits");
             EXPECT_NE(FrApplyForm(parent, L"EdgeWide"), 0u);
             // 32767 is the largest signed 16-bit value, so this control loads without a line
             // while Huge and Far are reported. The minimum comes from the binding and needs no
             // layout pass.
             EXPECT_EQ(FrGetMinSize(fits), (FrSize16{32767, 1}));
         },
         {"Frame: Control 'Huge' in form 'EdgeWide' has a value that does not fit its field.",
          "Frame: Control 'Far' in form 'EdgeWide' has a value that does not fit its field.",
          "Control 'Plain' in form 'EdgeWide' requires a non-zero 'DefSize' width value",
          "Control 'Plain' in form 'EdgeWide' requires a non-zero 'DefSize' height value"}},
    };
    for (const auto & c : cases) {
        IFrame::FormTestReset();
        LoadForms();
        // Started after LoadForms, which checks its own silence, so the comparison below sees just
        // the lines of this row.
        CTestLogLines log;
        c.run();
        EXPECT_EQ(log.Lines(), c.lines) << c.what;
        FrDestroyChildren(1);  // their bindings name records of this row's tables
    }
}

TEST_F(FrFormContent, ByArchiveNameAndFailures) {
    uint32_t error = 0;
    HArchive archive = FileOpenArchive(m_archive.first.c_str(), FILE_OPEN_READ | FILE_OPEN_READONLY, &error, nullptr);
    ASSERT_NE(archive, nullptr) << error;
    FileSetDefaultArchive(archive);
    wchar_t name[FILE_NAME_CHARS], missing[FILE_NAME_CHARS];
    FileIdToName(m_archive.second, name);
    // The id after the form file's own, used as a name the archive cannot supply.
    FileIdToName(m_archive.second + 1, missing);
    CTestLogLines log;
    FrLoadFormFile(name);
    EXPECT_EQ(log.Lines(), Lines{});
    // Nothing else was loaded in this test, so finding the form proves that the archive's copy was
    // read.
    EXPECT_NE(FrApplyForm(0, L"EdgeStretch"), 0u);
    FrLoadFormFile(missing);
    FrLoadFormFile(L"C:\\no such folder\\forms.ini");
    // A name made from an id is logged as the id, a path as it was given. The number is fixed
    // text, so the generator must store the form file under 0x017851.
    EXPECT_EQ(log.Lines(), (Lines{"Frame: Failed to load form file 0x017852",
                                  "Frame: Failed to load form file C:\\no such folder\\forms.ini"}));
    // The default is cleared before the handle is closed, so later file calls do not look in a
    // closed archive.
    FileSetDefaultArchive(nullptr);
    HandleClose(archive);
}

TEST_F(FrFormContent, BoundControlsInTheLayoutPass) {
    LoadForms();
    // Children created after the form was applied are not bound.
    const FrameId parent = Parent({0, 0}, {300, 200});
    const FrameId bound = Named(parent, L"Caption");
    FrApplyForm(parent, L"EdgeLT");
    const FrameId late = Named(parent, L"Caption");
    Pass();
    EXPECT_TRUE(RectNear(Rect(bound), {10, 156, 90, 180}));
    EXPECT_TRUE(RectNear(Rect(late), {0, 0, 0, 0}));

    // A screen control sits against the screen inside a parent offset from it.
    const Vec2 screen = FrGetRootClientSize();
    const FrameId offset = Parent({100, 50}, {300, 200});
    // The parent's offset and its margins are all different from what the control expects, so
    // either one leaking into a screen control would move the rectangle. The expected numbers
    // depend on the root's height alone.
    Answers(offset).margins = {7, 3, 0, 5};
    const FrameId corner = Named(offset, L"corner");
    FrApplyForm(offset, L"EdgeScreen");
    Pass();
    EXPECT_TRUE(RectNear(Rect(corner), {30, screen.y - 60, 90, screen.y - 40}));

    // No placement size: the control's size, then the minimum for what measures as 0.
    const FrameId holder = Parent({0, 0}, {300, 200});
    const FrameId sized = Named(holder, L"Sized");
    FrApplyForm(holder, L"EdgeMeasured");
    Pass();
    EXPECT_TRUE(RectNear(Rect(sized), {5, 171, 95, 195}));
    EXPECT_EQ(FrGetMinSize(sized), (FrSize16{90, 0}));
    // The form's minimum and the frame's own are combined per axis: {90, 0} from the form and {0,
    // 30} set here give {90, 30}.
    FrSetMinSize(sized, {0, 30});
    EXPECT_EQ(FrGetMinSize(sized), (FrSize16{90, 30}));
    // The holder measures as its form's default size.
    const Vec2 measured = FrMeasureDefault(holder);
    EXPECT_FLOAT_EQ(measured.x, 200);
    EXPECT_FLOAT_EQ(measured.y, 100);

    // Anchored to the lower and right edges, and stretched vertically.
    const FrameId anchors = Parent({0, 0}, {500, 400});
    const FrameId lowRight = Named(anchors, L"LowRight"), centre = Named(anchors, L"Centre"),
                  tall = Named(anchors, L"Tall");
    FrApplyForm(anchors, L"EdgeAnchors");
    Pass();
    // x = 500 - 10 + 50 - 400 - 50 = 90 from the left; y = 400 - 5 + 20 - 300 - 20 = 95 from the top.
    EXPECT_TRUE(RectNear(Rect(lowRight), {90, 285, 140, 305}));
    EXPECT_TRUE(RectNear(Rect(centre), {50, 310, 90, 350}));
    // Stretched between both edges, it keeps 400 - 390 = 10 above and 90 below, which makes it 300
    // high.
    EXPECT_TRUE(RectNear(Rect(tall), {5, 90, 35, 390}));
}

TEST_F(FrFormContent, DamagedFilesLoadWhatTheyCan) {
    std::printf("seed %s, %zu damaged files\n", m_seed.c_str(), m_damaged.size());
    // The count is pinned so that a short or empty list fails instead of passing with little
    // tested.
    EXPECT_EQ(m_damaged.size(), 2000u);
    const wchar_t * names[] = {L"EdgeLT", L"EdgeStretch", L"EdgeCentred", L"EdgeScreen", L"EdgeMeasured",
                               L"EdgeAnchors"};
    const FrameId parent = Parent({0, 0}, {300, 200});
    const FrameId child = Named(parent, L"Caption");
    for (const std::wstring & path : m_damaged) {
        // Each damaged file meets the same state: empty tables, then the good forms. What one file
        // leaves behind cannot hide or cause a failure in the next.
        IFrame::FormTestReset();
        FrLoadFormFile(m_forms.c_str());
        std::vector<uint32_t> before;
        for (const wchar_t * name : names)
            before.push_back(FrApplyForm(0, name));
        FrLoadFormFile(path.c_str());
        std::vector<uint32_t> after;
        for (const wchar_t * name : names)
            after.push_back(FrApplyForm(0, name));
        // The totals found by name must not move, so a damaged section that repeats a loaded name
        // neither replaces that form nor shifts its controls. The assertion ends the run at the
        // first bad file and prints its path.
        ASSERT_EQ(after, before) << TestNarrow(path);
        // The reset dropped the records the child was bound to, so the form is applied again
        // before the pass reads the binding.
        FrApplyForm(parent, L"EdgeLT");
        Pass();
        ASSERT_TRUE(RectNear(Rect(child), {10, 156, 90, 180})) << TestNarrow(path);
    }
}

TEST_F(FrFormContent, ControlsStopAtTheLimit) {
    CTestLogLines log;
    FrLoadFormFile(m_big.first.c_str());
    EXPECT_EQ(log.Lines(), Lines{"Frame: Form 'EdgeBig' passes 65535 controls in all; the rest are not loaded."});
    // The part of the form that fits stays usable, and its total is the one the generator worked
    // out.
    EXPECT_EQ(FrApplyForm(0, L"EdgeBig"), m_big.second);
    // Forms after it exist without controls.
    FrLoadFormFile(m_forms.c_str());
    // The total has not moved past EdgeBig's, since this form was added with no controls.
    EXPECT_EQ(FrApplyForm(0, L"EdgeLT"), m_big.second);
    // The whole second file adds one more line, not one for each form it holds.
    EXPECT_EQ(log.Lines().size(), 2u);
}

} // namespace
