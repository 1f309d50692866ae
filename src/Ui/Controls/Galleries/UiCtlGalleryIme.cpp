// Development builds: the input-method gallery. The product's candidate list in row mode is given
// the first page of a two-page candidate block and the product's vertical reading window a
// reading block, each laid out as the IME layer posts them. Tracers above the list's rows, its
// next-page button and its page text (the product's, which its description names) trace their
// placement; the calls the list makes into the input method are traced by the graphics core and
// the IME layer themselves.
#include "Ui/Controls/Galleries/UiCtlGalleryIme.h"
#ifdef OV_DEV
#include "Ui/Controls/UiCtlDev.h"
#include "Ui/Controls/Edit/UiCtlIme.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Edit/CtlIme.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Base/rtl/Log.h"
#include "Os/OsIme.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace IUiCtlGalleryIme {
namespace {

constexpr char     TRACE[] = "UiCtlGallery";
constexpr uint32_t BACKDROP_ARGB = 0xFF202020;
constexpr uint32_t TEXT_ARGB = 0xFFFFFFFF;
// Drawn in art: the trace names it without a colour.
constexpr uint32_t ART_DRAWN = 0;
constexpr Vec2     GALLERY_SIZE{720, 300};
constexpr Vec2     LIST_AT{20, 200};
constexpr Vec2     READING_AT{40, 40};
constexpr uint32_t POPUP_STYLE = 0x120;
constexpr uint32_t LIST_CHILD = 1, READING_CHILD = 2;
constexpr const wchar_t * CANDIDATES[] = {L"amber", L"birch", L"cedar", L"dune", L"ember", L"fjord", L"grove"};
constexpr uint32_t TOTAL = 14;
constexpr uint32_t SELECTED = 1;
constexpr const wchar_t * READING[] = {L"k", L"a", L"n"};
constexpr int32_t  READING_ERROR = 1;

// Block bytes as the IME layer posts them: the header, then zero-terminated strings.
template <class Header>
std::vector<uint8_t> Block(Header header, const wchar_t * const strings[], size_t count) {
    std::vector<wchar_t> units;
    for (size_t i = 0; i < count; ++i)
        units.insert(units.end(), strings[i], strings[i] + std::wcslen(strings[i]) + 1);
    header.bytes = uint32_t(units.size() * sizeof(wchar_t));
    std::vector<uint8_t> block(sizeof(header) + header.bytes);
    std::memcpy(block.data(), &header, sizeof(header));
    std::memcpy(block.data() + sizeof(header), units.data(), header.bytes);
    return block;
}

// A child that names itself where it is created and traces where it is placed.
void Traced(const FrameMsg * msg, const char name[], uint32_t argb) {
    if (msg->message == FR_MSG_CREATE)
        LogPrintA(0, "%s: %s is frame %u, colour %08X", TRACE, name, msg->frame, argb);
    else if (msg->message == FR_MSG_RECT_CHANGED)
        UiDevTracePlacement(TRACE, msg->frame);
}

// The product's procedures that the tracers name as their bases, from the list's description.
FrameProc s_rowBase, s_nextBase, s_pageBase;

void RowProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_PRECREATE) {
        reinterpret_cast<FrPrecreate *>(data)->baseProc = s_rowBase;
        return;
    }
    if (msg->message == FR_MSG_CREATE) {
        char name[16];
        std::snprintf(name, sizeof(name), "row-%u", FrGetChildId(msg->frame) - CTL_IME_CAND_FIRST_ROW + 1);
        Traced(msg, name, TEXT_ARGB);
    } else {
        Traced(msg, "", TEXT_ARGB);
    }
    FrDefaultProc(msg, data, result);
}

void NextProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_PRECREATE) {
        reinterpret_cast<FrPrecreate *>(data)->baseProc = s_nextBase;
        return;
    }
    Traced(msg, "next", TEXT_ARGB);
    FrDefaultProc(msg, data, result);
}

void PageProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_PRECREATE) {
        reinterpret_cast<FrPrecreate *>(data)->baseProc = s_pageBase;
        return;
    }
    Traced(msg, "page", TEXT_ARGB);
    if (msg->message == CTL_TEXT_SET_ALT && data)
        LogPrintW(0, L"UiCtlGallery: page text \"%ls\"", reinterpret_cast<const wchar_t *>(data));
    FrDefaultProc(msg, data, result);
}

void ListSkinProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_PRECREATE:
        reinterpret_cast<FrPrecreate *>(data)->baseProc = UiCtlImeCandProc;
        return;
    case CTL_IME_CAND_MSG_QUERY_DESC: {
        FrDefaultProc(msg, data, result);
        auto & desc = *reinterpret_cast<CtlImeCandDesc *>(result);
        s_rowBase = desc.rowProc;
        s_nextBase = desc.nextProc;
        s_pageBase = desc.pageTextProc;
        desc.rowProc = RowProc;
        desc.nextProc = NextProc;
        desc.pageTextProc = PageProc;
        return;
    }
    default:
        Traced(msg, "candidates", ART_DRAWN);
        break;
    }
    FrDefaultProc(msg, data, result);
}

void ReadingSkinProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_PRECREATE) {
        reinterpret_cast<FrPrecreate *>(data)->baseProc = UiCtlImeReadingProc;
        return;
    }
    Traced(msg, "reading", TEXT_ARGB);
    FrDefaultProc(msg, data, result);
}

void Open(FrameId gallery, uint32_t child, FrameProc proc, Vec2 at, const void * record) {
    const FrameId frame = FrCreate(gallery, POPUP_STYLE, child, proc, 0, nullptr);
    FrSendMessage(frame, CTL_IME_MSG_SET_RECORD, reinterpret_cast<uintptr_t>(record), 0);
    FrSetPosition(frame, at, FrMeasure(frame, {0, 0}));
}

// The windows as an edit opens them, with the records the framework hands it.
void OpenWindows(FrameId gallery) {
    const ImeCandidateHeader candidates{0, TOTAL, 1, int32_t(SELECTED), 0, uint32_t(std::size(CANDIDATES)),
                                        uint32_t(std::size(CANDIDATES)), 0};
    const std::vector<uint8_t> block = Block(candidates, CANDIDATES, std::size(CANDIDATES));
    FrImeCandidateRecord list{{}, reinterpret_cast<const wchar_t *>(block.data() + sizeof(candidates))};
    std::memcpy(list.header, block.data(), sizeof(list.header));
    Open(gallery, LIST_CHILD, ListSkinProc, LIST_AT, &list);

    const ImeReadingHeader reading{0, uint32_t(std::size(READING)), READING_ERROR, 0};
    const std::vector<uint8_t> entries = Block(reading, READING, std::size(READING));
    FrImeReadingRecord record{{}, reinterpret_cast<const wchar_t *>(entries.data() + sizeof(reading))};
    std::memcpy(record.header, entries.data(), sizeof(record.header));
    Open(gallery, READING_CHILD, ReadingSkinProc, READING_AT, &record);
}

class CImeGallery : public CCtl {
public:
    static void OnPreCreate(uintptr_t data) { CtlSetBaseDefProc(data); }

    void OnDrawBackground(uintptr_t data) {
        UiDevDrawSolid(m_frame, *reinterpret_cast<const FrBackgroundRecord *>(data), BACKDROP_ARGB);
    }

    void OnRectChanged(uintptr_t) { UiDevTracePlacement(TRACE, m_frame); }
};

} // namespace
} // namespace IUiCtlGalleryIme

void UiCtlGalleryImeCreate() {
    using namespace IUiCtlGalleryIme;
    const FrameId gallery = FrCreate(0, CTL_STYLE_POPUP, 0, CtlInstance<CImeGallery>, 0, nullptr);
    LogPrintA(0, "%s: container is frame %u, colour %08X", TRACE, gallery, BACKDROP_ARGB);
    FrSetTextStyle(gallery, UiDevTextStyle());
    const float halfWidth = GALLERY_SIZE.x / 2, halfHeight = GALLERY_SIZE.y / 2;
    FrSetPlacementRecord(gallery, {0, {halfWidth, halfHeight, halfWidth, halfHeight}});
    FrBringToFront(gallery);
    // Popups of the gallery: opened once it is in front.
    OpenWindows(gallery);
}
#endif
