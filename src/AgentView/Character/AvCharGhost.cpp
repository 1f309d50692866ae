// Effect models a character starts: linked to its model or handed to the ghost module as ghosts,
// at once when their model file is there, else once it has arrived (the pending ghosts, looked
// at every frame); and the ghost of a profession's special emote.
#include "AgentView/Character/AvCharLink.h"
#include "AgentView/Effects/AvGhost.h"
#include "AgentView/AvManager.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Client/Mission/MsCli.h"
#include "Const/ConstSkill.h"
#include "Const/ConstView.h"
#include "Engine/Model/MdlPreload.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace IAvCharGhost {

// Turns a character's wish for an effect into a PendingGhost, and that into a model which is
// linked to the character's model or passed to the ghost hook. The attach methods fill the entry
// with Make and give it to Submit, which builds it when the file is ready and queues it otherwise;
// the per-frame update sends queued entries through the same Build. Profession ghosts go another
// way: they are created straight from a file and kept in a list sorted by agent, one for an agent,
// until released.
constexpr uint32_t MODE_LINK = 0x1, MODE_SCALED = AV_GHOST_SCALED, MODE_FOLLOWS = AV_GHOST_FOLLOWS, MODE_AT_POINT = 0x8;
constexpr uint32_t GHOST_HIGH = 0x4, GHOST_FOLLOWS = 0x8, GHOST_PLACED = 0x2;
constexpr uint32_t HEADER_FOLLOWS = 0x10, HEADER_BOUND = 0x20, FILE_AIMS = 0x200;
constexpr uint32_t MODEL_FLAGS_HIGH = 0xA, MODEL_FLAGS_PLAIN = 0x2;
constexpr uint32_t EFFECT_MODEL_FLAGS_HIGH = 8, GHOST_MODEL_FLAGS_HIGH = 10, GHOST_MODEL_FLAGS = 2;
constexpr uint32_t SPLIT_POINT = 0x1D0CF4FE;
constexpr uint32_t LINK_FLAGS = MODEL_LINK_UNTIL_EFFECTS_END | MODEL_LINK_OWN_OPACITY;
constexpr uint32_t RENDER_LAYER = 2;
constexpr float    RADIUS_UNIT = 14.0f;
constexpr uint32_t SKILL_EFFECTS = 5;

// What a build needs, kept as ids and copies instead of a view pointer: the view can go while the
// file is loading, so Build looks it up again by agent. The position is the one at the time of the
// request, not of the build.
struct PendingGhost {
    uint32_t       agent;  // of the view that asked
    float          time;
    uint32_t       file;
    std::wstring   name;
    uint32_t       mode;
    uint32_t       sequence;
    uint32_t       value2;
    uint32_t       ghostFlags;
    uint32_t       modelFlags;
    Vec3           position;
    uint32_t       value;
};

std::vector<std::unique_ptr<PendingGhost>> s_pending;

constexpr uint32_t PROFESSION_GHOST_SEQUENCE = 0x43394F1D;
// Professions 7 and 8, by the sex field 0 and not 0.
constexpr uint32_t PROFESSION_GHOSTS[2][2] = {{0x0102F5A2, 0x0102F5A7}, {0x0102F5A8, 0x0102F5A9}};
// The profession ghosts shown, sorted by agent.
std::vector<std::pair<uint32_t, CGhost *>> s_professionGhosts;

