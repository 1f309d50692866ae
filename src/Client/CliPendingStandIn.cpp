// Stands in for the calls of CliPending.h until their modules are built: records each call.
#include "Client/CliPending.h"
#include "Base/rtl/File.h"

#ifdef OV_DEV
#include "AgentView/Objects/AvItem.h"

#include <cstdio>
#include <string>
#endif

namespace ICliPending {

#ifdef OV_DEV
// A line longer than 159 characters is cut by snprintf, not overrun. The arguments must match the
// format, which is passed on unchecked.
template <class... A>
void Record(const char * format, A... args) {
    char line[160];
    std::snprintf(line, sizeof line, format, args...);
    AvDevCall(line);
}
#else
template <class... A>
void Record(const char *, A...) {}
#endif

} // namespace ICliPending

using ICliPending::Record;

void MapEnvRefresh() {
    Record("MapEnvRefresh()");
}

// Only the first two units of each text are recorded, in hex, so all six pointers must be valid
// with two readable units each.
void MapEnvSetSky(const uint16_t * const texts[6], uint32_t value) {
    Record("MapEnvSetSky(%04x.%04x, %04x.%04x, %04x.%04x, %04x.%04x, %04x.%04x, %04x.%04x, %u)", texts[0][0],
           texts[0][1], texts[1][0], texts[1][1], texts[2][0], texts[2][1], texts[3][0], texts[3][1], texts[4][0],
           texts[4][1], texts[5][0], texts[5][1], value);
}
