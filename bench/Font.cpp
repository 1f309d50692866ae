// Text lines through the glyph pipeline: measuring, drawing and colouring a 64-character line of
// DejaVu Sans (the content generator's range, 21-pixel lines). Informative: microseconds per line.
#include "BenchUtil.h"
#include "Engine/Image/FntBand.h"
#include "Engine/Image/FntColor.h"
#include "Engine/Image/FntGlyph.h"
#include "Engine/Image/FntPen.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The range starts at code 33, so glyphs[i] is the glyph of code 33 + i: 'S' (83) is glyphs[50]. A
// space (32) lies below it, and the unsigned subtraction would wrap to a huge index, so Measure
// and Draw handle spaces before they look up a glyph.
constexpr uint32_t FIRST = 33;
constexpr uint32_t LINE_HEIGHT = 21;
constexpr char LINE[] = "Sphinx of black quartz, judge my vow! The five boxing wizards ju";
// 64 characters and the terminator: the reported figures are per line of exactly this length.
static_assert(sizeof(LINE) == 65);

struct Range {
    std::vector<uint8_t> data;
    std::vector<FntGlyph> glyphs;  // code FIRST + i
};

// Walks glyph records that lie back to back, each one's measured length giving the start of the
// next. A file that can't be opened leaves data empty and so gives no glyphs; main tells this from
// the glyph count.
Range Load(const std::string & path) {
    std::ifstream file(path, std::ios::binary);
    Range range{{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()}, {}};
    for (uint32_t offset = 0; offset < range.data.size();) {
        FntGlyph glyph{};
        const uint32_t length = FntGlyphMeasure(range.data, offset, 0, &glyph);
        // A zero length has to end the walk: the offset would not move and the loop would never
        // finish.
        if (!length)
            break;
        range.glyphs.push_back(glyph);
        offset += length;
    }
    return range;
}

// Pen positions and the line's width, as the font layer measures a line.
uint32_t Measure(Range & range, std::vector<uint32_t> * positions) {
    FntPen pen;
    FntPenReset(&pen, 0);
    uint32_t extent = 0;
    positions->clear();
    for (const char * c = LINE; *c; ++c) {
        if (*c == ' ') {
            // A space has no glyph but still gets an entry, so positions holds one per character
            // and Draw can use the character's index for both.
            positions->push_back(FntPenSpace(&pen, 6));
            continue;
        }
        FntGlyph & glyph = range.glyphs[uint32_t(uint8_t(*c)) - FIRST];
        // The profile is asked for again for each character on every call, so this work belongs to
        // the measuring time. It is written into the glyph, which is why range is not const here.
        FntGlyphProfile(&glyph, range.data, LINE_HEIGHT, 128, true);
        positions->push_back(FntPenPlace(&pen, glyph.profile, 1, true));
        // The width is whatever the last glyph's advance returned, so a space at the end of the
        // line would not count. LINE ends in a letter.
        extent = FntPenAdvance(&pen, glyph.profile, 0);
    }
    return extent;
}

// Needs the positions Measure made for the same LINE; i moves on for spaces too, which keeps the
// two in step. Each position is used as a byte offset into the first row, one byte per pixel.
void Draw(const Range & range, const std::vector<uint32_t> & positions, uint8_t * buffer, uint32_t pitch) {
    size_t i = 0;
    for (const char * c = LINE; *c; ++c, ++i) {
        if (*c == ' ')
            continue;
        const FntGlyph & glyph = range.glyphs[uint32_t(uint8_t(*c)) - FIRST];
        const ImgSize size = FntGlyphGetSize(glyph, range.data);
        FntGlyphRender(glyph, range.data, buffer + positions[i], pitch, {0, 0, size.width, LINE_HEIGHT});
    }
}

} // namespace

int main() {
    const char * folder = std::getenv("OV_BENCH_FONTS");
    // A missing folder is a skip with status 0, as in a run outside bench/run; a range that fails
    // to load returns 1.
    if (!folder) {
        std::printf("BENCH font_line skipped: OV_BENCH_FONTS is not set (bench/run sets it)\n");
        return 0;
    }
    Range range = Load(std::string(folder) + "/dejavu-sans-21-aa-0021-007e.bin");
    // 0x21 to 0x7E is 126 - 33 + 1 = 94 glyphs. With all of them present, the unchecked lookups in
    // Measure and Draw stay in range for every character of LINE.
    if (range.glyphs.size() != 94) {
        std::printf("BENCH font_line skipped: the DejaVu range did not load\n");
        return 1;
    }
    constexpr int LINES = 2000;
    std::vector<uint32_t> positions;
    // One run before the timed ones: the buffers below are sized from this width, and Draw needs
    // the positions.
    const uint32_t width = Measure(range, &positions);
    const double measure = BenchMedianSeconds(7, [&] {
        for (int n = 0; n < LINES; ++n)
            Measure(range, &positions);
    });

    FntBand plan;
    FntBandInit(&plan, float(LINE_HEIGHT), {0, 0}, {0, 0, 1e6f, 1e6f}, {width, LINE_HEIGHT});
    // One intensity byte per pixel, in rows of width + 2. Draw's pitch and the conversion's width
    // use the same sum and must change with it.
    std::vector<uint8_t> intensity(size_t(width + 2) * LINE_HEIGHT);
    const double draw = BenchMedianSeconds(7, [&] {
        for (int n = 0; n < LINES; ++n) {
            // Each line starts from an empty buffer, so the clearing is part of the drawing
            // figure.
            std::fill(intensity.begin(), intensity.end(), uint8_t(0));
            Draw(range, positions, intensity.data(), width + 2);
        }
    });

    const uint32_t * ramp = FntColorBuildRamp(IMG_ARGB_4444, 0xFFFFFFFF, 10, 200, 180, 255);
    // One 16-bit pixel, as 4444 needs, for each intensity byte.
    std::vector<uint16_t> pixels(intensity.size());
    uint8_t * targets[] = {reinterpret_cast<uint8_t *>(pixels.data())};
    const uint8_t * sources[] = {intensity.data()};
    // Every pass converts the line the last Draw left in intensity; the source is only read, so
    // the input stays the same.
    const double convert = BenchMedianSeconds(7, [&] {
        for (int n = 0; n < LINES; ++n)
            FontConvert(targets, 0, 0, width + 2, sources, {width + 2, LINE_HEIGHT}, 1, GR_TEXT_SHADOW, ramp, 2);
    });

    // Each sample covers LINES lines: a median of 0.01 s would be 0.01 / 2000 * 1e6 = 5 us a line.
    BenchReportEnv("font_line_measure", measure / LINES * 1e6, nullptr, "us");
    BenchReportEnv("font_line_draw", draw / LINES * 1e6, nullptr, "us");
    BenchReportEnv("font_line_convert_4444_shadow", convert / LINES * 1e6, nullptr, "us");
    return 0;
}
