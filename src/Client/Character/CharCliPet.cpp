// Pets with their owners, names, behaviour and target (messages 179-181 and the commander
// messages 98 and 99).
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliInternal.h"
#include "Client/CliRecord.h"

namespace ICharCliPet {

// Keeps the list of pets in the character context and tells listeners about each reported change.
// New pets are inserted where CharCliLowerAgent points, which keeps the agent order that search
// relies on. Server messages about an unknown pet are logged and dropped, while the commander
// messages ignore one silently. Changes are made before the broadcast, so a listener that asks
// back sees the new state.
std::vector<CharCliPet> & Pets() {
    return CharCliGetContext()->skills.pets;
}

// The agent id itself travels in the pointer argument, so listeners must not dereference it. The
// added and command messages send the address of an array instead.
void PostData(uint32_t message, AgentId agent) {
    FrBroadcastMessage(message, reinterpret_cast<const void *>(uintptr_t(agent)), 0);
}

} // namespace ICharCliPet

using namespace ICharCliPet;

void CharCliOnPetAdd(uint32_t agent, uint32_t owner, const wchar_t * name, uint32_t modelFile, uint32_t modelWord,
                     uint32_t aiMode) {
    CCliCall("CharCliOnPetAdd").U(agent).U(owner).Text(name).U(modelFile).U(modelWord).U(aiMode);
    // The enumeration ends at agent 0: it can be no pet.
    if (!agent) {
        LogPrintA(LOG_LEVEL_ERROR, "PetAdd (agent 0): no agent, ignored");
        return;
    }
    std::vector<CharCliPet> & pets = Pets();
    auto it = CharCliLowerAgent(pets, agent);
    if (it != pets.end() && it->agent == agent) {
        LogPrintA(LOG_LEVEL_ERROR, "PetAdd (agent %d, aiMode %d): Pet already added", int(agent), int(aiMode));
        return;
    }
    // A null name is stored as an empty string, and the target starts at 0.
    pets.insert(it, {agent, owner, name ? name : L"", modelFile, modelWord, aiMode, 0});
    const uint32_t payload[] = {agent, aiMode};
    FrBroadcastMessage(UI_MSG_PET_ADDED, payload, 0);
}

void CharCliOnPetRemove(uint32_t agent) {
    CCliCall("CharCliOnPetRemove").U(agent);
    std::vector<CharCliPet> & pets = Pets();
    const auto it = CharCliLowerAgent(pets, agent);
    if (it == pets.end() || it->agent != agent) {
        LogPrintA(LOG_LEVEL_ERROR, "PetRemove (agent %d): Pet not added", int(agent));
        return;
    }
    pets.erase(it);
    PostData(UI_MSG_PET_REMOVED, agent);
}

void CharCliOnPetRename(uint32_t agent, const wchar_t * name) {
    CCliCall("CharCliOnPetRename").U(agent).Text(name);
    CharCliPet * pet = CharCliFindAgent(Pets(), agent);
    if (!pet) {
        LogPrintA(LOG_LEVEL_ERROR, "PetRename (agent %d): Pet data not reported", int(agent));
        return;
    }
    pet->name = name ? name : L"";
    PostData(UI_MSG_PET_RENAMED, agent);
}

void CharCliPetCommand98(AgentId agent, uint32_t aiMode) {
    CharCliPet * pet = CharCliFindAgent(Pets(), agent);
    if (!pet)
        return;
    pet->aiMode = aiMode;
    const uint32_t payload[] = {agent, aiMode};
    FrBroadcastMessage(UI_MSG_PET_COMMAND98, payload, 0);
}

void CharCliPetCommand99(AgentId agent, uint32_t target) {
    CharCliPet * pet = CharCliFindAgent(Pets(), agent);
    if (!pet)
        return;
    pet->target = target;
    const uint32_t payload[] = {agent, target};
    FrBroadcastMessage(UI_MSG_PET_COMMAND99, payload, 0);
}

// The iterator is a plain index that the caller starts at 0; the result 0 ends the walk. Removing
// a pet during the walk moves later ones down, so one can be skipped.
uint32_t CharCliPetEnum(uint32_t * iterator) {
    ASSERT(iterator);
    const std::vector<CharCliPet> & pets = Pets();
    return *iterator < pets.size() ? pets[(*iterator)++].agent : 0;
}

// The name in the entry points into the stored pet. Use or copy it before pets are added, renamed
// or removed. For an unknown agent, out is left untouched.
bool CharCliPetGetEntry(uint32_t agent, CharCliPetEntry * out) {
    ASSERT(out);
    const CharCliPet * pet = CharCliFindAgent(Pets(), agent);
    if (!pet)
        return false;
    *out = {pet->agent, pet->owner, pet->name.c_str(), pet->modelFile, pet->modelWord, pet->aiMode, pet->target};
    return true;
}

// Used when all of an agent's character data goes; unlike CharCliOnPetRemove it posts no removal
// message here.
void CharCliPetRemoveAgent(AgentId agent) {
    CharCliEraseAgent(Pets(), agent);
}
