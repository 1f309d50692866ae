// The creation context on a recording frame framework with the generator's composite data, the
// game model's item client, the substitute clock, the sound engine's recording device and the
// records that leave the game connection (as "102 c p" and "138 s d" with the clock's time).
#pragma once
#include "Engine/Frame/FrTestSupport.h"

#include "Engine/Sound/Support/SndRecDevice.h"
#include "Support/GameModelBench.h"
#include "Client/Item/ItCliModel.h"
#include "Ui/Pregame/Creation/CrContext.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct CrSent {
    uint32_t    time;
    std::string words;
};

class CrContextTest : public CFrameTest {
protected:
    static constexpr uint32_t START_MS = 100000;
    static constexpr uint32_t OWNER = 7;   // the creation character

    void SetUp() override;
    void TearDown() override;

    // A context made with the thread's generator seeded so.
    CCrContext * Create(uint32_t seedA = 11, uint32_t seedB = 22);
    void Advance(uint32_t ms);
    // The records sent since the last call.
    std::vector<CrSent> TakeSent();
    std::vector<std::string> TakeSentWords();
    // The broadcasts heard since the last call, as "id parameter" with the id's low byte.
    std::vector<std::string> TakeHeard();
    // An item in the creation character's equipment slot, or in no inventory (slot 9).
    uint32_t Wear(uint32_t item, uint32_t equipSlot);

    std::optional<CGameModelBench> m_bench;
    CSndTestClock                  m_soundClock;
    CSndRecDevice                  m_sound;
    CCrContext *                   m_context = nullptr;
    FrameId                        m_listener = 0;
    ItCliBag *                     m_equipment = nullptr;
};
