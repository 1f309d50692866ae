/*
 * Builds the controls shown in the downloader's windows and paints them in software. Each class
 * takes its look from its constructor, accepts new content as raw bytes through SetData, and
 * paints its current state in Draw. The factory functions at the end are the way in: they return a
 * new object as a raw pointer, and nothing here deletes it. Glow and image controls read or keep
 * pixels already in the context, so what lies behind them must be drawn first.
 */
#include "Net/Game/Download/DnDlg.h"
#include "Net/Game/Download/Dn.h"
#include "Net/Game/Download/DnPicture.h"
#include "App/AlertCtl.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace IDnCtl {

constexpr uint32_t BUTTON = ALERT_CTL_ACTIVATABLE | ALERT_CTL_TAB_STOP;
// A link is a button that also tracks the mouse, which CLink::Draw needs for its underline.
constexpr uint32_t LINK = BUTTON | ALERT_CTL_HOVERS;
constexpr uint32_t PERCENT_TEXT = ALERT_TEXT_CENTER | ALERT_TEXT_VCENTER | ALERT_TEXT_BOLD;
constexpr int32_t FRAME_WIDTH = 2;
constexpr int32_t GLOW_WIDTH = 128;
constexpr int32_t GLOW_HALF = 64;
// The largest distance from the centre line that a pixel inside the stripe can have; the
// brightening falls to zero there.
constexpr int32_t GLOW_MAX = 63;

// The length comes from size, so the bytes need no terminator. Null gives an empty text.
std::string TextOf(const void * bytes, size_t size) {
    return bytes ? std::string(static_cast<const char *>(bytes), size) : std::string();
}

