// Fonts by number: the three-level font table (font set, size step, font number), the fonts
// built from it on first use, and the font scale the UI scale comes from.
#include "Engine/Frame/FrFont.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrFont.h"

#include <algorithm>
#include <vector>

namespace IFrame {
namespace {

// Reported for the default font when the table has no entries to take a height from.
constexpr uint32_t DEFAULT_HEIGHT = 14;

// The faces' names lie one after another in the shared name buffer, each ended by a zero, so the
// offset of the first is enough. The ranges run in parallel from firstRange.
struct CFontEntry {
    uint32_t flags = 0;
    uint32_t description = 0;
    uint32_t height = 0;  // 0: not defined
    uint32_t faceCount = 0;
    uint32_t firstName = 0;
    uint32_t firstRange = 0;
};

using CEntryList = std::vector<CFontEntry>;

struct CBuiltFont {
    HGrFont  font = nullptr;
    uint32_t flags = 0;
    uint32_t height = 0;
};

// `sets` is indexed by font set, size step and font number. `built` is indexed by font number
// alone and belongs to the selected set and step, which is why changing either must flush it.
struct CFonts {
    std::vector<std::vector<CEntryList>> sets;
    std::vector<wchar_t>                 names;
    std::vector<FrCharRange>             ranges;
    std::vector<CBuiltFont>              built;
    uint32_t                             fontSet = 0;
    int32_t                              sizeStep = 0;
};

CFonts & Fonts() {
    static CFonts s_fonts;
    return s_fonts;
}

// The entry list of a font set and size step: an unknown or empty set falls back to set 0,
// the step is clamped to the set's steps. Null when there is none.
const CEntryList * FindList(uint32_t fontSet, int32_t sizeStep) {
    const CFonts & fonts = Fonts();
    if (fontSet >= fonts.sets.size() || fonts.sets[fontSet].empty())
        fontSet = 0;
    if (fontSet >= fonts.sets.size() || fonts.sets[fontSet].empty())
        return nullptr;
    const std::vector<CEntryList> & steps = fonts.sets[fontSet];
    // With three steps, step 5 gives the last one, 2, and step -4 gives 0. Negative steps
    // therefore use the fonts of step 0 and shrink through FrGetFontScale.
    const int32_t last = int32_t(steps.size()) - 1;
    return &steps[size_t(std::clamp(sizeStep, 0, last))];
}

CBuiltFont Build(const CFontEntry & entry) {
    const CFonts & fonts = Fonts();
    CBuiltFont built{nullptr, entry.flags, entry.height};
    // An entry without faces gets the default font but keeps its own flags and height.
    if (!entry.faceCount) {
        built.font = GrFontCreateDefault();
        return built;
    }
    built.font = GrFontCreate(false, GrFontMetrics{entry.description, entry.height});
    const wchar_t * name = &fonts.names[entry.firstName];
    for (uint32_t i = 0; i < entry.faceCount; ++i) {
        const FrCharRange & range = fonts.ranges[entry.firstRange + i];
        // An empty name loads nothing, yet the pointer still steps over its terminator so that the
        // following names stay matched to their ranges.
        if (*name)
            GrFontLoadRange(built.font, range.first, range.end, name);
        while (*name)
            ++name;
        ++name;
    }
    // The line height of the finished font replaces the height asked for in the entry.
    built.height = GrFontGetMetrics(built.font).lineHeight;
    return built;
}

// The cache slot of font number n, built (or shared from the nearest lower entry) on first use.
const CBuiltFont & Slot(uint32_t n) {
    // The returned reference points into this vector, so it holds until a later call resizes it or
    // the fonts are flushed.
    std::vector<CBuiltFont> & built = Fonts().built;
    if (n < built.size() && built[n].font)
        return built[n];
    const CEntryList * list = FindList(Fonts().fontSet, Fonts().sizeStep);
    // With no entries, every font number shares slot 0.
    if (!list || list->empty()) {
        if (built.empty())
            built.resize(1);
        if (!built[0].font)
            built[0] = CBuiltFont{GrFontCreateDefault(), 0, DEFAULT_HEIGHT};
        return built[0];
    }
    // For heights 14, 0, 0, 18, font 2 walks down to 0 and font 7 is first cut to 3. The walk can
    // end at entry 0, so that one must be defined if nothing between is.
    uint32_t m = std::min(n, uint32_t(list->size() - 1));
    while (m && !(*list)[m].height)
        --m;
    ASSERT((*list)[m].height);
    if (built.size() <= std::max(n, m))
        built.resize(std::max(n, m) + 1);
    // The font is built in the slot of its own entry, so other numbers that fall back to it reuse
    // it.
    if (!built[m].font)
        built[m] = Build((*list)[m]);
    // A sharing slot holds its own handle, which lets FontFlush close each slot without closing
    // one handle twice.
    if (m != n)
        built[n] = CBuiltFont{HandleDuplicate(built[m].font), built[m].flags, built[m].height};
    return built[n];
}

} // namespace

void FontSelectSet(uint32_t fontSet) {
    Fonts().fontSet = fontSet;
    FontFlush();
}

void FontSelectStep(int32_t sizeStep) {
    ASSERT(sizeStep >= -9);
    Fonts().sizeStep = sizeStep;
    FontFlush();
}

int32_t FontStep() {
    return Fonts().sizeStep;
}

// The caller owns the returned handle and must close it. The height is scaled to the current UI
// scale: 14 at a scale of 1.5 gives 21.
HGrFont FontGet(uint32_t font, float * height, uint32_t * flags) {
    const CBuiltFont & slot = Slot(font);
    if (height)
        *height = float(slot.height) * FrGetUiScale();
    if (flags)
        *flags = slot.flags;
    return HandleDuplicate(slot.font);
}

void FontFlush() {
    for (CBuiltFont & slot : Fonts().built) {
        // Slots skipped by a resize have no font yet.
        if (slot.font)
            HandleClose(slot.font);
    }
    Fonts().built.clear();
}

void FontReset() {
    // The handles are closed first, before the table they were built from is emptied.
    FontFlush();
    CFonts & fonts = Fonts();
    fonts.sets.clear();
    fonts.names.clear();
    fonts.ranges.clear();
    fonts.fontSet = 0;
    fonts.sizeStep = 0;
}

} // namespace IFrame

