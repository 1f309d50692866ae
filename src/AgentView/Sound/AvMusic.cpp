// The Sound folder: the agent views' sounds and the combat music.
// The combat music logic: the strength ratio of the two sides once a second, entering and
// leaving combat, the music state and variables handed to the sound scripts, the scripts'
// callback, the region music and the bookkeeping of combat sound events.
#include "AgentView/Sound/AvMusic.h"
#include "AgentView/Character/AvCharView.h"
#include "AgentView/AvManager.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"
#include "Const/ConstView.h"
#include "Engine/Sound/Snd.h"

#include <algorithm>
#include <vector>

#ifdef OV_DEV
#include "AgentView/Objects/AvItem.h"

#include <string>
#endif

namespace IAvMusic {

// Decides when combat music plays by weighing enemy against friendly strength. AvMusicUpdate
// drives it: it refreshes the ratio about once a second, enters or leaves combat by that ratio and
// the time since the last combat, then moves the sound system's music state to match and maintains
// the combat sound events. Combat reports come in through AvMusicResetCombatTimer, and a sound
// script can end combat early through its callback. A single state block is shared by all of them,
// including a scratch list of agents.
constexpr float    START_SINCE_COMBAT = 30.0f;
constexpr float    EVALUATION_SECONDS = 1.0f;
constexpr float    LONG_CALM = 30.0f;     // without an engaged ally, combat ends after this
constexpr float    SHORT_CALM = 5.0f;     // with the enemy this weak, after this
constexpr float    ENTER_RATIO = 0.5f;
constexpr float    LEAVE_RATIO = 0.1f;
constexpr float    SCRIPT_LEAVE_RATIO = 0.2f;
constexpr float    OUTNUMBERED_RATIO = 1.5f;
constexpr uint32_t STATE_CALM = 0;
constexpr uint32_t STATE_COMBAT = 2;
constexpr uint32_t FRIENDLY_MASK = 0x1F981;
constexpr uint32_t ENEMY_MASK = 0x1F808;
constexpr float    ENEMY_RANGE = 2400.0f;
constexpr float    ENEMY_NEAR = 1200.0f;
constexpr uint32_t BOSS_FACTOR = 4;
constexpr uint32_t FAR_DIVISOR = 3;
constexpr float    EVENT_RANGE = 1800.0f;
constexpr float    EVENT_SECONDS = 12.0f;
constexpr uint32_t EVENTS_CLEARED_FROM = 2;  // outside the combat states these categories clear all
constexpr size_t   AGENTS_GROWTH = 64;

struct State {
    // Starts at the limit for entering combat, so no fight begins until AvMusicResetCombatTimer
    // has set it to 0.
    float                sinceCombat = START_SINCE_COMBAT;
    float                timer = 0.0f;
    float                ratio = 0.0f;
    bool                 combat = false;
    bool                 boss = false;  // of the last evaluation
    // Advances only while combat music plays, so the events do not age in between.
    float                eventClock = 0.0f;
    std::vector<AgentId> agents;
};

State s;

struct HashCategory {
    uint32_t hash;
    uint32_t category;
};

constexpr HashCategory CATEGORIES[] = {
    {0x363540B9, 0}, {0x303BDCAA, 1}, {0x31939CBB, 2}, {0x43394F1D, 2},
    {0x36B83630, 3}, {0x31D95054, 4}, {0xBD7C136B, 5}, {0x9D210D0E, 6},
};

// This covers states 1 and 3 and not the state 2 that AvMusicUpdate requests, so combat events are
// not taken in while that one is reported.
bool CombatMusicPlays() {
    const uint32_t state = SndGetMusicState();
    return state == 1 || state == 3;
}

void LeaveCombat() {
    s.combat = false;
    SndSetMusicState(STATE_CALM, 0);
}

// The script asks whether the fight has faded.
void AvMusicOnScript(uint32_t) {
    // The script may end combat at a ratio of 0.2 and without any waiting time, sooner than
    // AvMusicUpdate would. The ratio is the one from the last evaluation.
    if (s.combat && SndGetMusicState() == STATE_COMBAT && s.ratio <= SCRIPT_LEAVE_RATIO)
        LeaveCombat();
}

// A level that was never reported counts nothing.
uint32_t LevelOf(const CCharView * view) {
    return view->data.type == AV_CHAR_TYPE_UNSET ? 0 : view->data.type;
}

template <class Fn>
void ForEachCharView(uint32_t mask, Fn fn) {
    // The list is shared, so the callback must not start another ForEachCharView.
    ASSERT(s.agents.empty());
    if (s.agents.capacity() == 0)
        s.agents.reserve(AGENTS_GROWTH);
    AvManagerCollectViews(mask, &s.agents);
    for (AgentId agent : s.agents) {
        const CCharView * view = AvCharFindView(agent);
        ASSERT(view);
        fn(view);
    }
    // Clearing keeps the capacity, so later evaluations can reuse the memory.
    s.agents.clear();
}

} // namespace IAvMusic

