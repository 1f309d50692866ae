// Re-entrancy: seeded random mouse events over a random tree whose handlers destroy, hide and
// disable frames and begin and end drags; after every event the global mouse state must
// name live frames that carry their state bits.
#include "FrMouseSupport.h"
#include "Engine/Frame/FrRect.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>

namespace {

constexpr int      EVENTS = 10000;
constexpr size_t   FRAMES = 14;
constexpr uint32_t DEFAULT_SEED = 0x6D0B5E11;

// Both pointers reach into the running test, because a frame procedure is a plain function with no
// access to the fixture. They are set before the first event and cleared at the end of the test
// body.
std::mt19937 *        g_random;
std::vector<FrameId> * g_frames;
// Static, so it outlives a drag begun with it. Its 8 bytes match the largest count Act passes
// beside it, 1 + 7.
uint8_t               g_borrowed[8];
uint32_t              g_actions;

// Both bounds of the distribution are inclusive, so Below(8) gives 0 to 7. n must be at least 1,
// since 0 - 1 would wrap to the full 32-bit range.
uint32_t Below(uint32_t n) {
    return std::uniform_int_distribution<uint32_t>(0, n - 1)(*g_random);
}

bool Chance(uint32_t percent) {
    return Below(100) < percent;
}

// A live frame of the test's, or 0.
FrameId AnyFrame() {
    if (g_frames->empty())
        return 0;
    // The list is pruned between events only, so an id picked here may name a frame that a handler
    // destroyed during the current event; the caller then gets 0.
    const FrameId id = (*g_frames)[Below(uint32_t(g_frames->size()))];
    return FrIsValid(id) ? id : 0;
}

void Act(const FrameMsg * msg) {
    ++g_actions;
    const FrameId other = AnyFrame();
    // Seven cases are named, so a roll of 7 reaches the default and destroys the very frame whose
    // message is being handled.
    switch (Below(8)) {
    case 0: if (other) FrDestroy(other); break;
    case 1: if (other) FrShow(other, 0); break;
    case 2: if (other) FrEnable(other, 0); break;
    case 3: if (other) { FrShow(other, 1); FrEnable(other, 1); } break;
    case 4: FrBeginDrag(msg->frame, Below(3), Below(2), Below(9), g_borrowed, Chance(50) ? 0 : 1 + Below(8)); break;
    case 5: FrEndDrag(); break;
    case 6: if (other) FrSetMouseFlags(other, Below(64), Below(64)); break;
    default: FrDestroy(msg->frame); break;
    }
}

void FuzzProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->frame && FrMsgIsValidId(msg->frame)) {
        const uint32_t m = msg->message;
        // Overrides the hit code with 2 to 12. FrDefaultProc still runs afterwards and sees the
        // changed record.
        if (m == FR_MSG_HIT_TEST && Chance(10))
            *reinterpret_cast<const FrHitRecord *>(data)->code = 2 + Below(11);
        if (m == FR_MSG_DRAG_OVER && Chance(50))
            *reinterpret_cast<const FrDragTargetRecord *>(data)->accept = 1;
        // The range test relies on the message numbers from FR_MSG_MOUSE_DOWN to
        // FR_MSG_MOUSE_WHEEL being contiguous and in order.
        const bool mouse = (m >= FR_MSG_MOUSE_DOWN && m <= FR_MSG_MOUSE_WHEEL) || m == FR_MSG_HIT_TEST;
        if (mouse && Chance(10))
            Act(msg);
    }
    // Runs even when Act has just destroyed or disabled msg->frame, so default handling is
    // exercised on such frames too.
    FrDefaultProc(msg, data, result);
}

class FrameMouseFuzz : public CFrameMouseTest {
protected:
    void Populate() {
        std::erase_if(m_frames, [](FrameId id) { return !FrIsValid(id); });
        // A full tree also skips the layout pass below, so events then meet whatever the handlers
        // left behind.
        if (m_frames.size() >= FRAMES)
            return;
        while (m_frames.size() < FRAMES) {
            // About 60 in 100 new frames go under an existing one, which lets the tree grow deep;
            // the others get parent 0.
            const FrameId parent = !m_frames.empty() && Chance(60) ? AnyFrame() : 0;
            uint32_t style = 0;
            // Each of the five special styles comes up once in 20 rolls on average, and the other
            // 15 values leave a plain frame.
            const uint32_t kind = Below(20);
            style |= kind == 0 ? FR_STYLE_DISMISSABLE : kind == 1 ? FR_STYLE_MODAL : kind == 2 ? FR_STYLE_POPUP
                   : kind == 3 ? FR_STYLE_OVERLAY : kind == 4 ? FR_STYLE_CLIP : 0;
            const FrameId id = FrCreate(parent, style, 0, FuzzProc, 0, nullptr);
            if (!FrIsValid(id))
                continue;
            const float w = 20 + float(Below(400)), h = 20 + float(Below(300));
            FrSetPosition(id, {float(Below(600)), float(Below(500))}, {w, h});
            FrSetMouseFlags(id, Below(64), Below(64));
            m_frames.push_back(id);
        }
        IFrame::LayoutPass();
    }

    // Positions are fractions of the screen from -0.1 to 1.099, so some fall just outside: a draw
    // of 50 gives -0.05, 600 gives 0.5. Two in 100 are infinite.
    float Coordinate() {
        if (Chance(2))
            return std::numeric_limits<float>::infinity();
        return -0.1f + float(Below(1200)) / 1000.0f;
    }

