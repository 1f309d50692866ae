// Shift+F10: the device's debug drawing and three performance graphs sampled each second. The
// graphs are made on the first switch-on and kept until the root goes.
#include "Ui/Shell/Root/UiRootParts.h"
#include "Base/rtl/Handle.h"
#include "Client/Mission/MsCli.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrPerf.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Net/Game/Conn/GcRequest.h"
#include "Net/Msg/MsgPerf.h"

namespace IUiRoot {
namespace {

// Keeps the debug-drawing switch and up to three performance graphs in one static record.
// ToggleDebugDraw flips the switch and, when it goes on with no graphs yet, creates them and takes
// the first sample. SampleGraphs sets its timer again at its end, so it has to be called on each
// expiry for sampling to go on. DestroyGraphs closes the graphs, stops the timer and resets the
// record.
constexpr float SAMPLE_SECONDS = 1;
constexpr uint32_t SERVER_ACCOUNT_TYPE = 1;

struct CGraphs {
    bool         debugDraw = false;
    // Null means not created. Traffic is the one graph made without a condition, so it also marks
    // whether the set exists.
    HGrPerfGraph traffic = nullptr, ping = nullptr, cpu = nullptr;
};
CGraphs s_graphs;

HGrPerfGraph Graph(const wchar_t title[], uint32_t series, const wchar_t * const names[], const uint32_t colours[],
                   float top) {
    const float range[2] = {0, top};
    return GrPerfGraphCreate(title, series, names, colours, range, 0, nullptr);
}

void CreateGraphs() {
    static const wchar_t * const TRAFFIC[] = {L"Bytes in", L"Bytes out"};
    static const uint32_t TRAFFIC_COLOURS[] = {0xFFCDCD00, 0xFF00CDCD};
    s_graphs.traffic = Graph(L"Network Traffic", 2, TRAFFIC, TRAFFIC_COLOURS, 2000);
    // This condition and the account type below are read once, at creation; a later change adds or
    // removes no graph while the set exists.
    if (MsCliIsMapFlag3()) {
        static const wchar_t * const PING[] = {L"Current", L"Average"};
        static const uint32_t PING_COLOURS[] = {0xFF00CDCD, 0xFFFFFF00};
        s_graphs.ping = Graph(L"Ping (ms)", 2, PING, PING_COLOURS, 1000);
    }
    if (GcGetAccountType() == SERVER_ACCOUNT_TYPE) {
        static const wchar_t * const CPU[] = {L"Last CPU"};
        static const uint32_t CPU_COLOURS[] = {0xFFCDCD00};
        s_graphs.cpu = Graph(L"Srv Context Cpu", 1, CPU, CPU_COLOURS, 100);
    }
}

} // namespace

void SampleGraphs(FrameId root) {
    if (s_graphs.traffic) {
        const float rates[2] = {float(MsgPerfGetRate(0)), float(MsgPerfGetRate(1))};
        GrPerfGraphAddSample(s_graphs.traffic, rates);
    }
    if (s_graphs.ping) {
        uint32_t current = 0, average = 0;
        GcGetPingStats(&current, &average);
        const float ping[2] = {float(current), float(average)};
        GrPerfGraphAddSample(s_graphs.ping, ping);
    }
    if (s_graphs.cpu) {
        // Scaled to the graph's range of 0 to 100: a load of 0.25 is drawn as 25.
        const float load = float(GcGetServerLoad()) * 100;
        GrPerfGraphAddSample(s_graphs.cpu, &load);
    }
    // Set whether debug drawing is on or off, so the graphs go on collecting samples while it is
    // off.
    FrSetTimer(root, TIMER_GRAPHS, SAMPLE_SECONDS);
}

void ToggleDebugDraw(FrameId root) {
    s_graphs.debugDraw = !s_graphs.debugDraw;
    GrDeviceSetDebugMode(nullptr, s_graphs.debugDraw ? 1 : 0);
    if (s_graphs.debugDraw && !s_graphs.traffic) {
        CreateGraphs();
        SampleGraphs(root);
    }
}

void DestroyGraphs(FrameId root) {
    if (s_graphs.traffic) {
        // The list holds addresses so that the record's own handles are cleared, not copies of
        // them.
        for (HGrPerfGraph * graph : {&s_graphs.cpu, &s_graphs.traffic, &s_graphs.ping}) {
            HandleCloseSafe(*graph);
            *graph = nullptr;
        }
        FrKillTimer(root, TIMER_GRAPHS);
    }
    // Resets the switch too, so the next toggle turns it on and builds a new set.
    s_graphs = {};
}

bool DebugDrawOn() {
    return s_graphs.debugDraw;
}

} // namespace IUiRoot
