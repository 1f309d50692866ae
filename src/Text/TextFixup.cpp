// Grammatical fix-ups: cuts a substituted text into runs, looks its tags up in the fix-up table
// and writes the display text.
#include "Text/TextFixup.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Text/TextContext.h"
#include "Text/TextFixupInternal.h"

#include <array>
#include <string>

// Kept in the TextContext between calls so that the vector's storage is reused; it is empty
// whenever no fix-up is running.
struct TextFixupState {
    std::vector<TextRun> runs;
};

namespace IText {

constexpr uint32_t FIXUP_LANGUAGE_DEFAULT = 0;
// The position is part of the table key, so one tag name can have different entries after a word
// and elsewhere.
constexpr uint32_t POSITION_AFTER_WORD = 0;
constexpr uint32_t POSITION_NOT_AFTER_WORD = 1;
constexpr size_t FIXUP_LOG_TAG_CHARS = 15;
constexpr size_t FIXUP_LOG_TEXT_CHARS = 900;

// Names by TextTagName (TAG_OTHER has none).
constexpr const wchar_t * NAMES[] = {
    L"", L"b", L"lbracket", L"rbracket", L"sep", L"null", L"f:\"", L"\"", L"pl:\"",
    L"m", L"f", L"n", L"pm", L"pf", L"pn", L"p", L"plur", L"sing", L"nosep", L"u", L"proper",
    L"male", L"female", L"an", L"the", L"s", L"un", L"le", L"x", L"al",
    L"der", L"den", L"dem", L"des", L"ein", L"einen", L"einem", L"eines", L"e", L"en", L"er",
    L"il", L"a", L"i", L"hi", L"_", L"el", L"es",
    L"\uC774\uAC00", L"\uC740\uB294", L"\uC744\uB97C", L"\uACFC\uC640", L"\uC73C\uB85C\uB85C",
};
// NAMES is indexed by TextTagName. This catches a differing count but not a differing order, so a
// new name must go to the same place in both lists.
static_assert(std::size(NAMES) == TAG_KO_TOWARDS + 1);

const std::array<uint32_t, std::size(NAMES)> s_hashes = [] {
    std::array<uint32_t, std::size(NAMES)> hashes{};
    // Index 0 is skipped and keeps hash 0, because TAG_OTHER has no name to look for.
    for (size_t i = 1; i < hashes.size(); ++i)
        hashes[i] = StrHashIW(NAMES[i]);
    return hashes;
}();

// The index of the matching hash is the enum value. A tag that is in the table but not in NAMES
// becomes TAG_OTHER: it stays a tag and its rule still counts, but no name matches it.
TextTagName NameOf(uint32_t hash) {
    for (size_t i = 1; i < s_hashes.size(); ++i)
        if (s_hashes[i] == hash)
            return TextTagName(i);
    return TAG_OTHER;
}

bool IsWordChar(uint16_t c) {
    // Apostrophes, hyphens and spaces are not word characters, so "l'ami" is cut into "l", "'" and
    // "ami", and RemoveWord would take back just "ami".
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0xC0;
}

bool IsRunMarker(uint16_t c) {
    return c == TEXT_TERM_INTERMEDIATE || c == TEXT_CONCAT_LITERAL;
}

} // namespace IText

using namespace IText;

bool TextIsVowel(wchar_t c) {
    // The test of `c` keeps 0 from counting as a vowel, as a search for 0 can match the string's
    // terminator. The listed letters are lower-case: NextWord lowers its characters, LastWritten
    // does not.
    return StrChrW(L"aeiou\u00E0\u00E4\u00E8\u00EB\u00EC\u00EF\u00F2\u00F6\u00F9\u00FC", c) && c;
}

// `runs` must come in empty, since Cut appends to it and merges with its last element. `text` is
// kept as a pointer and must outlive the object.
CTextFixup::CTextFixup(std::vector<TextRun> & runs, TextWords * out, const uint16_t * text, uint32_t language,
                       uint32_t gender)
    : m_runs(runs), m_out(out), m_text(text), m_language(language), m_gender(gender) {}

