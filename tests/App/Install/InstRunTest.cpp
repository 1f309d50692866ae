// Running and undoing the action list: scope choice, tolerance and the reverse undo.
#include "App/Inst.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records Do and Undo calls as "D<name>" and "U<name>" in one shared log.
class CFakeAction : public InAction {
public:
    // The log is held by reference, so it has to outlive the action. The tests declare it before
    // the list for that reason.
    CFakeAction(std::vector<std::string> & log, std::string name, uint32_t scope, bool works, bool undoWorks = true)
        : InAction(scope), m_log(log), m_name(std::move(name)), m_works(works), m_undoWorks(undoWorks) {}
    bool Do() override {
        // Logged before the result is returned, so a failing action leaves its "D" entry as well.
        m_log.push_back("D" + m_name);
        return m_works;
    }
    bool Undo() override {
        m_log.push_back("U" + m_name);
        return m_undoWorks;
    }
    InActionInfo Info() const override {
        // Widens the name character by character, which is enough for the plain ASCII names used
        // here. The undo test gets this text back as the name of the failed action.
        return {InActionKind::Folder, std::wstring(m_name.begin(), m_name.end()), {}, {}};
    }

private:
    std::vector<std::string> & m_log;
    std::string m_name;
    bool m_works;
    bool m_undoWorks;
};

struct Step {
    const char * name;
    uint32_t scope;
    bool works;
};

// One run: the steps in list order, the result expected of InRunActions and the exact sequence of
// Do and Undo calls.
struct RunCase {
    const char * what;
    std::vector<Step> steps;
    bool result;
    std::vector<std::string> log;
};

// Scopes are bits, so M | T marks a machine action whose failure is tolerated. A scope of 0
// belongs to neither root and runs under either choice.
constexpr uint32_t M = IN_SCOPE_MACHINE, U = IN_SCOPE_USER, T = IN_SCOPE_TOLERATED;

} // namespace

// The first scoped action that works fixes the scope for the rest of the run. In the second case
// k1 fails before any choice, so k1u runs and settles on user, k2 is skipped and k2u runs. In the
// third k1 settles on machine, so k1u is skipped, and the failure of k2 ends the run before k3.
// The undo then starts at k2 itself and goes back through k1 to f, passing over k1u.
TEST(InstRun, ScopeChoiceToleranceAndUndo) {
    const RunCase cases[] = {
        {"all work: machine chosen, user twins skipped",
         {{"f", 0, true}, {"k1", M, true}, {"k1u", U, true}, {"k2", M, true}, {"k2u", U, true}},
         true,
         {"Df", "Dk1", "Dk2"}},
        {"the first machine action fails: its user twin runs next, machine actions are left out",
         {{"f", 0, true}, {"k1", M, false}, {"k1u", U, true}, {"k2", M, true}, {"k2u", U, true}},
         true,
         {"Df", "Dk1", "Dk1u", "Dk2u"}},
        {"a required failure after the choice undoes backwards with the same filter, the failed one first",
         {{"f", 0, true}, {"k1", M, true}, {"k1u", U, true}, {"k2", M, false}, {"k3", M, true}},
         false,
         {"Df", "Dk1", "Dk2", "Uk2", "Uk1", "Uf"}},
        {"a tolerated failure goes on",
         {{"k1", M, true}, {"s", M | T, false}, {"k2", M, true}},
         true,
         {"Dk1", "Ds", "Dk2"}},
        {"a failing action without scope stops at once",
         {{"f", 0, true}, {"p", 0, false}, {"k1", M, true}},
         false,
         {"Df", "Dp", "Up", "Uf"}},
        {"user scope first: machine twins are skipped, also when undoing",
         {{"k1", U, true}, {"k1m", M, true}, {"k2", U, false}},
         false,
         {"Dk1", "Dk2", "Uk2", "Uk1"}},
    };
    for (const RunCase & c : cases) {
        std::vector<std::string> log;
        InActionList list;
        for (const Step & step : c.steps)
            list.push_back(std::make_unique<CFakeAction>(log, step.name, step.scope, step.works));
        EXPECT_EQ(InRunActions(list), c.result) << c.what;
        EXPECT_EQ(log, c.log) << c.what;
        // The list is emptied on success and on failure alike, so it can't be run or undone a
        // second time.
        EXPECT_TRUE(list.empty()) << c.what;
    }
}

// Undo walks the list from the back and carries on after a failure. With the machine root, d fails
// first, u is filtered out, m fails too and f is still undone. The result is false and the name
// reported is d, the first failure met, not the later m.
TEST(InstRun, UndoAllFiltersByRootAndReportsTheFirstFailure) {
    std::vector<std::string> log;
    InActionList list;
    list.push_back(std::make_unique<CFakeAction>(log, "f", 0, true));
    list.push_back(std::make_unique<CFakeAction>(log, "m", M, true, false));
    list.push_back(std::make_unique<CFakeAction>(log, "u", U, true));
    list.push_back(std::make_unique<CFakeAction>(log, "d", 0, true, false));
    std::wstring failed;
    EXPECT_FALSE(InUndoActions(list, IN_ROOT_MACHINE, &failed));
    EXPECT_EQ(log, (std::vector<std::string>{"Ud", "Um", "Uf"}));
    EXPECT_EQ(failed, L"d");
    EXPECT_TRUE(list.empty());

    log.clear();
    // The list was emptied by the call before, so it can be filled again.
    list.push_back(std::make_unique<CFakeAction>(log, "m", M, true));
    list.push_back(std::make_unique<CFakeAction>(log, "u", U, true));
    EXPECT_TRUE(InUndoActions(list, IN_ROOT_BOTH));
    EXPECT_EQ(log, (std::vector<std::string>{"Uu", "Um"}));

    log.clear();
    list.push_back(std::make_unique<CFakeAction>(log, "m", M, true));
    list.push_back(std::make_unique<CFakeAction>(log, "u", U, true));
    // With the user root alone m is left out, and skipping it doesn't count as a failure.
    EXPECT_TRUE(InUndoActions(list, IN_ROOT_USER));
    EXPECT_EQ(log, (std::vector<std::string>{"Uu"}));
}
