// Mouse tests: a framework started inside a manually scheduled event context, frames named by
// letters whose mouse messages are logged as lines, and mouse events raised through the
// context as the event system raises them.
#pragma once
#include "../Events/EvtTestSupport.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Gr/Support/GrTestDevice.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// A frame of a scene: position and size in UI units relative to the parent's client origin.
struct FrMouseShape {
    char     name;
    char     parent;  // 0: the root
    float    x, y, w, h;
    uint32_t style = 0;
    uint32_t setFlags = 0;
};

// A sequence of steps on a scene and the message log it gives.
struct FrInputCase {
    const char *              name;
    std::vector<FrMouseShape> shapes;
    std::vector<std::string>  steps;
    std::vector<std::string>  log;
};

class CFrameMouseTest : public CEvtTest {
public:
    // What a frame does on a message (after it is logged).
    using Action = std::function<void(const FrameMsg *, uintptr_t data)>;

protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the frames in order and lays them out.
    void Build(const std::vector<FrMouseShape> & shapes);
    FrameId Make(const FrMouseShape & shape);
    FrameId Id(char name) const;

    // One step of a sequence; see the .cpp for the words. Logs what it says itself.
    virtual void Run(const std::string & step);
    void RunAll(const std::vector<std::string> & steps);

    // Raising the events: positions in UI units.
    void Raise(uint32_t type, const EvtMousePayload & payload);
    void Down(int32_t button, float x, float y, uint32_t modifiers = 0, uint32_t flags = 0);
    void Up(int32_t button, float x, float y, uint32_t modifiers = 0);
    void Move(float x, float y, uint32_t modifiers = 0);
    void Wheel(int32_t amount, float x, float y);
    void Relative(float dx, float dy);
    void Left();

    static void On(FrameId frame, uint32_t message, Action action);

    static std::vector<std::string> & Log();
    // FR_MSG_NONCLIENT_STATE is logged too until the test ends.
    static void LogNonClientStates();
    // The records of one message, as the handlers saw them.
    static std::vector<FrMouseRecord> & Records();

    CGrTestDevice m_device;
    EvtContext * m_context = nullptr;
    uint32_t     m_now = 0;
    uint32_t     m_buttons = 0;
    Vec2         m_screen{};
    std::map<char, FrameId> m_ids;
};