void CTextFixup::Run() {
    // The whole text is cut before anything is written, because articles depend on markers and
    // words that come after them.
    Cut();
    // A gender marker anywhere in the text overrides the player's gender; the first one wins.
    for (size_t r = 0; r < m_runs.size(); ++r) {
        if (IsMarker(r, TAG_MALE) || IsMarker(r, TAG_FEMALE)) {
            // These are the values of the `gender` parameter; Independent compares with 1 for the
            // female variant.
            m_gender = IsMarker(r, TAG_FEMALE) ? 1 : 0;
            break;
        }
    }
    for (size_t r = 0; r < m_runs.size(); ++r) {
        // The reference stays valid because the vector no longer grows after Cut. Noted also needs
        // the element itself, as it derives the index from its address.
        const TextRun & run = m_runs[r];
        if (IsTag(r)) {
            Tag(r);
            // Noting comes after writing, so a tag sees the state left by the runs before it and
            // not its own effect.
            Noted(run);
            continue;
        }
        Write(run);
        Noted(run);
    }
    m_out->Push(0);
}

// Cuts the text: tags, mark-up, word runs and the rest; consecutive runs of kinds 2 and 3 merge.
void CTextFixup::Cut() {
    const uint16_t * text = m_text;
    // The kind of the last run that is not a tag. Tags leave it alone, so in `Axe[x][s]` both tags
    // count as standing after a word.
    uint8_t lastText = TEXT_RUN_OTHER;
    bool start = true;
    for (uint32_t i = 0; text[i];) {
        const uint32_t first = i;
        uint8_t kind;
        const uint16_t c = text[i];
        // Tested before the word characters, so a marker ends a word: a tag that opens the next
        // literal does not count as standing after the word before the marker.
        if (IsRunMarker(c)) {
            kind = TEXT_RUN_OTHER;
            ++i;
        } else if (c == '\\') {
            kind = TEXT_RUN_OTHER;
            // The escaped character is consumed with its backslash, so `\[` cannot open a tag. A
            // backslash at the end of the text stands alone.
            i += text[i + 1] ? 2 : 1;
        } else if (c == '[') {
            // A tag ends at "]"; a "[" without one before the next "[" makes a tag that is never found.
            kind = TEXT_RUN_TAG;
            for (++i; text[i] && text[i] != '[' && text[i] != ']'; ++i) {
            }
            // A "[" that stopped the loop is left for the next round: `[a[b]` gives `[a` and
            // `[b]`.
            if (text[i] == ']')
                ++i;
        } else if (c == '<') {
            uint32_t close = i + 1;
            while (text[close] && text[close] != '>')
                ++close;
            // Without a closing ">" the "<" is an ordinary character, and the text after it is cut
            // as usual.
            if (text[close]) {
                kind = TEXT_RUN_MARKUP;
                i = close + 1;
            } else {
                kind = TEXT_RUN_OTHER;
                ++i;
            }
        } else {
            kind = IsWordChar(c) ? TEXT_RUN_WORD : TEXT_RUN_OTHER;
            ++i;
        }
        if (kind == TEXT_RUN_TAG) {
            TextRun run{first, i, kind, TAG_OTHER, nullptr};
            // Look may turn the run into TEXT_RUN_OTHER. It is stored either way without changing
            // `lastText`, so a tag that was not found does not alter the position of the next one.
            Look(run, !start && lastText == TEXT_RUN_WORD);
            m_runs.push_back(run);
            continue;
        }
        start = false;
        lastText = kind;
        // Merging makes a word one run, so NextWord finds its first letters at `first` and Korean
        // its last letter before `end`. Mark-up stays one run per bracket pair.
        if (kind != TEXT_RUN_MARKUP && !m_runs.empty() && m_runs.back().kind == kind)
            m_runs.back().end = i;
        else
            m_runs.push_back(TextRun{first, i, kind, TAG_OTHER, nullptr});
    }
}

