// The error tests' frames: the controls' key tests with the generator's string files of
// language 0 decoding the texts ("#N" and the parameters' values).
#pragma once
#include "../../Engine/Controls/CtlTestSupport.h"

#include <memory>
#include <string>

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

    std::unique_ptr<CCtlTextStrings> m_strings;
    std::vector<std::string>         m_notes;
};
