// The Sound options page: the master and five category volumes, sound quality, the device
// options (hardware mixing, environment effects, stereo optimisation, sound in the background),
// the speaker configuration, a button that restores the defaults and the music add-on's state.
// Every change goes to the sound system and to its preference at once; the page keeps no state
// and reads every value back from the sound system.
#pragma once
#include "Engine/Frame/Frame.h"

// Children.
enum : uint32_t {
    DLG_SOUND_HEADER = 0,
    DLG_SOUND_MASTER = 2,
    DLG_SOUND_MUSIC = 4,
    DLG_SOUND_BACKGROUND = 6,
    DLG_SOUND_EFFECT = 8,
    DLG_SOUND_DIALOG = 10,
    DLG_SOUND_UI = 12,
    DLG_SOUND_MUTE_INACTIVE = 13,
    DLG_SOUND_QUALITY = 17,
    DLG_SOUND_STEREO = 18,
    DLG_SOUND_SPEAKERS = 19,
    DLG_SOUND_HARDWARE = 20,
    DLG_SOUND_EAX = 21,
    DLG_SOUND_DEFAULTS = 22,
    DLG_SOUND_MUSIC_ADD_ON = 23,
};

void DlgOptSoundProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
