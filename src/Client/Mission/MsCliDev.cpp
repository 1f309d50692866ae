// The mission context as text, for tests (development builds).
#include "Client/Mission/MsCliContext.h"

#ifdef OV_DEV
#include <cstdio>

namespace IMsCliDev {

// Renders the mission context as lines of ASCII text: the instance fields, the name with the size
// of the pending text, the clock if there is one, then one line per progress bar in creation
// order. Narrow quotes each wide string, takes null as an empty one and turns units outside 32 to
// 126 into '?'. The dump only reads the context.
std::string Narrow(const wchar_t * text) {
    std::string out = "\"";
    for (; text && *text; ++text)
        out += *text >= 32 && *text < 127 ? char(*text) : '?';
    return out + "\"";
}

} // namespace IMsCliDev

std::string MsCliDevDump() {
    using IMsCliDev::Narrow;
    const MissionClient::CContext & c = *MsCliGetContext();
    char line[256];
    std::snprintf(line, sizeof line,
                  "map %u kind %u district %d region %u player %u mapflags 0x%x gameflags 0x%x outpost %u/%u "
                  "announcement %u value432 %u\n",
                  c.mapId, c.instanceKind, c.district, c.districtRegion, c.playerNumber, c.mapFlags, c.gameFlags,
                  c.lastOutpostMapId, c.lastOutpostKind, c.announcement, c.value432);
    std::string out = line;
    out += "name " + Narrow(c.instanceName) + " pending " + std::to_string(c.text.size()) + "\n";
    if (c.clock) {
        std::snprintf(line, sizeof line, "clock limit %u flags 0x%x caption ", c.clock->limit, c.clock->flags);
        out += line + Narrow(c.clock->caption.c_str()) + "\n";
    }
    for (uint32_t index : c.barOrder) {
        // An index in barOrder must name an existing bar, because its pointer is dereferenced
        // here.
        const MissionClient::ProgressBar & bar = *c.bars[index];
        std::snprintf(line, sizeof line, "bar %u value %d rate %g fraction %g pair %u %u ", bar.index, bar.value,
                      double(bar.rate), double(bar.fraction), bar.pair[0], bar.pair[1]);
        // An absent text prints as a bare null and an empty one as two quotes, so a test can tell
        // them apart.
        out += line + (bar.caption ? Narrow(bar.caption->c_str()) : "null") + " " +
               (bar.text ? Narrow(bar.text->c_str()) : "null") + "\n";
    }
    return out;
}
#endif
