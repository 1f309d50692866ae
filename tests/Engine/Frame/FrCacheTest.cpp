// The draw order, the render list with its runs and viewports, custom drawing, and the steady
// state, against a golden dump of a scripted tree.
#include "FrContentSupport.h"
#include "Engine/Gr/Support/GrGolden.h"

#include <cstdio>
#include <regex>
#include <sstream>

namespace {

// Gives frames names, so that draw orders and device records can be compared as readable text
// instead of ids that depend on creation.
class FrameCache : public CFrameDrawTest {
protected:
    FrameId Named(const std::string & name, FrameId parent, uint32_t style, uint32_t layers, FrRect place,
                  int32_t key = 0) {
        const FrameId frame = Make(parent, style, layers, place);
        // A key of 0 leaves the frame's order key as creation set it.
        if (key)
            FrSetOrderKey(frame, key);
        m_names[frame] = name;
        return frame;
    }

    // The draw list as names and levels.
    std::string Order() {
        std::string out;
        // One entry per frame in drawing order, such as "a1:2 " for frame a1 at level 2.
        for (IFrame::CFrame * frame : IFrame::DrawList())
            out += Name(frame->msg.id) + ":" + std::to_string(frame->cache.level) + " ";
        return out;
    }

    std::string Name(FrameId frame) {
        const auto found = m_names.find(frame);
        // A frame made without Named also shows as "root", so tests which read names should name
        // all their frames.
        return found == m_names.end() ? "root" : found->second;
    }

    // The device's viewports and draws of a step, models named by frame and layer; custom
    // drawing appears where it happened.
    std::string Dump(const std::string & records) {
        // Maps a device model id to "frame.layer". It is filled from the layers as they stand now,
        // so Dump has to run before the frames' content changes again.
        std::map<uint32_t, std::string> models;
        for (auto & [frame, drawn] : m_drawn) {
            // m_drawn may still list destroyed frames, which have no object to read layers from.
            if (!FrIsValid(frame))
                continue;
            const IFrame::CFrame * object = FrMsgGetFrame(frame);
            for (uint32_t layer = 0; layer < object->content.layers.size(); ++layer) {
                for (HGrModel model : object->content.layers[layer])
                    models[GrModelTestPart(model, 0).modelId] = Name(frame) + "." + std::to_string(layer);
            }
        }
        std::string out;
        std::istringstream in(records);
        const std::regex modelField("model=([0-9]+) ");
        for (std::string line; std::getline(in, line);) {
            // Marks left by MarkCacheDraws; the leading "# " is dropped.
            if (line.rfind("# ", 0) == 0) {
                out += line.substr(2) + "\n";
            } else if (const size_t at = line.find("SET_VIEWPORT"); at != std::string::npos) {
                // Keeps what stands between "SET_VIEWPORT" (12 characters) and " now=", so that
                // the time does not get into the golden text.
                out += "viewport" + line.substr(at + 12, line.find(" now=") - at - 12) + "\n";
            } else if (line.find("DRAW_BATCH") != std::string::npos) {
                std::string names;
                std::string last;
                for (std::sregex_iterator it(line.begin(), line.end(), modelField), end; it != end; ++it) {
                    const auto found = models.find(uint32_t(std::stoul((*it)[1])));
                    const std::string name = found == models.end() ? "?" : found->second;
                    // Neighbouring models of the same frame and layer are written once: a.0, a.0,
                    // a1.0 becomes " a.0 a1.0". The same name coming back later is written again,
                    // as it shows the order.
                    if (name != last)
                        names += " " + name;
                    last = name;
                }
                out += "draw" + names + "\n";
            }
        }
        return out;
    }

