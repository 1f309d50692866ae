// A seeded random run over the in-game view's HUD parts: map titles of random maps and instances,
// requested titles with missing and empty texts, status records of random flags and words,
// selections of known, unknown and no agents, action buttons of random masks and names pressed,
// dragged and released at random points, and time passing. Nothing may assert, and every title
// label is gone once the longest one had its time.
#include "GmCmdSupport.h"
#include "Ui/Game/Hud/GmCharAction.h"
#include "Ui/Game/Hud/GmLabel.h"
#include "Ui/Game/Hud/GmMissionStatus.h"
#include "AgentView/Av.h"
#include "Client/Mission/MsCliContext.h"
#include "Const/ConstTypes.h"
#include "Text/Text.h"

#include <cstdio>
#include <random>
#include <string>

namespace {

constexpr uint32_t SEED = 295;
constexpr uint32_t STEPS = 5000;
constexpr uint32_t FIRST_AGENT = 40, AGENTS = 6;
constexpr uint32_t LABEL_CHILD = 0, STATUS_CHILD = 0x7000, ACTION_CHILD = 0x7001;

class GmHudPartsMutationTest : public CGmCmdTest {
protected:
    uint32_t Pick(uint32_t count) { return std::uniform_int_distribution<uint32_t>(0, count - 1)(m_random); }
    static MissionClient::CContext & Mission() {
        return *static_cast<MissionClient::CContext *>(PropGetSlot(MSCLI_PROP_SLOT));
    }
    const uint16_t * Text() {
        switch (Pick(4)) {
        case 0: return nullptr;
        case 1: return Keep(L"");
        default: return TextEncodeId(Pick(TEXT_ID_COUNT));
        }
    }
    const uint16_t * Keep(const std::wstring & text) {
        m_kept.push_back(text);
        return reinterpret_cast<const uint16_t *>(m_kept.back().c_str());
    }
    Vec2 Point() { return {float(Pick(1024)), float(Pick(768))}; }

    void NewActionButton() {
        if (const FrameId old = FrGetChild(m_view, ACTION_CHILD))
            FrDestroy(old);
        std::wstring name(Pick(30), L'a');
        for (wchar_t & c : name)
            c = wchar_t(L'a' + Pick(26));
        const GmCharActionData given = {Pick(256), name.c_str()};
        const FrameId button = FrCreate(m_view, 0, ACTION_CHILD, GmCharActionProc,
                                        Pick(5) ? reinterpret_cast<uintptr_t>(&given) : 0, nullptr);
        FrSetPosition(button, Point(), {24, 24});
    }

    void Step() {
        switch (Pick(11)) {
        case 0:
            Mission().mapId = Pick(5) ? Pick(CONST_MAP_NONE + 1) : 646;
            Mission().instanceKind = Pick(4);
            GmLabelShowMapTitle(m_view);
            break;
        case 1: {
            const GmLabelRequest request = {Text(), Text(), Pick(2), float(int(Pick(12)) - 2), Pick(2) ? 0 : 0xFF80FF80};
            GmLabelShow(m_view, LABEL_CHILD, request);
            break;
        }
        case 2: GmLabelClearAll(); break;
        case 3: {
            GmMissionStatusRecord record = {{}, Text(), Text()};
            for (uint32_t & word : record.words)
                word = Pick(3) ? Pick(4) : uint32_t(m_random());
            record.words[2] = Pick(256);
            FrSendMessage(FrGetChild(m_view, STATUS_CHILD), GM_MISSION_STATUS_SET, reinterpret_cast<uintptr_t>(&record), 0);
            break;
        }
        case 4: {
            const uint32_t open = Pick(2);
            FrBroadcastMessage(UI_MSG_AUTO_TOURN_WINDOW_STATE, &open, 0);
            break;
        }
        case 5: AvSelectAgent(Pick(3) ? FIRST_AGENT + Pick(AGENTS + 2) : 0); break;
        case 6: SetInstanceKind(Pick(3)); break;
        case 7: NewActionButton(); break;
        case 8: {
            // Presses and releases alternate, as the mouse gives them.
            const Vec2 p = Point();
            if (m_held)
                Up(0, p.x, p.y);
            else
                Down(0, p.x, p.y);
            m_held = !m_held;
            break;
        }
        case 9: {
            const Vec2 p = Point();
            Move(p.x, p.y);
            break;
        }
        case 10: Frame(float(Pick(8)) * 0.25f); break;
        default: break;
        }
    }

    std::mt19937            m_random{SEED};
    bool                    m_held = false;
    std::vector<std::wstring> m_kept;
};

TEST_F(GmHudPartsMutationTest, RandomInputsNeverAssert) {
    std::printf("seed %u\n", SEED);
    for (uint32_t i = 0; i < AGENTS; ++i)
        AddAgent(FIRST_AGENT + i, {float(100 * i), 0, 0});
    const FrameId status = FrCreate(m_view, 0, STATUS_CHILD, GmMissionStatusProc, 0, nullptr);
    FrSetPosition(status, {100, 600}, {400, 60});
    NewActionButton();
    m_kept.reserve(STEPS * 2);
    for (uint32_t step = 0; step < STEPS; ++step) {
        Step();
        if (HasFatalFailure())
            return;
        if (step % 200 == 0)
            TextRecycleBuffers();
    }
    if (m_held)
        Up(0, 0, 0);
    // Once the longest label had its time (a 3 s delay, 9 s shown, a 2 s fade) none is left.
    for (int i = 0; i < 60; ++i)
        Frame(0.25f);
    uint32_t labels = 0;
    for (FrameId child = FrGetRelative(m_view, 1, 0); child; child = FrGetRelative(m_view, 5, child))
        labels += FrGetChildId(child) == LABEL_CHILD;
    EXPECT_EQ(labels, 0u);
}

} // namespace
