// OS input into events: the pump of the thread-bound context and the input state that the
// raised events imply.
#pragma once
#include "Engine/Events/EvtQueue.h"

#include <cstdint>

// Pumps the thread's window messages, then turns every translated OS input record into an
// event of the queue (with the queue's live mark); a quit message appends the quit event.
// Without `keepInput` (a playback, whose input comes from its log) the records are dropped.
void EvtPumpOsInput(EvtQueue * queue, bool keepInput = true);

namespace IEvtInput {

// Event-side tracking of an event about to be raised.
void OnRaise(uint32_t type, uint32_t size, const void * data);

// IME events (types 15, 17, 20, 23) are a header followed by data of the length it gives.
// The header size of such a type, 0 for other types.
uint32_t ImeHeaderSize(uint32_t type);
// The data length a header gives (header of ImeHeaderSize(type) bytes).
uint64_t ImeDataSize(uint32_t type, const uint8_t header[]);

} // namespace IEvtInput
