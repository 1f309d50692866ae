// Stands in for the character client's handlers that are not built yet: records each call.
#include "Client/CharCli.h"
#include "Client/CharCliInternal.h"

#include "Base/rtl/Log.h"
#include "Client/CliRecord.h"
#include "Client/PyCli.h"

// Writes each handler's name and arguments to a CCliCall, in parameter order, so a record can be
// read against the handler's signature. Plain values go in through U, positions through Pos and
// word lists through Words with a fixed count. The handlers share no state here, and all but
// CharCliOnMsg53 stop at recording.
void CharCliOnMsg120(uint32_t value, uint32_t count, const CharCliMsg120Record * records) {
    // Named, unlike the temporaries in the other handlers, because the loop keeps adding to the
    // same call.
    CCliCall call("CharCliOnMsg120");
    call.U(value).U(count);
    // Marks a null list in the record, which sets it apart from a list with a count of 0.
    if (!records)
        call.Text(nullptr);
    // A null list may come with a non-zero count, so the pointer is tested before any element is
    // read. Of the 30 words in an entry the first nine, 0 to 8, are recorded.
    for (uint32_t i = 0; records && i < count; ++i)
        call.Words(records[i].words, 9);
}

// Message 53 (agent, player number): the party member's agent.
void CharCliOnMsg53(uint32_t value1, uint32_t value2) {
    CCliCall("CharCliOnMsg53").U(value1).U(value2);
    // The arguments change places: the message has the agent first, this call the player number.
    // Agent 40 with player 3 becomes PyCliSetMemberAgent(3, 40).
    PyCliSetMemberAgent(value2, value1);
}


void CharCliOnEquipmentSet2(uint32_t value1, const uint32_t * words2) {
    // Two words are recorded here, against nine in CharCliOnEquipmentSetAll.
    CCliCall("CharCliOnEquipmentSet2").U(value1).Words(words2, 2);
}

void CharCliOnEquipmentSetAll(uint32_t value1, const uint32_t * words2) {
    // Despite the parameter's name, the caller must supply nine words.
    CCliCall("CharCliOnEquipmentSetAll").U(value1).Words(words2, 9);
}

void CharCliOnEquipmentSlot(uint32_t value1, uint32_t value2, uint32_t value3) {
    CCliCall("CharCliOnEquipmentSlot").U(value1).U(value2).U(value3);
}










void CharCliOnCharacterMsg158(uint32_t value1, uint32_t value2, uint32_t value3) {
    CCliCall("CharCliOnCharacterMsg158").U(value1).U(value2).U(value3);
}

void CharCliOnAgentValueUpdate(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4) {
    CCliCall("CharCliOnAgentValueUpdate").U(value1).U(value2).U(value3).U(value4);
}

void CharCliOnAgentViewEffect10(const AgPosition * position1, uint32_t value2, uint32_t value3, uint32_t value4,
                                uint32_t value5) {
    CCliCall("CharCliOnAgentViewEffect10").Pos(position1).U(value2).U(value3).U(value4).U(value5);
}

void CharCliOnAgentStateUpdate(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4) {
    CCliCall("CharCliOnAgentStateUpdate").U(value1).U(value2).U(value3).U(value4);
}

void CharCliOnAgentViewAction11(uint32_t value1, const AgPosition * position2, uint32_t value3, uint32_t value4,
                                uint32_t value5, uint32_t value6) {
    // The position is the second argument here but the first in CharCliOnAgentViewEffect10, and
    // the recorded order follows each signature.
    CCliCall("CharCliOnAgentViewAction11").U(value1).Pos(position2).U(value3).U(value4).U(value5).U(value6);
}

void CharCliOnAgentTableValue(uint32_t value1, uint32_t value2, uint32_t value3) {
    CCliCall("CharCliOnAgentTableValue").U(value1).U(value2).U(value3);
}

void CharCliOnAgentViewAction12(uint32_t value1, uint32_t value2, uint32_t value3) {
    CCliCall("CharCliOnAgentViewAction12").U(value1).U(value2).U(value3);
}








void CharCliOnCharacterMsg241(uint32_t value1, uint32_t value2) {
    CCliCall("CharCliOnCharacterMsg241").U(value1).U(value2);
}

void CharCliOnCharacterMsg242(uint32_t value1, uint32_t value2) {
    CCliCall("CharCliOnCharacterMsg242").U(value1).U(value2);
}





