// Whether the path queries log: not while a recording plays back (without an event context
// nothing is being played back).
#include "Engine/Map/PathData.h"
#include "Base/rtl/Prop.h"
#include "Engine/Events/Evt.h"

bool PathLogAllowed() {
    return !(PropGetContext() && EvtGetCurrentContext() && EvtIsPlayback());
}
