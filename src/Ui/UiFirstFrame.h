// What the UI draws until its screens exist: the content of a full-screen frame.
#pragma once
#include "Engine/Gr/GrDevice.h"

// Covers the viewport with a plain colour and draws a textured quad and a line of text.
void UiFirstFrameDraw(HGrDevice device);
void UiFirstFrameRelease();
#ifdef OV_DEV
// With -devshot and -devquitframes, the frame that may be the run's last, read back into the file.
void UiFirstFrameShot(HGrDevice device);
#endif
