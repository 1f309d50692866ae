/*
 * Drives scroll bars and views by short text steps and gathers what they report in one ordered
 * log. Steps empties the log and hands each step to Run, which raises mouse events, runs UI frames
 * or reads the bar, while the host, view skin and content procedures add what reaches them. These
 * procedures are plain functions, so the log, the drawn rectangles, the sizes and the write-back
 * switch are globals that SetUp resets. The steps "thumb", "pos" and "animate" work on the bar
 * made last, so Bar has to be called before them.
 */
#include "CtlScrollSupport.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Events/Evt.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Frame/FrRect.h"

#include <cstdio>
#include <sstream>

namespace {

std::vector<std::string>                        g_notes;
// Keyed by frame and background kind, so a later drawing replaces the earlier rectangle of the
// same part.
std::map<std::pair<FrameId, uint32_t>, FrRect>  g_drawn;
CtlScrollSizes                                  g_sizes;
bool                                            g_writeBack = true;

// The tests' formats use %g, which drops trailing zeros: 600.0 is logged as "600".
std::string Format(const char * format, double a, double b) {
    char text[64];
    std::snprintf(text, sizeof(text), format, a, b);
    return text;
}

void HostProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CHILD_NOTIFY) {
        const auto * notify = reinterpret_cast<const FrNotify *>(data);
        // The size change comes as a record behind the notification's data pointer, so it is
        // logged from there and not from the value.
        if (notify->code == CTL_VIEW_NOTIFY_SIZE) {
            const auto * change = reinterpret_cast<const CtlViewSizeChange *>(notify->data);
            g_notes.push_back(Format("size %g %g", change->newSize.x, change->newSize.y));
        } else if (notify->code > FR_NOTIFY_MOUSE) {
            // The value is read as signed, so a position of -5 is logged as "-5" and not as
            // 4294967295 less 4.
            g_notes.push_back(std::to_string(notify->code) + " " + std::to_string(int32_t(notify->value)));
            // The host answers an asked position by sending it back as the new one. The procedure
            // check keeps this to scroll bars, as the notification's code alone does not tell
            // which kind of child sent it.
            if (g_writeBack && notify->code == CTL_SCROLL_NOTIFY_POS && FrHasProc(notify->frame, CtlScrollProc))
                CtlSendMsg78(notify->frame, notify->value);
        }
    }
    FrDefaultProc(msg, data, result);
}

// Logs where the parts go instead of drawing them; sizes as the test set them.
void BarSkinProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == CTL_SCROLL_GET_SIZES) {
        *reinterpret_cast<CtlScrollSizes *>(data) = g_sizes;
    } else if (msg->message == FR_MSG_DRAW_BACKGROUND) {
        const auto * record = reinterpret_cast<const FrBackgroundRecord *>(data);
        // The four part kinds are logged and end here, so nothing is drawn for them; other
        // backgrounds go on to the default procedure.
        if (record->kind >= 1 && record->kind <= 4) {
            g_drawn[{msg->frame, record->kind}] = record->rect;
            return;
        }
    }
    FrDefaultProc(msg, data, result);
}

} // namespace

void CtlTestContentProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    // The frame keeps the pointer it was created with, not the size behind it. The size is read
    // anew at each measure, so it must outlive the frame, and a test can change it in between.
    case FR_MSG_CREATE: *msg->param = *reinterpret_cast<const uintptr_t *>(data); break;
    case FR_MSG_MEASURE:
        // The default runs first, so that the size written after it is the one that stays.
        FrDefaultProc(msg, data, result);
        *reinterpret_cast<const FrMeasureRecord *>(data)->result = *reinterpret_cast<const Vec2 *>(*msg->param);
        return;
    default:
        if (msg->message >= FR_MSG_USER)
            g_notes.push_back("cmd " + std::to_string(msg->message) + " " + std::to_string(data));
        break;
    }
    FrDefaultProc(msg, data, result);
}

void CtlTestViewSkinProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    // Returns at once, so nothing further down can replace the answer.
    if (msg->message == CTL_VIEW_GET_BAR_PROC) {
        *reinterpret_cast<FrameProc *>(result) = BarSkinProc;
        return;
    }
    if (msg->message == FR_MSG_CHILD_NOTIFY) {
        const auto * notify = reinterpret_cast<const FrNotify *>(data);
        const bool bar = notify->childId == CTL_VIEW_CHILD_HBAR || notify->childId == CTL_VIEW_CHILD_VBAR;
        if (bar && notify->code > FR_NOTIFY_MOUSE)
            g_notes.push_back("bar " + std::to_string(notify->childId) + " " + std::to_string(notify->code) + " " +
                              std::to_string(int32_t(notify->value)));
    }
    FrDefaultProc(msg, data, result);
}

