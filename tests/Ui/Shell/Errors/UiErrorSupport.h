// The error tests' frames: the controls' key tests with the generator's string files of
// language 0 decoding the texts ("#N" and the parameters' values).
#pragma once
#include "Engine/Controls/CtlTestSupport.h"

#include <memory>
#include <string>
#include <vector>

class CUiErrorTest : public CCtlKeyTest {
public:
    // The decoded text; "(none)" when it never came.
    static std::string Decode(const uint16_t * text);

protected:
    void SetUp() override;
    void TearDown() override;

    // A parent frame 'P' that records its children's own notifications as "child code value".
    FrameId Parent();
    std::vector<std::string> TakeNotes();
    // UI frames of `ms` each for `seconds`.
    static void Frames(float seconds, uint32_t ms = 100);
    // Focuses the field and types the text into it, a key down, character and key up per unit.
    void TypeInto(FrameId field, const std::wstring & text);
    // The decoded text of a message or error box, once it arrived; "(no box)" for none.
    static std::string BoxText(FrameId box);
    // An application message as the UI's event handler gets it from the connection layer.
    void RaiseAppMessage(uint32_t id, uint32_t key, const std::vector<uint8_t> & data);
    // From the call to the test's end, the addresses the root frame is asked to open
    // (UI_MSG_OPEN_URL) are kept, in order.
    static void CatchUrls();
    static std::vector<std::string> & Urls();

    std::unique_ptr<CCtlTextStrings> m_strings;
    std::vector<std::string>         m_notes;
};