    void RaiseRandom() {
        // Taken before the button branch toggles m_buttons. With held 0b001 and button 0, the bit
        // was set, so an up event goes out carrying the new mask 0.
        const uint32_t held = m_buttons;
        const uint32_t roll = Below(100);
        const uint32_t modifiers = Below(8);
        const float x = Coordinate(), y = Coordinate();
        if (roll < 40) {
            Raise(EVT_MOUSE_MOVE, {EVT_MOUSE_MOTION, 0, x, y, held, modifiers});
        } else if (roll < 70) {
            const int32_t button = int32_t(Below(5));
            const uint32_t bit = 1u << button;
            m_buttons ^= bit;
            Raise(held & bit ? EVT_MOUSE_UP : EVT_MOUSE_DOWN, {button, Below(2), x, y, m_buttons, modifiers});
        } else if (roll < 78) {
            Raise(EVT_MOUSE_WHEEL, {int32_t(Below(7)) - 3, 0, x, y, held, modifiers});
        } else if (roll < 84 && held) {
            Raise(EVT_MOUSE_RELATIVE, {EVT_MOUSE_MOTION, 0, x - 0.5f, y - 0.5f, held, modifiers});
        } else if (roll < 88) {
            Left();
        } else if (roll < 95) {
            IFrame::MouseRefresh();
        } else {
            IFrame::MouseCancelKey();
        }
    }

    // The global state names live frames with their bits; every press record is consistent.
    void Check(int event) {
        const IFrame::CMouseState & m = IFrame::Mouse();
        // Null counts as not live, so the checks below allow a null pointer separately.
        const auto live = [](const IFrame::CFrame * f) { return f && FrMsgIsAlive(f->msg.id, f); };
        for (FrameId id : m_frames) {
            if (!FrIsValid(id))
                continue;
            const IFrame::CFrame * f = FrMsgGetFrame(id);
            // Compared both ways: the hovered frame must have the bit, and a frame with the bit
            // must be the hovered one.
            ASSERT_EQ(bool(f->state & FR_STATE_HOVER), f == m.hover) << "event " << event;
            ASSERT_EQ(bool(f->state & FR_STATE_DRAG_TARGET), f == m.drag.target) << "event " << event;
            // Rebuilds the button mask from the frame's press list; records for buttons 0 and 2
            // give 0b101, which must equal the stored mask.
            uint32_t mask = 0;
            for (const IFrame::CPressRecord * r = f->mouse.presses.Head(); r; r = f->mouse.presses.Next(r))
                mask |= 1u << r->button;
            ASSERT_EQ(mask, f->mouse.pressed) << "event " << event;
        }
        // The loop above sees only the test's own frames; these checks also cover others, such as
        // the root.
        ASSERT_TRUE(!m.hover || (live(m.hover) && (m.hover->state & FR_STATE_HOVER))) << "event " << event;
        ASSERT_TRUE(!m.drag.target || (live(m.drag.target) && m.drag.source)) << "event " << event;
        ASSERT_TRUE(!m.drag.source || live(m.drag.source)) << "event " << event;
        ASSERT_TRUE(!m.target || live(m.target)) << "event " << event;
        ASSERT_TRUE(!m.popup || live(m.popup)) << "event " << event;
        for (const IFrame::CPressRecord * r = m.presses.Head(); r; r = m.presses.Next(r)) {
            ASSERT_TRUE(live(r->frame)) << "event " << event;
            ASSERT_TRUE(r->frame->mouse.pressed & (1u << r->button)) << "event " << event;
        }
    }

    std::vector<FrameId> m_frames;
};

TEST_F(FrameMouseFuzz, RandomEventsOverAChangingTreeKeepTheStateConsistent) {
    uint32_t seed = DEFAULT_SEED;
    // Base 0 accepts decimal or 0x-prefixed hex, so the seed printed below can be passed back as
    // it stands. The distribution's algorithm is left to the standard library, so a replay needs
    // the same one.
    if (const char * text = std::getenv("OV_TEST_SEED"))
        seed = uint32_t(std::strtoul(text, nullptr, 0));
    std::printf("mouse fuzz seed 0x%08X (OV_TEST_SEED)\n", seed);
    std::mt19937 random(seed);
    g_random = &random;
    g_frames = &m_frames;
    g_actions = 0;
    uint32_t drags = 0;
    for (int event = 0; event < EVENTS; ++event) {
        Populate();
        RaiseRandom();
        Check(event);
        // A failed ASSERT returns from Check only, so the loop has to stop itself.
        if (HasFatalFailure())
            break;
        drags += IFrame::Mouse().drag.source ? 1 : 0;
        if (event % 64 == 63) {
            // Now and then a new tree: a modal frame or hidden parents may have shut most out.
            if (event % 512 == 511) {
                for (FrameId id : m_frames) {
                    // Tested again for each id, because destroying a parent may already have taken
                    // its children.
                    if (FrIsValid(id))
                        FrDestroy(id);
                }
            }
            std::erase_if(m_frames, [](FrameId id) { return !FrIsValid(id); });
            FrTestReleasePendingIds();
        }
    }
    // The run did reach the handlers' mischief and the drags.
    EXPECT_GT(g_actions, 200u);
    // After an early break the counts may fall short as well; the first failure reported is then
    // the one to read.
    EXPECT_GT(drags, 100u);
    std::printf("mouse fuzz: %u handler actions, %u events during a drag\n", g_actions, drags);
    // Done while g_random and g_frames are still set, as FuzzProc may draw from them when it is
    // called.
    FrEndDrag();
    g_random = nullptr;
    g_frames = nullptr;
}

} // namespace
