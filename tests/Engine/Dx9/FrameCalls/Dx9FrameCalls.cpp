// The Direct3D calls of one frame of bench_Dx9Frame's 500 boxes through the core and the back
// end, counted on the tests' scripted Direct3D (a development build: run by bench/run beside the
// benchmarks, informative). The scripted device makes no Direct3D textures, so the frame's
// texture binds may differ from a real device's.
#include "Dx9FrameScene.h"
#include "Engine/Dx9/Dx9Int.h"
#include "Engine/Dx9/Support/FakeD3d9.h"

#include <cstdio>
#include <map>
#include <string>

int main() {
    using namespace BenchDx9Frame;
    constexpr uint32_t FRAMES = 10;
    CFakeD3d9 fake;
    fake.adapters.push_back(FakeHardwareAdapter(0x1234, 0x0001, 0));
    FakeD3d9Install(&fake);
    Dx9EnumSetTestVideoMemory([]() -> uint64_t { return 256u << 20; }, []() -> uint64_t { return 256u << 20; });
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    BuildBox(&vertices, &indices);
    uint64_t calls = 0;
    std::map<std::string, uint32_t> byName;
    {
        CCoreFrame core;
        if (!core.Create(vertices, indices) || fake.DeviceCount() != 1) {
            std::printf("BENCH Dx9FrameCallsOnFake ours=- ref=- unit=calls/frame ratio=- (no device: no display?)\n");
            return 0;
        }
        core.Frame();  // the first frame makes the buffers and states
        fake.Device(0)->onCall = [&](const char name[]) {
            ++calls;
            ++byName[name];
        };
        for (uint32_t f = 0; f < FRAMES; ++f)
            core.Frame();
        fake.Device(0)->onCall = nullptr;
    }
    FakeD3d9Install(nullptr);
    Dx9EnumSetTestVideoMemory(nullptr, nullptr);
    std::printf("Dx9FrameCallsOnFake: a frame's calls by name:");
    for (const auto & [name, count] : byName)
        std::printf(" %s %.1f", name.c_str(), double(count) / FRAMES);
    std::printf("\n");
    std::printf("BENCH Dx9FrameCallsOnFake ours=%.1f ref=- unit=calls/frame ratio=-\n", double(calls) / FRAMES);
    return 0;
}
