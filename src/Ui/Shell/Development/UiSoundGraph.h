// The sound performance graph of the performance monitor ("Sounds"), fed one sample of the sound
// statistics a frame. The overlay of -devperfhud pages between it and the device's frame-time
// graph until the monitor's frame exists.
#pragma once

void UiSoundGraphCreate();
void UiSoundGraphDestroy();