// Finds a tag's entry for the text's language, then for language 0; logs a tag found in neither.
void CTextFixup::Look(TextRun & run, bool afterWord) {
    const uint16_t * tag = m_text + run.first;
    const uint32_t length = run.end - run.first;
    const bool closed = tag[length - 1] == ']';
    uint32_t nameLength = length - 1 - (closed ? 1 : 0);
    // A tag with a quoted text is looked up by its name up to and including the first quote. In
    // `[f:"Huntress"]` that quote has index 3, so the name is the three characters `f:"`. The
    // quote before "]" guarantees that the loop ends.
    if (closed && length >= 3 && tag[length - 2] == '"') {
        nameLength = 1;
        while (tag[nameLength] != '"')
            ++nameLength;
    }
    // The cast relies on wchar_t being 16 bits wide, as on Windows.
    const auto * name = reinterpret_cast<const wchar_t *>(tag + 1);
    const uint32_t hash = nameLength ? StrHashIW(name, nameLength) : 0;
    const uint32_t position = afterWord ? POSITION_AFTER_WORD : POSITION_NOT_AFTER_WORD;
    // An unclosed tag and an empty `[]` skip the table and end up in the log below.
    if (closed && nameLength) {
        run.entry = ConstFindLanguageFixup(hash, m_language, position);
        if (!run.entry && m_language != FIXUP_LANGUAGE_DEFAULT)
            run.entry = ConstFindLanguageFixup(hash, FIXUP_LANGUAGE_DEFAULT, position);
    }
    if (run.entry) {
        run.name = NameOf(hash);
        return;
    }
    // As ordinary text the tag is shown with its brackets. This also keeps the rule that a run of
    // kind TEXT_RUN_TAG has an entry, which Tag, Noted and the IsMarker and IsStop tests use
    // without checking.
    run.kind = TEXT_RUN_OTHER;
    const std::wstring shown(reinterpret_cast<const wchar_t *>(tag), std::min<size_t>(length, FIXUP_LOG_TAG_CHARS));
    LogPrintW(LOG_LEVEL_ERROR, L"Invalid text fixup %ls hash %u language %u position %u", shown.c_str(), hash,
              m_language, position);
    size_t textLength = 0;
    while (m_text[textLength] && textLength < FIXUP_LOG_TEXT_CHARS)
        ++textLength;
    const std::wstring text(reinterpret_cast<const wchar_t *>(m_text), textLength);
    LogPrintW(LOG_LEVEL_ERROR, L"in text string \"%ls\"", text.c_str());
}

// Copies a text run without the run markers and the escaping backslashes.
void CTextFixup::Write(const TextRun & run) {
    bool dropSpace = m_dropSpace && run.kind == TEXT_RUN_OTHER;
    // The request holds for one run: if a word or mark-up comes next, it lapses and a later space
    // stays.
    m_dropSpace = false;
    for (uint32_t i = run.first; i < run.end; ++i) {
        uint16_t c = m_text[i];
        // A marker is skipped without ending the wait for the space, so a space behind it can
        // still be dropped.
        if (IsRunMarker(c))
            continue;
        // An escaped character takes this branch and not the next one, so an escaped space is
        // kept. Cut stores both characters in the same run.
        if (c == '\\' && run.kind == TEXT_RUN_OTHER) {
            if (++i == run.end)
                break;
            c = m_text[i];
        } else if (dropSpace && c == ' ') {
            dropSpace = false;
            continue;
        }
        dropSpace = false;
        m_out->Push(c);
    }
}

void CTextFixup::Tag(size_t t) {
    // A request from the tag before ends here. It has to be cleared before the rules run, because
    // they may set it again for this tag.
    m_dropSpace = false;
    Independent(t);
    // The entry's language decides, not the text's: a tag found through the fallback to language 0
    // follows the English rules even in a French text.
    switch (m_runs[t].entry->language) {
    case 0: English(t); break;
    case 1: Korean(t); break;
    case 2: French(t); break;
    case 3: German(t); break;
    case 4: Italian(t); break;
    case 5: Spanish(t); break;
    default: break;
    }
}

void CTextFixup::Independent(size_t t) {
    const TextRun & run = m_runs[t];
    switch (run.name) {
    case TAG_LBRACKET: Put(L"["); break;
    case TAG_RBRACKET: Put(L"]"); break;
    case TAG_SEP:
        // `1[sep]234` gives "1,234" in language 0 and "1.234" in language 3. After a nosep marker
        // nothing is written.
        if (!m_nosepBack)
            Put(m_language >= 2 && m_language <= 5 ? L"." : L",");
        break;
    case TAG_GENDER_VARIANT:
        // The word is already in the output and is taken back: `Hunter[f:"Huntress"]` gives
        // "Huntress" for gender 1 and stays "Hunter" for 0.
        if (m_gender == 1) {
            RemoveWord();
            PutQuoted(run);
        }
        break;
    case TAG_QUOTE:
    case TAG_PLURAL_VARIANT:
        // `Axe[pl:"Axes"]` becomes "Axes" if a plural marker came before it; otherwise the tag
        // leaves no trace.
        if (m_pluralBack) {
            RemoveWord();
            PutQuoted(run);
        }
        break;
    default: break;
    }
}