void Build(const PendingGhost & g) {
    // Agent 0 stands for the dummy view; other ids are looked up afresh, since a queued entry can
    // outlast its view.
    CCharView * view = g.agent ? AvCharFindView(g.agent) : AvCharGetDummyView();
    if (!view)
        return;  // its view is gone
    const uint32_t flags = g.modelFlags + ((g.ghostFlags & GHOST_HIGH) ? MODEL_FLAGS_HIGH : MODEL_FLAGS_PLAIN);
    HModel m = ModelCreate(g.name.c_str(), g.position, flags, nullptr);
    // Content: a missing or damaged file shows nothing.
    if (!ModelIsLoaded(m)) {
        AvLogPrintf(2, L"Agent %u: effect model %s could not be created", g.agent, g.name.c_str());
        HandleClose(m);
        return;
    }
    ModelSetLayer(m, RENDER_LAYER);
    const uint32_t point = ModelGetLinkLocation(m), fileFlags = ModelGetFileFlags(m);
    // Linking needs the link mode, a link location in the model and no aiming bit in its file. A
    // link request that fails one of these goes on below and becomes a ghost.
    if ((g.mode & MODE_LINK) && point && !(fileFlags & FILE_AIMS)) {
        // Without a character model there is nothing to link to: the effect is closed unseen, not
        // turned into a ghost.
        if (view->model) {
            // This location means two places at once, so a second copy is created: one goes to the
            // hand, the other to the back.
            if (point == SPLIT_POINT) {
                HModel second = ModelCreate(g.name.c_str(), g.position, flags, nullptr);
                ModelSetLayer(second, RENDER_LAYER);
                ModelLinkByHandle(view->model, AV_LINK_HAND, second, LINK_FLAGS);
                HandleClose(second);
                ModelLinkByHandle(view->model, AV_LINK_BACK, m, LINK_FLAGS);
            } else {
                ModelLinkByHandle(view->model, point, m, LINK_FLAGS);
            }
        }
        HandleClose(m);
        return;
    }
    AvCharGhostRequest request = {};
    request.model = m;
    request.sequence = g.sequence;
    request.time = g.time;
    request.flags = g.ghostFlags | GHOST_PLACED;
    request.atPoint = (g.mode & MODE_AT_POINT) != 0;
    request.point = g.position;
    request.agent = g.agent;
    // A ghost at a fixed point neither follows nor targets; both are decided just for ghosts
    // placed at an agent.
    if (!request.atPoint) {
        const uint32_t header = ModelGetFileHeaderFlags(m);
        request.follows = (g.mode & MODE_FOLLOWS) || (header & HEADER_FOLLOWS) || (g.ghostFlags & GHOST_FOLLOWS) ||
                          (fileFlags & FILE_AIMS);
        // Here the value is a target's agent id, used when it is in range and has a view. The
        // aiming bit is looked at first, so a file with both bits aims; with neither, both targets
        // stay 0.
        if (g.value && g.value < AG_AGENT_ID_LIMIT && AvManagerFindView(g.value)) {
            if (fileFlags & FILE_AIMS)
                request.aimAt = g.value;
            else if (header & HEADER_BOUND)
                request.boundTo = g.value;
        }
    }
    request.value2 = g.value2;
    // A character of radius 21 gives 21 / 14 = 1.5. Without the mode bit the scale stays 0, which
    // AvCharShowGhost takes as leaving the size alone.
    if (g.mode & MODE_SCALED)
        request.scale = view->Radius() / RADIUS_UNIT;
    // The hook takes over the model handle, as AvCharShowGhost does by closing it; with no hook it
    // has to be closed here.
    if (const auto hook = AvCharGetLinkHooks().ghost)
        hook(request);
    else
        HandleClose(m);
}

void Submit(std::unique_ptr<PendingGhost> g) {
    if (g->name.empty())
        return;
    // A file that is not there yet sends the entry to the queue, to be asked for again each frame
    // by AvCharUpdatePendingGhosts.
    if (!ModelPreload(g->name.c_str())) {
        s_pending.push_back(std::move(g));
        return;
    }
    Build(*g);
}

// Fills what the requests share from the view as it is now. The fields left at zero are for the
// caller to set before Submit, which takes the entry over.
std::unique_ptr<PendingGhost> Make(const CCharView * view, const wchar_t name[], uint32_t mode) {
    auto g = std::make_unique<PendingGhost>();
    *g = {};
    g->agent = view->agent;
    g->name = name;
    g->file = FileNameToId(name);
    g->mode = mode;
    g->position = view->position;
    return g;
}

} // namespace IAvCharGhost