// The window gets its size before the root's client size is read, so m_screen holds the new size.
void CCtlScrollTest::SetUp() {
    CFrameMouseTest::SetUp();
    IFrame::DisplayTestWindowSize(1024, 768);
    m_screen = FrGetRootClientSize();
    g_notes.clear();
    g_drawn.clear();
    g_sizes = {0, 0};
    g_writeBack = true;
    m_elapsedMs = 0;
}

void CCtlScrollTest::TearDown() {
    CFrameMouseTest::TearDown();
    g_drawn.clear();
}

FrameId CCtlScrollTest::Host() {
    m_host = FrCreate(0, 0, 0, HostProc, 0, nullptr);
    FrSetPosition(m_host, {100, 100}, {600, 500});
    return m_host;
}

// Makes the host if there is none yet, and runs one frame of 16 ms so that the parts have been
// drawn before the first step. Those 16 ms count in m_elapsedMs.
FrameId CCtlScrollTest::Bar(uint32_t style, Vec2 position, Vec2 size) {
    if (!m_host)
        Host();
    m_bar = FrCreate(m_host, style, 1, CtlScrollProc, 0, nullptr);
    FrAttachProc(m_bar, BarSkinProc, 0);
    FrSetPosition(m_bar, position, size);
    Frame(16);
    return m_bar;
}

// The position goes last, so that it meets the new range and page and not the old ones.
void CCtlScrollTest::Setup(FrameId bar, int32_t min, int32_t max, uint32_t page, int32_t position) {
    const CtlScrollRange range{min, max};
    CtlSendMsg79(bar, &range);
    CtlSendMsg77(bar, page);
    CtlSendMsg78(bar, uintptr_t(position));
}

void CCtlScrollTest::Frame(uint32_t ms) {
    m_elapsedMs += ms;
    // Timers and animations advance before layout and drawing, so the rectangles logged by this
    // frame show their result.
    IFrame::CycleTick(ms);
    IFrame::CycleFrame(EVT_DISPATCH_LIVE);
}

void CCtlScrollTest::Run(const std::string & step) {
    std::istringstream in(step);
    std::string word;
    in >> word;
    int32_t n = 0;
    float x = 0, y = 0;
    if (word == "down" || word == "up" || word == "wheel") {
        in >> n >> x >> y;
        // Steps are in host coordinates and the host stands at (100, 100), so "down 1 5 50"
        // presses at (105, 150).
        x += 100, y += 100;
        word == "down" ? Down(n, x, y) : word == "up" ? Up(n, x, y) : Wheel(n, x, y);
    } else if (word == "move") {
        in >> x >> y;
        Move(x + 100, y + 100);
    } else if (word == "tick") {
        in >> n;
        Frame(uint32_t(n));
    } else if (word == "ticks") {
        int32_t count = 0;
        in >> n >> count;
        // Separate frames, not one long one: "ticks 16 3" draws three times, 16 ms apart.
        for (int32_t i = 0; i < count; ++i)
            Frame(uint32_t(n));
    } else if (word == "thumb") {
        // Logs only the two ends along the bar's direction, from the last drawing; a thumb never
        // drawn gives "thumb -1 -1".
        const FrRect r = Drawn(m_bar, CTL_SCROLL_KIND_THUMB);
        g_notes.push_back(FrTestStyle(m_bar, CTL_SCROLL_HORIZONTAL) ? Format("thumb %g %g", r.x0, r.x1)
                                                                    : Format("thumb %g %g", r.y0, r.y1));
    } else if (word == "pos") {
        g_notes.push_back("pos " + std::to_string(int32_t(CtlQueryValue73(m_bar))));
    } else if (word == "animate") {
        in >> n;
        FrSendMessage(m_bar, CTL_SCROLL_ANIMATE, uintptr_t(n), 0);
    } else {
        CFrameMouseTest::Run(step);
    }
}

std::vector<std::string> CCtlScrollTest::Steps(const std::vector<std::string> & steps) {
    g_notes.clear();
    for (const std::string & step : steps)
        Run(step);
    return g_notes;
}

FrRect CCtlScrollTest::Drawn(FrameId bar, uint32_t kind) {
    const auto found = g_drawn.find({bar, kind});
    return found == g_drawn.end() ? FrRect{-1, -1, -1, -1} : found->second;
}

void CCtlScrollTest::SetSizes(float thickness, float arrowLength) {
    g_sizes = {thickness, arrowLength};
}

void CCtlScrollTest::SetWriteBack(bool on) {
    g_writeBack = on;
}

std::vector<std::string> & CCtlScrollTest::Notes() {
    return g_notes;
}