// Keeps what later tags read looking back.
void CTextFixup::Noted(const TextRun & run) {
    if (run.kind == TEXT_RUN_WORD)
        m_lastWord = size_t(&run - m_runs.data());
    // A space or punctuation ends the effect of nosep, while words and digits do not.
    if (run.kind == TEXT_RUN_OTHER)
        m_nosepBack = false;
    if (run.kind != TEXT_RUN_TAG)
        return;
    const uint32_t rule = run.entry->rule;
    // A boundary resets both flags. An article resets just the plural, so the number of one noun
    // does not reach the next.
    if (rule == TEXT_FIX_BOUNDARY) {
        m_nosepBack = false;
        m_pluralBack = false;
    } else if (rule == TEXT_FIX_ARTICLE) {
        m_pluralBack = false;
    } else if (rule == TEXT_FIX_MARKER) {
        switch (run.name) {
        case TAG_PM: case TAG_PF: case TAG_PN: case TAG_P: case TAG_PLUR: m_pluralBack = true; break;
        case TAG_SING: m_pluralBack = false; break;
        case TAG_NOSEP: m_nosepBack = true; break;
        default: break;
        }
    }
}

bool CTextFixup::IsTag(size_t r) const {
    return m_runs[r].kind == TEXT_RUN_TAG;
}

bool CTextFixup::IsMarker(size_t r, TextTagName name) const {
    // The rule is compared too because a name can have several meanings: `n` is a neuter marker
    // here and a plural ending in German.
    return IsTag(r) && m_runs[r].entry->rule == TEXT_FIX_MARKER && m_runs[r].name == name;
}

// Articles and boundaries limit the look ahead, so an article does not pick up the markers of a
// later noun.
bool CTextFixup::IsStop(size_t r) const {
    return IsTag(r) && (m_runs[r].entry->rule == TEXT_FIX_ARTICLE || m_runs[r].entry->rule == TEXT_FIX_BOUNDARY);
}

bool CTextFixup::PluralAhead(size_t t) const {
    bool word = false;  // a word not starting with a digit was passed
    for (size_t r = t + 1; r < m_runs.size() && !IsStop(r); ++r) {
        if (m_runs[r].kind == TEXT_RUN_WORD && !(m_text[m_runs[r].first] >= '0' && m_text[m_runs[r].first] <= '9'))
            word = true;
        if (IsMarker(r, TAG_PM) || IsMarker(r, TAG_PF) || IsMarker(r, TAG_PN) || IsMarker(r, TAG_P))
            return true;
        // `plur` counts for the article if just numbers stand between them: `[le]5[plur]` is
        // plural, `[le]Axe[plur]` is not. The first number marker met decides.
        if (IsMarker(r, TAG_PLUR))
            return !word;
        if (IsMarker(r, TAG_SING))
            return false;
    }
    return false;
}

TextNoun CTextFixup::GenderAhead(size_t t) const {
    for (size_t r = t + 1; r < m_runs.size() && !IsStop(r); ++r) {
        if (IsMarker(r, TAG_M) || IsMarker(r, TAG_PM))
            return NOUN_M;
        if (IsMarker(r, TAG_F) || IsMarker(r, TAG_PF))
            return NOUN_F;
        if (IsMarker(r, TAG_N) || IsMarker(r, TAG_PN))
            return NOUN_N;
    }
    // Neuter also stands for "no gender marker found". The result is NOUN_M, NOUN_F or NOUN_N,
    // which German uses as a column index.
    return NOUN_N;
}

