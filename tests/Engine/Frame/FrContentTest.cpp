// Content layers: redraws on creation, hiding and showing; alpha, its propagation and fades;
// the caret; modal dimming; and a handler that keeps invalidating itself.
#include "FrContentSupport.h"
#include "Support/TestAssert.h"

#include <cmath>
#include <functional>

namespace {

using FrameContent = CFrameDrawTest;

constexpr FrRect PLACE{100, 100, 300, 200};
// The mask a frame receives when its whole content is redrawn, whichever layers it fills.
constexpr uint32_t ALL = 0xFFFFFFFFu;

// Mask 0x41 means layers 0 and 6, so a fully drawn frame holds two models. The redraw count tells
// a real redraw from models that were merely kept.
TEST_F(FrameContent, DrawnAtFirstUpdateReleasedWhenHiddenRedrawnOnceWhenShown) {
    const FrameId frame = Make(0, 0, 0x41, PLACE);
    IFrame::CFrame * object = FrMsgGetFrame(frame);
    FrDrawn & drawn = Drawn(frame);
    Step();
    EXPECT_EQ(drawn.backgrounds, 1u);
    EXPECT_EQ(drawn.contents, (std::vector<uint32_t>{ALL}));
    EXPECT_TRUE(DrewModel(drawn.models[0]));
    EXPECT_TRUE(DrewModel(drawn.models[6]));
    // Nothing was invalidated since the first step, so no second draw message may come.
    Step();
    EXPECT_EQ(drawn.contents.size(), 1u);

    struct Case {
        const char * name;
        uint32_t     set, clear;
        size_t       contents;  // redraws seen afterwards
        size_t       models;    // models the layers hold
    };
    // The rows run in order on one frame, each starting from the state the row before left. The
    // redraw counts are running totals: "shown" expects 2, the first draw plus one for the
    // showing, and the "still" rows prove that an unchanged state causes no further redraw.
    const Case cases[] = {
        {"hidden", FR_STATE_HIDDEN, 0, 1, 0},
        {"hidden still", 0, 0, 1, 0},
        {"shown", 0, FR_STATE_HIDDEN, 2, 2},
        {"shown still", 0, 0, 2, 2},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        IFrame::StateSet(object, c.set, c.clear, 0);
        Step();
        EXPECT_EQ(drawn.contents.size(), c.contents);
        size_t models = 0;
        for (const auto & layer : object->content.layers)
            models += layer.size();
        EXPECT_EQ(models, c.models);
    }
    EXPECT_EQ(drawn.contents.back(), ALL);
    EXPECT_EQ(drawn.backgrounds, 2u);
    // A partial invalidation asks for just the named layer (0x40 is layer 6) and leaves the
    // background alone, so its count stays at 2.
    FrInvalidateLayers(frame, 0x40);
    Step();
    EXPECT_EQ(drawn.contents.back(), 0x40u);
    EXPECT_EQ(drawn.backgrounds, 2u);
}

TEST_F(FrameContent, FadesFollowTheirCurve) {
    struct Sample {
        float    alpha;
        bool     zero;   // state 0x20000
        bool     valid;  // the frame still exists
    };
    struct Case {
        const char *        name;
        uint32_t            flags;
        float               startAlpha;  // own alpha before the fade
        std::vector<Sample> samples;     // after each update of 0.0625 s
    };
    // Each step of 0.0625 s is a quarter of the 0.25 s fade and takes 0.25 off the alpha. Starting
    // from 0.5 the step is still 0.25, so zero comes after two updates: the speed follows from the
    // full range and duration, not from the distance left. With flag 1 the frame lasts through the
    // update that reaches zero and is gone after the next; without it the frame stays,
    // transparent.
    const Case cases[] = {
        {"fade out and close", 1, 1,
         {{0.75f, false, true}, {0.5f, false, true}, {0.25f, false, true}, {0, true, true}, {0, true, false}}},
        {"continues from half", 0, 0.5f, {{0.25f, false, true}, {0, true, true}, {0, true, true}}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        const FrameId frame = Make(0, 0, 0x40, PLACE);
        Step();
        FrSetAlpha(frame, c.startAlpha);
        FrFadeContent(frame, c.flags, 1, 0, 0.25f);
        for (const Sample & s : c.samples) {
            Step(0.0625f);
            ASSERT_EQ(FrIsValid(frame), s.valid ? 1 : 0);
            // The remaining checks read the frame, which no longer exists here.
            if (!s.valid)
                break;
            EXPECT_FLOAT_EQ(FrGetAlpha(frame), s.alpha);
            EXPECT_EQ((FrMsgGetFrame(frame)->state & FR_STATE_ALPHA_ZERO) != 0, s.zero);
            // At zero alpha the layer's models are released, so the recorded handle is read only
            // above it.
            if (!s.zero) {
                EXPECT_EQ(ModelAlpha(Drawn(frame).models[6]), IFrame::AlphaByte(s.alpha));
            }
        }
        // The closing fade has already destroyed its frame; the other case leaves one to remove
        // before the next.
        if (FrIsValid(frame))
            FrDestroy(frame);
    }
}

TEST_F(FrameContent, FadeFromStartAndAlphaChangedMidFade) {
    const FrameId frame = Make(0, 0, 0x40, PLACE);
    Step();
    // Flag 4 applies the start value at once, so the alpha reads 0 before any update has run.
    FrFadeContent(frame, 4, 0, 1, 1);
    EXPECT_EQ(FrGetAlpha(frame), 0);
    Step(0.25f);
    EXPECT_FLOAT_EQ(FrGetAlpha(frame), 0.25f);
    // The fade goes on from the new value.
    FrSetAlpha(frame, 0.75f);
    // The fade's speed is 1 per second, so an eighth of a second adds 0.125 to the 0.75 just set.
    Step(0.125f);
    EXPECT_FLOAT_EQ(FrGetAlpha(frame), 0.875f);
    Step(0.125f);
    EXPECT_FLOAT_EQ(FrGetAlpha(frame), 1);
    // One step past the end shows that the finished fade does not overshoot or restart.
    Step(0.125f);
    EXPECT_FLOAT_EQ(FrGetAlpha(frame), 1);
    EXPECT_TRUE(DrewModel(Drawn(frame).models[6]));
}

// The effective alpha is the frame's own multiplied by its ancestors', so the child ends at 0.5 x
// 0.5 = 0.25. A popup does not inherit, and a frame with notification turned on is sent the value
// while its models keep their colour.
TEST_F(FrameContent, AlphaReachesChildrenButNotPopupsAndNotifiesInsteadOfTouchingModels) {
    const FrameId parent = Make(0, 0, 0x40, PLACE);
    const FrameId child = Make(parent, 0, 0x40, {10, 10, 50, 50});
    const FrameId notified = Make(parent, 0, 0x40, {60, 10, 90, 50});
    const FrameId popup = Make(parent, FR_STYLE_POPUP, 0x40, {10, 60, 50, 90});
    FrSetAlphaNotify(notified, 1);
    Step();
    FrSetAlpha(child, 0.5f);
    FrSetAlpha(parent, 0.5f);
    EXPECT_EQ(ModelAlpha(Drawn(parent).models[6]), 128u);  // 127.5 to the even neighbour
    EXPECT_EQ(ModelAlpha(Drawn(child).models[6]), 64u);    // 63.75
    EXPECT_EQ(ModelAlpha(Drawn(notified).models[6]), 255u);
    // Exactly one message, from the parent's change; the sibling's own change must not reach it.
    EXPECT_EQ(Drawn(notified).alphas, (std::vector<float>{0.5f}));
    EXPECT_EQ(ModelAlpha(Drawn(popup).models[6]), 255u);
    EXPECT_FLOAT_EQ(IFrame::EffectiveAlpha(FrMsgGetFrame(popup)), 1);
    // A redraw applies the effective alpha to the new models.
    FrInvalidate(child);
    Step();
    EXPECT_EQ(ModelAlpha(Drawn(child).models[6]), 64u);
    // Fully transparent counts as hidden: the models go.
    FrSetAlpha(parent, 0);
    Step();
    // The child's own alpha is still 0.5; it counts as transparent because the product with its
    // parent's is zero.
    for (FrameId frame : {parent, child}) {
        EXPECT_TRUE(FrMsgGetFrame(frame)->state & FR_STATE_ALPHA_ZERO);
        EXPECT_TRUE(FrMsgGetFrame(frame)->content.layers[6].empty());
    }
}

// Mask 0xC0 fills layers 6 and 7. Layer 7 is the caret layer: its model is kept but drawn only on
// the focus frame and only in the visible phase, while layer 6 is drawn regardless of focus.
TEST_F(FrameContent, CaretShowsOnTheFocusFrameAndBlinks) {
    const FrameId edit = Make(0, 0, 0xC0, PLACE);
    const FrameId other = Make(0, 0, 0xC0, {400, 100, 500, 200});
    Step();
    EXPECT_FALSE(DrewModel(Drawn(edit).models[7]));
    EXPECT_TRUE(DrewModel(Drawn(edit).models[6]));
    IFrame::StateSet(FrMsgGetFrame(edit), FR_STATE_FOCUS, 0, 0);
    // Shown at once, then a new phase each time the clock passes half a second.
    const bool phases[] = {true, true, false, false, true, true, false};
    // The samples fall at 0, 0.3, 0.6, 0.9, 1.2, 1.5 and 1.8 s after the focus arrives; the phase
    // flips at the samples of 0.6, 1.2 and 1.8 s.
    for (size_t i = 0; i < std::size(phases); ++i) {
        SCOPED_TRACE(i);
        Step(i == 0 ? 0 : 0.3f);
        EXPECT_EQ(DrewModel(Drawn(edit).models[7]), phases[i]);
        EXPECT_FALSE(DrewModel(Drawn(other).models[7]));
    }
    // A redraw of the caret layer follows the phase.
    FrInvalidateLayers(edit, 0x80);
    // A step of 0 renders without moving the clock, so the hidden phase the loop ended on still
    // holds and the fresh model must stay undrawn.
    Step(0);
    EXPECT_FALSE(DrewModel(Drawn(edit).models[7]));
    IFrame::StateSet(FrMsgGetFrame(edit), 0, FR_STATE_FOCUS, 0);
    IFrame::StateSet(FrMsgGetFrame(other), FR_STATE_FOCUS, 0, 0);
    // The phase was hidden when the focus moved, yet the new focus frame shows its caret at once:
    // gaining the focus starts the blink afresh.
    Step(0);
    EXPECT_FALSE(DrewModel(Drawn(edit).models[7]));
    EXPECT_TRUE(DrewModel(Drawn(other).models[7]));
}

TEST_F(FrameContent, ModalDimmingEasesInOverAQuarterSecond) {
    const FrameId modal = Make(0, FR_STYLE_MODAL, 0x40, PLACE);
    const FrameId plain = Make(0, 0, 0x40, {400, 100, 500, 200});
    // The zero-length step creates the dimming quad at the very start of its ease, where its alpha
    // is 0.
    Step(0);
    const IFrame::CDimming * dim = FrMsgGetFrame(modal)->content.dimming;
    ASSERT_TRUE(dim && dim->model);
    EXPECT_EQ(FrMsgGetFrame(plain)->content.dimming, nullptr);
    EXPECT_TRUE(DrewModel(dim->model));
    EXPECT_EQ(ModelAlpha(dim->model), 0u);
    // round((0.2 - 0.2 x^2) x 255), x = (0.25 - elapsed) x 4, then kept.
    const uint32_t alphas[] = {22, 38, 48, 51, 51, 51};
    // First step: elapsed 0.0625 gives x = 0.75, and (0.2 - 0.1125) x 255 = 22.3, so 22. Second: x
    // = 0.5 gives 38.25, so 38. From the fourth step on x is 0 and the value rests at 0.2 x 255 =
    // 51.
    for (size_t i = 0; i < std::size(alphas); ++i) {
        SCOPED_TRACE(i);
        Step(0.0625f);
        EXPECT_EQ(ModelAlpha(dim->model), alphas[i]);
    }
    // The quad comes first in the modal frame's background run.
    const std::string text = Step(0);
    // The device's records are in drawing order, so a smaller text position means drawn earlier.
    const size_t quad = text.find("model=" + std::to_string(GrModelTestPart(dim->model, 0).modelId) + " ");
    const size_t own = text.find("model=" + std::to_string(GrModelTestPart(Drawn(modal).models[6], 0).modelId) + " ");
    EXPECT_LT(quad, own);
    FrDestroy(modal);
    Step(0);
}

// Made modal and centred by its procedure's pre-create, as the message box is.
void ModalByPrecreateProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    // The style is changed through the record's pointer while the frame is being created. The test
    // passes style 0 to FrCreate, so the dimming can only come from the bits added here.
    if (msg->message == FR_MSG_PRECREATE)
        *reinterpret_cast<FrPrecreate *>(data)->style |= FR_STYLE_MODAL | FR_STYLE_POPUP;
    FrDefaultProc(msg, data, result);
}

TEST_F(FrameContent, AFrameMadeModalByItsPrecreateIsDimmedAndTheQuadBlendsByItsAlpha) {
    const FrameId plain = Make(0, 0, 0x40, {400, 100, 500, 200});
    const FrameId modal = FrCreate(0, 0, 0, ModalByPrecreateProc, 0, nullptr);
    FrSetPosition(modal, {0, 0}, {200, 100});
    Step(0);
    const IFrame::CDimming * dim = FrMsgGetFrame(modal)->content.dimming;
    ASSERT_TRUE(dim && dim->model);
    // One step covers the whole ease, leaving the quad at its final alpha.
    Step(0.25f);
    EXPECT_EQ(ModelAlpha(dim->model), 51u);
    // Drawn after the plain frame, translucent, its stages modulated by the model's colour:
    // an opaque material would black out the screen whatever the alpha.
    const std::string text = Step(0);
    const size_t below = text.find("model=" + std::to_string(GrModelTestPart(Drawn(plain).models[6], 0).modelId) + " ");
    const size_t quad = text.find("model=" + std::to_string(GrModelTestPart(dim->model, 0).modelId) + " ");
    // npos is the largest position and would pass the next comparison as "later", so a missing
    // quad has to be ruled out first.
    ASSERT_NE(quad, std::string::npos);
    EXPECT_LT(below, quad);
    constexpr uint32_t READS_MODEL_COLOUR = 0x20000;
    const uint32_t flags = GrModelTestPart(dim->model, 0).materialFlags;
    EXPECT_TRUE(flags & GR_MATERIAL_TRANSLUCENT);
    EXPECT_TRUE(flags & READS_MODEL_COLOUR);
    FrDestroy(modal);
    Step(0);
}

TEST_F(FrameContent, SelfInvalidatingHandlerIsLoggedOncePerUpdate) {
    const FrameId frame = Make(0, 0, 0x40, PLACE);
    const FrameId after = Make(0, 0, 0x40, {400, 100, 500, 200});
    // The handler marks its own layer dirty from inside the redraw of that layer, which would
    // never settle if the update repeated until nothing was dirty.
    Drawn(frame).onContent = [](FrameId self) { FrInvalidateLayers(self, 0x40); };
    for (int update = 1; update <= 3; ++update) {
        SCOPED_TRACE(update);
        Step();
        // Layer mask 0x40 is printed in decimal as 64. InfoLines empties the log on each call, so
        // this demands exactly one line for each update.
        EXPECT_EQ(InfoLines(), (std::vector<std::string>{"Frame: Cyclical model invalidation detected (layers:64)"}));
        // One draw for each update: the new invalidation waits for the next update instead of
        // being served in the same one.
        EXPECT_EQ(Drawn(frame).contents.size(), size_t(update));
        EXPECT_TRUE(DrewModel(Drawn(frame).models[6]));
    }
    EXPECT_EQ(Drawn(after).contents.size(), 1u);
    Drawn(frame).onContent = nullptr;
    // The invalidation left by the third update still causes a fourth draw; the step after it
    // finds nothing to do.
    Step();
    Step();
    EXPECT_EQ(Drawn(frame).contents.size(), 4u);
    EXPECT_TRUE(InfoLines().empty());
}

TEST_F(FrameContent, AFadeWithFlag2GivesTheFocusWhenItEnds) {
    const FrameId frame = Make(0, 0, 0x40, PLACE);
    Step();
    // Flag 4 starts the fade at 0 and flag 2 hands over the focus at its end, so halfway through
    // nothing has the focus yet.
    FrFadeContent(frame, 2 | 4, 0, 1, 0.25f);
    Step(0.125f);
    EXPECT_EQ(FrGetFocus(), 0u);
    Step(0.125f);
    EXPECT_EQ(FrGetFocus(), frame);
    EXPECT_FLOAT_EQ(FrGetAlpha(frame), 1);
    FrSetFocus(0);
}

// Handlers that destroy their frame (or its parent) in the middle of the framework's own steps:
// the step stops using the frame, no message reaches it afterwards, and the cycle runs on.
TEST_F(FrameContent, HandlersThatDestroyTheirFrameLeaveTheCycleRunning) {
    constexpr uint32_t CHILD = 7;
    struct Frames {
        FrameId parent = 0, child = 0;
    };
    // The victim goes when the frame receives the message (with the value, for the focus).
    const auto destroyOn = [this](FrameId frame, uint32_t message, FrameId victim) {
        // The victim is captured by value because the hook stays in the frame's record after the
        // case's Frames object is gone.
        Drawn(frame).onMessage = [message, victim](const FrameMsg * msg, uintptr_t data) {
            // A focus message with data 0 is the loss of the focus; a gain must not trigger the
            // destruction. The validity check covers messages that come once the victim is gone.
            if (msg->message == message && (message != FR_MSG_FOCUS || data == 0) && FrIsValid(victim))
                FrDestroy(victim);
        };
    };
    // Returns the frame the handler destroys.
    const auto focused = [&](Frames & f) {
        f.parent = Make(0, 0, 0x40, PLACE);
        // With notification on, an alpha change also sends the frame a message, which must not
        // arrive after its destruction.
        FrSetAlphaNotify(f.parent, 1);
        Step();
        FrSetFocus(f.parent);
        destroyOn(f.parent, FR_MSG_FOCUS, f.parent);
        return f.parent;
    };
    const auto measured = [&](Frames & f, bool parent) {
        f.parent = Make(0, 0, 0x40, PLACE);
        f.child = Make(f.parent, 0, 0x40, {0, 0, 10, 10}, CHILD);
        // The layout item names the child by its id, which makes the next layout pass measure it
        // and so fire the hook.
        FrLayoutAddItem(f.parent, CHILD, 0, 0xFFFFFFFFu);
        destroyOn(f.child, FR_MSG_MEASURE, parent ? f.parent : f.child);
        return parent ? f.parent : f.child;
    };
    struct Case {
        const char *                    name;
        std::function<FrameId(Frames &)> arm;
        std::function<void(Frames &)>    trigger;
    };
    const Case cases[] = {
        {"clipped out: the focus loss destroys the frame", focused,
         [](Frames & f) { FrSetPosition(f.parent, {5000, 5000}, {200, 100}); }},
        {"fully transparent: the focus loss destroys the frame", focused,
         [](Frames & f) { FrSetAlpha(f.parent, 0); }},
        {"a measured child destroys itself", [&](Frames & f) { return measured(f, false); }, [](Frames &) {}},
        {"a measured child destroys its parent with the running layout item",
         [&](Frames & f) { return measured(f, true); }, [](Frames &) {}},
        {"a custom drawing destroys a later frame without models",
         [&](Frames & f) {
             // Mask 0 leaves both frames without models. The first frame's cache drawing destroys
             // the second, which the same render has yet to reach.
             f.parent = Make(0, FR_STYLE_CLIP, 0, PLACE);
             f.child = Make(0, FR_STYLE_CLIP, 0, {150, 150, 250, 250});
             Step();
             const FrameId victim = f.child;
             Drawn(f.parent).onCacheDraw = [victim](FrameId) {
                 if (FrIsValid(victim))
                     FrDestroy(victim);
             };
             return victim;
         },
         [](Frames &) {}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        Frames f;
        const FrameId victim = c.arm(f);
        c.trigger(f);
        Step();
        Step();
        EXPECT_FALSE(FrIsValid(victim));
        // The record outlives the frame, so messages sent after FR_MSG_DESTROY are still counted
        // in it.
        EXPECT_EQ(m_drawn[victim].afterDestroy, 0u);
        EXPECT_EQ(FrGetFocus(), 0u);
        // Destroying a parent may have taken the child with it, and the focus cases have no child
        // at all, so each number is checked first.
        for (FrameId frame : {f.parent, f.child}) {
            if (frame && FrIsValid(frame))
                FrDestroy(frame);
        }
        FrTestReleasePendingIds();
    }
}

TEST_F(FrameContent, ProgrammingErrorsAssert) {
    const FrameId frame = Make(0, 0, 0x40, PLACE);
    Step();
    HGrModel model = Drawn(frame).models[6];
    IFrame::CFrame * object = FrMsgGetFrame(frame);
    const uint32_t noLayers = 0;
    // These calls are made inside a redraw, so that each asserts for its own argument: a count of
    // 0, null models, and layer 3, which is not in the 0x40 mask being redrawn.
    Drawn(frame).onContent = [&](FrameId self) {
        EXPECT_ASSERTS(FrAddLayerRecords(self, 6, 0, &model));
        EXPECT_ASSERTS(FrAddLayerRecords(self, 6, 1, nullptr));
        EXPECT_ASSERTS(FrAddLayerRecords(self, 3, 1, &model));
    };
    FrInvalidateLayers(frame, 0x40);
    Step();
    Drawn(frame).onContent = nullptr;
    struct Case {
        const char *          name;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"add outside a redraw", [&] { FrAddLayerRecords(frame, 6, 1, &model); }},
        {"draw outside a redraw", [&] { FrDrawDashedOutline(frame, {0, 0, 8, 8}, ~0u, ~0u, 6, nullptr); }},
        {"mask 0", [&] { FrInvalidateLayers(frame, noLayers); }},
        {"kind 5", [&] { IFrame::ContentInvalidate(object, 5, 1); }},
        {"alpha above 1", [&] { FrSetAlpha(frame, 1.5f); }},
        {"alpha below 0", [&] { FrSetAlpha(frame, -0.25f); }},
        {"negative fade", [&] { FrFadeContent(frame, 0, 1, 0, -1); }},
        {"fade end above 1", [&] { FrFadeContent(frame, 0, 1, 2, 1); }},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_ASSERTS(c.call());
    }
    // The calls with bad alphas and fades must have left the frame's alpha as it was.
    EXPECT_EQ(FrGetAlpha(frame), 1);
}

} // namespace
