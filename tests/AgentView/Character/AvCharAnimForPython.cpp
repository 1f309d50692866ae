// Driven by tools/agent_view_check.py (OV_AV_ANIM_DIR): the answer of every character model it
// names for each stance and slot, and the mutation run over the damaged models it wrote.
#include "AvCharAnimFixture.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/Rand.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// An unset variable gives an empty path, which both tests assert against before they touch a file.
std::filesystem::path Folder() {
    const char * folder = std::getenv("OV_AV_ANIM_DIR");
    return folder ? std::filesystem::path(folder) : std::filesystem::path();
}

// Splits at white space, so a file name must not contain blanks. A file that cannot be opened
// gives an empty list, not an error.
std::vector<std::string> Words(const std::filesystem::path & path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

// Stream ids of the damaged models in the test's own archive.
constexpr uint32_t MUTANT_BASE = 0x1A0000;

} // namespace

class AvCharAnimForPython : public CAvCharAnimFixture {};

// Writes one line per model, stance and slot: name, stance, slot, sequence id, run. Like the
// mutation run it carries the DISABLED_ prefix, so googletest skips it unless disabled tests are
// asked for.
TEST_F(AvCharAnimForPython, DISABLED_Grid) {
    const auto folder = Folder();
    ASSERT_FALSE(folder.empty());
    // Binary mode keeps the line ends a bare '\n' on Windows too.
    std::ofstream dump(folder / "grid.txt", std::ios::binary);
    for (const std::string & name : Words(folder / "models.txt")) {
        LoadModel(name);
        CCharAnimData * data = AvCharAnimAcquire(m_model->model, false);
        ASSERT_TRUE(data) << name;
        for (uint32_t stance = 0; stance < AV_CHAR_STANCES; ++stance) {
            for (uint32_t slot = 0; slot < AV_CHAR_SLOTS; ++slot) {
                uint32_t id = 0;
                int32_t index = 0;
                const bool found = data->GetAnimation(stance, slot, &id, &index);
                // -1 stands in the dump for a slot without a sequence; FindRun is asked only about
                // ids that were found.
                const int32_t run = found ? data->FindRun(id) : -1;
                // The index is a variant of the run.
                if (found) {
                    const AvCharAnimRun & r = data->runs[size_t(run)];
                    // The range is half open: a run with first 10 and count 3 admits the indices
                    // 10 to 12.
                    EXPECT_TRUE(uint32_t(index) >= r.first && uint32_t(index) < r.first + r.count) << name;
                }
                dump << name << ' ' << stance << ' ' << slot << ' ' << id << ' ' << run << '\n';
            }
        }
        AvCharAnimRelease(data);
    }
}

// Damaged sequence tables with random stances, slots, speeds and triggers: refused or played,
// never an assertion.
TEST_F(AvCharAnimForPython, DISABLED_Mutation) {
    const auto folder = Folder();
    ASSERT_FALSE(folder.empty());
    const std::vector<std::string> words = Words(folder / "mutants.txt");
    ASSERT_FALSE(words.empty());
    // Word 0 is the seed and the model files follow, which is why the loop starts at 1.
    const uint32_t seed = uint32_t(std::stoul(words[0]));
    // Both seed values derive from the one in the file, so the same list repeats the same random
    // draws.
    RandSeed(seed, seed ^ 0x184);
    LoadModel("char_anim_unarmed");  // the archive the mutants go into
    size_t loaded = 0;
    for (size_t n = 1; n < words.size(); ++n) {
        // Adding n gives each mutant its own stream id: the first gets 0x1A0001.
        HModel model = AvTestCreateModel(MUTANT_BASE + uint32_t(n), TestReadFile(folder / words[n]));
        if (!model)
            continue;
        // A model that was created but did not load still goes through the rounds below; only the
        // count differs.
        loaded += ModelIsLoaded(model) ? 1 : 0;
        // Ids run from 100 to 149 and repeat, which works because each view is destroyed before
        // the next mutant.
        auto * view = new CCharView(AgentId(100 + n % 50), 0, 1, RandUnsigned() & 1);
        AvViewSetModel(view, model);
        HandleClose(model);
        view->animData = AvCharAnimAcquire(view->model, RandUnsigned() & 1);
        view->infoFlags = RandUnsigned() & (AV_CHAR_INFO_IDLE_VARIATIONS | AV_CHAR_INFO_RESTLESS);
        // A view the manager refuses still belongs to this loop and is deleted here; a registered
        // one must go through AvManagerDestroyView.
        if (!AvManagerRegisterView(view)) {
            delete view;
            continue;
        }
        for (uint32_t round = 0; round < 20; ++round) {
            view->weaponStance = RandUnsigned() % AV_CHAR_STANCES;
            view->velocity = {RandFloatRange(-400.0f, 400.0f), RandFloatRange(-400.0f, 400.0f), 0.0f};
            view->facing = {1.0f, 0.0f};
            view->data.stateFlags = RandUnsigned();
            // Draws 0 to 69, so numbers outside the slot tables, such as 63, come up as well.
            view->PlaySlot(RandUnsigned() % 70);
            AvCharAnimMovementStep(view);
            uint32_t sequence = 0;
            int32_t index = 0;
            // The sequence found for one random slot is played under another, with a time that may
            // be negative.
            if (view->GetAnimation(RandUnsigned() % AV_CHAR_SLOTS, &sequence, &index))
                view->PlayAnimation(RandUnsigned() % AV_CHAR_SLOTS, sequence, index, RandFloatRange(-1.0f, 3.0f));
            view->AddTriggerAtEvent(RandUnsigned() % AV_TRIGGER_KINDS);
            view->PlayScriptSequence(RandUnsigned(), RandUnsigned() & 1, RandUnsigned() % 3);
            if (RandUnsigned() % 4 == 0)
                view->EnterAlert();
            if (const CCharAnimData * anim = view->AnimData())
                anim->GetAnimationByKey(view->weaponStance, RandUnsigned(), &index);
            view->Animate(true, 0.05f, nullptr);
            // Moves the trigger clock on by up to 2 s, so that triggers queued above come due
            // while later rounds change the view.
            AvTriggersUpdate(RandFloatRange(0.0f, 2.0f));
        }
        // The view goes before the cache is shut down, because it still holds the data acquired
        // for it.
        AvManagerDestroyView(view);
        AvCharAnimShutdown();  // each model's data go with it
    }
    std::printf("seed %u: %zu of %zu damaged models loaded\n", seed, loaded, words.size() - 1);
}