// Takes exactly four bytes. They are copied out because the buffer need not be aligned for a
// uint32_t.
uint32_t ValueOf(const void * bytes, size_t size) {
    ASSERT(bytes && size == sizeof(uint32_t));
    uint32_t value;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

class CText : public CDnControl {
public:
    // The text is copied, so the caller's buffer may go away afterwards; null counts as empty.
    CText(uint32_t id, const AlertRect & rect, AlertColour colour, uint32_t flags, const char text[])
        : CDnControl(id, 0, rect), m_colour(colour), m_textFlags(flags), m_text(text ? text : "") {}
    void SetData(const void * bytes, size_t size) override { m_text = TextOf(bytes, size); }
    void Draw(CAlertDrawContext & context) override { context.DrawText(m_colour, Rect(), m_textFlags, m_text.c_str()); }

private:
    AlertColour m_colour;
    uint32_t m_textFlags;
    std::string m_text;
};

// Drawn as the alert dialogs' button with this control's state.
class CButton : public CDnControl {
public:
    CButton(uint32_t id, const AlertRect & rect, AlertColour face, AlertColour textColour, bool isDefault,
            const char text[])
        : CDnControl(id, BUTTON | (isDefault ? uint32_t(ALERT_CTL_DEFAULT) : 0u), rect), m_face(face), m_textColour(textColour),
          m_text(text ? text : "") {}
    void SetData(const void * bytes, size_t size) override { m_text = TextOf(bytes, size); }
    void Draw(CAlertDrawContext & context) override {
        CAlertButton look(Id(), Rect(), m_face, m_textColour, 0, m_text.c_str());
        // Drops the flags the temporary button was constructed with, so that it shows this
        // control's state alone.
        look.Clear(~0u);
        look.Set(Flags());
        look.Draw(context);
    }

private:
    AlertColour m_face;
    AlertColour m_textColour;
    std::string m_text;
};

class CLink : public CDnControl {
public:
    CLink(uint32_t id, const AlertRect & rect, AlertColour normal, AlertColour focus, uint32_t flags, const char text[])
        : CDnControl(id, LINK, rect), m_normal(normal), m_focus(focus), m_textFlags(flags), m_text(text ? text : "") {}
    void SetData(const void * bytes, size_t size) override { m_text = TextOf(bytes, size); }
    // Hover and focus show independently: hover underlines, focus changes the colour, and both can
    // apply at once.
    void Draw(CAlertDrawContext & context) override {
        const uint32_t flags = m_textFlags | (Has(ALERT_CTL_HOVERED) ? uint32_t(ALERT_TEXT_UNDERLINE) : 0u);
        context.DrawText(Has(ALERT_CTL_FOCUSED) ? m_focus : m_normal, Rect(), flags, m_text.c_str());
    }

private:
    AlertColour m_normal;
    AlertColour m_focus;
    uint32_t m_textFlags;
    std::string m_text;
};

// A solid rectangle or just its outline, fixed at construction by m_frame; SetData can change the
// colour but not the form.
class CFill : public CDnControl {
public:
    CFill(const AlertRect & rect, AlertColour colour, bool frame)
        : CDnControl(0, 0, rect), m_colour(colour), m_frame(frame) {}
    void SetData(const void * bytes, size_t size) override {
        ASSERT(bytes && size == sizeof(m_colour));
        std::memcpy(&m_colour, bytes, size);
    }
    void Draw(CAlertDrawContext & context) override {
        if (m_frame)
            context.Outline(m_colour, Rect(), FRAME_WIDTH);
        else
            context.Fill(m_colour, Rect());
    }

private:
    AlertColour m_colour;
    bool m_frame;
};

// A plain bar growing from the left, with its value kept between 0 and DN_PROGRESS_FULL so that it
// cannot pass the right edge.
class CBar : public CDnControl {
public:
    CBar(uint32_t id, const AlertRect & rect, AlertColour colour) : CDnControl(id, 0, rect), m_colour(colour) {}
    void SetData(const void * bytes, size_t size) override {
        m_value = std::min(ValueOf(bytes, size), uint32_t(DN_PROGRESS_FULL));
    }
    void Draw(CAlertDrawContext & context) override {
        const AlertRect & r = Rect();
        // Multiplied in 64 bits before dividing, to keep precision without overflow. A bar from 80
        // to 404 is 324 wide, so half progress fills 162 and ends at 242.
        const int32_t x1 = r.x0 + int32_t(int64_t(r.Width()) * m_value / DN_PROGRESS_FULL);
        context.Fill(m_colour, {r.x0, r.y0, x1, r.y1});
    }

private:
    AlertColour m_colour;
    uint32_t m_value = 0;
};

// A framed bar with the figure written over it; the value is a percentage, capped at 100.
class CPercentBar : public CDnControl {
public:
    CPercentBar(uint32_t id, const AlertRect & rect, AlertColour frame, AlertColour text)
        : CDnControl(id, 0, rect), m_frame(frame), m_textColour(text) {}
    void SetData(const void * bytes, size_t size) override { m_value = std::min(ValueOf(bytes, size), 100u); }
    void Draw(CAlertDrawContext & context) override {
        const AlertRect & r = Rect();
        context.Outline(m_frame, r, FRAME_WIDTH);
        // The 50 rounds to the nearest pixel of the space inside the frame. From 28 to 484 that
        // space is 452 wide, so 33 percent gives 14966 / 100 = 149 and the fill ends at 179.
        const int32_t filled = r.x0 + FRAME_WIDTH + ((r.Width() - 2 * FRAME_WIDTH) * int32_t(m_value) + 50) / 100;
        context.Fill(m_frame, {r.x0 + FRAME_WIDTH, r.y0 + FRAME_WIDTH, std::min(r.x1 - FRAME_WIDTH, filled),
                               r.y1 - FRAME_WIDTH});
        // The cap at 100 keeps the text to four characters and a terminator.
        char text[8];
        std::snprintf(text, sizeof(text), "%u%%", m_value);
        context.DrawText(m_textColour, r, PERCENT_TEXT, text);
    }

private:
    AlertColour m_frame;
    AlertColour m_textColour;
    uint32_t m_value = 0;
};

// A bright diagonal stripe over the pixels whose channels lie between the low and middle colours.
class CGlow : public CDnControl {
public:
    CGlow(uint32_t id, const AlertRect & rect, AlertColour high, AlertColour middle, AlertColour low)
        : CDnControl(id, 0, rect), m_high(high), m_middle(middle), m_low(low) {}
    // The phase is the stripe's leading edge, and 0 turns the glow off. Phase p covers the
    // diagonals from p - 127 to p - 1, so raising it moves the stripe from the top left to the
    // bottom right.
    void SetData(const void * bytes, size_t size) override { m_phase = ValueOf(bytes, size); }
    void Draw(CAlertDrawContext & context) override {
        if (!m_phase)
            return;
        const AlertRect & r = Rect();
        const int32_t phase = int32_t(m_phase);
        // Colours are laid out blue, green, red to match the byte order of a pixel.
        const uint8_t high[3] = {m_high.blue, m_high.green, m_high.red};
        const uint8_t middle[3] = {m_middle.blue, m_middle.green, m_middle.red};
        const uint8_t low[3] = {m_low.blue, m_low.green, m_low.red};
        for (int32_t y = 0; y < r.Height(); ++y)
            for (int32_t x = 0; x < r.Width(); ++x) {
                const int32_t diagonal = x + y;
                uint8_t * pixel = context.PixelAt(r.x0 + x, r.y0 + y);
                if (!pixel || diagonal <= phase - GLOW_WIDTH || diagonal >= phase)
                    continue;
                // All three channels must lie within the range, so other colours under the stripe
                // stay as they are.
                bool inside = true;
                for (int c = 0; c < 3; ++c)
                    inside = inside && pixel[c] >= low[c] && pixel[c] <= middle[c];
                if (!inside)
                    continue;
                // Distance from the stripe's centre line, 0 to 63. With middle 100 and high 200, a
                // channel of 90 becomes 190 at distance 0, 139 at distance 32 (31 * 100 / 63 = 49)
                // and stays 90 at 63. As the channel is at most middle, the sum cannot exceed high
                // when high is at least middle.
                const int32_t d = std::min(std::abs(diagonal - (phase - GLOW_HALF)), GLOW_MAX);
                for (int c = 0; c < 3; ++c)
                    pixel[c] = uint8_t(pixel[c] + (GLOW_MAX - d) * (high[c] - middle[c]) / GLOW_MAX);
            }
    }

private:
    AlertColour m_high, m_middle, m_low;
    uint32_t m_phase = 0;
};

// Vertical stripes one pixel wide, repeating the colour list across the rectangle. The list must
// not be empty, because Draw takes the column modulo its size: with three colours, column 4 uses
// the second.
class CPattern : public CDnControl {
public:
    CPattern(const AlertRect & rect, std::vector<AlertColour> colours)
        : CDnControl(0, 0, rect), m_colours(std::move(colours)) {
        ASSERT(!m_colours.empty());
    }
    void SetData(const void * bytes, size_t size) override {
        // The bytes must be a whole number of colours, at least one; they replace the list and may
        // change its length.
        ASSERT(bytes && size && size % sizeof(AlertColour) == 0);
        m_colours.resize(size / sizeof(AlertColour));
        std::memcpy(m_colours.data(), bytes, size);
    }
    void Draw(CAlertDrawContext & context) override {
        const AlertRect & r = Rect();
        for (int32_t x = r.x0; x < r.x1; ++x)
            context.Fill(m_colours[size_t(x - r.x0) % m_colours.size()], {x, r.y0, x + 1, r.y1});
    }

private:
    std::vector<AlertColour> m_colours;
};

// A built-in picture tiled over the rectangle, or multiplying the background (shade). Transparent
// texels leave the background; a picture that does not expand draws nothing.
class CImage : public CDnControl {
public:
    CImage(const AlertRect & rect, DnPicture picture, bool shade) : CDnControl(0, 0, rect), m_shade(shade) {
        // Expanded once here, so that each Draw just reads texels.
        DnPictureExpand(picture, &m_pixels);
    }
    // Takes the index of another built-in picture, not pixel data.
    void SetData(const void * bytes, size_t size) override {
        const uint32_t picture = ValueOf(bytes, size);
        ASSERT(picture < DN_PICTURE_COUNT);
        DnPictureExpand(DnPicture(picture), &m_pixels);
    }
    void Draw(CAlertDrawContext & context) override {
        // Also guards the modulo below against a picture without width or height.
        if (m_pixels.texels.empty())
            return;
        const AlertRect & r = Rect();
        for (int32_t y = 0; y < r.Height(); ++y)
            for (int32_t x = 0; x < r.Width(); ++x) {
                // The row wraps by height and the column by width. In a picture 4 wide and 3 high,
                // x 5 and y 4 give row 1, column 1, which is texel 5.
                const AlertColour & texel =
                    m_pixels.texels[size_t(y) % m_pixels.height * m_pixels.width + size_t(x) % m_pixels.width];
                uint8_t * pixel = context.PixelAt(r.x0 + x, r.y0 + y);
                // Alpha is a yes or no: any value but zero counts as opaque, with no blending.
                if (!pixel || !texel.alpha)
                    continue;
                const uint8_t colour[3] = {texel.blue, texel.green, texel.red};
                // Shading multiplies and rounds: white leaves a channel unchanged, black makes it
                // 0, and 200 under 128 becomes 25728 / 255 = 100.
                for (int c = 0; c < 3; ++c)
                    pixel[c] = m_shade ? uint8_t((pixel[c] * colour[c] + 128) / 255) : colour[c];
            }
    }

private:
    DnPixels m_pixels;
    bool m_shade;
};

} // namespace IDnCtl

