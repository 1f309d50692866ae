// Font objects and their handles: creation, the built-in font, range declaration, metrics.
#include "Engine/Gr/GrFontInt.h"
#include "Base/rtl/Prop.h"

namespace IGrFont {

// Builds fonts and hands them out as handles that `Resolve` turns back into objects. From
// construction to destruction a font holds one page cache reference and a place in the font list.
// Declaring a range stores its name and code limits and sizes its table; the file is read when
// `Lookup` first needs a glyph from it. The built-in range is walked at creation instead, because
// its end code comes from the number of glyphs found.
uint32_t s_serial;

// 0x30 turns on the letter spacing and space width rules of `PrepareStyle` and leaves the
// thresholds as written here; `AUTOMATIC` sets all bits, so the thresholds are derived from the
// glyph data too.
constexpr GrFontDesc FIXED = {0x30, 0, 255, 255, 255, 0, 0, 0};
constexpr GrFontDesc AUTOMATIC = {0xFFFFFFFF, 0, 255, 255, 255, 0, 0, 0};
constexpr GrFontMetrics BUILT_IN_METRICS = {18, 21};
constexpr uint32_t BUILT_IN_FIRST = 33;

HGrFont MakeHandle(CIGrFont * font) {
    ASSERT(PropIsInteractive());
    return HandleCreate(font, "HGrFont", HandleKey("grfo"), nullptr, nullptr);
}

// The range array may move: the two most recent ranges are forgotten.
GrFontRange & AddRange(CIGrFont * font) {
    font->recent = font->before = CIGrFont::NONE;
    // The returned reference holds until the next range is added to the same font, as growth can
    // move the elements.
    font->ranges.emplace_back();
    GrFontRange & range = font->ranges.back();
    FntHashInit(&range.glyphs);
    return range;
}

} // namespace IGrFont

CIGrFont::CIGrFont(const GrFontDesc & description, GrFontMetrics fontMetrics)
    : serial(++IGrFont::s_serial), metrics(fontMetrics), desc(description), link() {
    IGrFont::PageCacheAddRef();
    ListLinkTail(&IGrFont::Fonts(), this);
}

CIGrFont::~CIGrFont() {
    FntColorRelease(true);
    IGrFont::PageCacheRelease();
    ListUnlink(&link);
}

TList<CIGrFont> & IGrFont::Fonts() {
    static TList<CIGrFont> fonts(&CIGrFont::link);
    return fonts;
}

CIGrFont * IGrFont::Resolve(HGrFont font) {
    auto * found = static_cast<CIGrFont *>(HandleGetObject(font, HandleKey("grfo")));
    ASSERT(found);
    return found;
}

HGrFont GrFontCreate(bool automatic, GrFontMetrics metrics) {
    ASSERT(metrics.lineHeight);
    return IGrFont::MakeHandle(new CIGrFont(automatic ? IGrFont::AUTOMATIC : IGrFont::FIXED, metrics));
}

HGrFont GrFontCreateDefault() {
    using namespace IGrFont;
    auto * font = new CIGrFont(FIXED, BUILT_IN_METRICS);
    GrFontRange & range = AddRange(font);
    range.state = GR_RANGE_BUILT_IN;
    range.first = uint16_t(BUILT_IN_FIRST);
    range.data = {GR_FONT_BUILTIN_GLYPHS, GR_FONT_BUILTIN_BYTES};
    range.lastUse = Clock();
    uint32_t count = 0;
    // The glyph count is not known yet, so the walk gets a loose end and the count gives the real
    // one: 3 glyphs would take codes 33 to 35 and set `end` to 36. Index 0 is right because this
    // is the new font's first range.
    const bool whole = WalkRange(range.data, BUILT_IN_FIRST, 0xFFFF, 0, &range.glyphs, &count);
    ASSERT(whole);
    range.end = uint16_t(BUILT_IN_FIRST + count);
    return MakeHandle(font);
}

void GrFontLoadRange(HGrFont font, uint32_t first, uint32_t end, const wchar_t name[]) {
    CIGrFont * found = IGrFont::Resolve(font);
    // Code 0 is refused because `PrepareStyle` takes a glyph code of 0 for an empty table slot;
    // the upper limit keeps both ends within 16 bits.
    ASSERT(name && first && first < end && end <= 0xFFFF);
    GrFontRange & range = IGrFont::AddRange(found);
    range.state = GR_RANGE_DECLARED;
    range.name = name;
    range.first = uint16_t(first);
    range.end = uint16_t(end);
    range.lastUse = IGrFont::Clock();
    FntHashSetSize(&range.glyphs, end - first + 1);
}

GrFontMetrics GrFontGetMetrics(HGrFont font) {
    return IGrFont::Resolve(font)->metrics;
}

#ifdef OV_DEV
uint32_t GrFontTestRangeState(HGrFont font, uint32_t index) {
    CIGrFont * found = IGrFont::Resolve(font);
    ASSERT(index < found->ranges.size());
    return found->ranges[index].state;
}

uint32_t GrFontTestRangeEnd(HGrFont font, uint32_t index) {
    CIGrFont * found = IGrFont::Resolve(font);
    ASSERT(index < found->ranges.size());
    return found->ranges[index].end;
}

void GrFontTestStyle(HGrFont font, uint8_t thresholds[4], uint32_t * letterSpacing, uint32_t * spaceWidth) {
    CIGrFont * found = IGrFont::Resolve(font);
    // Without this, a font not used since a change would report stale values.
    IGrFont::PrepareStyle(found);
    const GrFontDesc & desc = found->desc;
    thresholds[0] = desc.t0;
    thresholds[1] = desc.t1;
    thresholds[2] = desc.e0;
    thresholds[3] = desc.e1;
    *letterSpacing = desc.letterSpacing;
    *spaceWidth = desc.spaceWidth;
}
#endif
