// The compression corpus shared by the tests and the benchmark: random bytes, generated text,
// the program's own sources, repetitive and structured data, and pairs of similar versions.
#pragma once
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using CmpBytes = std::vector<uint8_t>;

struct CmpCorpusItem {
    std::string name;
    CmpBytes data;
    CmpBytes reference;  // an older version for the delta mode, or empty
};

inline CmpBytes CmpRandomBytes(size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    CmpBytes out(size);
    for (uint8_t & b : out)
        b = uint8_t(rng());
    return out;
}

// Words of a small vocabulary with a skewed choice, in lines of varying length.
inline CmpBytes CmpGeneratedText(size_t size, uint32_t seed) {
    static const char * const s_words[] = {
        "the", "of", "and", "a", "to", "in", "is", "you", "that", "it", "he", "was", "for", "on", "are", "as",
        "with", "his", "they", "at", "be", "this", "have", "from", "or", "one", "had", "by", "word", "but",
        "not", "what", "all", "were", "we", "when", "your", "can", "said", "there", "use", "an", "each",
        "which", "she", "do", "how", "their", "if", "will", "up", "other", "about", "out", "many", "then",
        "them", "these", "so", "some", "her", "would", "make", "like", "him", "into", "time", "has", "look",
        "two", "more", "write", "go", "see", "number", "no", "way", "could", "people", "my", "than", "first",
        "water", "been", "call", "who", "oil", "its", "now", "find", "long", "down", "day", "did", "get",
        "come", "made", "may", "part", "sword", "shield", "quest", "dragon", "village", "merchant"};
    constexpr size_t words = sizeof(s_words) / sizeof(s_words[0]);
    std::mt19937 rng(seed);
    std::geometric_distribution<size_t> pick(0.08);
    CmpBytes out;
    size_t column = 0;
    while (out.size() < size) {
        const char * word = s_words[pick(rng) % words];
        out.insert(out.end(), word, word + std::char_traits<char>::length(word));
        column += std::char_traits<char>::length(word) + 1;
        if (column > 60 + rng() % 20) {
            out.push_back(rng() % 7 == 0 ? '.' : ',');
            out.push_back('\n');
            column = 0;
        } else {
            out.push_back(' ');
        }
    }
    out.resize(size);
    return out;
}

// Every source and header under the program's source folder, in name order, up to `limit` bytes.
inline CmpBytes CmpProgramSources(size_t limit) {
#ifdef OV_SOURCE_ROOT
    // Under Wine the host's root is drive Z:.
    std::string root = std::string("Z:") + OV_SOURCE_ROOT + "/src";
    std::replace(root.begin(), root.end(), '/', '\\');
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        auto ext = it->path().extension();
        if (ext == ".cpp" || ext == ".h")
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    CmpBytes out;
    for (const auto & path : files) {
        std::ifstream file(path, std::ios::binary);
        out.insert(out.end(), std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (out.size() >= limit)
            break;
    }
    out.resize(std::min(out.size(), limit));
    return out;
#else
    (void)limit;
    return {};
#endif
}

// Little-endian records with slowly changing fields, as in tables of game data.
inline CmpBytes CmpStructured(size_t records, uint32_t seed) {
    std::mt19937 rng(seed);
    CmpBytes out;
    uint32_t id = 1000, x = 0;
    for (size_t k = 0; k < records; ++k) {
        id += 1 + rng() % 3;
        x += rng() % 17;
        uint32_t fields[4] = {id, x, uint32_t(rng() % 8), 0x3F800000u};
        const auto * bytes = reinterpret_cast<const uint8_t *>(fields);
        out.insert(out.end(), bytes, bytes + sizeof(fields));
    }
    return out;
}

// A later version of `base`: some runs replaced, inserted or deleted.
inline CmpBytes CmpEdited(const CmpBytes & base, unsigned edits, uint32_t seed) {
    std::mt19937 rng(seed);
    CmpBytes out = base;
    for (unsigned k = 0; k < edits && !out.empty(); ++k) {
        size_t at = rng() % out.size();
        size_t run = 1 + rng() % 40;
        switch (rng() % 3) {
        case 0:
            for (size_t j = at; j < std::min(out.size(), at + run); ++j)
                out[j] = uint8_t(rng());
            break;
        case 1: {
            CmpBytes insert = CmpRandomBytes(run, rng());
            out.insert(out.begin() + ptrdiff_t(at), insert.begin(), insert.end());
            break;
        }
        default:
            out.erase(out.begin() + ptrdiff_t(at), out.begin() + ptrdiff_t(std::min(out.size(), at + run)));
            break;
        }
    }
    return out;
}

// The plain-mode corpus; items are a few multiples of `unit` bytes (about 10 units in all).
inline std::vector<CmpCorpusItem> CmpPlainCorpus(size_t unit = 256 * 1024) {
    std::vector<CmpCorpusItem> items;
    items.push_back({"random", CmpRandomBytes(unit, 1), {}});
    items.push_back({"text", CmpGeneratedText(2 * unit, 2), {}});
    CmpBytes sources = CmpProgramSources(4 * unit);
    if (!sources.empty())
        items.push_back({"sources", sources, {}});
    items.push_back({"zeros", CmpBytes(unit, 0), {}});
    CmpBytes pattern;
    for (size_t k = 0; k < unit; ++k)
        pattern.push_back(uint8_t("abcabd"[k % 6]));
    items.push_back({"pattern", pattern, {}});
    items.push_back({"structured", CmpStructured(unit / 16 * 3 / 2, 3), {}});
    return items;
}

// Pairs of versions for the delta mode; the new versions are about 3 units in all.
inline std::vector<CmpCorpusItem> CmpDeltaCorpus(size_t unit = 256 * 1024) {
    std::vector<CmpCorpusItem> items;
    CmpBytes text = CmpGeneratedText(unit, 4);
    items.push_back({"text-edited", CmpEdited(text, 30, 5), text});
    CmpBytes sources = CmpProgramSources(unit);
    if (!sources.empty())
        items.push_back({"sources-edited", CmpEdited(sources, 100, 6), sources});
    CmpBytes table = CmpStructured(unit / 32, 7);
    items.push_back({"structured-edited", CmpEdited(table, 20, 8), table});
    CmpBytes random = CmpRandomBytes(unit / 2, 9);
    items.push_back({"random-edited", CmpEdited(random, 10, 10), random});
    // The new version moves a block far back: offsets of both signs and of large classes.
    CmpBytes moved = random;
    std::rotate(moved.begin(), moved.begin() + ptrdiff_t(moved.size() * 7 / 10), moved.end());
    items.push_back({"random-rotated", moved, random});
    items.push_back({"unrelated", CmpRandomBytes(unit / 4, 11), CmpGeneratedText(unit / 4, 12)});
    return items;
}