void AvMusicInit() {
    using namespace IAvMusic;
    s = {};
    AvMusicEventsReset();
    SndScriptTableAdd(AvMusicOnScript, AV_MUSIC_SCRIPT_KEY, 0);
}

void AvMusicShutdown() {
    // The callback is taken out first, so no script can reach it once the state has been reset.
    SndScriptTableRemove(AV_MUSIC_SCRIPT_KEY);
    AvMusicEventsReset();
    IAvMusic::s = {};
}

uint32_t AvMusicFriendlyStrength() {
    uint32_t sum = 0;
    IAvMusic::ForEachCharView(IAvMusic::FRIENDLY_MASK, [&](const CCharView * view) {
        if (view->viewFlags & AV_CHAR_ALLY)
            sum += IAvMusic::LevelOf(view);
    });
    // The result is used as a divisor, so it is at least 1 even without allies.
    return std::max(sum, 1u);
}

uint32_t AvMusicEnemyStrength(bool * boss) {
    using namespace IAvMusic;
    ASSERT(boss);
    *boss = false;
    uint32_t sum = 0;
    ForEachCharView(ENEMY_MASK, [&](const CCharView * view) {
        const float distance = AvGetCameraDistance(view->position);
        // Written so that a NaN distance is left out as well.
        if (!(distance < ENEMY_RANGE))
            return;
        uint32_t strength = LevelOf(view);
        if (view->viewFlags & AV_CHAR_GLOW_FIXED) {
            strength *= BOSS_FACTOR;
            *boss = true;
        }
        // The division is on whole numbers: a level 20 enemy counts 20 at 1000 units and 6 at
        // 1500, and with the factor of 4 it counts 80 and 26.
        sum += distance > ENEMY_NEAR ? strength / FAR_DIVISOR : strength;
    });
    return sum;
}

