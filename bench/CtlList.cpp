// A 2,000-row list of three columns scrolled by one row per frame (laid out, updated and played
// through the render cache on a device that only counts the bytes it is sent), against a frame
// that draws the same visible cells afresh each frame with FrDrawText (target: at least 3x).
#include "BenchStrings.h"
#include "BenchUtil.h"
#include "GrBenchDevice.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Engine/Controls/Lists/CtlList.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Gr/GrFont.h"
#include "Engine/Frame/FrLayoutItem.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Text/TextContext.h"
#include "Text/TextDecode.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int32_t  ROWS = 2000;
constexpr int32_t  COLUMNS = 3;
constexpr float    FRACTIONS[] = {0.4f, 0.3f};
constexpr Vec2     SIZE = {600, 700};
constexpr uint32_t CELL_LAYER = 6;

std::vector<std::wstring> g_texts;  // decoded, row by row
int32_t g_refTop = 0;
int32_t g_refRows = 0;

std::wstring Plain(int32_t row, int32_t column) {
    return L"Row " + std::to_wstring(row) + L" cell " + std::to_wstring(column);
}

// One string file whose string 0 is the literal parameter: every cell's text decodes from it.
std::filesystem::path WriteStrings() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench-list-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    std::string file;
    for (uint32_t id = 0; id < TEXT_STRINGS_PER_FILE; ++id)
        file += BenchStringRecord(id == 0 ? u"%str1%" : u"unused");
    std::ofstream(folder / "0.str", std::ios::binary) << file;
    return folder;
}

int g_loaded;
void Loaded(uintptr_t, const wchar_t *) {
    g_loaded = 1;
}

// The reference: the cells the list shows at the same top row, laid out as the list lays them out,
// each drawn into a new text model on every frame.
void RefProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_DRAW_CONTENT) {
        const auto & record = *reinterpret_cast<const FrContentRecord *>(data);
        const float line = FrGetTextHeight(msg->frame);
        for (int32_t k = 0; k < g_refRows; ++k) {
            const float y = record.height - float(k + 1) * line;
            float x = 0;
            for (int32_t c = 0; c < COLUMNS; ++c) {
                const float width = (c < COLUMNS - 1 ? FRACTIONS[c] : 1 - FRACTIONS[0] - FRACTIONS[1]) * record.width;
                const std::wstring & text = g_texts[size_t((g_refTop + k) * COLUMNS + c)];
                FrDrawText(msg->frame, text.c_str(), uint32_t(text.size()), {x, y, x + width, y + line}, 0, -1, 0, 0,
                           nullptr, CELL_LAYER);
                x += width;
            }
        }
    }
    FrDefaultProc(msg, data, result);
}

} // namespace

int main() {
    HGrDevice device = BenchCreateCountingDevice();
    if (!device)
        return std::printf("no device\n"), 1;
    FrInitialize(device);
    // The built-in font at its own height for text style 0.
    HGrFont font = GrFontCreateDefault();
    const GrFontMetrics metrics = GrFontGetMetrics(font);
    const uint32_t description[2] = {metrics.maxGlyphWidth, metrics.lineHeight};
    FrSetFontEntry(0, 0, 0, 0, description, 0, nullptr, nullptr);
    FrDefineTextStyle(0, 0, 0, 0xFFFFFFFF, nullptr);
    PropContext * context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
    PropSetContext(context);
    PropSetSlot(TEXT_PROP_SLOT, TextContextCreate());
    const std::filesystem::path folder = WriteStrings();
    const std::wstring name = (folder / "0.str").wstring();
    const wchar_t * names[] = {name.c_str()};
    TextSetFileCallback(nullptr, TEXT_STRINGS_PER_FILE);
    TextSetLanguageFiles(0, 1, names);
    TextSetLanguage(0);
    TextDecodeRequest(TextEncodeId(0), Loaded, 0);
    while (!g_loaded) {
        TextCacheTick(0);
        std::this_thread::yield();
    }

    auto step = [device] {
        IFrame::LayoutPass();
            IFrame::ContentUpdate(0.016f);
            IFrame::CacheRender(device, 0.016f);
            GrDeviceEndScene(device);
    };

    const CtlListColumns columns{COLUMNS, FRACTIONS, nullptr};
    const FrameId list = FrCreate(0, 0, 1, CtlListProc, reinterpret_cast<uintptr_t>(&columns), nullptr);
    FrSetPosition(list, {10, 10}, SIZE);
    for (int32_t r = 0; r < ROWS; ++r) {
        std::wstring encoded[COLUMNS];
        CtlListCellDesc cells[COLUMNS] = {};
        for (int32_t c = 0; c < COLUMNS; ++c) {
            g_texts.push_back(Plain(r, c));
            encoded[c] = reinterpret_cast<const wchar_t *>(
                TextEncodeIdParams(0, TEXT_PARAM_STR1, g_texts.back().c_str(), TEXT_PARAM_END));
            cells[c].mask = CTL_LIST_MASK_TEXT;
            cells[c].text = encoded[c].data();
        }
        FrSendMessage(list, CTL_LIST_INSERT, reinterpret_cast<uintptr_t>(cells), 0);
        TextRecycleBuffers();
    }
    const FrameId ref = FrCreate(0, 0, 2, RefProc, 0, nullptr);
    FrSetPosition(ref, {10, 10}, SIZE);
    FrShow(ref, 0);

    // Every text arrives (the decoder works between frames): the last row's first cell reads its own.
    const std::wstring & wanted = g_texts[size_t((ROWS - 1) * COLUMNS)];
    wchar_t last[32] = L"";
    for (int frame = 0; frame < 1000 && wanted != last; ++frame) {
        TextCacheTick(16);
        step();
        CtlListCellDesc read{};
        read.mask = CTL_LIST_MASK_TEXT;
        read.row = ROWS - 1;
        read.text = last;
        read.textSize = 32;
        FrSendMessage(list, CTL_LIST_READ, reinterpret_cast<uintptr_t>(&read), 0);
    }
    if (wanted != last)
        return std::printf("the list's texts were not decoded: \"%ls\"\n", last), 1;

    // The rows the list draws, as its layout fits them (no margins, no gaps).
    const float line = FrGetTextHeight(list);
    g_refRows = int32_t((SIZE.y + 0.25f) / line);
    int32_t top = 0, direction = 1;
    FrameId shown = list;
    auto show = [&](FrameId frame) {
        if (shown == frame)
            return;
        FrShow(shown, 0);
        FrShow(frame, 1);
        shown = frame;
    };
    // One row per frame, down to the end and back up.
    auto next = [&] {
        if (top + direction < 0 || top + direction > ROWS - g_refRows)
            direction = -direction;
        top += direction;
    };
    const std::vector<BenchSide> sides = BenchInterleaved({
        [&] {
            show(list);
            next();
            FrSendMessage(list, CTL_LIST_SCROLL_TO, uintptr_t(top), 0);
            step();
        },
        [&] {
            show(ref);
            next();
            g_refTop = top;
            FrInvalidate(ref);
            step();
        }});
    BenchPrintBestTimes("list_scroll", sides[0], sides[1]);
    FrShutdown();
    HandleClose(font);
    HandleClose(device);
    TextContextDestroy(PropGetSlot(TEXT_PROP_SLOT));
    PropSetSlot(TEXT_PROP_SLOT, nullptr);
    PropSetContext(nullptr);
    PropContextDestroy(context);
    std::filesystem::remove_all(folder);
    return 0;
}
