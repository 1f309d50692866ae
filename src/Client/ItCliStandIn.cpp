// Stands in for the item client until it is built: records each message's words.
#include "Client/ItCli.h"

#include "Client/CliRecord.h"

// Each handler passes its record pointer to a temporary CCliCall labelled with the handler's own
// name, adds a fixed size, and returns 1. No handler decodes its record or changes an item model,
// so they share no state here and need no order among themselves. The second parameter is left
// unnamed because it is not used. The record arrives as an untyped pointer without a length, so
// the number in each body is the only statement of how much there is to record. The sizes run from
// 4 to 440, each a multiple of four.
int ItCliOnMsg312(const void * record, void *) {
    CCliCall("ItCliOnMsg312").Record(record, 16);
    // The result is a constant: it does not depend on the record's contents or on what Record did
    // with them.
    return 1;
}

int ItCliOnMsg313(const void * record, void *) {
    // The size belongs to this message alone, 8 here against 16 for the handler above. When a body
    // is copied for a new message, both the label and the number must change, as the compiler
    // checks neither against the function.
    CCliCall("ItCliOnMsg313").Record(record, 8);
    return 1;
}

int ItCliOnMsg314(const void * record, void *) {
    CCliCall("ItCliOnMsg314").Record(record, 12);
    return 1;
}

int ItCliOnMsg315(const void * record, void *) {
    CCliCall("ItCliOnMsg315").Record(record, 76);
    return 1;
}

int ItCliOnMsg316(const void * record, void *) {
    CCliCall("ItCliOnMsg316").Record(record, 12);
    return 1;
}

int ItCliOnMsg317(const void * record, void *) {
    CCliCall("ItCliOnMsg317").Record(record, 72);
    return 1;
}

// The label repeats the function name by hand, so renaming the handler means changing the string
// too, or the recording will carry the old name.
int ItCliOnFileTable(const void * record, void *) {
    CCliCall("ItCliOnFileTable").Record(record, 12);
    return 1;
}

int ItCliOnMsg319(const void * record, void *) {
    CCliCall("ItCliOnMsg319").Record(record, 12);
    return 1;
}

int ItCliOnItemPlaced(const void * record, void *) {
    CCliCall("ItCliOnItemPlaced").Record(record, 20);
    return 1;
}

int ItCliOnBagCreated(const void * record, void *) {
    CCliCall("ItCliOnBagCreated").Record(record, 28);
    return 1;
}

int ItCliOnGoldDelta(const void * record, void *) {
    CCliCall("ItCliOnGoldDelta").Record(record, 12);
    return 1;
}

int ItCliOnStorageGoldDelta(const void * record, void *) {
    CCliCall("ItCliOnStorageGoldDelta").Record(record, 12);
    return 1;
}

int ItCliOnInventoryRemoved(const void * record, void *) {
    CCliCall("ItCliOnInventoryRemoved").Record(record, 8);
    return 1;
}

int ItCliOnMsg326(const void * record, void *) {
    CCliCall("ItCliOnMsg326").Record(record, 12);
    return 1;
}

int ItCliOnInventoryCreated(const void * record, void *) {
    CCliCall("ItCliOnInventoryCreated").Record(record, 12);
    return 1;
}

int ItCliOnInventoryRemovedB(const void * record, void *) {
    // Label and function end in B alike. ItCliOnInventoryRemoved also records 8, so the label is
    // what tells the two calls apart.
    CCliCall("ItCliOnInventoryRemovedB").Record(record, 8);
    return 1;
}

int ItCliOnBagAdded(const void * record, void *) {
    CCliCall("ItCliOnBagAdded").Record(record, 24);
    return 1;
}

int ItCliOnWeaponSetChanged(const void * record, void *) {
    CCliCall("ItCliOnWeaponSetChanged").Record(record, 20);
    return 1;
}

int ItCliOnActiveWeaponSet(const void * record, void *) {
    CCliCall("ItCliOnActiveWeaponSet").Record(record, 12);
    return 1;
}

int ItCliOnBagResized(const void * record, void *) {
    CCliCall("ItCliOnBagResized").Record(record, 16);
    return 1;
}

int ItCliOnItemMoved(const void * record, void *) {
    CCliCall("ItCliOnItemMoved").Record(record, 20);
    return 1;
}

int ItCliOnBagsSwapped(const void * record, void *) {
    CCliCall("ItCliOnBagsSwapped").Record(record, 16);
    return 1;
}

int ItCliOnItemRemoved(const void * record, void *) {
    CCliCall("ItCliOnItemRemoved").Record(record, 12);
    return 1;
}

int ItCliOnMsg337(const void * record, void *) {
    CCliCall("ItCliOnMsg337").Record(record, 12);
    return 1;
}

int ItCliOnGoldDeltaB(const void * record, void *) {
    // The size equals that of ItCliOnGoldDelta; a label without the B would make the two messages
    // look the same in the recording.
    CCliCall("ItCliOnGoldDeltaB").Record(record, 12);
    return 1;
}

