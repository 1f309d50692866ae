// What the stand-in of the UI's screens adds to the UI's start and end until the screens that
// will start those things exist.
#pragma once

// Last of UiInitialize: in development builds, the performance overlay an option asks for.
void UiStandInStart();
// Once the root exists, in development builds: the views that options ask for, in a frame of
// their own above the game-screen frame, the demo or a gallery above the root, the web page one
// asks for and the map travel to the -devgame server.
void UiStandInAboveRoot();
// First of UiShutdown: undoes UiStandInStart and frees the development views.
void UiStandInEnd();