using namespace IAvCharGhost;

uint32_t AvCharEffectFile(uint32_t effect) {
    if (effect >= CONST_EFFECT_NONE) {
        AvLogPrintf(2, L"Effect %u unknown", effect);
        return 0;
    }
    const ConstEffect * row = ConstGetEffect(effect);
    if (row->number == CONST_EFFECT_NONE)
        return 0;
    // The alternative is chosen when the global value is set and the row has one; in the other
    // cases the plain model is.
    return MsCliGetGlobalValue() && row->alternative ? row->alternative : row->model;
}

void AvCharPreloadSkill(uint32_t skill) {
    const ConstSkill * s = ConstGetSkill(skill);
    if (!s)
        return;
    // The first word is the cast effect; the five effect ids follow it.
    for (uint32_t i = 1; i <= SKILL_EFFECTS; ++i) {
        if (s->effects[i] == CONST_EFFECT_NONE)
            continue;
        if (const uint32_t file = AvCharEffectFile(s->effects[i]); file && file <= FILE_MAX_ID) {
            wchar_t name[FILE_NAME_CHARS];
            FileIdToName(file, name);
            // The answer is ignored: the call is made to get the file loading before the skill
            // needs it.
            ModelPreload(name);
        }
    }
}

void AvCharUpdatePendingGhosts() {
    // Building may queue more: those wait for the next frame.
    std::vector<std::unique_ptr<PendingGhost>> ready;
    // Moving an entry out leaves a null in the queue, which the erase below removes. No Build runs
    // inside this loop, because a Submit from there could append to the vector being walked.
    for (auto & g : s_pending)
        if (ModelPreload(g->name.c_str()))
            ready.push_back(std::move(g));
    std::erase(s_pending, nullptr);
    for (const auto & g : ready)
        Build(*g);
}

size_t AvCharPendingGhosts() {
    return s_pending.size();
}

void AvCharDropGhostsOf(uint32_t agent) {
    // Queued entries go as well, or they would stay in the queue until their file came, for a view
    // that is gone.
    std::erase_if(s_pending, [agent](const auto & g) { return g->agent == agent; });
    AvCharReleaseProfessionGhost(agent);
}

void AvCharGhostsShutdown() {
    s_pending.clear();
    s_professionGhosts.clear();
}

void AvCharShowGhost(const AvCharGhostRequest & r) {
    CGhost * ghost = r.atPoint ? AvGhostCreateFromModel(r.model, r.sequence, r.time, r.point, r.flags)
                               : AvGhostCreateAtAgent(r.model, r.sequence, r.time, r.agent, r.flags);
    // Closed whether or not a ghost came of it, so the caller must not use the model after this
    // call.
    HandleClose(r.model);
    if (!ghost)
        return;
    if (!r.atPoint && r.follows)
        AvGhostAttach(ghost, r.agent);
    if (r.aimAt)
        AvGhostSetFaceTarget(ghost, r.aimAt);
    else if (r.boundTo)
        AvGhostSetBeamTarget(ghost, r.boundTo);
    if (r.scale != 0.0f)
        AvGhostSetScale(ghost, r.scale);
}

void AvCharReleaseProfessionGhost(uint32_t agent) {
    // lower_bound gives the first entry not below the agent, which may belong to a higher id or be
    // the end; hence the test for equality. The search relies on the list staying sorted.
    const auto at = std::ranges::lower_bound(s_professionGhosts, agent, {}, &std::pair<uint32_t, CGhost *>::first);
    if (at == s_professionGhosts.end() || at->first != agent)
        return;
    AvGhostEndAfter(at->second, 0.0f);
    // The view's AV_CHAR_PROF_GHOST bit is not touched here, and while it is set
    // ShowProfessionGhost creates nothing new.
    s_professionGhosts.erase(at);
}

