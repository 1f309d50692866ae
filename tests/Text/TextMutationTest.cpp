// Damaged string files, random cipher values and random fix-up inputs: the text system neither
// crashes nor asserts. Fixed seed, bounded counts.
#include "Text/TextFixup.h"
#include "TextStringFiles.h"

#include <cstdio>
#include <random>

namespace {

// Feeds random damage to the string-file loader, the decoder and the fix-up code, where the main
// result is that nothing crashes or asserts. One test builds a file of 40 records, breaks it,
// requests strings from it, some with random keys, and ticks the cache. The other strings
// fragments of tags and text together and fixes them up in random languages. The seed is fixed and
// printed, so the generators start from the same state on each run.
constexpr uint32_t SEED = 0x5EED7E47;
constexpr int FILE_ROUNDS = 120;
constexpr int FIXUP_ROUNDS = 2000;

class TextMutation : public TextFilesTest {};

std::string GoodFile(std::mt19937 & random) {
    std::map<uint32_t, std::string> records;
    for (uint32_t id = 0; id < 40; ++id) {
        std::u16string text = u"[an] item %num1% %str1%[s] ";
        text += char16_t(0x41 + random() % 0x2000);
        // About half the records are plain text; the rest are raw ones with 1 to 16 bits, a valid
        // range, around arbitrary content.
        records[id] = random() % 2 ? TextPlainRecord(text)
                                   : TextRawRecord(random() % 0x10000, 1 + random() % 16, std::string(random() % 40, 'x'));
    }
    return TextStringFile(records);
}

// Damages a file: truncation, random bytes, or a record header with a size or bits out of range.
void Damage(std::string & file, std::mt19937 & random) {
    switch (random() % 5) {
    case 0: file.resize(random() % file.size()); break;
    case 1:
        for (int i = 0; i < 8; ++i)
            file[random() % file.size()] = char(random());
        break;
    // The index is rounded down to a multiple of 8, for example 77 to 72, and stays at 192 or
    // below. At offset 0 a value under 6 makes the first record's size too small.
    case 2: file[random() % 200 / 8 * 8] = char(random() % 6); break;
    case 3: file[1] = char(0xFF); break;
    default: file[4] = char(random() % 2 ? 0 : 17); break;
    }
}

// A segment of `id` carrying a random 64-bit value (the key of an enciphered record).
std::vector<uint16_t> WithValue(TextId id, uint64_t value) {
    std::vector<uint16_t> words = {uint16_t(TEXT_WORD_VALUE_BASE + id)};
    std::vector<uint16_t> digits;
    do {
        digits.insert(digits.begin(), uint16_t(TEXT_WORD_VALUE_BASE + value % TEXT_WORD_VALUE_RANGE));
        value /= TEXT_WORD_VALUE_RANGE;
    } while (value);
    // A value of one digit gets a leading zero digit, so that its first word carries the
    // continuation bit; without that bit it would read as a parameter. Value 7 thus becomes
    // 0x8100, 0x0107.
    if (digits.size() < 2)
        digits.insert(digits.begin(), TEXT_WORD_VALUE_BASE);
    for (size_t i = 0; i + 1 < digits.size(); ++i)
        digits[i] |= TEXT_WORD_BIT_MORE;
    words.insert(words.end(), digits.begin(), digits.end());
    words.push_back(0);
    return words;
}

TEST_F(TextMutation, DamagedStringFilesAndRandomKeys) {
    std::printf("seed %#x\n", SEED);
    std::mt19937 random(SEED);
    CTextLogLines log;  // keeps the many lines of this test off the test's output
    for (int round = 0; round < FILE_ROUNDS; ++round) {
        TearDown();
        SetUp();
        std::string file = GoodFile(random);
        Damage(file, random);
        PutBytes(LANGUAGE, 0, file);
        for (TextId id = 0; id < 40; id += 1 + random() % 7) {
            const std::vector<uint16_t> words = WithValue(id, uint64_t(random()) << 32 | random());
            TextDecodeRequest(random() % 2 ? words.data() : TextEncodeId(id), TextDecodeKeep, id);
        }
        for (int tick = 0; tick < 4; ++tick)
            TextCacheTick(random() % 200);
        // Requests that still wait are withdrawn before the next round resets the fixture. Ids
        // that were skipped above are cancelled too.
        for (TextId id = 0; id < 40; ++id)
            TextDecodeCancel(TextDecodeKeep, id);
    }
}

// Complete tags of several languages stand beside unclosed ones and lone brackets, so joining them
// gives nested and cut-off tags. No unit lies in 1 to 9, which would end the literal run early.
const char16_t * const FRAGMENTS[] = {
    u"[", u"]", u"<", u">", u"\\", u"[an]", u"[the]", u"[s]", u"[plur]", u"[sing]", u"[sep]", u"[nosep]",
    u"[f:\"x\"]", u"[\"y\"]", u"[pl:\"z\"]", u"[pm]", u"[pf]", u"[u]", u"[proper]", u"[male]", u"[female]",
    u"[der]", u"[ein]", u"[un]", u"[le]", u"[il]", u"[el]", u"[al]", u"[hi]", u"[_]", u"[\uC774\uAC00]",
    u"[lbracket]", u"[b]", u"[m]", u"[f]", u"[n]", u"word", u"8", u"1", u"\uAC00", u"\u00C9t\u00E9", u" ", u",",
    u"[zz", u"<c=1", u"\"", u"\n",
};

std::vector<uint16_t> RandomText(std::mt19937 & random, size_t fragments) {
    std::vector<uint16_t> text;
    text.reserve(fragments * 4);
    for (size_t i = 0; i < fragments; ++i) {
        // Every 16 fragments the run is closed and a new one opened, so a tag can be split across
        // two runs. At least one fragment is needed, or the final end word would have no run to
        // close.
        if (i % 16 == 0)
            text.push_back(i ? TEXT_TERM_INTERMEDIATE : TEXT_CONCAT_LITERAL);
        if (i % 16 == 0 && i)
            text.push_back(TEXT_CONCAT_LITERAL);
        for (const char16_t * c = FRAGMENTS[random() % std::size(FRAGMENTS)]; *c; ++c)
            text.push_back(*c);
    }
    text.push_back(TEXT_TERM_INTERMEDIATE);
    text.push_back(0);
    return text;
}

TEST_F(TextMutation, FixupsOfRandomTexts) {
    std::printf("seed %#x\n", SEED);
    std::mt19937 random(SEED);
    CTextLogLines log;
    TextWords out;
    for (int round = 0; round < FIXUP_ROUNDS; ++round) {
        const std::vector<uint16_t> text = RandomText(random, 1 + random() % 40);
        TextFixup(&out, text.data(), random() % TEXT_LANGUAGES, random() % 2);
        ASSERT_EQ(out[out.Count() - 1], 0);
    }
    // A text of a megabyte: one pass, whatever it holds.
    const std::vector<uint16_t> large = RandomText(random, 300000);
    // The limit is 1048576 units, about 3.5 per fragment; shorter entries in FRAGMENTS could push
    // the text below it.
    ASSERT_GT(large.size(), 1u << 20);
    TextFixup(&out, large.data(), 3, 1);
    EXPECT_GT(out.Count(), 1u << 19);
}

} // namespace
