// The agent benchmarks' world: a property context with the agent model, one kind that ignores
// its events, and agents placed at random in a square of about 400 x 400 units per agent, which
// is also the map's walkable rectangle (moves and paths are checked against it).
#pragma once
#include "Base/rtl/Prop.h"
#include "Engine/Agent/AgAgent.h"
#include "Engine/Map/MapNav.h"

#include <chrono>
#include <cmath>
#include <random>

class CAgBenchWorld {
public:
    // Agents first .. first + count - 1 in both tables (solid when asked).
    CAgBenchWorld(uint32_t count, AgentId first, uint32_t flags) : random(count) {
        PropSetContext(m_context);
        AgRegisterKind(1, Factory);
        size = std::sqrt(float(count)) * 400;
        AgSetWorldBounds(0, 0, size, size);
        MapDevSetRect(0, 0, size, size);
        for (AgentId id = first; id < first + count; ++id) {
            AgCreateInfo info = {};
            info.id = id;
            info.kind = 1;
            info.flags = flags;
            info.position = {Uniform(0, size), Uniform(0, size), 0, 0};
            info.facing[0] = 1;
            info.facingMode = 1;
            info.speed = Uniform(100, 400);
            info.speedFraction = 1;
            info.radius = Uniform(10, 30);
            AgAgentInit(AG_CLOCK_AUTH, &info);
            AgAgentInit(AG_CLOCK_DISPLAY, &info);
        }
    }
    ~CAgBenchWorld() {
        AgRemoveAllAgents(1);
        PropSetContext(nullptr);
        PropContextDestroy(m_context);
    }
    CAgBenchWorld(const CAgBenchWorld &) = delete;
    CAgBenchWorld & operator=(const CAgBenchWorld &) = delete;

    float Uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); }
    static double Now() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    float        size;
    std::mt19937 random;

private:
    static void IgnoreEvent(const AgEvent *) {}
    static void Factory(AgentId, uint32_t, uint32_t, AgKindEventFn * callback, void ** record) {
        *callback = IgnoreEvent;
        *record = nullptr;
    }

    PropContext * m_context = PropContextCreate(0);
};