// True means the ghost is showing, whether made now or earlier; false means none was shown.
bool CCharView::ShowProfessionGhost(uint32_t profession) {
    if (appearanceData || (profession != 7 && profession != 8))
        return false;
    if (viewFlags & AV_CHAR_PROF_GHOST)
        return true;
    wchar_t name[FILE_NAME_CHARS];
    // Profession 8 with the sex bit set reads [1][1], which is 0x0102F5A9.
    FileIdToName(PROFESSION_GHOSTS[profession - 7][(viewFlags & AV_CHAR_SEX_1) ? 1 : 0], name);
    // It stays until the emote ends (or the view goes).
    CGhost * ghost =
        AvGhostCreateFromFile(name, PROFESSION_GHOST_SEQUENCE, AV_GHOST_FOREVER, position, AV_GHOST_FLAG_UNCHECKED);
    if (!ghost)
        return false;
    AvGhostSetFacing(ghost, facing);
    // An earlier ghost is released first, which keeps one entry for an agent. The insert position
    // is searched afterwards because the erase would invalidate it.
    AvCharReleaseProfessionGhost(agent);
    const auto at = std::ranges::lower_bound(s_professionGhosts, agent, {}, &std::pair<uint32_t, CGhost *>::first);
    s_professionGhosts.insert(at, {agent, ghost});
    viewFlags |= AV_CHAR_PROF_GHOST;
    return true;
}

void CCharView::AttachEffectFile(uint32_t file, uint32_t value) {
    if (!file)
        return;
    if (file > FILE_MAX_ID) {
        AvLogPrintf(2, L"Agent %u: effect file %u refused", agent, file);
        return;
    }
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(file, name);
    AttachEffectModel(name, value);
}

void CCharView::AttachEffectModel(const wchar_t name[], uint32_t value) {
    auto g = Make(this, name, MODE_LINK);
    g->value = value;
    // The highlight is read at the time of the request; a change while the file loads does not
    // reach the model's flags.
    g->modelFlags = (viewFlags & AV_CHAR_HIGHLIGHTED) ? EFFECT_MODEL_FLAGS_HIGH : 0;
    Submit(std::move(g));
}

void CCharView::AttachEffectGhost(const wchar_t name[], uint32_t value, uint32_t sequence, float time,
                                  uint32_t ghostFlags) {
    // Mode 0 has neither the link nor the point bit, so Build places a ghost at the agent.
    auto g = Make(this, name, 0);
    g->value = value;
    g->sequence = sequence;
    g->time = time;
    g->ghostFlags = ghostFlags;
    g->modelFlags = (viewFlags & AV_CHAR_HIGHLIGHTED) ? GHOST_MODEL_FLAGS_HIGH : GHOST_MODEL_FLAGS;
    Submit(std::move(g));
}

void CCharView::AttachEffectGhostFile(uint32_t file, uint32_t ghostFlags, uint32_t mode) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(file, name);
    // The caller's mode reaches Build unchanged, which is how following and scaling by radius are
    // asked for; sequence and time stay 0.
    auto g = Make(this, name, mode);
    g->ghostFlags = ghostFlags;
    g->modelFlags = (viewFlags & AV_CHAR_HIGHLIGHTED) ? GHOST_MODEL_FLAGS_HIGH : GHOST_MODEL_FLAGS;
    Submit(std::move(g));
}

void CCharView::AttachGroundGhost(uint32_t file, const Vec3 & point, uint32_t ghostFlags, uint32_t value,
                                  uint32_t value2) {
    if (!file || file > FILE_MAX_ID)
        return;
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(file, name);
    auto g = Make(this, name, MODE_AT_POINT);
    // Replaces the character's own position set by Make; with MODE_AT_POINT this is where the
    // ghost is put.
    g->position = point;
    g->ghostFlags = ghostFlags;
    g->value = value;
    g->value2 = value2;
    Submit(std::move(g));
}
