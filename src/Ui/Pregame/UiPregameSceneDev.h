// Development builds: the pre-game camera's pose in the log (and so the -devtrace file), one line
// each time the drawn pose changes, so that checks on the screen can project the scene as drawn;
// the screen state each time it changes while the scene runs.
// Other builds write nothing.
#pragma once
#include <cstdint>

struct UiPregameScene;

#ifdef OV_DEV
// "UiPregameScene: screen state N" whenever the game-screen frame's answer changes.
void UiPregameDevTraceState();
// "UiPregameScene: camera mode M yaw Y pitch P distance D fov F kind K eye X Y Z look X Y Z".
void UiPregameDevTraceCamera(const UiPregameScene * s, uint32_t projectionKind);
#else
inline void UiPregameDevTraceState() {}
inline void UiPregameDevTraceCamera(const UiPregameScene *, uint32_t) {}
#endif
