// Key-action registrations and key filters of frames.
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrMsg.h"
#include "Base/rtl/EdError.h"

namespace IFrame {
namespace {

// Keeps key registrations and key filters as records that are on two lists at once: the frame's,
// and that of the action or of all filters. Append links both at the tail, so each list keeps the
// order of registration. Withdrawing means deleting the record, and loops therefore fetch the next
// one first.
CKeyRecord * Append(TList<CKeyRecord> & entry, CFrame * frame, uint32_t action, uint32_t flags) {
    auto * record = new CKeyRecord{{}, {}, action, flags, frame};
    ListLinkTail(&entry, record);
    ListLinkTail(&frame->key.records, record);
    return record;
}

// A frame has at most one filter, since a push deletes the former one.
CKeyRecord * FilterOf(const CFrame * frame) {
    for (CKeyRecord * record = frame->key.records.Head(); record; record = frame->key.records.Next(record)) {
        if (record->action == KEY_FILTER)
            return record;
    }
    return nullptr;
}

} // namespace
} // namespace IFrame

using IFrame::CKeyRecord;

void FrRegisterKeyAction(FrameId id, uint32_t action, uint32_t flags) {
    IFrame::CFrame * frame = FrMsgGetFrame(id);
    TList<CKeyRecord> & entry = IFrame::Keys().registrations.try_emplace(action, &CKeyRecord::entryLink).first->second;
    for (CKeyRecord * record = entry.Head(); record;) {
        CKeyRecord * next = entry.Next(record);
        if (record->frame == frame) {
            // Nothing to add when the same flags are stored or an any-modifier record already
            // covers them.
            if (record->flags == (flags | IFrame::KEY_FLAG_STORED) || (record->flags & FR_KEY_ANY_MODS))
                return;
            // A registration for any modifier state replaces the specific ones.
            if (flags & FR_KEY_ANY_MODS)
                delete record;
        }
        record = next;
    }
    IFrame::Append(entry, frame, action, flags | IFrame::KEY_FLAG_STORED);
}

void FrUnregisterKeyAction(FrameId id, uint32_t action, uint32_t flags) {
    IFrame::CFrame * frame = FrMsgGetFrame(id);
    const TList<CKeyRecord> & records = frame->key.records;
    for (CKeyRecord * record = records.Head(); record;) {
        CKeyRecord * next = records.Next(record);
        // The flags must match exactly: a specific registration that an any-modifier one replaced
        // is no longer found.
        if (record->action == action && (record->flags & ~IFrame::KEY_FLAG_STORED) == flags)
            delete record;
        record = next;
    }
}

void FrUnregisterKeyActions(FrameId id) {
    ListDeleteAll(&FrMsgGetFrame(id)->key.records);
}

void FrPushKeyFilter(FrameId id, uint32_t mode) {
    IFrame::CFrame * frame = FrMsgGetFrame(id);
    // Pushing again replaces the filter and moves the frame to the end of the filter list.
    delete IFrame::FilterOf(frame);
    IFrame::Append(IFrame::Keys().filters, frame, IFrame::KEY_FILTER, mode);
}

void FrPopKeyFilter(FrameId id) {
    // Without a filter this deletes null, which does nothing.
    delete IFrame::FilterOf(FrMsgGetFrame(id));
}
