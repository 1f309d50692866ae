// Character animation slots: GetAnimation over the whole stance x slot grid of the catalogue's
// full weapon-stance model, cold (each slot resolved anew) and cached, against a
// std::unordered_map lookup of the same keys (target cached >= 0.5x).
#include "BenchUtil.h"
#include "MdlBench.h"
#include "AgentView/Character/AvCharAnim.h"

#include <cstdio>
#include <unordered_map>

int main() {
    int exitCode = 0;
    CMdlBenchCatalogue catalogue;
    if (!catalogue.Open("AvCharAnimCached", &exitCode))
        return exitCode;
    const uint32_t id = catalogue.IdOf("char_anim_armed");
    if (!id)
        return std::printf("no char_anim_armed in the catalogue\n"), 1;
    HModel model = ModelCreateSimple(CMdlBenchCatalogue::Name(id).c_str(), {});
    CCharAnimData * data = AvCharAnimAcquire(model, false);
    // The reference: the same answers by key in a hash map.
    std::unordered_map<uint32_t, uint32_t> map;
    for (uint32_t s = 0; s < AV_CHAR_STANCES; ++s) {
        for (uint32_t n = 0; n < AV_CHAR_SLOTS; ++n) {
            uint32_t seq = 0;
            int32_t index = 0;
            data->GetAnimation(s, n, &seq, &index);
            map[s + AV_CHAR_STANCES * n] = seq;
        }
    }
    constexpr double LOOKUPS = AV_CHAR_STANCES * AV_CHAR_SLOTS;
    volatile uint32_t sink = 0;
    const auto cached = [&] {
        for (uint32_t n = 0; n < AV_CHAR_SLOTS; ++n) {
            for (uint32_t s = 0; s < AV_CHAR_STANCES; ++s) {
                uint32_t seq = 0;
                int32_t index = 0;
                data->GetAnimation(s, n, &seq, &index);
                sink = sink + seq + uint32_t(index);
            }
        }
    };
    const auto hashed = [&] {
        for (uint32_t n = 0; n < AV_CHAR_SLOTS; ++n)
            for (uint32_t s = 0; s < AV_CHAR_STANCES; ++s)
                sink = sink + map.find(s + AV_CHAR_STANCES * n)->second;
    };
    const auto cold = [&] {
        data->slotCache.fill(CCharAnimData::UNRESOLVED);
        cached();
    };
    const std::vector<BenchSide> sides = BenchInterleaved({cached, hashed, cold});
    BenchPrintRate("AvCharAnimCached", LOOKUPS, "lookups/s", sides[0], sides[1]);
    BenchPrintRate("AvCharAnimCold", LOOKUPS, "lookups/s", sides[2], sides[1]);
    AvCharAnimRelease(data);
    AvCharAnimShutdown();
    HandleClose(model);
    return 0;
}
