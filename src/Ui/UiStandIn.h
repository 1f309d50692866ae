// What the stand-in of the UI's screens adds to the UI's start and end until the root frame and
// its screens exist.
#pragma once

// Last of UiInitialize: the stand-in's full-screen frame, the sound's per-frame update and, in
// development builds, the views that options ask for.
void UiStandInStart();
// First of UiShutdown: undoes UiStandInStart and ends the game's part that UiCreateRoot began.
void UiStandInEnd();