void AvMusicUpdate(float elapsed) {
    using namespace IAvMusic;
    s.timer += elapsed;
    bool bossNow = false;
    if (AvMapIsExplorable()) {
        if (s.timer >= EVALUATION_SECONDS) {
            // Set to 0 instead of reduced by one second, so after a long frame there is one
            // evaluation and no series of them. Between evaluations the ratio keeps its value.
            s.timer = 0.0f;
            const uint32_t friendly = AvMusicFriendlyStrength();
            const uint32_t enemy = AvMusicEnemyStrength(&bossNow);
            s.boss = bossNow;
            s.ratio = float(enemy) / float(friendly);
        }
    } else {
        // With no ratio here, a running fight ends as soon as 5 seconds have passed since the last
        // combat report.
        s.ratio = 0.0f;
    }
    s.sinceCombat += elapsed;

    const bool engaged = AvManagerAnyEngaged();
    if (s.combat) {
        // The gap between entering at 0.5 and leaving at 0.1 keeps the music from switching back
        // and forth. Against a friendly strength of 20, enemies worth 10 start combat, and it then
        // holds until they fall to 2 or until 30 seconds pass with nobody engaged.
        if ((!engaged && s.sinceCombat >= LONG_CALM) || (s.ratio <= LEAVE_RATIO && s.sinceCombat >= SHORT_CALM))
            s.combat = false;
    } else if (engaged && s.sinceCombat < LONG_CALM && s.ratio >= ENTER_RATIO) {
        s.combat = true;
    }

    // Only the calm and combat states are exchanged here; any other state, such as one set by a
    // region, is left as it is. The variables are written before the state so that they are in
    // place when it changes.
    const uint32_t state = SndGetMusicState();
    if (s.combat && state == STATE_CALM) {
        SndVarSet(AV_MUSIC_VAR_BOSS, 0);
        SndVarSet(AV_MUSIC_VAR_OUTNUMBERED, 0);
        SndSetMusicState(STATE_COMBAT, 0);
    } else if (!s.combat && state == STATE_COMBAT) {
        SndVarSet(AV_MUSIC_VAR_BOSS, bossNow);
        SndVarSet(AV_MUSIC_VAR_OUTNUMBERED, s.ratio >= OUTNUMBERED_RATIO);
        SndSetMusicState(STATE_CALM, 0);
    }
    SndVarSet(AV_MUSIC_VAR_COMBAT, s.combat);

    if (CombatMusicPlays()) {
        s.eventClock += elapsed;
        AvMusicEventsExpire(s.eventClock);
    } else if (AvMusicEventsAnyIn(EVENTS_CLEARED_FROM)) {
        // One event of such a category is enough to drop the whole list, while other events may
        // wait for combat music to return.
        AvMusicEventsReset();
    }
}

void AvSetRegionMusic(uint32_t region) {
#ifdef OV_DEV
    AvDevCall("AvSetRegionMusic(" + std::to_string(region) + ")");
#endif
    // The region comes from the server.
    if (region >= CONST_MUSIC_REGIONS)
        return;
    // The table is read only after the range check above, since the region is used as its index.
    const ConstRegionMusic * pair = ConstGetRegionMusicState(region);
    SndSetMusicState(pair->variable, pair->value);
#ifdef OV_DEV
    AvDevCall("music state (" + std::to_string(SndGetMusicState()) + ", " + std::to_string(SndGetMusicState2(0)) +
              ")");
#endif
}

void AvMusicResetCombatTimer() {
    // Opens a window of 30 seconds in which combat can begin, and keeps a running fight alive for
    // at least 5 seconds however low the ratio falls, unless the script ends it.
    IAvMusic::s.sinceCombat = 0.0f;
}

void AvMusicOnCombatSound(AgentId agent, const Vec3 & point, uint32_t hash) {
    using namespace IAvMusic;
    if (!CombatMusicPlays())
        return;
    const HashCategory * found = nullptr;
    for (const HashCategory & entry : CATEGORIES) {
        if (entry.hash == hash)
            found = &entry;
    }
    // Sounds with an unlisted hash are ignored, as are those farther than 1800 units from the
    // camera or at a NaN distance.
    if (!found || !(AvGetCameraDistance(point) <= EVENT_RANGE))
        return;
    // The expiry is given on the event clock: an event added at 40 expires at 52, counting only
    // time in which combat music plays.
    AvMusicEventsAdd(agent, found->category, s.eventClock + EVENT_SECONDS);
}

void AvMusicRemoveEventsOf(AgentId agent) {
    AvMusicEventsRemoveAgent(agent);
}

#ifdef OV_DEV
bool AvMusicDevInCombat() {
    return IAvMusic::s.combat;
}

float AvMusicDevRatio() {
    return IAvMusic::s.ratio;
}
#endif
