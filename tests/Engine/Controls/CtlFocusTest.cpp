// The default control procedure and focus containers: the Tab walk, activation, focus,
// presses and enabling, on frames driven by raised input events.
#include "CtlTestSupport.h"
#include "Engine/Controls/Ctl.h"

namespace {

constexpr uint32_t F = CTL_STYLE_FOCUSABLE;
constexpr uint32_t POPUP = FR_STYLE_POPUP;
constexpr uint32_t HIDDEN = FR_STYLE_HIDDEN;
constexpr uint32_t DISABLED = FR_STYLE_DISABLED;

// A frame of the tree: name, parent, a place of its own in the parent, style, kind.
CtlShape Frame(char name, char parent, float x, uint32_t style, char kind) {
    // Frames are 30 wide and the tables place siblings 40 or more apart, so they never overlap: a
    // press at 60, 20 lands in the frame at x = 50, which spans 50 to 80.
    return {{name, parent, x, 10, 30, 30, style}, kind};
}

// A top-level frame of 600 by 300, large enough that a press at 300, 200 hits the container and
// none of its children.
CtlShape Container(char name, uint32_t style = POPUP) {
    return {{name, 0, 0, 0, 600, 300, style}, 'g'};
}

// One expected name belongs to each step, with "-" for no focus, so both lists must have the same
// length.
struct CtlFocusCase {
    const char *             name;
    std::vector<CtlShape>    shapes;
    std::vector<std::string> steps;
    std::vector<std::string> focus;  // after each step
};

class CtlFocus : public CCtlKeyTest {};

TEST_F(CtlFocus, WalkTable) {
    // In the first row "front G" picks c, since a and b lack the focusable style. Three tabs give
    // d, e and, wrapping, c; modifier 4 walks back to e and d, and 2, 1 and 6 leave d alone. X,
    // outside the container, is never reached. In the second row t and w are skipped because of
    // their parents' state, while p is reached although D above it is disabled, as the popup P
    // lies between them.
    const CtlFocusCase cases[] = {
        {"third control first, wrap inside the container, reverse, other modifiers",
         {Container('G'), Frame('a', 'G', 10, 0, 'c'), Frame('b', 'G', 50, 0, 'c'), Frame('c', 'G', 90, F, 'c'),
          Frame('d', 'G', 130, F, 'c'), Frame('e', 'G', 170, F, 'c'), {{'X', 0, 700, 10, 30, 30, F}, 'c'}},
         {"front G", "tab", "tab", "tab", "tab 4", "tab 4", "tab 2", "tab 1", "tab 6"},
         {"c", "d", "e", "c", "e", "d", "d", "d", "d"}},
        {"hidden or disabled in the tree skipped; a popup starts afresh",
         {Container('G'), Frame('a', 'G', 10, F, 'c'), Frame('h', 'G', 50, F | HIDDEN, 'c'),
          Frame('s', 'G', 90, DISABLED, 'p'), Frame('t', 's', 0, F, 'c'), Frame('v', 'G', 130, HIDDEN, 'p'),
          Frame('w', 'v', 0, F, 'c'), Frame('D', 'G', 170, DISABLED, 'p'), Frame('P', 'D', 0, POPUP, 'p'),
          Frame('p', 'P', 0, F, 'c'), Frame('x', 'G', 210, F | DISABLED, 'c'), Frame('b', 'G', 250, F, 'c')},
         {"front G", "tab", "tab", "tab", "tab 4", "tab 4", "tab 4"},
         {"a", "p", "b", "a", "b", "p", "a"}},
        {"children before their parent: a parent with a focusable child is passed over",
         {Container('G'), Frame('a', 'G', 10, F, 'c'), Frame('n', 'G', 50, F, 'c'), Frame('m', 'n', 0, F, 'c'),
          Frame('b', 'G', 250, F, 'c')},
         {"front G", "tab", "tab", "tab", "tab", "tab 4"},
         {"a", "m", "b", "a", "m", "a"}},
        {"no focusable control: no focus frame",
         {Container('G'), Frame('a', 'G', 10, 0, 'c'), Frame('b', 'G', 50, F, 'p')},
         {"focus G", "front G", "tab"},
         {"-", "-", "-"}},
        {"the container's focus goes to its first focusable control",
         {Container('G', 0), Frame('a', 'G', 10, 0, 'p'), Frame('b', 'G', 50, F, 'c'), Frame('c', 'G', 90, F, 'c')},
         {"focus G", "tab 4"},
         {"b", "c"}},
        {"a left press focuses, a right one does not; a press in the container keeps a focus inside",
         {Container('G'), Frame('a', 'G', 10, F, 'c'), Frame('b', 'G', 50, F, 'c'), Frame('c', 'G', 90, 0, 'c')},
         {"front G", "down 1 60 20", "up 1 60 20", "down 0 60 20", "up 0 60 20", "down 0 100 20", "up 0 100 20",
          "down 0 300 200", "up 0 300 200", "focus -", "down 0 300 200", "up 0 300 200"},
         {"a", "a", "a", "b", "b", "b", "b", "b", "b", "-", "a", "a"}},
    };
    for (const CtlFocusCase & c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts on a fresh fixture, since rows reuse the same names. The first TearDown
        // undoes the framework's own SetUp, and the last SetUp is undone by the framework's
        // TearDown, so the pairs stay balanced.
        TearDown();
        SetUp();
        m_ids.clear();
        BuildControls(c.shapes);
        EXPECT_EQ(FocusAfterSteps(c.steps), c.focus);
    }
}

// Disabling reaches every descendant but popups' subtrees; enabling enables them all again, the
// one disabled on its own before too.
TEST_F(CtlFocus, EnableReachesDescendantsButPopups) {
    BuildControls({Container('G', 0), Frame('a', 'G', 10, F, 'c'), Frame('b', 'G', 50, F | DISABLED, 'c'),
                   Frame('P', 'G', 90, POPUP, 'p'), Frame('p', 'P', 0, F, 'c'), Frame('q', 'G', 130, 0, 'p'),
                   Frame('r', 'q', 0, F, 'c')});
    // Lists each frame below G as its name and 1 or 0, so one string comparison covers the whole
    // tree and a failure shows which frame differs.
    const auto states = [this]() {
        std::string text;
        for (char name : std::string("abPpqr"))
            text += std::string(1, name) + (FrIsEnabled(Id(name)) ? "1 " : "0 ");
        return text;
    };
    EXPECT_EQ(states(), "a1 b0 P1 p1 q1 r1 ");
    Run("enable G 0");
    // q is not focusable but is switched off all the same, and r with it, two levels below G; P
    // and p keep their state.
    EXPECT_EQ(states(), "a0 b0 P1 p1 q0 r0 ");
    Run("enable G 1");
    EXPECT_EQ(states(), "a1 b1 P1 p1 q1 r1 ");
}

} // namespace
