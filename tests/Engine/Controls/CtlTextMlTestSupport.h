// The mark-up tests' framework: fonts of 16 and 24 units, styles "Body" (0, 16 high) and "Big"
// (5, 24 high), bullet art of 16 x 16 with offset {0, 3}, and a pass over the fake procedures
// with its runs, images and level-2 log lines.
#pragma once
#include "../Frame/FrTestSupport.h"
#include "CtlTextMlFake.h"
#include "Support/TestText.h"

#include <string>
#include <vector>

struct MlPassResult {
    MlFakeRecord             record;
    std::vector<std::string> log;
    FrRect                   bounds;
};

class CCtlTextMlTest : public CFrameTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The control's base state: link colour 0xFF64BEEB, effects 0x100, hover 0xFF78D2FF.
    static CtlTextMl::TextState BaseState();
    MlPassResult Pass(const std::wstring & text, FrRect rect = {0, 0, 200, 200}, bool images = true);

    HandleRec * m_image = nullptr;   // "<img=0>"
    HandleRec * m_bullet = nullptr;  // the bullet art's material
};

// "'text' c=AARRGGBB e=effects f=style" and, in a link, " a=id/colour/hover/'link text'".
std::string MlDescribe(const MlFakeRun & run);
std::string MlRect(const FrRect & rect);
