// The layout pass over a mark-up text: tags change the text state and move the lines, runs of
// plain text and images go to the caller's procedures, images narrow the column beside them.
#include "Engine/Controls/Text/CtlTextMl.h"
#include "Engine/Controls/Text/CtlTextMlParse.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Str.h"

#include <algorithm>
#include <cmath>

namespace ICtlTextMl {
namespace {

// Walks a mark-up text once from front to back, taking one tag or one run of plain text per step.
// Open tags lie on a stack, and after a change the next step rebuilds the text state from the base
// and that stack. Y grows upward: the free area's top, y1, sinks as lines fill, and the pen's y,
// zero or negative, counts down from it. Images beside the text narrow the area until the text
// passes their bottom. State and stack are shared by all callers, so passes cannot nest.
struct StackEntry {
    uint32_t            code;
    CtlTextMl::TagParam param;
};

// An image with text beside it, until the text passes its bottom.
struct Float {
    // With 0 the column stays as it is when the image expires; any other value lets the text take
    // the image's side back.
    uint32_t flowMode;
    FrRect   rect;
};

constexpr uint32_t HOVER_RAISE = 30;

// Working data of the one pass that may run at a time.
CtlTextMl::TextState s_state;
TArray<StackEntry>   s_stack(1);
bool                 s_inPass;
CtlTextMl::BulletArt s_bulletArt;

// The negated test makes a NaN edge count as empty too.
bool Empty(const FrRect & r) {
    return !(r.x1 > r.x0 && r.y1 > r.y0);
}

// Alpha stays and each colour channel rises by 30, stopping at 255: 0xFF10F080 becomes 0xFF2EFF9E,
// because 0xF0 is above 225.
uint32_t RaiseChannels(uint32_t color) {
    uint32_t out = color & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t channel = (color >> shift) & 0xFF;
        out |= (channel > 0xFF - HOVER_RAISE ? 0xFF : channel + HOVER_RAISE) << shift;
    }
    return out;
}

// Restyle calls this in stack order, so of two open tags that set the same field the later one
// wins, while indents add up.
void Apply(CtlTextMl::TextState * state, const StackEntry & entry) {
    using namespace CtlTextMl;
    const TagParam & p = entry.param;
    const auto given = [&](uint32_t bit) { return (p.given >> bit) & 1; };
    switch (entry.code) {
        case ML_TAG_A:
            state->inLink = 1;
            state->linkId = given(PARAM_VALUE) ? int32_t(p.value) : -1;
            if (given(PARAM_COLOR)) {
                state->linkColor = p.color;
                // The hover colour follows the link colour unless the tag gives its own, which
                // therefore has to be applied after this.
                state->hoverColor = RaiseChannels(p.color);
            }
            if (given(PARAM_HOVER_COLOR))
                state->hoverColor = p.hoverColor;
            StrCopyW(state->linkText, given(PARAM_TEXT) ? p.text : L"", ML_TEXT_UNITS);
            break;
        case ML_TAG_B: state->effects |= ML_EFFECT_BOLD; break;
        case ML_TAG_C: state->textColor = given(PARAM_VALUE) ? p.value : 0xFFFFFFFFu; break;
        // With -1 LineHeight falls back to the caller's default height.
        case ML_TAG_FONT: state->textStyle = given(PARAM_VALUE) ? int32_t(p.value) : -1; break;
        case ML_TAG_INDENT:
        case ML_TAG_LI: ++state->indentLevel; break;
        case ML_TAG_U: state->effects |= ML_EFFECT_UNDERLINE; break;
        case ML_TAG_S: state->effects |= ML_EFFECT_STRIKEOUT; break;
        default: break;
    }
}

// Marks the one pass under way; a procedure starting another is a programming error.
struct CPassGuard {
    CPassGuard() {
        ASSERT(!s_inPass);
        s_inPass = true;
    }
    ~CPassGuard() { s_inPass = false; }
    CPassGuard(const CPassGuard &) = delete;
    CPassGuard & operator=(const CPassGuard &) = delete;
};

class CPass {
public:
    CPass(const FrRect & rect, float defaultLineHeight, const wchar_t text[], HandleRec * const images[],
          uint32_t imageCount, CtlTextMl::ImageProc imageProc, CtlTextMl::TextRunProc textProc, void * user)
        : m_rect(rect), m_area(rect), m_defaultHeight(defaultLineHeight), m_indentUnit(3 * defaultLineHeight),
          m_text(text), m_images(images), m_imageCount(imageCount), m_imageProc(imageProc), m_textProc(textProc),
          m_user(user) {}

