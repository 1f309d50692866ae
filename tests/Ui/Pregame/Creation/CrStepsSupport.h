// The creation steps' panels on the recording graphics and sound devices with the generator's
// composite data: a context started in campaign mode over a recording pre-game frame that keeps
// the camera framings it is sent, the outfit requests that leave the game connection (as
// "102 c p") and the panels under the error tests' recording parent, driven by the mouse.
#pragma once
#include "Ui/Cards/UiCardsSupport.h"
#include "Ui/Pregame/UiPregameSetFiles.h"

#include "Ui/Pregame/Creation/CrContext.h"
#include "Ui/Pregame/Creation/CrPanels.h"

#include <optional>
#include <string>
#include <vector>

class CCrStepsTest : public CUiSoundsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A panel of the procedure over the 800 x 600 parent, laid out and its cards risen.
    FrameId Open(FrameProc proc, uint32_t childId);
    // The test clock (the generated files' archive started it).
    static void Advance(uint32_t ms);
    // The device's render targets, as the options the back end reported.
    void SetRenderTargets(bool supported);
    // The framings the pre-game frame was sent since the last call.
    std::vector<uint32_t> TakeFramings();
    std::vector<std::string> TakeSent();
    // A press of the button on the middle of a frame, or on a card's face where its chooser placed
    // it (twice: a double click).
    void Click(FrameId frame, int32_t button = 0);
    void ClickCard(FrameId chooser, uint32_t index, bool twice);
    // The card faces of a chooser show the picture files, in order.
    static bool FacesShow(FrameId chooser, const std::vector<uint32_t> & pictures);
    // The ids of the textures a card's face shows.
    static std::vector<uint32_t> FaceTextures(FrameId chooser, uint32_t index);
    // A card's face shows the texture of the material.
    static bool FaceShows(FrameId chooser, uint32_t index, HandleRec * material);
    // The textures the recorded render-target commands named since the recorder was cleared.
    std::vector<uint32_t> Targets() { return UiCardsRenderTargets(m_device.Recorder()); }

    std::optional<CUiPregameSetFiles> m_files;
    std::optional<CCtlTextStrings>    m_texts;
    CCrContext *                      m_context = nullptr;
    FrameId                           m_parent = 0;
    FrameId                           m_pregame = 0;
    FrameId                           m_panel = 0;
};