int ItCliOnStorageGoldDeltaB(const void * record, void *) {
    CCliCall("ItCliOnStorageGoldDeltaB").Record(record, 12);
    return 1;
}

int ItCliOnMsg340(const void * record, void *) {
    CCliCall("ItCliOnMsg340").Record(record, 12);
    return 1;
}

int ItCliOnItemsSwapped(const void * record, void *) {
    CCliCall("ItCliOnItemsSwapped").Record(record, 16);
    return 1;
}

int ItCliOnBagRemoved(const void * record, void *) {
    CCliCall("ItCliOnBagRemoved").Record(record, 20);
    return 1;
}

int ItCliOnMsg344(const void * record, void *) {
    CCliCall("ItCliOnMsg344").Record(record, 16);
    return 1;
}

int ItCliOnMsg345(const void * record, void *) {
    CCliCall("ItCliOnMsg345").Record(record, 12);
    return 1;
}

int ItCliOnMsg346(const void * record, void *) {
    CCliCall("ItCliOnMsg346").Record(record, 8);
    return 1;
}

int ItCliOnMsg347(const void * record, void *) {
    CCliCall("ItCliOnMsg347").Record(record, 20);
    return 1;
}

int ItCliOnMsg348(const void * record, void *) {
    CCliCall("ItCliOnMsg348").Record(record, 12);
    return 1;
}

int ItCliOnMsg349(const void * record, void *) {
    CCliCall("ItCliOnMsg349").Record(record, 12);
    return 1;
}

int ItCliOnMsg350(const void * record, void *) {
    CCliCall("ItCliOnMsg350").Record(record, 12);
    return 1;
}

int ItCliOnMsg351(const void * record, void *) {
    CCliCall("ItCliOnMsg351").Record(record, 12);
    return 1;
}

int ItCliOnMsg352(const void * record, void *) {
    // Neighbouring handlers use 12. Copying that number here would record only the first 12 of
    // 236.
    CCliCall("ItCliOnMsg352").Record(record, 236);
    return 1;
}

int ItCliOnMsg353(const void * record, void *) {
    CCliCall("ItCliOnMsg353").Record(record, 12);
    return 1;
}

int ItCliOnMsg354(const void * record, void *) {
    CCliCall("ItCliOnMsg354").Record(record, 40);
    return 1;
}

int ItCliOnMsg355(const void * record, void *) {
    CCliCall("ItCliOnMsg355").Record(record, 40);
    return 1;
}

int ItCliOnMsg356(const void * record, void *) {
    CCliCall("ItCliOnMsg356").Record(record, 408);
    return 1;
}

int ItCliOnMsg357(const void * record, void *) {
    // This and the next handler use the largest size here. The pointer is handed on as it came, so
    // the caller must supply a record at least 440 long.
    CCliCall("ItCliOnMsg357").Record(record, 440);
    return 1;
}

int ItCliOnMsg358(const void * record, void *) {
    // The body differs from ItCliOnMsg357 in its label only, which is why the two stay separate
    // functions.
    CCliCall("ItCliOnMsg358").Record(record, 440);
    return 1;
}

int ItCliOnMsg359(const void * record, void *) {
    CCliCall("ItCliOnMsg359").Record(record, 28);
    return 1;
}

int ItCliOnMsg360(const void * record, void *) {
    // Even the smallest record goes through the same path, so the caller must still pass a pointer
    // to 4 readable bytes.
    CCliCall("ItCliOnMsg360").Record(record, 4);
    return 1;
}

int ItCliOnMsg361(const void * record, void *) {
    CCliCall("ItCliOnMsg361").Record(record, 4);
    return 1;
}

int ItCliOnMsg362(const void * record, void *) {
    CCliCall("ItCliOnMsg362").Record(record, 4);
    return 1;
}

int ItCliOnMsg363(const void * record, void *) {
    CCliCall("ItCliOnMsg363").Record(record, 8);
    return 1;
}

int ItCliOnMsg364(const void * record, void *) {
    CCliCall("ItCliOnMsg364").Record(record, 12);
    return 1;
}

int ItCliOnMsg365(const void * record, void *) {
    CCliCall("ItCliOnMsg365").Record(record, 12);
    return 1;
}

int ItCliOnMsg366(const void * record, void *) {
    CCliCall("ItCliOnMsg366").Record(record, 28);
    return 1;
}

int ItCliOnMsg367(const void * record, void *) {
    CCliCall("ItCliOnMsg367").Record(record, 4);
    return 1;
}

int ItCliOnMsg368(const void * record, void *) {
    CCliCall("ItCliOnMsg368").Record(record, 4);
    return 1;
}

int ItCliOnMsg369(const void * record, void *) {
    // Twice the size of the two handlers before it; a run of equal sizes is no guide to the next
    // message.
    CCliCall("ItCliOnMsg369").Record(record, 8);
    return 1;
}
