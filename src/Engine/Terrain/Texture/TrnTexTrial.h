// The device's capability word as the chunk materials and the ground-cover batches read it, and
// the trial of a program path: its first material validated on the device, the path given up for
// good when refused.
#pragma once
#include <cstdint>

struct HandleRec;

// Capability bits of the device's option 19.
constexpr uint32_t TRN_CAP_PROGRAMS = 0x200;
constexpr uint32_t TRN_CAP_PROGRAM_PATH = 0x8000;
constexpr uint32_t TRN_CAP_TERRAIN = 0x400000;
constexpr uint32_t TRN_CAP_SHINE = 0x800000;

constexpr uint8_t TRN_TRIAL_REFUSED = 0;
constexpr uint8_t TRN_TRIAL_UNTRIED = 1;
constexpr uint8_t TRN_TRIAL_ACCEPTED = 2;

// The device's word; 0 without a device.
uint32_t TrnDeviceCaps();
// Whether the word holds every one of the bits.
bool     TrnCapsHave(uint32_t caps, uint32_t bits);
// The path's material: an untried path's first is validated on the device (taken without one),
// and a refusal, or a build that failed, closes the path. Null, the material closed, when refused.
HandleRec * TrnTrialMaterial(uint8_t * trial, HandleRec * material);
