// The frame list's full sort (the in-place merge sort over a linked order) with the natural text
// compare, against std::stable_sort with glibc's strverscmp on the same 5,000 texts. Both order
// names with numbers naturally, with slightly different digit rules: only the times compare.
#include "../BenchUtil.h"
#include "Engine/Controls/Lists/CtlCompareText.h"
#include "Engine/Controls/Lists/CtlMergeSort.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t ITEMS = 5000;

// Texts like the lists of the game: a few words, most with a number, some with leading zeros.
std::vector<std::string> Texts() {
    static const char * const WORDS[] = {"Lantern", "Quiver", "Anvil", "Barrel", "Basket", "Candle", "Compass",
                                         "Ember", "Flute", "District", "Hall", "Outpost", "Harbor", "Keep"};
    std::mt19937             random(146);
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < ITEMS; ++i) {
        std::string text = WORDS[random() % std::size(WORDS)];
        if (random() % 4)
            text += " " + std::to_string(random() % 300);
        if (random() % 3 == 0)
            text += std::string(" ") + WORDS[random() % std::size(WORDS)];
        if (random() % 5 == 0)
            text += " 0" + std::to_string(random() % 90);
        texts.push_back(text);
    }
    return texts;
}

// The items as a doubly linked order, as the frame list keeps its children; items are 1-based.
class CLinkedOrder final : public CCtlSortOrder {
public:
    explicit CLinkedOrder(const std::vector<std::wstring> & texts) : m_texts(texts) { Reset(); }

    void Reset() {
        const size_t count = m_texts.size();
        m_next.assign(count + 1, 0);
        m_prev.assign(count + 1, 0);
        for (size_t i = 1; i <= count; ++i) {
            m_prev[i] = i - 1;
            m_next[i] = i < count ? i + 1 : 0;
        }
        m_first = count ? 1 : 0;
    }
    uintptr_t First() override { return m_first; }
    uintptr_t Next(uintptr_t item) override { return m_next[item]; }
    void      MoveBefore(uintptr_t item, uintptr_t before) override {
        // Unlink, then link in front of `before`.
        if (m_prev[item])
            m_next[m_prev[item]] = m_next[item];
        else
            m_first = m_next[item];
        if (m_next[item])
            m_prev[m_next[item]] = m_prev[item];
        m_prev[item] = m_prev[before];
        m_next[item] = before;
        if (m_prev[before])
            m_next[m_prev[before]] = item;
        else
            m_first = item;
        m_prev[before] = item;
    }
    bool After(uintptr_t a, uintptr_t b) override {
        return CtlCompareText(m_texts[a - 1].c_str(), m_texts[b - 1].c_str()) > 0;
    }

private:
    const std::vector<std::wstring> & m_texts;
    std::vector<uintptr_t>            m_next, m_prev;
    uintptr_t                         m_first = 0;
};

} // namespace

int main() {
    const std::vector<std::string> texts = Texts();
    std::vector<std::wstring>      wide;
    for (const std::string & text : texts)
        wide.emplace_back(text.begin(), text.end());
    CLinkedOrder              order(wide);
    std::vector<const char *> pointers;
    for (const std::string & text : texts)
        pointers.push_back(text.c_str());
    std::vector<const char *> sorted;
    const auto ours = [&] {
        order.Reset();
        CtlMergeSort(order);
    };
    const auto ref = [&] {
        sorted = pointers;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const char * a, const char * b) { return strverscmp(a, b) < 0; });
    };
    const std::vector<BenchSide> sides = BenchInterleaved({ours, ref});
    BenchPrintBestTimes("frame_list_sort", sides[0], sides[1]);
    return 0;
}
