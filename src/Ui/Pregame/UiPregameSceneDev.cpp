// Development builds: the pre-game camera's trace line.
#include "Ui/Pregame/UiPregameSceneDev.h"
#ifdef OV_DEV
#include "Base/rtl/Log.h"
#include "Ui/Pregame/UiPregameScene.h"
#include "Ui/Shell/Services/UiServices.h"

#include <cstdio>
#include <cstring>

// Each function formats or reads the current state, compares it with a static copy of what it last
// logged, and writes a line only on a difference. Both can therefore be called every frame without
// flooding the log.
void UiPregameDevTraceState() {
    static uint32_t s_last = ~0u;
    const uint32_t state = UiGetScreenState();
    if (state == s_last)
        return;
    s_last = state;
    LogPrintA(0, "UiPregameScene: screen state %u", state);
}

void UiPregameDevTraceCamera(const UiPregameScene * s, uint32_t projectionKind) {
    // The drifting camera changes every frame; a settled one is traced once.
    static char s_last[256];
    // The comparison is made on the printed text, so a movement too small to change a printed
    // digit counts as no change.
    char line[256];
    std::snprintf(line, sizeof line,
                  "UiPregameScene: camera mode %u yaw %.6f pitch %.6f distance %.4f fov %.6f kind %u"
                  " eye %.4f %.4f %.4f look %.4f %.4f %.4f",
                  s->cameraMode, s->yaw.current, s->pitch.current, s->distance.current, s->fieldOfView.current,
                  projectionKind, s->eye.x, s->eye.y, s->eye.z, s->target.x, s->target.y, s->target.z);
    if (!std::strcmp(line, s_last))
        return;
    // Both buffers have the same size, so the whole array is copied, terminator included.
    std::memcpy(s_last, line, sizeof line);
    LogPrintA(0, "%s", line);
}
#endif
