// Stands in for the calls of CliPending.h until their modules are built: records each call.
#include "Client/CliPending.h"

#ifdef OV_DEV
#include "AgentView/AvItem.h"

#include <cstdio>
#include <string>
#endif

namespace ICliPending {

#ifdef OV_DEV
bool s_pathData = true;

void Record(const std::string & line) {
    AvDevCall(line);
}
#else
void Record(const char *) {}
#endif

} // namespace ICliPending

using ICliPending::Record;

#ifdef OV_DEV
#define CLI_LINE(...) [&] { char line[160]; std::snprintf(line, sizeof line, __VA_ARGS__); return std::string(line); }()
#else
#define CLI_LINE(...) nullptr
#endif

bool MapHasPathData() {
#ifdef OV_DEV
    return ICliPending::s_pathData;
#else
    return true;
#endif
}

void MapEnvFade(uint32_t a, uint32_t b, float seconds) {
    Record(CLI_LINE("MapEnvFade(%u, %u, %.3f)", a, b, double(seconds)));
}

void MapEnvRefresh() {
    Record(CLI_LINE("MapEnvRefresh()"));
}

void MapEnvSetSky(const uint16_t * const texts[6], uint32_t value) {
#ifdef OV_DEV
    std::string line = "MapEnvSetSky(";
    for (int i = 0; i < 6; ++i) {
        char words[24];
        std::snprintf(words, sizeof words, "%04x.%04x, ", texts[i][0], texts[i][1]);
        line += words;
    }
    line += std::to_string(value) + ")";
    Record(line);
#else
    (void)texts, (void)value;
#endif
}

void AvSetRegionMusic(uint32_t region) {
    Record(CLI_LINE("AvSetRegionMusic(%u)", region));
}

const uint16_t * CharCliGetPlayerNameText(uint32_t) {
    return nullptr;
}

void MsCliLanguageStep() {
    Record(CLI_LINE("MsCliLanguageStep()"));
}

void MsCliLoadNotice(uint32_t file, float x, float y, float angle, uint32_t d, uint32_t requestFlag) {
    Record(CLI_LINE("MsCliLoadNotice(%u, %.2f, %.2f, %.4f, %u, %u)", file, double(x), double(y), double(angle), d,
                    requestFlag));
}

void MsCliManifestRefresh() {
    Record(CLI_LINE("MsCliManifestRefresh()"));
}

void MsCliEndSession() {
    Record(CLI_LINE("MsCliEndSession()"));
}

void MsCliDeleteResumeRecord() {
    Record(CLI_LINE("MsCliDeleteResumeRecord()"));
}

void MsCliTravelOnAppMessage(uint32_t message, uint32_t bytes, const void *) {
    Record(CLI_LINE("MsCliTravelOnAppMessage(%u, %u)", message, bytes));
}

#ifdef OV_DEV
void MapDevSetPathData(bool present) {
    ICliPending::s_pathData = present;
}
#endif
