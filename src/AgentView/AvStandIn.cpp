// Stand-in of the agent view until it is built: the frame update drives the agent model; the
// selection and character-view calls are recorded for the tests and answer what they set.
#include "AgentView/Av.h"
#include "AgentView/AvChar.h"
#include "AgentView/AvGadget.h"
#include "AgentView/AvItem.h"
#include "Engine/Agent/Agent.h"

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace IAv {

uint32_t                    s_target;
uint32_t                    s_modeFlag;
bool                        s_running = true;
std::set<uint32_t>          s_charViews;
std::vector<AvSkillEventFn> s_skillEvents;

void Record(const char name[], std::initializer_list<uint32_t> arguments) {
#ifdef OV_DEV
    std::string line = name;
    line += '(';
    bool first = true;
    for (uint32_t argument : arguments) {
        if (!first)
            line += ", ";
        first = false;
        line += std::to_string(argument);
    }
    line += ')';
    AvDevCall(line);
#else
    (void)name, (void)arguments;
#endif
}

} // namespace IAv

void AvUpdate(int32_t elapsedMs) {
    AgAdvanceTime(elapsedMs);
}

uint32_t AvGetTargetAgent() {
    return IAv::s_target;
}

void AvSelectAgent(uint32_t agent) {
    IAv::Record("AvSelectAgent", {agent});
}

void AvSetPlayerAgent(uint32_t agent) {
    IAv::Record("AvSetPlayerAgent", {agent});
}

void AvSetObservedAgent(uint32_t value) {
    IAv::Record("AvSetObservedAgent", {value});
}

uint32_t AvTestModeFlag() {
    return IAv::s_modeFlag & 1;
}

void AvCreateCharView(uint32_t agent, uint32_t identity) {
    IAv::s_charViews.insert(agent);
    IAv::Record("AvCreateCharView", {agent, identity});
}

void AvRecreateCharView(uint32_t agent, uint32_t identity, uint32_t player) {
    IAv::s_charViews.insert(agent);
    IAv::Record("AvRecreateCharView", {agent, identity, player});
}

void AvDestroyCharView(uint32_t agent) {
    IAv::s_charViews.erase(agent);
    IAv::Record("AvDestroyCharView", {agent});
}

AvCharView * AvManagerFindCharView(uint32_t agent) {
    // The stand-in's views are their agents' ids.
    if (!agent || !IAv::s_charViews.count(agent))
        return nullptr;
    return reinterpret_cast<AvCharView *>(uintptr_t(agent));
}

void AvCharViewSetAllegiance(AvCharView * view, uint32_t allegiance) {
    IAv::Record("AvCharViewSetAllegiance", {uint32_t(reinterpret_cast<uintptr_t>(view)), allegiance});
}

void AvCharSetTableValue(uint32_t agent, uint32_t index, uint32_t value) {
    IAv::Record("AvCharSetTableValue", {agent, index, value});
}

void AvCharResetData(uint32_t agent) {
    IAv::Record("AvCharResetData", {agent});
}

void AvCharSetAppearance(uint32_t agent, uint32_t identity) {
    IAv::Record("AvCharSetAppearance", {agent, identity});
}

void AvCharRestoreAppearance(uint32_t agent) {
    IAv::Record("AvCharRestoreAppearance", {agent});
}

void AvCharEffect4(uint32_t agent, uint32_t amount) {
    IAv::Record("AvCharEffect4", {agent, amount});
}

void AvCharEffect5(uint32_t agent, uint32_t kind, uint32_t amount) {
    IAv::Record("AvCharEffect5", {agent, kind, amount});
}

void AvCharUpdatePartyMark(uint32_t agent) {
    IAv::Record("AvCharUpdatePartyMark", {agent});
}

void AvCharUpdatePartyMarks() {
    IAv::Record("AvCharUpdatePartyMarks", {});
}

bool AvCharQueueSkillEvent(AvSkillEventFn callback) {
    IAv::Record("AvCharQueueSkillEvent", {IAv::s_running ? 1u : 0u});
    if (!IAv::s_running)
        return false;
    IAv::s_skillEvents.push_back(callback);
    return true;
}

#ifdef OV_DEV
void AvDevSetTargetAgent(uint32_t agent) {
    IAv::s_target = agent;
}

void AvDevSetModeFlag(uint32_t flag) {
    IAv::s_modeFlag = flag;
}

void AvDevSetRunning(bool running) {
    IAv::s_running = running;
}

size_t AvDevPlaySkillEvents() {
    std::vector<AvSkillEventFn> events;
    events.swap(IAv::s_skillEvents);
    for (AvSkillEventFn callback : events)
        callback();
    return events.size();
}
#endif

void AvCreateGadgetView(uint32_t agent, uint32_t gadget) {
    IAv::Record("AvCreateGadgetView", {agent, gadget});
}

void AvDestroyGadgetView(uint32_t agent) {
    IAv::Record("AvDestroyGadgetView", {agent});
}

void AvGadgetPlayLaunch(uint32_t agent) {
    IAv::Record("AvGadgetPlayLaunch", {agent});
}

void AvGadgetPlayActivate(uint32_t agent, uint32_t flags) {
    IAv::Record("AvGadgetPlayActivate", {agent, flags});
}

void AvGadgetPlayIdle(uint32_t agent, uint32_t flags) {
    IAv::Record("AvGadgetPlayIdle", {agent, flags});
}

void AvGadgetSetState(uint32_t agent, uint32_t on) {
    IAv::Record("AvGadgetSetState", {agent, on});
}

void AvGadgetSetColor(uint32_t agent, uint32_t value) {
    IAv::Record("AvGadgetSetColor", {agent, value});
}

void AvGadgetSetEmblem(uint32_t agent, uint32_t teamKey) {
    IAv::Record("AvGadgetSetEmblem", {agent, teamKey});
}
