/*
 * Lays text out in fixed cells and notes each call, so that a test can check a mark-up pass
 * against exact numbers. The text procedure takes the units that fit the area, hands back pen, box
 * and count, and both procedures append to the record given as user data, or to nothing when it is
 * null.
 */
#include "CtlTextMlFake.h"

#include <algorithm>

void MlFakeText(const CtlTextMl::TextState & state, const FrRect & area, Vec2 * pen, FrRect * runRect, uint32_t * count,
                const wchar_t text[], void * user) {
    float x = area.x0 + pen->x;
    float top = area.y1 + pen->y;
    FrRect box{0, 0, 0, 0};
    bool any = false;
    bool broken = false;  // a line feed ended the line: the next unit starts a new one
    uint32_t i = 0;
    if (top - ML_FAKE_LINE >= area.y0) {
        for (; i < *count; ++i) {
            const wchar_t c = text[i];
            // In an area {0,0,20,40} "abc" puts c at x 16, where 24 > 20 wraps it: top goes from
            // 40 to 22 and the pen ends at {8,-18}.
            if (broken || (c != L'\n' && x + ML_FAKE_GLYPH > area.x1)) {
                if (!broken && x <= area.x0)
                    break;  // not even one glyph fits a line
                // Stopping before the move leaves this unit uncounted and the pen on the last line
                // that fits.
                if (top - ML_FAKE_PITCH - ML_FAKE_LINE < area.y0)
                    break;
                top -= ML_FAKE_PITCH;
                x = area.x0;
                broken = false;
                if (c != L'\n' && x + ML_FAKE_GLYPH > area.x1)
                    break;
            }
            if (c == L'\n') {
                broken = true;
                continue;
            }
            const FrRect glyph{x, top - ML_FAKE_LINE, x + ML_FAKE_GLYPH, top};
            box = any ? FrRect{std::min(box.x0, glyph.x0), std::min(box.y0, glyph.y0), std::max(box.x1, glyph.x1),
                               std::max(box.y1, glyph.y1)}
                      : glyph;
            any = true;
            x += ML_FAKE_GLYPH;
        }
    }
    const Vec2 penIn = *pen;
    *count = i;
    *pen = {x - area.x0, top - area.y1};
    *runRect = box;
    if (user)
        static_cast<MlFakeRecord *>(user)->runs.push_back({std::wstring(text, i), area, penIn, *pen, box, state});
}

void MlFakeImageProc(const CtlTextMl::TextState & state, HandleRec * material, Vec2 position, Vec2 size, Vec2 artSize,
                     Vec2 viewPos, Vec2 viewSize, void * user) {
    // A link id of -2 marks an image outside a link.
    if (user)
        static_cast<MlFakeRecord *>(user)->images.push_back(
            {material, {position.x, position.y, position.x + size.x, position.y + size.y}, artSize, viewPos, viewSize,
             state.inLink ? state.linkId : -2});
}