void FrSetFontEntry(uint32_t fontSet, uint32_t sizeStep, uint32_t font, uint32_t flags, const uint32_t description[2],
                    uint32_t faceCount, const wchar_t * const faceNames[], const FrCharRange ranges[]) {
    // A height of 0 marks an undefined entry, so a real entry needs a non-zero one. The assert on
    // the entry below uses the same mark to refuse a second definition.
    ASSERT(description && description[1]);
    ASSERT(!faceCount || (faceNames && ranges));
    IFrame::CFonts & fonts = IFrame::Fonts();
    if (fonts.sets.size() <= fontSet)
        fonts.sets.resize(fontSet + 1);
    std::vector<IFrame::CEntryList> & steps = fonts.sets[fontSet];
    if (steps.size() <= sizeStep)
        steps.resize(sizeStep + 1);
    IFrame::CEntryList & list = steps[sizeStep];
    if (list.size() <= font)
        list.resize(font + 1);
    IFrame::CFontEntry & entry = list[font];
    ASSERT(!entry.height);
    // The offsets are the current ends of the shared buffers, so they must be taken before the
    // names and ranges are appended.
    entry = IFrame::CFontEntry{flags, description[0], description[1], faceCount, uint32_t(fonts.names.size()),
                               uint32_t(fonts.ranges.size())};
    for (uint32_t i = 0; i < faceCount; ++i) {
        // A null name is stored as a lone terminator, which Build reads as an empty name.
        for (const wchar_t * name = faceNames[i]; name && *name; ++name)
            fonts.names.push_back(*name);
        fonts.names.push_back(0);
        fonts.ranges.push_back(ranges[i]);
    }
}

float FrGetFontScale() {
    const int32_t step = IFrame::Fonts().sizeStep;
    ASSERT(step >= -9);
    // Step -3 gives 0.7. The lower limit of -9 keeps the scale above zero.
    if (step < 0)
        return 1.0f + 0.1f * float(step);
    const IFrame::CEntryList * base = IFrame::FindList(0, 0);
    const IFrame::CEntryList * current = IFrame::FindList(IFrame::Fonts().fontSet, step);
    if (base == current || !base || !current || base->empty() || current->empty() || !(*base)[0].height)
        return 1.0f;
    // Font 0 stands for the whole step: 21 against a base height of 14 gives a scale of 1.5.
    return float((*current)[0].height) / float((*base)[0].height);
}
