// The sex cards' two render targets, shared by every sex panel: made for the first panel that
// wants them, released with the last, and made again once the device was reset.
#pragma once
#include <cstdint>

struct HandleRec;

namespace ICrSexTargets {

// Takes a share; false when the device has no render targets (no share is taken).
bool Acquire();
void Release();
// Makes the targets again when the device's flush count moved since they were made.
void Refresh();
// Null while there are none (a refused target leaves both null).
HandleRec * Texture(uint32_t sex);
HandleRec * Material(uint32_t sex);
// The flush count the targets were made at.
uint32_t Flushes();

} // namespace ICrSexTargets
