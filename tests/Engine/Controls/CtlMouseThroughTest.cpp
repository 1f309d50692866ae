// Texts and pictures take no mouse input of their own: the pointer and presses reach the frame
// below. Given
// mouse input, the pictures report presses (7) and hovering (6) to their parent.
#include "CtlTestSupport.h"
#include "Engine/Controls/CtlImage.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Frame/FrRect.h"

namespace {

std::vector<std::string> g_notes;

// Notes codes from 6 up as "CODE VALUE" and passes each message on to the default handling.
void ParentProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CHILD_NOTIFY) {
        const auto * notify = reinterpret_cast<const FrNotify *>(data);
        if (notify->code >= 6)
            g_notes.push_back(std::to_string(notify->code) + " " + std::to_string(notify->value));
    }
    FrDefaultProc(msg, data, result);
}

class CtlMouseThrough : public CCtlKeyTest {};

TEST_F(CtlMouseThrough, PressesReachTheFrameBelow) {
    for (const FrameProc proc : {CtlTextProc, CtlImageListProc, CtlImgProc}) {
        // The fixture has already been set up once, so each round tears down first and starts on
        // new frames. The ids are cleared because they name frames of the round before.
        TearDown();
        SetUp();
        m_ids.clear();
        Build({{'B', 0, 0, 0, 200, 200}});
        // Covers 50 to 150 of B on both axes, so the press at (100, 100) falls in the middle of
        // the upper frame, yet B is the one that must log it.
        const FrameId over = FrCreate(Id('B'), 0, 1, proc, 0, nullptr);
        FrSetPosition(over, {50, 50}, {100, 100});
        IFrame::LayoutPass();
        Log().clear();
        RunAll({"down 0 100 100", "up 0 100 100"});
        EXPECT_EQ(Log(), (std::vector<std::string>{"B hover 1", "hovered B from -", "B down 0 in1 held1",
                                                   "B up 0 in1 held0"}));
    }
}

TEST_F(CtlMouseThrough, PicturesWithMouseInputNotify) {
    for (const FrameProc proc : {CtlImageListProc, CtlImgProc}) {
        TearDown();
        SetUp();
        m_ids.clear();
        g_notes.clear();
        const FrameId parent = FrCreate(0, 0, 0, ParentProc, 0, nullptr);
        FrSetPosition(parent, {0, 0}, {400, 400});
        const FrameId picture = FrCreate(parent, 0, 1, proc, 0, nullptr);
        FrSetPosition(picture, {50, 50}, {100, 100});
        // Without these flags the pictures would let the mouse through, as in the test above.
        FrSetMouseFlags(picture, FR_MOUSE_BUTTON0 | FR_MOUSE_HOVER, 0);
        IFrame::LayoutPass();
        IFrame::MouseRefresh();
        // Entering gives "6 1", the press "7 0" and leaving for (300, 300), still inside the
        // parent, "6 0". The release adds no note.
        RunAll({"move 100 100", "down 0 100 100", "up 0 100 100", "move 300 300"});
        EXPECT_EQ(g_notes, (std::vector<std::string>{"6 1", "7 0", "6 0"}));
    }
}

} // namespace
