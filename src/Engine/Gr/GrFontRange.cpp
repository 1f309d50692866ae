// Character ranges: read on first use, walked into glyph tables, released when idle. Range files
// come from the archive, so a damaged one fails its range instead of stopping the program.
#include "Engine/Gr/GrFontInt.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"

namespace IGrFont {

// Finds the glyph for a character code and manages the data behind it. `Lookup` picks the range,
// loads it if it is not in memory, has the style prepared again and stamps the time of use.
// Loading copies the file's bytes and walks them once to fill the glyph table. `GrFontFlushCache`
// drops loaded ranges whose stamp is too old, and the next lookup reads them again. A glyph
// reference from `Lookup` must not be kept across a flush, as it points into what is dropped.
constexpr uint32_t IDLE_MS = 300000;

void Fail(GrFontRange & range) {
    LogPrintA(LOG_LEVEL_ERROR, "Failed to load font range 0x%x - 0x%x", unsigned(range.first),
              unsigned(range.end));
    range.state = GR_RANGE_FAILED;
    range.bytes = {};
    range.data = {};
    // The walk may have filled part of the table before it failed; those records describe data
    // that is gone now.
    FntHashInit(&range.glyphs);
}

bool ReadFile(GrFontRange & range) {
    uint32_t error = 0;
    HFile file = FileOpen(range.name.c_str(), FILE_OPEN_READ, &error);
    if (!file)
        return false;
    uint32_t size = 0;
    const uint8_t * bytes = FileRead(file, &size);
    if (bytes) {
        // Copied because the file's own buffer is freed before the handle is closed.
        range.bytes.assign(bytes, bytes + size);
        FileFreeData(file, bytes);
    }
    HandleClose(file);
    return bytes != nullptr;
}

// Failed ranges stay failed; a released range is read again.
void Load(CIGrFont * font, uint32_t index) {
    GrFontRange & range = font->ranges[index];
    if (range.state == GR_RANGE_FAILED)
        return;
    if (!ReadFile(range)) {
        Fail(range);
        return;
    }
    // A view of `bytes`, not a copy, so the two have to be cleared together.
    range.data = range.bytes;
    FntHashInit(&range.glyphs);
    FntHashSetSize(&range.glyphs, uint32_t(range.end) - range.first + 1);
    uint32_t count = 0;
    // Fewer glyphs than codes is no failure: the remaining codes simply find nothing in the table.
    if (!WalkRange(range.data, range.first, range.end, index, &range.glyphs, &count)) {
        Fail(range);
        return;
    }
    range.state = GR_RANGE_LOADED;
    // The new glyphs have no profiles yet and the thresholds may shift with their data, so the
    // style must be prepared before a glyph is handed out.
    font->styleDirty = true;
}

bool Covers(const CIGrFont & font, uint32_t index, uint32_t code) {
    return index != CIGrFont::NONE && font.ranges[index].first <= code && code < font.ranges[index].end;
}

// The range of a code: the most recent two first, then in order; NONE when none covers it.
uint32_t FindRange(CIGrFont * font, uint32_t code) {
    if (Covers(*font, font->recent, code))
        return font->recent;
    if (Covers(*font, font->before, code)) {
        // Text that alternates between two ranges just swaps the pair and never reaches the scan
        // below.
        std::swap(font->recent, font->before);
        return font->recent;
    }
    for (uint32_t i = 0; i < font->ranges.size(); ++i) {
        if (Covers(*font, i, code)) {
            font->before = font->recent;
            font->recent = i;
            return i;
        }
    }
    return CIGrFont::NONE;
}

} // namespace IGrFont

bool IGrFont::WalkRange(std::span<const uint8_t> data, uint32_t first, uint32_t end, uint32_t rangeIndex,
                        FntHash * glyphs, uint32_t * count) {
    *count = 0;
    // Glyphs lie back to back without codes of their own; the position gives the code. With
    // `first` 65 and two glyphs of 10 and 12 bytes in 22 bytes of data, they get codes 65 and 66
    // and `count` is 2.
    for (uint32_t offset = 0, code = first; offset < data.size(); ++code) {
        if (code >= end)
            return false;
        FntGlyph glyph{};
        const uint32_t length = FntGlyphMeasure(data, offset, rangeIndex, &glyph);
        // A length of 0 means no usable glyph; going on would also never move `offset`.
        if (!length)
            return false;
        FntHashInsert(glyphs, code, glyph);
        offset += length;
        ++*count;
    }
    return true;
}

GrFontGlyphRef IGrFont::Lookup(CIGrFont * font, uint32_t code) {
    // A space takes its width from the description even if a range covers code 32.
    if (code == 32)
        return {};
    const uint32_t index = FindRange(font, code);
    if (index == CIGrFont::NONE)
        return {};
    GrFontRange * range = &font->ranges[index];
    if (range->state != GR_RANGE_LOADED && range->state != GR_RANGE_BUILT_IN) {
        Load(font, index);
        if (font->styleDirty)
            PrepareStyle(font);
    }
    // Tested again because the load may have failed; the caller then treats the character as a
    // space.
    if (range->state != GR_RANGE_LOADED && range->state != GR_RANGE_BUILT_IN)
        return {};
    range->lastUse = Clock();
    return {FntHashFind(range->glyphs, code), range->data};
}

void GrFontFlushCache() {
    using namespace IGrFont;
    const uint32_t now = Clock();
    for (CIGrFont * font = Fonts().Head(); font; font = Fonts().Next(font)) {
        for (GrFontRange & range : font->ranges) {
            // The unsigned difference stays right when the clock wraps: a last use 50 ms before
            // the wrap and a `now` of 50 give 100. Built-in ranges have a state of their own and
            // are skipped.
            if (range.state != GR_RANGE_LOADED || now - range.lastUse <= IDLE_MS)
                continue;
            FntHashInit(&range.glyphs);
            range.bytes = {};
            range.data = {};
            range.state = GR_RANGE_RELEASED;
        }
    }
}
