// The dialog core of the program's own native dialogs: controls in drawing order, keyboard
// focus, hit testing, mouse and key handling, painting with the dialog fonts and bitmap fills.
#pragma once
#include "Os/OsWindow.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

// Bytes in memory order blue, green, red, alpha (the bitmap's pixel order); alpha 255 is opaque.
struct AlertColour {
    uint8_t blue, green, red, alpha;
};
static_assert(sizeof(AlertColour) == 4);

struct AlertRect {
    int32_t x0, y0, x1, y1;
    int32_t Width() const { return x1 - x0; }
    int32_t Height() const { return y1 - y0; }
    bool Contains(int32_t x, int32_t y) const { return x0 <= x && x < x1 && y0 <= y && y < y1; }
};

// Text flags.
enum : uint32_t {
    ALERT_TEXT_CENTER    = 0x1,
    ALERT_TEXT_RIGHT     = 0x2,
    ALERT_TEXT_VCENTER   = 0x4,
    ALERT_TEXT_BOTTOM    = 0x8,
    ALERT_TEXT_WRAP      = 0x10,
    ALERT_TEXT_BOLD      = 0x20,
    ALERT_TEXT_UNDERLINE = 0x40,   // wins over bold
    ALERT_TEXT_HEIGHT_18 = 0x80,
    ALERT_TEXT_HEIGHT_22 = 0x100,  // wins over 18; otherwise 15 pixels
};

// Control flags.
enum : uint32_t {
    ALERT_CTL_ACTIVATABLE = 0x1,    // Enter and Space activate it; default button when focused
    ALERT_CTL_STYLE_2     = 0x2,    // no meaning to the core
    ALERT_CTL_DEFAULT     = 0x4,    // default button when no focused control is activatable
    ALERT_CTL_HOVERS      = 0x8,
    ALERT_CTL_TAB_STOP    = 0x10,
    ALERT_CTL_SHOWN_DEFAULT = 0x20,
    ALERT_CTL_PRESSED     = 0x40,
    ALERT_CTL_FOCUSED     = 0x80,
    ALERT_CTL_HOVERED     = 0x100,
};

class CAlertDialog;

// Drawing into the dialog's bitmap; only valid during a paint.
class CAlertDrawContext {
public:
    static constexpr unsigned FONT_HEIGHTS = 3;
    static constexpr unsigned FONT_VARIANTS = 3;  // normal, bold, underlined

    void Begin(uint8_t pixels[], unsigned rowPixels, unsigned width, unsigned height);
    void End();
    void CreateFonts(CAlertDialog * window);

    // Every write blends the colour over the pixel by its alpha.
    void Fill(AlertColour colour, const AlertRect & rect);
    void Outline(AlertColour colour, const AlertRect & rect, int32_t width);
    void DottedOutline(AlertColour colour, const AlertRect & rect);
    void Bevel(AlertColour colour, const AlertRect & rect, int32_t light, int32_t dark, int lightOffset,
               int darkOffset);
    void DrawText(AlertColour colour, const AlertRect & rect, uint32_t flags, const char text[]);
    unsigned MeasureText(uint32_t flags, const char text[]);
    unsigned FontHeight(uint32_t flags);
    // The 3-byte pixel (blue, green, red) at x, y; null outside the bitmap or outside a paint.
    uint8_t * PixelAt(int32_t x, int32_t y);

private:
    unsigned Font(uint32_t flags) const;
    void Pixel(int32_t x, int32_t y, AlertColour colour);
    // The rectangle cut to the bitmap.
    AlertRect Clip(const AlertRect & rect) const;

    uint8_t * m_pixels = nullptr;
    unsigned m_rowPixels = 0;
    unsigned m_width = 0;
    unsigned m_height = 0;
    CAlertDialog * m_window = nullptr;
    unsigned m_fonts[FONT_HEIGHTS * FONT_VARIANTS] = {};
};

class CAlertControl {
public:
    CAlertControl(uint32_t id, uint32_t flags, const AlertRect & rect);
    virtual ~CAlertControl() = default;
    CAlertControl(const CAlertControl &) = delete;
    CAlertControl & operator=(const CAlertControl &) = delete;

    virtual void Draw(CAlertDrawContext & context) = 0;

    uint32_t Id() const { return m_id; }
    const AlertRect & Rect() const { return m_rect; }
    uint32_t Flags() const { return m_flags; }
    // True when the flags under mask equal value; value must lie inside mask.
    bool Is(uint32_t mask, uint32_t value) const;
    bool Has(uint32_t flag) const { return Is(flag, flag); }
    void Set(uint32_t flag) { m_flags |= flag; }
    void Clear(uint32_t flag) { m_flags &= ~flag; }

private:
    uint32_t m_id;
    uint32_t m_flags;
    AlertRect m_rect;
};

class CAlertDialog : public COsWindow {
public:
    CAlertDialog() = default;
    ~CAlertDialog() override;

    // The native window, no controls, the nine fonts; false when the window cannot be made.
    bool Create(const char title[], unsigned width, unsigned height, bool closeButton);
    // Takes ownership of the controls and appends them; the first tab stop gets the focus.
    void AddControls(std::initializer_list<CAlertControl *> controls);
    // Destroys the controls, last first; the window stays.
    void ClearControls();
    void Destroy();

    void Idle() override;
    void Input(const OsInputMsg & input) override;
    void Paint(uint8_t pixels[], unsigned rowPixels) override;
    virtual void Command(uint32_t id) { (void)id; }

    bool Done() const { return m_done; }
    // The control under the point, searched from the last drawn.
    CAlertControl * HitTest(int32_t x, int32_t y) const;
    const std::vector<CAlertControl *> & Controls() const { return m_controls; }
    CAlertControl * Focused() const;

protected:
    void SetDone() { m_done = true; }
    void Dirty() { m_dirty = true; }

private:
    void StepFocus(bool move, bool backwards);
    void FocusOn(CAlertControl * control);
    void Press(CAlertControl * control);
    void Activate(CAlertControl * control);
    CAlertControl * Find(uint32_t mask, uint32_t value) const;

    CAlertDrawContext m_context;
    std::vector<CAlertControl *> m_controls;
    CAlertControl * m_hovered = nullptr;
    unsigned m_width = 0;
    unsigned m_height = 0;
    bool m_created = false;
    bool m_dirty = false;
    bool m_done = false;
};