CDnControl * DnText(uint32_t id, const AlertRect & rect, AlertColour colour, uint32_t textFlags, const char text[]) {
    return new IDnCtl::CText(id, rect, colour, textFlags, text);
}

CDnControl * DnButton(uint32_t id, const AlertRect & rect, AlertColour face, AlertColour textColour, bool isDefault,
                      const char text[]) {
    return new IDnCtl::CButton(id, rect, face, textColour, isDefault, text);
}

CDnControl * DnLink(uint32_t id, const AlertRect & rect, AlertColour normal, AlertColour focus, uint32_t textFlags,
                    const char text[]) {
    return new IDnCtl::CLink(id, rect, normal, focus, textFlags, text);
}

CDnControl * DnFill(const AlertRect & rect, AlertColour colour) {
    return new IDnCtl::CFill(rect, colour, false);
}

CDnControl * DnFrame(const AlertRect & rect, AlertColour colour) {
    return new IDnCtl::CFill(rect, colour, true);
}

CDnControl * DnBar(uint32_t id, const AlertRect & rect, AlertColour colour) {
    return new IDnCtl::CBar(id, rect, colour);
}

CDnControl * DnPercentBar(uint32_t id, const AlertRect & rect, AlertColour frame, AlertColour text) {
    return new IDnCtl::CPercentBar(id, rect, frame, text);
}

