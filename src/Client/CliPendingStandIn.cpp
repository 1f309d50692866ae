// Stands in for the calls of CliPending.h until their modules are built: records each call.
#include "Client/CliPending.h"
#include "Base/rtl/File.h"

#ifdef OV_DEV
#include "AgentView/AvItem.h"

#include <cstdio>
#include <string>
#endif

namespace ICliPending {

#ifdef OV_DEV
bool s_pathData = true;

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

bool MapHasPathData() {
#ifdef OV_DEV
    return ICliPending::s_pathData;
#else
    return true;
#endif
}

void MapEnvFade(uint32_t a, uint32_t b, float seconds) {
    Record("MapEnvFade(%u, %u, %.3f)", a, b, double(seconds));
}

void MapEnvRefresh() {
    Record("MapEnvRefresh()");
}

void MapEnvSetSky(const uint16_t * const texts[6], uint32_t value) {
    Record("MapEnvSetSky(%04x.%04x, %04x.%04x, %04x.%04x, %04x.%04x, %04x.%04x, %04x.%04x, %u)", texts[0][0],
           texts[0][1], texts[1][0], texts[1][1], texts[2][0], texts[2][1], texts[3][0], texts[3][1], texts[4][0],
           texts[4][1], texts[5][0], texts[5][1], value);
}

void AvCharRefreshModelFor(uint32_t agent) {
    Record("AvCharRefreshModelFor(%u)", agent);
}

void AvCharPlaySound(uint32_t agent, const wchar_t name[], uint32_t flags) {
    Record("AvCharPlaySound(%u, %04x.%04x, %u)", agent, unsigned(name[0]), unsigned(name[1]), flags);
}

void AvCharSetScale(uint32_t agent, uint32_t s1, uint32_t s2) {
    Record("AvCharSetScale(%u, %u, %u)", agent, s1, s2);
}

void AvCharSetVisible(uint32_t agent, uint32_t flag) {
    Record("AvCharSetVisible(%u, %u)", agent, flag);
}

void AvCharEffect3(uint32_t a, uint32_t b) {
    Record("AvCharEffect3(%u, %u)", a, b);
}

void AvMannequinSet(uint32_t n, uint32_t a, uint32_t b, const uint32_t g1[5], const uint32_t g2[5],
                    const uint32_t g3[5]) {
    Record("AvMannequinSet(%u, %u, %u, %u.%u.%u.%u.%u, %u.%u.%u.%u.%u, %u.%u.%u.%u.%u)", n, a, b, g1[0], g1[1], g1[2],
           g1[3], g1[4], g2[0], g2[1], g2[2], g2[3], g2[4], g3[0], g3[1], g3[2], g3[3], g3[4]);
}

void AvMannequinClear(uint32_t n) {
    Record("AvMannequinClear(%u)", n);
}

void AvMannequinInit(uint32_t n, const uint32_t words[3], const float point[2]) {
    Record("AvMannequinInit(%u, %u.%u.%u, %.2f, %.2f)", n, words[0], words[1], words[2], double(point[0]),
           double(point[1]));
}

#ifdef OV_DEV
void MapDevSetPathData(bool present) {
    ICliPending::s_pathData = present;
}
#endif
