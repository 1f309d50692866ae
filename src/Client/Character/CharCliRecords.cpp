// The pending record (messages 49-51) and the damage monitor (messages 186, 187 and 172's reset,
// which also frees the mission list).
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliInternal.h"
#include "Client/CliRecord.h"

#include <memory>

namespace ICharCliRecords {

// Holds two small pieces of server-fed state in the character context: a single pending record and
// a growing list of damage entries. The pending record must be created before its text or values
// can be set, and each change broadcasts the record itself. Damage entries are appended up to a
// limit and read back through an index iterator, until a clear or the agent reset empties them.
void SetText(CharCliPendingRecord * record, const wchar_t * text) {
    record->copy = text ? text : L"";
    record->text = record->copy.c_str();
}

void FreeDamage(CharCliContext * context) {
    // The cap is reset together with the list, because entries refused at the limit are to be
    // accepted again once there is room.
    context->damage = {};
    context->damageCap.Reset();
}

} // namespace ICharCliRecords

using namespace ICharCliRecords;

void CharCliOnPendingRecordCreate(const wchar_t * text, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e,
                                  uint32_t f) {
    CCliCall("CharCliOnPendingRecordCreate").Text(text).U(a).U(b).U(c).U(d).U(e).U(f);
    CharCliContext * context = CharCliGetContext();
    if (context->pendingRecord)
        LogPrintA(LOG_LEVEL_ERROR, "CharCliOnPendingRecordCreate: a pending record exists, replaced");
    // Any earlier record is destroyed here, so a pointer got from CharCliGetPendingRecord must not
    // be kept past this call.
    context->pendingRecord = std::make_unique<CharCliPendingRecord>();
    CharCliPendingRecord * record = context->pendingRecord.get();
    // The record is filled completely before the broadcast, since listeners receive a pointer to
    // it and may read any field.
    SetText(record, text);
    const uint32_t values[6] = {a, b, c, d, e, f};
    std::copy(values, values + 6, record->values);
    FrBroadcastMessage(UI_MSG_PENDING_RECORD_CREATED, record, 0);
}

void CharCliOnPendingRecordSetText(const wchar_t * text) {
    CCliCall("CharCliOnPendingRecordSetText").Text(text);
    CharCliPendingRecord * record = CharCliGetContext()->pendingRecord.get();
    if (!record) {
        LogPrintA(LOG_LEVEL_ERROR, "CharCliOnPendingRecordSetText: no pending record, ignored");
        return;
    }
    // Changing the text can move the string's buffer, so SetText takes the pointer again after the
    // copy. Assigning the copy alone could leave the pointer dangling.
    SetText(record, text);
    FrBroadcastMessage(UI_MSG_PENDING_RECORD_TEXT, record, 0);
}

void CharCliOnPendingRecordSetValues(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f) {
    CCliCall("CharCliOnPendingRecordSetValues").U(a).U(b).U(c).U(d).U(e).U(f);
    CharCliPendingRecord * record = CharCliGetContext()->pendingRecord.get();
    if (!record) {
        LogPrintA(LOG_LEVEL_ERROR, "CharCliOnPendingRecordSetValues (%u %u %u %u %u %u): no pending record, ignored", a,
                  b, c, d, e, f);
        return;
    }
    const uint32_t values[6] = {a, b, c, d, e, f};
    std::copy(values, values + 6, record->values);
    FrBroadcastMessage(UI_MSG_PENDING_RECORD_VALUES, record, 0);
}

const CharCliPendingRecord * CharCliGetPendingRecord() {
    // The context keeps ownership; the result is null while no record exists.
    return CharCliGetContext()->pendingRecord.get();
}

void CharCliOnDamageMonitorAdd(const wchar_t * name, uint32_t value) {
    CCliCall("CharCliOnDamageMonitorAdd").Text(name).U(value);
    CharCliContext * context = CharCliGetContext();
    // The size is tested before the push, so the list holds at most the limit. A refused entry is
    // neither stored nor announced.
    if (!context->damageCap.Admit(context->damage.size() < CHARCLI_DAMAGE_LIMIT,
                                  "CharCliOnDamageMonitorAdd (value %u): %u entries, dropped until cleared", value,
                                  CHARCLI_DAMAGE_LIMIT))
        return;
    context->damage.push_back({value, name ? name : L""});
    // The notice passes the caller's own pointer, so a null name arrives as null here but reads as
    // an empty string through CharCliDamageMonitorEnum.
    const CharCliDamageNotice notice = {name, value};
    FrBroadcastMessage(UI_MSG_DAMAGE_MONITOR_ADD, &notice, 0);
}

void CharCliOnDamageMonitorClear() {
    CCliCall("CharCliOnDamageMonitorClear");
    FreeDamage(CharCliGetContext());
    FrBroadcastMessage(UI_MSG_DAMAGE_MONITOR_CLEAR, nullptr, 0);
}

bool CharCliDamageMonitorEnum(uint32_t * iterator, CharCliDamageNotice * out) {
    ASSERT(iterator && out);
    const std::vector<CharCliDamageEntry> & damage = CharCliGetContext()->damage;
    // At the end the output is cleared and the iterator stays put. Start it at 0; a clear during
    // the walk simply ends it, since the index is then past the size.
    if (*iterator >= damage.size()) {
        *out = {};
        return false;
    }
    // The name handed out points into the entry, so it must be used before the list is next
    // changed.
    const CharCliDamageEntry & entry = damage[(*iterator)++];
    *out = {entry.name.c_str(), entry.value};
    return true;
}

void CharCliOnAgentInitReporting() {
    CCliCall("CharCliOnAgentInitReporting");
    CharCliContext * context = CharCliGetContext();
    FreeDamage(context);
    // The missions go with the reset without notices of their own; listeners learn of it from the
    // one broadcast below.
    context->missions = {};
    context->ownReported = CHARCLI_NO_POSITION;
    FrBroadcastMessage(UI_MSG_AGENT_INIT_REPORTING, nullptr, 0);
}
