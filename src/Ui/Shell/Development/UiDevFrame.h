// Development builds: the full-screen frame the development views draw in, above the game-screen
// frame, and the -devshot file.
#pragma once
#ifdef OV_DEV
#include "Engine/Frame/Frame.h"

// True when an option asks for a development view: a model, a composite, terrain, a control
// gallery, the frames' demo or the performance overlay. (The -devgame server's game shows in the
// in-game view.)
bool UiDevFrameWanted();
// Covers its parent with a plain colour, then draws the model view, or a textured quad and a
// line of the built-in font; drawn even while the UI is hidden.
FrameId UiDevFrameCreate(FrameId parent, uint32_t childId);
// Frees the frame's models (before the device goes).
void UiDevFrameRelease();
// With -devshot and -devquitframes, the frame that may be the run's last, read back into the file.
void UiDevShotWrite();
#endif
