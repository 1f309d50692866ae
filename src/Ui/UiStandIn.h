// What the stand-in of the UI's screens adds to the UI's start and end until the game-screen
// frame and its screens exist.
#pragma once
#include "Engine/Frame/Frame.h"

// Last of UiInitialize: in development builds, the performance overlay an option asks for.
void UiStandInStart();
// The root's game-screen child: the stand-in's full-screen frame, and the game's part of the
// interface started (friends list, mission client, a session for the chat).
FrameId UiStandInGameCreate(FrameId root, uint32_t childId);
// Once the root exists, in development builds: the views that options ask for, above it, and
// the web page one asks for.
void UiStandInAboveRoot();
// First of UiShutdown: undoes UiStandInStart and ends the game's part that the root began.
void UiStandInEnd();
