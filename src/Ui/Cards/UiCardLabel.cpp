// A card's label: the encoded text as the caller gave it with the decoded text after it, and the
// text models drawn from the decoded part, white or, on a card that cannot be chosen, grey.
#include "Ui/Cards/UiCardLabel.h"

#include "Base/rtl/Handle.h"
#include "Ui/Cards/UiCard.h"
#include "Ui/Shell/Services/UiLanguage.h"

#include <cwchar>
#include <utility>

namespace IUiCardLabel {
namespace {

constexpr int32_t COLUMN_LANGUAGE = 7;
constexpr uint32_t WHITE = 0xFFFFFFFF, GREY = 0xFFA0A0A0;
constexpr float EDGE_SHARE = 0.46875f;  // where the text's edge sits, of the box from its middle
constexpr uint32_t DRAW_FLAGS = 64;

// The models of the text in the box, appended, and its extent.
FrRect Draw(FrameId frame, const wchar_t text[], uint32_t length, float width, float height, uint32_t colour,
            std::vector<HGrModel> * models) {
    FrRect extent{};
    FrTextResult result{FR_TEXT_WANT_BOUNDS, &extent, nullptr, nullptr, nullptr};
    const FrTextDraw record{text, length, {0, 0, width, height}, FR_TEXT_CENTER, -1, DRAW_FLAGS, colour, &result};
    FrDrawTextToLayer(frame, record, models);
    return extent;
}

} // namespace
} // namespace IUiCardLabel

bool UiCardLabelStacked() {
    return UiGetEffectiveLanguage(UI_LANGUAGE_TEXT) == IUiCardLabel::COLUMN_LANGUAGE;
}

void CUiCard::SetText(const wchar_t encoded[]) {
    m_text.assign(encoded, encoded + std::wcslen(encoded) + 1);
    m_mark = -1;
}

void CUiCard::AppendDecoded(const wchar_t decoded[]) {
    m_mark = int32_t(m_text.size());
    m_text.insert(m_text.end(), decoded, decoded + std::wcslen(decoded) + 1);
}

void CUiCard::DropDecoded() {
    if (m_mark == -1)
        return;
    m_text.resize(size_t(m_mark));
    m_mark = -1;
}

void CUiCard::BuildLabel(FrameId frame, float boxWidth, float boxHeight) {
    using namespace IUiCardLabel;
    if (m_mark == -1)
        return;
    const wchar_t * text = m_text.data() + m_mark;
    const auto length = uint32_t(std::wcslen(text));
    const uint32_t colour = flags & UI_CARD_SELECTABLE ? WHITE : GREY;
    std::vector<HGrModel> models;
    std::vector<FrRect> boxes;
    Vec3 offset{};
    // The extents' top is their upper edge (y grows upwards).
    if (!(flags & UI_CARD_VERTICAL)) {
        const FrRect e = Draw(frame, text, length, boxWidth, boxHeight, colour, &models);
        offset = {-(e.x0 + e.x1) / 2, -e.y1 - EDGE_SHARE * boxHeight, 0};
    } else if (!UiCardLabelStacked()) {
        const FrRect e = Draw(frame, text, length, boxHeight, boxWidth, colour, &models);
        offset = {-e.x0 - EDGE_SHARE * boxHeight, -e.y1 - EDGE_SHARE * boxWidth, 0};
    } else {
        float total = 0;
        FrRect last{};
        for (uint32_t i = 0; i < length; ++i) {
            std::vector<HGrModel> glyph;
            last = Draw(frame, text + i, 1, boxHeight, boxWidth, colour, &glyph);
            for (HGrModel model : glyph) {
                models.push_back(model);
                boxes.push_back(last);
                total += last.y1 - last.y0;
            }
        }
        offset = {-(last.x0 + last.x1) / 2, total - last.y1 - EDGE_SHARE * boxHeight, 0};
    }
    SetLabel(std::move(models), std::move(boxes), offset, colour);
}

void CUiCard::SetLabel(std::vector<HGrModel> && models, std::vector<FrRect> && boxes, const Vec3 & offset,
                       uint32_t colour) {
    for (HGrModel model : m_labels)
        HandleClose(model);
    m_labels = std::move(models);
    m_glyphBoxes = std::move(boxes);
    m_labelOffset = offset;
    m_labelColour = colour;
}
