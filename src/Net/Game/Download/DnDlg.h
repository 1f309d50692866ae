// The downloader's windows: native dialog windows of 512 x 360 pixels drawn into a 24-bit bitmap
// on the alert dialogs' core, with the downloader's own control kinds and the shared page layout.
#pragma once
#include "App/AlertDlg.h"
#include "Const/Const.h"
#include "Net/Game/Download/DnPicture.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr unsigned DN_DIALOG_WIDTH = 512;
constexpr unsigned DN_DIALOG_HEIGHT = 360;
constexpr uint32_t DN_PUMP_MS = 10;

// Colours are given red, green, blue (and alpha) as the layouts list them.
constexpr AlertColour DnRgb(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255) {
    return {blue, green, red, alpha};
}

// The colours the pages share.
constexpr AlertColour DN_GREY = DnRgb(70, 70, 70);
constexpr AlertColour DN_LIGHT = DnRgb(224, 224, 224);
constexpr AlertColour DN_BLACK = DnRgb(0, 0, 0);
constexpr AlertColour DN_FACE = DnRgb(200, 208, 212);

// A control whose data the window's owner may replace.
class CDnControl : public CAlertControl {
public:
    using CAlertControl::CAlertControl;
    virtual void SetData(const void * bytes, size_t size) = 0;
};

class CDnDialog : public CAlertDialog {
public:
    // The product name as title; false when the window cannot be made.
    bool Create();
    void Add(std::initializer_list<CAlertControl *> controls) { AddControls(controls); }
    // The pattern and the logo every page starts with; the pattern over `rows` only when given.
    void AddPageBase(int32_t y0 = 0, int32_t y1 = int32_t(DN_DIALOG_HEIGHT));
    // A missing id is a programming error.
    void SetData(uint32_t id, const void * bytes, size_t size);
    void SetText(uint32_t id, const char text[]);
    void SetValue(uint32_t id, uint32_t value);
    // Handles what waits without blocking; false once the window was closed.
    bool Pump();
    bool Closed() const { return OsWindowGetHandle(this) == nullptr; }

    void Command(uint32_t id) override { m_command = id; }
    // The id of the last activated control, cleared by the read; 0 when none.
    uint32_t TakeCommand() {
        const uint32_t id = m_command;
        m_command = 0;
        return id;
    }
    void Redraw() { Dirty(); }

private:
    uint32_t m_command = 0;
};

// Control kinds. Ids are the layout's; rectangles are window pixels.
CDnControl * DnText(uint32_t id, const AlertRect & rect, AlertColour colour, uint32_t textFlags, const char text[]);
// Shown as the default when `isDefault`.
CDnControl * DnButton(uint32_t id, const AlertRect & rect, AlertColour face, AlertColour textColour, bool isDefault,
                      const char text[]);
CDnControl * DnLink(uint32_t id, const AlertRect & rect, AlertColour normal, AlertColour focus, uint32_t textFlags,
                    const char text[]);
CDnControl * DnFill(const AlertRect & rect, AlertColour colour);
CDnControl * DnFrame(const AlertRect & rect, AlertColour colour);
// Value 0..4096.
CDnControl * DnBar(uint32_t id, const AlertRect & rect, AlertColour colour);
// Value 0..100 (larger values are drawn as 100), with its "%u%%" text.
CDnControl * DnPercentBar(uint32_t id, const AlertRect & rect, AlertColour frame, AlertColour text);
CDnControl * DnGlow(uint32_t id, const AlertRect & rect, AlertColour high, AlertColour middle, AlertColour low);
CDnControl * DnPattern(const AlertRect & rect, std::vector<AlertColour> colours);
// A built-in picture tiled over the rectangle.
CDnControl * DnImage(const AlertRect & rect, DnPicture picture);
// The background multiplied by the picture, channel by channel.
CDnControl * DnShadeImage(const AlertRect & rect, DnPicture picture);
// The logo of the current language, centred in the rectangle and kept inside the window.
CDnControl * DnLogo(const AlertRect & rect);

// An error panel of the shared layout: the message (bold, wrapped, white, to x textRight) and
// an "OK" button of that id.
void DnAddErrorPanel(CDnDialog & dialog, const char text[], uint32_t buttonId, int32_t textRight);
// The error box: the message on the shared layout with an "OK" button; returns once it is
// acknowledged or the window is closed.
void DnErrorBox(const char text[]);
#ifdef OV_DEV
// Test seam: called with the message instead of showing the error box (null: the box again).
using DnErrorTestHook = void (*)(const char text[]);
void DnErrorTestSetHook(DnErrorTestHook hook);
#endif
// The product name, the windows' title.
const char * DnGetTitle();
