// Scroll bar and view tests: a host frame that logs the notifications it gets and writes a
// bar's asked position back, a skin on every bar that logs where the parts are drawn instead of
// drawing them, mouse events raised through the event context and UI frames ticked by chosen
// milliseconds (the bar's timers and animations run on them).
#pragma once
#include "../Frame/FrMouseSupport.h"
#include "Engine/Controls/Views/CtlView.h"

#include <map>
#include <string>
#include <vector>

class CCtlScrollTest : public CFrameMouseTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The host at (100, 100), 600 by 500; its log lines are "CODE VALUE" of each notification
    // ("size W H" for the view's size change).
    FrameId Host();
    // A bar under the host at (x, y) in it, with the logging skin.
    FrameId Bar(uint32_t style, Vec2 position, Vec2 size);
    // Range, page and position.
    static void Setup(FrameId bar, int32_t min, int32_t max, uint32_t page, int32_t position);

    // Steps, coordinates in the host's client space: "down B X Y", "up B X Y", "move X Y",
    // "wheel N X Y", "tick MS" (one UI frame of that length), "ticks MS N", "thumb" (logs
    // "thumb Y0 Y1" or "thumb X0 X1" from the last drawing), "pos" (logs "pos P" of the last bar
    // made), "animate N".
    void Run(const std::string & step) override;
    std::vector<std::string> Steps(const std::vector<std::string> & steps);
    // One UI frame: timers and ticks by `ms`, then layout and drawing.
    void Frame(uint32_t ms);

    // The rectangle last drawn for a background kind of a bar.
    static FrRect Drawn(FrameId bar, uint32_t kind);
    // The skin's answer to command 70 (0 0: none).
    static void SetSizes(float thickness, float arrowLength);
    // Whether the host writes asked positions back.
    static void SetWriteBack(bool on);
    // The host's notification log (the mouse log of the base stays separate).
    static std::vector<std::string> & Notes();

    FrameId  m_host = 0;
    FrameId  m_bar = 0;
    uint32_t m_elapsedMs = 0;
};

// A content frame for views: it measures to the size the pointer it was created with points
// to, and logs the commands it gets ("cmd MSG DATA").
void CtlTestContentProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// A view skin: answers the bar-procedure query with the logging skin and logs the bars'
// notifications to the view ("bar CHILD CODE VALUE") before the view acts on them.
void CtlTestViewSkinProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