CDnControl * DnGlow(uint32_t id, const AlertRect & rect, AlertColour high, AlertColour middle, AlertColour low) {
    return new IDnCtl::CGlow(id, rect, high, middle, low);
}

CDnControl * DnPattern(const AlertRect & rect, std::vector<AlertColour> colours) {
    return new IDnCtl::CPattern(rect, std::move(colours));
}

CDnControl * DnImage(const AlertRect & rect, DnPicture picture) {
    return new IDnCtl::CImage(rect, picture, false);
}

CDnControl * DnShadeImage(const AlertRect & rect, DnPicture picture) {
    return new IDnCtl::CImage(rect, picture, true);
}

// Centres the logo on the rectangle at its own size, so it is drawn as a single tile, and then
// shifts it to stay inside the dialog. A logo 140 wide on a rectangle from 100 to 200 starts at
// 80. The inner max keeps the upper limit from falling below 0, since std::clamp needs ordered
// limits.
CDnControl * DnLogo(const AlertRect & rect) {
    const DnPicture picture = DnLogoPicture();
    const int32_t width = int32_t(DN_PICTURE_DATA[picture].width);
    const int32_t height = int32_t(DN_PICTURE_DATA[picture].height);
    const int32_t x =
        std::clamp(rect.x0 + (rect.Width() - width) / 2, 0, std::max(0, int32_t(DN_DIALOG_WIDTH) - width));
    const int32_t y =
        std::clamp(rect.y0 + (rect.Height() - height) / 2, 0, std::max(0, int32_t(DN_DIALOG_HEIGHT) - height));
    return DnImage({x, y, x + width, y + height}, picture);
}