    // Custom drawing of `frame` written into the device's stream as a comment line.
    void MarkCacheDraws(FrameId frame) {
        Drawn(frame).onCacheDraw = [this](FrameId self) {
            // Draws still waiting in the device must reach the recorder first, or they would
            // appear after the mark instead of before it.
            GrDeviceFlush(m_device);
            const FrCacheDrawRecord & r = Drawn(self).cacheDraws.back();
            char text[160];
            std::snprintf(text, sizeof(text), "# cache draw %s value=%g viewport=%g %g %g %g\n", Name(self).c_str(),
                          double(r.value), double(r.viewport.x0), double(r.viewport.y0), double(r.viewport.x1),
                          double(r.viewport.y1));
            // Moves what was recorded so far, then the mark, into m_marks. The recorder is cleared
            // so that these records do not come again in the text Step returns.
            m_marks += m_recorder.Text() + text;
            m_recorder.Clear();
        };
    }

    std::string StepWithMarks(float seconds = 0.05f) {
        m_marks.clear();
        const std::string rest = Step(seconds);
        // m_marks holds everything up to the last custom drawing, and rest holds what followed.
        // Without custom drawing m_marks is empty and the result is just that of Step.
        return m_marks + rest;
    }

    std::map<FrameId, std::string> m_names;
    std::string                    m_marks;
};

TEST_F(FrameCache, DrawOrderLevelsPopupsOverlaysAndHiding) {
    const FrameId a = Named("a", 0, 0, 0, {0, 0, 400, 300});
    const FrameId a1 = Named("a1", a, 0, 0, {0, 0, 100, 100});
    Named("a1a", a1, 0, 0, {0, 0, 50, 50});
    const FrameId a2 = Named("a2", a, 0, 0, {100, 0, 200, 100}, 1);
    const FrameId b = Named("b", 0, 0, 0, {400, 0, 800, 300});
    const FrameId b1 = Named("b1", b, 0, 0, {0, 0, 100, 100});
    const FrameId hidden = Named("h", 0, FR_STYLE_HIDDEN, 0, {0, 300, 100, 400});
    Named("h1", hidden, 0, 0, {0, 0, 50, 50});
    const FrameId c = Named("c", 0, 0, 0, {0, 400, 400, 700}, 1);
    Named("c1", c, 0, 0, {0, 0, 100, 100});
    const FrameId p1 = Named("p1", a1, FR_STYLE_POPUP, 0, {100, 100, 200, 200});
    Named("p2", 0, FR_STYLE_POPUP, 0, {300, 100, 400, 200});
    Named("o1", 0, FR_STYLE_OVERLAY, 0, {0, 0, 10, 10}, 5);
    Named("o2", b, FR_STYLE_OVERLAY, 0, {0, 0, 10, 10}, 2);
    IFrame::StateSet(FrMsgGetFrame(hidden), FR_STATE_HIDDEN, 0, 0);
    Step();
    // Frames keyed 0 share a level with others at the same depth, as a1 and b1 do at 2. A frame
    // keyed 1 starts past the deepest level used so far: a2 gets 4 because a1a has 3, and then c
    // gets 5. Popups follow in creation order, each on its own level, wherever their parents are.
    // Overlays come last by key, so o2 (2) precedes o1 (5). The hidden h takes h1 out with it.
    EXPECT_EQ(Order(), "root:0 a:1 b:1 a1:2 b1:2 a1a:3 a2:4 c:5 c1:6 p1:7 p2:8 o2:9 o1:10 ");
    EXPECT_EQ(IFrame::DrawLevel(FrMsgGetFrame(a2)), 4u);

    struct Case {
        const char *          name;
        std::function<void()> change;
        const char *          order;
    };
    const Case cases[] = {
        {"popup brought to front", [&] { FrBringToFront(p1); },
         "root:0 a:1 b:1 a1:2 b1:2 a1a:3 a2:4 c:5 c1:6 p2:7 p1:8 o2:9 o1:10 "},
        {"subtree hidden", [&] { IFrame::StateSet(FrMsgGetFrame(a), FR_STATE_HIDDEN, 0, 0); },
         "root:0 b:1 b1:2 c:3 c1:4 p2:5 o2:6 o1:7 "},
        {"UI hidden", [&] {
             // Clearing this flag keeps b1 listed while the UI is hidden. It keeps level 2
             // although its parent is no longer in the list.
             IFrame::StateSet(FrMsgGetFrame(b1), 0, FR_STATE_HIDDEN_WITH_UI, 0);
             FrShowUi(0);
         },
         "b1:2 "},
        {"UI lowered twice, raised once", [&] {
             // Hiding is counted: this goes one deeper and comes back by one, so the UI stays
             // hidden until the next case raises it again.
             FrShowUi(0);
             FrShowUi(1);
         },
         "b1:2 "},
        {"UI shown", [&] { FrShowUi(1); }, "root:0 b:1 b1:2 c:3 c1:4 p2:5 o2:6 o1:7 "},
    };
    // The cases build on each other and their order matters: a stays hidden from the second one
    // on, and takes its popup p1 along.
    for (const Case & k : cases) {
        SCOPED_TRACE(k.name);
        k.change();
        // Read without a Step in between, so the draw list has to take in the change when it is
        // asked for.
        EXPECT_EQ(Order(), k.order);
    }
    EXPECT_EQ(FrIsUiShown(), 1);
}

// Keys are signed: a child keyed -1 and its subtree lie below siblings keyed 0, as a screen host
// lies below the window buttons beside it.
TEST_F(FrameCache, NegativeOrderKeyDrawsBelowItsSiblings) {
    const FrameId parent = Named("p", 0, 0, 0, {0, 0, 800, 600});
    Named("btn", parent, 0, 0, {700, 500, 720, 520});
    const FrameId screen = Named("screen", parent, 0, 0, {0, 0, 800, 600});
    Named("panel", screen, 0, 0, {0, 0, 400, 300});
    // The key is set after btn and panel exist, so an existing subtree has to move below a sibling
    // created earlier.
    FrSetOrderKey(screen, -1);
    const FrameId top = Named("top", parent, 0, 0, {0, 0, 10, 10}, 1);
    Step();
    // The whole screen subtree comes before btn: panel is a level deeper in the tree, yet gets 3
    // while btn gets 4.
    EXPECT_EQ(Order(), "root:0 p:1 screen:2 panel:3 btn:4 top:5 ");
    // The order among siblings follows the keys as well: relation 0 finds the child keyed -1,
    // relation 7 the one keyed 1.
    EXPECT_EQ(FrGetRelative(parent, 0, 0), screen);
    EXPECT_EQ(FrGetRelative(parent, 7, 0), top);
}

TEST_F(FrameCache, GoldenRunsViewportsAndCustomDrawing) {
    const FrameId a = Named("a", 0, 0, 0x41, {0, 0, 400, 300});
    Named("a1", a, 0, 0x3, {10, 10, 100, 100});
    Named("a2", a, 0, 0x3, {110, 10, 200, 100});
    const FrameId custom = Named("a3", a, FR_STYLE_CLIP, 0x40, {210, 10, 300, 100}, 1);
    const FrameId b = Named("b", 0, 0, 0x201, {500, 0, 900, 300}, 1);
    Named("b1", b, 0, 0x41, {10, 10, 100, 100});
    // Lies wholly beyond the right edge of the screen, which is 1024 units wide here.
    Named("off", 0, 0, 0x41, {2000, 0, 2100, 100}, 1);
    Named("p", 0, FR_STYLE_POPUP, 0x41, {300, 400, 500, 500});
    Named("o1", 0, FR_STYLE_OVERLAY, 0x40, {600, 400, 700, 500}, 3);
    Named("o2", 0, FR_STYLE_OVERLAY, 0x40, {650, 450, 750, 550}, 1);
    // Its children clipped to its client rectangle: their layers 0-3 get a frame viewport.
    FrSetScrollPos(a, {0, 0});
    MarkCacheDraws(custom);
    std::string dump = "# first frame\n" + Dump(StepWithMarks());
    // Nothing changed: the same draws from the same lists.
    EXPECT_EQ("# first frame\n" + Dump(StepWithMarks()), dump);
    // Counted since the start of the test: one build each for two steps.
    EXPECT_EQ(IFrame::CacheCounters().orderBuilds, 1u);
    EXPECT_EQ(IFrame::CacheCounters().listBuilds, 1u);
    // Its custom drawing switched off: the command stays, the message goes.
    FrSetCacheDraw(custom, 0);
    dump += "# custom drawing off\n" + Dump(StepWithMarks());
    // Two steps ran with custom drawing on; the third added no record.
    EXPECT_EQ(Drawn(custom).cacheDraws.size(), 2u);
    GrExpectGolden("frame_cache", dump);
}

TEST_F(FrameCache, SteadyStateRebuildsNothing) {
    for (int i = 0; i < 20; ++i)
        Make(0, 0, 0x41, {float(i * 40), 0, float(i * 40 + 30), 30});
    // Only the output of the second step serves as the reference, after the first one has built
    // the lists.
    Step();
    const std::string first = Step();
    IFrame::CacheCounters() = {};
    EXPECT_EQ(Step(), first);
    EXPECT_EQ(IFrame::CacheCounters().orderBuilds, 0u);
    EXPECT_EQ(IFrame::CacheCounters().listBuilds, 0u);
    // A redraw rebuilds the render list only; a new frame the draw order too.
    FrInvalidate(FrGetRelative(0, 1, 0));
    Step();
    EXPECT_EQ(IFrame::CacheCounters().orderBuilds, 0u);
    // The counters are not reset between the changes. The redraw makes this 1, and the new frame
    // below brings it to 2.
    EXPECT_EQ(IFrame::CacheCounters().listBuilds, 1u);
    Make(0, 0, 0x41, {0, 100, 30, 130});
    Step();
    EXPECT_EQ(IFrame::CacheCounters().orderBuilds, 1u);
    EXPECT_EQ(IFrame::CacheCounters().listBuilds, 2u);
}

TEST_F(FrameCache, CustomDrawingGetsTheCurrentViewportWhichFollowsTheScale) {
    const FrameId custom = Make(0, FR_STYLE_CLIP, 0x40, {256, 192, 512, 384});
    Step(0.125f);
    ASSERT_EQ(Drawn(custom).cacheDraws.size(), 1u);
    FrCacheDrawRecord r = Drawn(custom).cacheDraws.back();
    // The value handed to custom drawing is the length of the step in seconds.
    EXPECT_EQ(r.value, 0.125f);
    // Viewports are fractions of the screen: 256 / 1024 and 192 / 768 both give 0.25.
    EXPECT_FLOAT_EQ(r.viewport.x0, 0.25f);
    EXPECT_FLOAT_EQ(r.viewport.y0, 0.25f);
    EXPECT_FLOAT_EQ(r.viewport.x1, 0.5f);
    EXPECT_FLOAT_EQ(r.viewport.y1, 0.5f);
    // A window twice as wide: the screen in UI units is too, the frame keeps its units.
    IFrame::DisplayTestWindowSize(2048, 768);
    Step();
    r = Drawn(custom).cacheDraws.back();
    // The same 256 units are now 256 / 2048 = 0.125 of the width. The height is unchanged, so y1
    // stays 384 / 768 = 0.5.
    EXPECT_FLOAT_EQ(r.viewport.x0, 0.125f);
    EXPECT_FLOAT_EQ(r.viewport.x1, 0.25f);
    EXPECT_FLOAT_EQ(r.viewport.y1, 0.5f);
}

TEST_F(FrameCache, InvalidViewportIsLoggedAndLeftUnset) {
    const FrameId frame = Make(0, FR_STYLE_CLIP, 0x40, {100, 100, 200, 200});
    Step();
    // The list stays as built while the rectangle it reads has gone past the screen's edge.
    FrMsgGetFrame(frame)->rect.clip = {1100, 100, 1200, 200};
    const std::string records = Step();
    // 1100 / 1024 gives 1.074219, while the right edge, 1200 / 1024, is cut to 1. Left then lies
    // beyond right, which makes the rectangle invalid.
    EXPECT_EQ(InfoLines(), (std::vector<std::string>{
                               "FrCache: ignored invalid client viewport rect (1.074219,0.130208,1.000000,0.260417)"}));
    // The rejected rectangle must not reach the device either.
    EXPECT_EQ(records.find("left=1.07"), std::string::npos);
    EXPECT_EQ(IFrame::CacheCounters().listBuilds, 1u);
}

} // namespace
