// The layout pass with glyphs 8 wide and lines 16 high at a pitch of 18, in a 200 x 200
// rectangle with a default line height of 16 (indent unit 48): run rectangles, bullets and images.
#include "Engine/Controls/CtlTextMlTestSupport.h"
#include "Support/TestAssert.h"

#include <string>
#include <vector>

namespace {

// One text and what the pass must place for it. Rectangles have y growing upwards, so text starts
// at the top edge: "ab" in the default rectangle is {0,184,16,200}, two glyphs of 8 wide and 16
// high.
struct MlLayoutCase {
    const char *             name;
    std::wstring             text;
    std::vector<std::string> runs;    // "'text' {x0,y0,x1,y1}" of each run
    std::vector<std::string> images;  // rectangles of images and bullets, in order
    // Last and with a default, so that just the cases about small areas need to give it.
    FrRect                   rect = {0, 0, 200, 200};
};

// "'text' rect" of a run.
std::string RunOf(const std::string & text, const std::string & rect) {
    std::string out(1, '\'');
    out.append(text);
    out.append("' ");
    out.append(rect);
    return out;
}

// Shorthand for the long runs of 'a' used to force wrapping; the count is the number of glyphs in
// the run.
std::string RunOf(size_t count, const std::string & rect) {
    return RunOf(std::string(count, 'a'), rect);
}

// Fixture for table-driven cases: Pass() runs one layout with recording procedures, and Check()
// compares what they were given.
class CtlTextMlLayout : public CCtlTextMlTest {
protected:
    // Runs and images are compared in the order in which the pass placed them. The log must stay
    // empty, so a tag that warns or fails cannot be tested through this helper.
    void Check(const std::vector<MlLayoutCase> & cases) {
        for (const MlLayoutCase & c : cases) {
            SCOPED_TRACE(c.name);
            const MlPassResult result = Pass(c.text, c.rect);
            std::vector<std::string> runs, images;
            for (const MlFakeRun & run : result.record.runs)
                runs.push_back(RunOf(TestNarrow(run.text), MlRect(run.rect)));
            for (const MlFakeImage & image : result.record.images)
                images.push_back(MlRect(image.rect));
            EXPECT_EQ(runs, c.runs);
            EXPECT_EQ(images, c.images);
            // The message after << is evaluated on failure alone, so log[0] is not read from an
            // empty log.
            EXPECT_TRUE(result.log.empty()) << result.log[0];
        }
    }
};

TEST_F(CtlTextMlLayout, LineBreaks) {
    // Tags move by the line height of 16, line feeds and wrapping by the pitch of 18. 26 glyphs
    // need two lines, as 25 fit in 200; the second ends at 200 - 18 - 16 = 166, and <br> puts the
    // next top there. <p> moves 32, so "cd" has its top at 168, and <brx> moves 24, giving 176.
    Check({
        {"br inside a line", L"ab<br>cd", {"'ab' {0,184,16,200}", "'cd' {0,168,16,184}"}, {}},
        {"br at a line start", L"<br>ab", {"'ab' {0,168,16,184}"}, {}},
        {"br after a wrapped run keeps the run's last line",
         L"aaaaaaaaaaaaaaaaaaaaaaaaaab<br>c",
         {"'aaaaaaaaaaaaaaaaaaaaaaaaaab' {0,166,200,200}", "'c' {0,150,8,166}"},
         {}},
        {"p moves two heights", L"ab<p>cd", {"'ab' {0,184,16,200}", "'cd' {0,152,16,168}"}, {}},
        {"brx moves one and a half", L"ab<brx>cd", {"'ab' {0,184,16,200}", "'cd' {0,160,16,176}"}, {}},
        {"line feed inside a run", L"ab\ncd", {"'ab\ncd' {0,166,16,200}"}, {}},
        {"line feed ending a run moves a pitch",
         L"ab\n<b>cd",
         {"'ab\n' {0,184,16,200}", "'cd' {0,166,16,182}"},
         {}},
    });
}

TEST_F(CtlTextMlLayout, FontOfAnotherHeightBreaksTheLine) {
    // A change of height breaks the line by the height of the font being left: 16 on entering font
    // 5, 24 on closing it, so "cd" goes from a top of 184 to 160. This happens at the start of a
    // line too. Equal heights continue the line at x 16.
    Check({
        {"taller style", L"ab<font=5>cd", {"'ab' {0,184,16,200}", "'cd' {0,168,16,184}"}, {}},
        {"style of the same height", L"ab<font=0>cd", {"'ab' {0,184,16,200}", "'cd' {16,184,32,200}"}, {}},
        {"closing it breaks again", L"<font=5>ab</font>cd", {"'ab' {0,168,16,184}", "'cd' {0,144,16,160}"}, {}},
    });
}

TEST_F(CtlTextMlLayout, ListItemsAndIndents) {
    // An item breaks the line and indents by 48. Its bullet ends 8 left of the text and starts 3
    // above the line's top, whatever its size: right edge 40, top 187. Closing an indent takes its
    // width off the pen without a break: "b" ends at 104, two levels close, and "c" starts at 104
    // - 96 = 8.
    Check({
        {"two items",
         L"<li>one</li><li>two</li>",
         {"'one' {48,168,72,184}", "'two' {48,152,72,168}"},
         {"{24,171,40,187}", "{24,155,40,171}"}},
        {"nested item",
         L"<li>a<li>b</li></li>c",
         {"'a' {48,168,56,184}", "'b' {96,152,104,168}", "'c' {8,152,16,168}"},
         {"{24,171,40,187}", "{72,155,88,171}"}},
        {"bullet of a given size", L"<li size=(8,4)>x", {"'x' {48,168,56,184}"}, {"{32,183,40,187}"}},
        {"indent without a break", L"a<indent>b</indent>c", {"'a' {0,184,8,200}", "'b' {56,184,64,200}",
                                                             "'c' {16,184,24,200}"}, {}},
    });
}

TEST_F(CtlTextMlLayout, Images) {
    const std::wstring fifty(50, L'a');
    // Beside a 32 wide image 168 remain, 21 glyphs a line. The image is 32 high and so affects two
    // lines of pitch 18, which take 42 of the 50 glyphs; the other 8 start at 200 - 36 = 164.
    // Under consumeV=1 or a centred image text starts at the image's bottom, 168. An image after
    // text first moves down one pitch, to 182.
    Check({
        {"left image: text beside it, then full width below",
         L"<img=0 size=(32,32) halign=left>" + fifty,
         {RunOf(42, "{32,166,200,200}"), RunOf(8, "{0,148,64,164}")},
         {"{0,168,32,200}"}},
        {"textFlow=0 keeps the narrow column",
         L"<img=0 size=(32,32) halign=left textFlow=0>" + fifty,
         {RunOf(42, "{32,166,200,200}"), RunOf(8, "{32,148,96,164}")},
         {"{0,168,32,200}"}},
        {"consumeV=1 starts below the image",
         L"<img=0 size=(32,32) consumeV=1>" + fifty,
         {RunOf(50, "{0,134,200,168}")},
         {"{0,168,32,200}"}},
        {"right image", L"<img=0 size=(32,32) halign=right>ab", {"'ab' {0,184,16,200}"}, {"{168,168,200,200}"}},
        {"centred image: text below",
         L"<img=0 size=(32,32) halign=center>abc",
         {"'abc' {0,152,24,168}"},
         {"{84,168,116,200}"}},
        {"image after text starts below the line",
         L"ab<img=0 size=(32,32) halign=center>c",
         {"'ab' {0,184,16,200}", "'c' {0,134,8,150}"},
         {"{84,150,116,182}"}},
        {"view and artwork sizes", L"<img=0 size=(10,20) artSize=(64,64) viewPos=(8,16) viewSize=(32,32)>",
         {}, {"{0,180,10,200}"}},
    });
}

// Checks the values that do not show in the rectangles: material, artwork and view sizes, and link
// id.
TEST_F(CtlTextMlLayout, ImagePartsReachTheProcedure) {
    const MlPassResult result = Pass(L"<a=7><img=0 size=(10,20) artSize=(64,64) viewPos=(8,16) viewSize=(32,32)></a>"
                                     L"<li>x");
    ASSERT_EQ(result.record.images.size(), 2u);
    const MlFakeImage & image = result.record.images[0];
    EXPECT_NE(image.material, nullptr);
    EXPECT_NE(image.material, m_image);  // a handle of the pass's own, closed after the call
    EXPECT_EQ((std::vector<float>{image.artSize.x, image.artSize.y, image.viewPos.x, image.viewPos.y,
                                  image.viewSize.x, image.viewSize.y}),
              (std::vector<float>{64, 64, 8, 16, 32, 32}));
    // The image lies inside <a=7> and carries that id, while the bullet, outside the link, carries
    // -2 below.
    EXPECT_EQ(image.linkId, 7);
    const MlFakeImage & bullet = result.record.images[1];
    EXPECT_EQ(bullet.material, m_bullet);
    // A bullet without a size of its own has artwork and view of 16.
    EXPECT_EQ((std::vector<float>{bullet.artSize.x, bullet.viewSize.y}), (std::vector<float>{16, 16}));
    EXPECT_EQ(bullet.linkId, -2);
}

TEST_F(CtlTextMlLayout, ImageFaultsPlaceNothing) {
    const std::string image = "CtlTextMl::MarkupTagImage() ";
    // Each tag has one fault, and the log must hold that one message with the tag as context. The
    // pass has a single image name, so index 0 is valid and 1 is not. The last two cases show that
    // a zero in one dimension is enough to reject a size.
    const struct {
        std::wstring             text;
        std::vector<std::string> log;
    } cases[] = {
        {L"<img size=(32,32)>x",
         {image + "ERROR: Either the image index or file ID of an image tag must be specified. Examples: \"img=3\" or "
                  "\"img fileId=1337\". Context: \"<img size=(32,32)>"}},
        {L"<img=0>x",
         {image + "ERROR: The placement size of an image tag must be specified. Example: \"size=(32,32)\" Context: "
                  "\"<img=0>"}},
        {L"<img=1 size=(8,8)>x",
         {image + "ERROR: The image index of an image tag is 1, but only 1 image filenames have been specified (max "
                  "image index = 0). Context: \"<img=1 size=(8,8)>"}},
        {L"<img fileId=0 size=(8,8)>x",
         {image + "ERROR: The image file specified using file ID 0 does not exist in this client's archive. Context: "
                  "\"<img fileId=0 size=(8,8)>"}},
        {L"<img fileId=4294967295 size=(8,8)>x",
         {image + "ERROR: The image file specified using file ID 4294967295 does not exist in this client's archive. "
                  "Context: \"<img fileId=4294967295 size=(8,8)>"}},
        {L"<img=0 size=(8,0)>x",
         {image + "ERROR: All size parameters must have dimensions greater than zero. Context: \"<img=0 size=(8,0)>"}},
        {L"<img=0 size=(8,8) artSize=(0,4)>x",
         {image + "ERROR: All size parameters must have dimensions greater than zero. Context: \"<img=0 size=(8,8) "
                  "artSize=(0,4)>"}},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(TestNarrow(c.text));
        const MlPassResult result = Pass(c.text);
        EXPECT_TRUE(result.record.images.empty());
        ASSERT_EQ(result.record.runs.size(), 1u);
        // The same place as if the tag were not there: a rejected image moves neither the pen nor
        // the line.
        EXPECT_EQ(MlRect(result.record.runs[0].rect), "{0,184,8,200}");
        EXPECT_EQ(result.log, c.log);
    }
}

// In contrast to the errors, these contradictions are logged but the image is still placed.
TEST_F(CtlTextMlLayout, ImageWarningsStillPlaceIt) {
    const std::string image = "CtlTextMl::MarkupTagImage() WARNING: ";
    const MlPassResult viewOnly = Pass(L"<img=0 size=(8,8) viewSize=(4,4)>");
    EXPECT_EQ(viewOnly.record.images.size(), 1u);
    EXPECT_EQ(viewOnly.log, (std::vector<std::string>{
                                image + "It does not make sense to specify a view size without also specifying the "
                                        "artwork size. Context: \"<img=0 size=(8,8) viewSize=(4,4)>"}));
    const MlPassResult both = Pass(L"<img=0 fileId=7 size=(8,8)>");
    EXPECT_EQ(both.record.images.size(), 1u);
    EXPECT_EQ(both.log, (std::vector<std::string>{
                            image + "It does not make sense to specify both an image index and a file ID. Only one "
                                    "will be used. Context: \"<img=0 fileId=7 size=(8,8)>"}));
}

TEST_F(CtlTextMlLayout, WithoutAnImageProcedureNothingIsPlaced) {
    // The last argument withholds the image procedure.
    const MlPassResult result = Pass(L"<li>a<img=0 size=(32,32)>b", {0, 0, 200, 200}, false);
    EXPECT_TRUE(result.record.images.empty());
    ASSERT_EQ(result.record.runs.size(), 2u);
    // No bullet, but the item's line and indent; the image tag leaves the pen where it was.
    EXPECT_EQ(MlRect(result.record.runs[0].rect), "{48,168,56,184}");
    EXPECT_EQ(MlRect(result.record.runs[1].rect), "{56,168,64,184}");
}

TEST_F(CtlTextMlLayout, TooSmallRectangleStopsAfterThePartlyVisibleLine) {
    // A width of 40 takes five glyphs a line. A height of 40 gives 40 / 18 = 2 whole lines plus
    // one more, so 15 of the 24 glyphs are placed, the third line from 4 down to -12, and "x" is
    // dropped. In the third case two breaks put the top at 20 - 32 = -12, less than 18 below the
    // bottom, so "b" is placed. In the last, three <p> lead to -76, and neither "b" nor the item's
    // bullet appears.
    Check({
        {"three lines of five, the third partly visible",
         L"aaaaaaaaaaaaaaaaaaaaaaaa<b>x",
         {"'aaaaaaaaaaaaaaa' {0,-12,40,40}"},
         {},
         {0, 0, 40, 40}},
        {"an area of exactly two pitches is offered three lines",
         L"aaaaaaaaaaaaaaaaaaaaaaaa",
         {"'aaaaaaaaaaaaaaa' {0,-16,40,36}"},
         {},
         {0, 0, 40, 36}},
        {"a top less than a pitch below the bottom still gets its line",
         L"a<br><br>b",
         {"'a' {0,4,8,20}", "'b' {0,-28,8,-12}"},
         {},
         {0, 0, 100, 20}},
        {"a top a pitch or more below the bottom ends the pass",
         L"a<p><p><p>b<li>c",
         {"'a' {0,4,8,20}"},
         {},
         {0, 0, 100, 20}},
    });
}

TEST_F(CtlTextMlLayout, BoundsUniteRunsImagesAndBullets) {
    const MlPassResult result = Pass(L"<li>ab</li><img=0 size=(32,32) halign=right>");
    // The bullet gives the left edge 24 and the top 187. The image gives the right edge 200 and
    // the bottom: it starts a pitch below the item's line top, at 184 - 18 = 166, and ends at 134.
    EXPECT_EQ(MlRect(result.bounds), "{24,134,200,187}");
    // A line feed ending a run takes the next line into the run's rectangle.
    EXPECT_EQ(MlRect(Pass(L"ab\n").bounds), "{0,166,16,200}");
    // Tags alone place nothing, and the bounds are then all zero and not some inverted starting
    // value.
    const MlPassResult none = Pass(L"<b></b>");
    EXPECT_EQ(MlRect(none.bounds), "{0,0,0,0}");
}

TEST_F(CtlTextMlLayout, PassStateIsFreshEachTime) {
    // Tags left open by one text do not reach the next.
    Pass(L"<b><c=#102030><li>x");
    const MlPassResult result = Pass(L"y");
    ASSERT_EQ(result.record.runs.size(), 1u);
    // Colour, effects and font are back at the base state, and the run below starts at x 0,
    // without the open item's indent of 48.
    EXPECT_EQ(MlDescribe(result.record.runs[0]), "'y' c=00000000 e=0 f=-1");
    EXPECT_EQ(MlRect(result.record.runs[0].rect), "{0,184,8,200}");
}

TEST_F(CtlTextMlLayout, ProgrammingErrorsAssert) {
    MlFakeRecord record;
    // The text procedure is required, unlike the image procedure, which the later calls here also
    // leave null.
    EXPECT_ASSERTS(CtlTextMl::Markup(BaseState(), {0, 0, 100, 100}, 16, nullptr, L"x", nullptr, 0, nullptr, nullptr,
                                     nullptr));
    // A procedure that starts a second pass, and one that claims more units than offered.
    const CtlTextMl::TextRunProc nested = [](const CtlTextMl::TextState & s, const FrRect &, Vec2 *, FrRect *,
                                             uint32_t *, const wchar_t *, void *) {
        // A pass may not be started from inside another one's text procedure.
        CtlTextMl::Markup(s, {0, 0, 10, 10}, 16, nullptr, L"y", nullptr, 0, nullptr, MlFakeText, nullptr);
    };
    EXPECT_ASSERTS(CtlTextMl::Markup(BaseState(), {0, 0, 100, 100}, 16, nullptr, L"x", nullptr, 0, nullptr, nested,
                                     nullptr));
    // The count comes in as the number of units offered and goes out as the number taken, so one
    // more than offered breaks the contract.
    const CtlTextMl::TextRunProc greedy = [](const CtlTextMl::TextState &, const FrRect &, Vec2 *, FrRect *,
                                             uint32_t * count, const wchar_t *, void *) { ++*count; };
    EXPECT_ASSERTS(CtlTextMl::Markup(BaseState(), {0, 0, 100, 100}, 16, nullptr, L"x", nullptr, 0, nullptr, greedy,
                                     nullptr));
    // After the faults a pass runs again.
    CtlTextMl::Markup(BaseState(), {0, 0, 100, 100}, 16, nullptr, L"z", nullptr, 0, nullptr, MlFakeText, &record);
    // A pass stopped by an assertion must not leave the impression that it is still running, or
    // this one would count as nested.
    EXPECT_EQ(record.runs.size(), 1u);
}

} // namespace