    FrRect Run(const CtlTextMl::TextState & base);

private:
    float LineHeight() const {
        return s_state.textStyle == -1 ? m_defaultHeight : FrGetStyleHeight(uint32_t(s_state.textStyle));
    }
    // Starts a line `drop` below the pen: with the top at 100, the pen at -18 and a drop of 16 the
    // new top is 66.
    void EndLine(float drop) {
        m_area.y1 += m_pen.y - drop;
        m_pen = {0, 0};
    }
    void Restyle(const CtlTextMl::TextState & base);
    void ReadTag(FrRect * runRect);
    void StartItem(const CtlTextMl::TagParam & param, FrRect * runRect);
    void PlaceImage(const CtlTextMl::TagParam & param, const wchar_t tagText[], FrRect * runRect);
    void LayOutRun(FrRect * runRect);
    void ExpireFloats();

    const FrRect                  m_rect;
    FrRect                        m_area;
    Vec2                          m_pen{0, 0};
    float                         m_h = 0;
    float                         m_pitch = 0;
    const float                   m_defaultHeight;
    const float                   m_indentUnit;
    bool                          m_restyle = false;
    uint32_t                      m_skip = 0;
    bool                          m_hasText = false;
    bool                          m_stop = false;
    TArray<Float>                 m_floats{12};
    const wchar_t *               m_text;
    HandleRec * const *           m_images;
    const uint32_t                m_imageCount;
    const CtlTextMl::ImageProc    m_imageProc;
    const CtlTextMl::TextRunProc  m_textProc;
    void * const                  m_user;
};

FrRect CPass::Run(const CtlTextMl::TextState & base) {
    s_state = base;
    s_stack.Truncate(0);
    FrRect bounds{0, 0, 0, 0};
    bool anything = false;
    while (*m_text && !m_stop) {
        // Still the height from before a pending change; Restyle compares with it to see whether
        // the line must end.
        m_h = LineHeight();
        m_pitch = m_h + 2;
        if (m_restyle)
            Restyle(base);
        FrRect runRect{0, 0, 0, 0};
        if (*m_text == L'<' && !m_skip)
            ReadTag(&runRect);
        else
            LayOutRun(&runRect);
        // A step that covered nothing must not pull the bounds towards the origin.
        if (Empty(runRect))
            continue;
        bounds = anything ? FrRect{std::min(bounds.x0, runRect.x0), std::min(bounds.y0, runRect.y0),
                                   std::max(bounds.x1, runRect.x1), std::max(bounds.y1, runRect.y1)}
                          : runRect;
        anything = true;
    }
    return bounds;
}

// Replays the open tags over the base instead of undoing one, so tags may close in any order:
// closing bold leaves an underline that was opened inside it.
void CPass::Restyle(const CtlTextMl::TextState & base) {
    const uint32_t oldIndent = s_state.indentLevel;
    s_state = base;
    for (size_t i = 0; i < s_stack.Count(); ++i)
        Apply(&s_state, s_stack[i]);
    m_restyle = false;
    const float h = LineHeight();
    // Two heights never share a line: the line under way ends by its old height, even if it is
    // still blank.
    if (h != m_h) {
        EndLine(m_h);
        m_h = h;
        m_pitch = h + 2;
    }
    // Shifts the side by the change of level, so the narrowing by an image is kept. With a default
    // height of 16 one level is 48.
    m_area.x0 += (float(s_state.indentLevel) - float(oldIndent)) * m_indentUnit;
}

void CPass::ReadTag(FrRect * runRect) {
    using namespace CtlTextMl;
    const wchar_t * tagText = m_text;
    uint32_t tag;
    if (!MatchTag(&m_text, &tag)) {
        if (*m_text)
            ++m_text;
        return;
    }
    TagParam param;
    m_text = ConvertParamSeries(m_text, &param);
    if (*m_text)
        ++m_text;
    if (tag & ML_TAG_CLOSE) {
        const uint32_t open = tag & ~ML_TAG_CLOSE;
        // Takes out the innermost open tag of this code and leaves those opened after it. A close
        // with no partner removes nothing.
        for (size_t i = s_stack.Count(); i-- > 0;) {
            if (s_stack[i].code == open) {
                s_stack.RemoveAt(i);
                break;
            }
        }
        m_restyle = true;
        return;
    }
    if (tag & ML_TAG_PAIRED) {
        // Must come before the restyle, while the area still has the indent of the level outside
        // the item.
        if (tag == ML_TAG_LI)
            StartItem(param, runRect);
        s_stack.Push({tag, param});
        m_restyle = true;
        return;
    }
    const bool value = (param.given >> PARAM_VALUE) & 1;
    switch (tag) {
        case ML_TAG_BR: EndLine(m_h); break;
        case ML_TAG_BRX: EndLine(FrSnapToPixel(1.5f * m_h)); break;
        case ML_TAG_P: EndLine(2 * m_h); break;
        // Without a readable count the whole rest is quoted; a count of 0 quotes nothing.
        case ML_TAG_QUOTE: m_skip = value ? param.value : UINT32_MAX; break;
        case ML_TAG_IMG: PlaceImage(param, tagText, runRect); break;
        default: break;
    }
}

// Ends the line and hangs the bullet in the indent the item is about to add, its right edge half a
// default line before the text. With height 16, side 0, width 10 and no offset, x is 48 - 10 - 8 =
// 30, so the bullet ends at 40 and the text starts at 48.
void CPass::StartItem(const CtlTextMl::TagParam & param, FrRect * runRect) {
    EndLine(m_h);
    const CtlTextMl::BulletArt & art = s_bulletArt;
    const Vec2 size = (param.given >> CtlTextMl::PARAM_SIZE) & 1 ? Vec2{param.size[0], param.size[1]} : art.viewSize;
    const float x = m_area.x0 + m_indentUnit - size.x - m_defaultHeight / 2 + art.offset.x;
    const float y = m_area.y1 - size.y + art.offset.y;
    if (!m_imageProc)
        return;
    m_imageProc(s_state, art.material, {x, y}, size, art.artSize, art.viewPos, art.viewSize, m_user);
    *runRect = {x, y, x + size.x, y + size.y};
}

void CPass::PlaceImage(const CtlTextMl::TagParam & param, const wchar_t tagText[], FrRect * runRect) {
    if (!m_imageProc)
        return;
    // Once a run has taken text, an image first moves below the pen's line; before that it starts
    // at the area's top.
    if (m_hasText)
        m_area.y1 += m_pen.y - m_h - 2;
    m_pen = {0, 0};
    FrRect imageArea = m_area;
    if (!CtlTextMl::MarkupTagImage(param, s_state, &imageArea, m_pen, runRect, m_images, m_imageCount, tagText,
                                   m_imageProc, m_user))
        return;
    // No column is left beside the image, so the sides stay and just the top moves.
    if (Empty(imageArea)) {
        m_area.y1 = imageArea.y1;
        return;
    }
    // The bottom can only rise here, so an earlier image that ends higher still limits the text
    // first.
    imageArea.y0 = std::max(imageArea.y0, m_area.y0);
    m_area = imageArea;
    const bool flow = (param.given >> CtlTextMl::PARAM_TEXT_FLOW) & 1;
    m_floats.Push({flow ? param.textFlow : 1, *runRect});
}

// Offers the text up to the next tag, or the quoted units, to the text procedure, which may lower
// the count to what it took. The rest is offered again in the next step, perhaps in an area
// ExpireFloats has widened.
void CPass::LayOutRun(FrRect * runRect) {
    uint32_t offered = 0;
    if (m_skip) {
        while (offered < m_skip && m_text[offered])
            ++offered;
    } else {
        while (m_text[offered] && m_text[offered] != L'<')
            ++offered;
    }
    // The run area is n + 1 pitches high, n the whole pitches between the area's top and bottom;
    // an area a pitch or more upside down is a full rectangle.
    const float d = (m_area.y1 - m_area.y0) / m_pitch;
    if (!(d > -1)) {
        m_stop = true;
        return;
    }
    const float n = std::trunc(d);
    // A height of 100 with a pitch of 18 gives d = 5.56 and n = 5, so the run area is 108 high and
    // reaches 8 below the area.
    const FrRect runArea{m_area.x0, m_area.y0 - (1 - (d - n)) * m_pitch, m_area.x1, m_area.y1};
    ASSERT(m_pen.y <= 0);
    uint32_t consumed = offered;
    m_textProc(s_state, runArea, &m_pen, runRect, &consumed, m_text, m_user);
    ASSERT(consumed <= offered);

    if (runRect->y0 + m_h <= m_area.y0 || consumed < offered)
        ExpireFloats();
    if (consumed) {
        m_hasText = true;
        if (m_text[consumed - 1] == L'\n') {
            m_area.y1 -= m_pitch;
            m_pen.x = 0;
            runRect->y0 -= m_pitch;
        }
    }
    m_text += consumed;
    // Quoted units the procedure did not take stay plain text for the next run.
    m_skip -= std::min(m_skip, consumed);
    // Leftover text goes on only if an image, not the full rectangle, set the bottom. A procedure
    // that takes nothing ends the pass, which could otherwise repeat this step for ever.
    if (consumed < offered && (runArea.y0 <= m_rect.y0 || !consumed))
        m_stop = true;
}

// Drops the images whose bottom is not below the area's, then takes the highest bottom still left.
// With images ending at 60 and 20 in a rectangle down to 0, an area ending at 60 loses the first
// and then ends at 20.
void CPass::ExpireFloats() {
    bool removed = false;
    bool flowed = false;
    for (size_t i = 0; i < m_floats.Count();) {
        const Float f = m_floats[i];
        if (f.rect.y0 < m_area.y0) {
            ++i;
            continue;
        }
        // The last entry fills the gap and i stays, so the moved entry is tested as well.
        const Float last = m_floats.Pop();
        if (i < m_floats.Count())
            m_floats[i] = last;
        removed = true;
        if (!f.flowMode)
            continue;
        flowed = true;
        m_pen.x = 0;
        if (f.rect.x1 <= m_area.x0)
            m_area.x0 = m_rect.x0;
        if (f.rect.x0 >= m_area.x1)
            m_area.x1 = m_rect.x1;
    }
    if (removed) {
        // Has to wait for the end of the loop, whose tests compare with the old bottom.
        m_area.y0 = m_rect.y0;
        if (flowed) {
            m_area.y1 += m_pen.y - m_h - 2;
            m_pen.y = 0;
        }
    }
    for (size_t i = 0; i < m_floats.Count(); ++i)
        m_area.y0 = std::max(m_area.y0, m_floats[i].rect.y0);
}

} // namespace
} // namespace ICtlTextMl

CtlTextMl::BulletArt & CtlTextMl::BulletArtRecord() {
    return ICtlTextMl::s_bulletArt;
}

// A null imageProc leaves out images and bullets; a null text gives zero bounds and no calls. The
// procedures must not start another Markup, and text and images must stay in place until it
// returns.
void CtlTextMl::Markup(const TextState & base, const FrRect & rect, float defaultLineHeight, FrRect * bounds,
                       const wchar_t text[], HandleRec * const images[], uint32_t imageCount, ImageProc imageProc,
                       TextRunProc textProc, void * user) {
    ASSERT(textProc);
    if (bounds)
        *bounds = {0, 0, 0, 0};
    if (!text)
        return;
    ICtlTextMl::CPassGuard guard;
    ICtlTextMl::CPass pass(rect, defaultLineHeight, text, images, imageCount, imageProc, textProc, user);
    const FrRect laidOut = pass.Run(base);
    if (bounds)
        *bounds = laidOut;
}
