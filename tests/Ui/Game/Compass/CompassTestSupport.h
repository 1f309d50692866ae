// The compass tests' world: the label tests' in-game view over the real mission, character and
// party clients, with the compass the view made (child 13 of the play HUD).
#pragma once
#include "../Labels/AtTestSupport.h"

#include "AgentView/AvManager.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Client/Character/CharCliContext.h"
#include "Client/Mission/MsCliContext.h"
#include "Client/Party/PyCli.h"
#include "Ui/Game/Compass/Compass.h"
#include "Ui/Game/Compass/CompassMap.h"
#include "Ui/Game/UiGame.h"
#include "Ui/Game/View/GmViewState.h"

#include <string>
#include <vector>

constexpr uint32_t OBSERVED = 7;

class CompassTest : public CAtLabelTest {
protected:
    void SetUp() override {
        PropSetSlot(PYCLI_PROP_SLOT, PyCliContextCreate());
        CAtLabelTest::SetUp();
        m_capture = LogCaptureOpen(false);
    }
    void TearDown() override {
        LogCaptureClose(m_capture);
        CAtLabelTest::TearDown();
        PyCliContextDestroy(PropGetSlot(PYCLI_PROP_SLOT));
        PropSetSlot(PYCLI_PROP_SLOT, nullptr);
    }

    static MissionClient::CContext & Mission() {
        return *static_cast<MissionClient::CContext *>(PropGetSlot(MSCLI_PROP_SLOT));
    }
    FrameId Compass() const { return FrGetChild(m_view, GM_CHILD_COMPASS); }
    CCompassMap * Map() const { return CompassTestGetMap(Compass()); }
    uint32_t Send(uint32_t command, uintptr_t data = 0) const {
        uint32_t answer = 0xDEAD;
        FrSendMessage(Compass(), command, data, reinterpret_cast<uintptr_t>(&answer));
        return answer;
    }
    // The compass centres on the observed map marker.
    static void Observe(float x, float y) {
        std::vector<CharCliMapMarker> & markers = CharCliGetContext()->mapMarkers;
        if (markers.size() <= OBSERVED)
            markers.resize(OBSERVED + 1);
        markers[OBSERVED].number = OBSERVED;
        markers[OBSERVED].position = {{x, y, 0, 0}};
        AvManagerSetObservedAgent(OBSERVED, markers[OBSERVED].position);
    }
    // The flag control's recorded calls since the last call.
    std::vector<std::string> Calls() {
        std::vector<std::string> out;
        uint32_t level = 0;
        while (const wchar_t * text = LogCaptureNext(m_capture, &level)) {
            const std::wstring line(text);
            // Every layout resizes the control.
            if (level == 0 && line.rfind(L"CompassFlags", 0) == 0 && line.rfind(L"CompassFlagsResize", 0) != 0)
                out.emplace_back(line.begin(), line.end());
        }
        return out;
    }
    // A battle with one active hero: the flag control is made at the next layout.
    void WithFlags() {
        Mission().instanceKind = 1;
        CharCliGetContext()->heroes.push_back({});
        FrInvalidate(Compass());
        Frame();
    }

    LogCapture * m_capture = nullptr;
};