// Gender and number together (Italian, Spanish): the first gender marker, the last number mark.
TextNoun CTextFixup::NounAhead(size_t t) const {
    bool word = false, plural = false, gendered = false;
    TextNoun gender = NOUN_N;
    for (size_t r = t + 1; r < m_runs.size() && !IsStop(r); ++r) {
        if (m_runs[r].kind == TEXT_RUN_WORD && !(m_text[m_runs[r].first] >= '0' && m_text[m_runs[r].first] <= '9'))
            word = true;
        if (!IsTag(r) || m_runs[r].entry->rule != TEXT_FIX_MARKER)
            continue;
        const TextTagName name = m_runs[r].name;
        if (!gendered && name >= TAG_M && name <= TAG_PN) {
            gendered = true;
            // TAG_M to TAG_PN and TextNoun have the same order, so TAG_PF - TAG_M = 4 = NOUN_PF.
            gender = TextNoun(name - TAG_M);
        }
        if (name == TAG_P)
            plural = true;
        else if (name == TAG_PLUR)
            plural = !word;
        else if (name == TAG_SING)
            plural = false;
    }
    // Adding 3 turns a singular form into its plural, as NOUN_F (1) into NOUN_PF (4). A gender
    // that is already plural is left as it is, even after `sing`.
    if (plural && gender <= NOUN_N)
        gender = TextNoun(gender + NOUN_PM);
    return gender;
}

bool CTextFixup::MarkerAhead(size_t t, TextTagName name) const {
    for (size_t r = t + 1; r < m_runs.size() && !IsStop(r); ++r)
        if (IsMarker(r, name))
            return true;
    return false;
}

void CTextFixup::NextWord(size_t t, wchar_t * c0, wchar_t * c1) const {
    *c0 = *c1 = 0;
    // Unlike the marker searches this does not end at a stop. Tags, mark-up and spaces are passed
    // over until the first word.
    for (size_t r = t + 1; r < m_runs.size(); ++r) {
        if (m_runs[r].kind != TEXT_RUN_WORD)
            continue;
        const TextRun & run = m_runs[r];
        *c0 = StrCharToLower(wchar_t(m_text[run.first]));
        if (run.end - run.first > 1)
            *c1 = StrCharToLower(wchar_t(m_text[run.first + 1]));
        return;
    }
}

void CTextFixup::Put(const wchar_t * text) {
    for (; *text; ++text)
        m_out->Push(uint16_t(*text));
}

// The text between the first and the last double quote of the tag.
void CTextFixup::PutQuoted(const TextRun & run) {
    uint32_t open = run.first;
    // The loop needs a quote in the tag. The callers ensure it, as the three names they handle
    // contain one.
    while (m_text[open] != '"')
        ++open;
    // `end - 2` is the index of the closing quote, so `["]` writes nothing and quotes inside the
    // text are copied.
    for (uint32_t i = open + 1; i < run.end - 2; ++i)
        m_out->Push(m_text[i]);
}

void CTextFixup::DropArticle() {
    // Writes nothing itself; the space that opens the next run is left out by Write. Forms with an
    // apostrophe use it too, after writing the article.
    m_dropSpace = true;
}

void CTextFixup::RemoveWord() {
    // Works on the output and stops at the first other character: "Iron Axe" becomes "Iron ". An
    // empty output is left alone.
    while (!m_out->Empty() && IsWordChar((*m_out)[m_out->Count() - 1]))
        m_out->Truncate(m_out->Count() - 1);
}

wchar_t CTextFixup::LastWritten() const {
    return m_out->Empty() ? 0 : wchar_t((*m_out)[m_out->Count() - 1]);
}

void TextFixup(TextWords * out, const uint16_t * text, uint32_t language, uint32_t gender) {
    ASSERT(out && text && language < 18 && gender <= 1);
    TextContext * context = TextGetContext();
    if (!context->fixup)
        context->fixup = new TextFixupState;
    std::vector<TextRun> & runs = context->fixup->runs;
    // The runs are shared through the context, so a second fix-up must not start on it before the
    // first has cleared them.
    ASSERT(runs.empty());
    out->Truncate(0);
    CTextFixup fixup(runs, out, text, language, gender);
    fixup.Run();
    runs.clear();
}

void TextFixupDestroy(TextContext * context) {
    delete context->fixup;
    // With the pointer reset, a later TextFixup creates the state anew.
    context->fixup = nullptr;
}
