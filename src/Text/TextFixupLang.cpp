// The fix-up rules of each language: articles, plural endings and Korean particles.
#include "Base/rtl/Str.h"
#include "Text/TextFixupInternal.h"

namespace IText {

// Article texts by noun form (m, f, n, pm, pf, pn); null drops the article.
struct ArticleForms {
    TextTagName     name;
    const wchar_t * forms[4];  // masculine, feminine, neuter, plural
};

// The rows must follow the enum from TAG_DER to TAG_EINES, because German uses `name - TAG_DER` as
// the index. The indefinite rows repeat the case order of the definite ones four rows earlier.
constexpr ArticleForms GERMAN[] = {
    {TAG_DER, {L"der", L"die", L"das", L"die"}},     {TAG_DEN, {L"den", L"die", L"das", L"die"}},
    {TAG_DEM, {L"dem", L"der", L"dem", L"den"}},     {TAG_DES, {L"des", L"der", L"des", L"der"}},
    {TAG_EIN, {L"ein", L"eine", L"ein", nullptr}},   {TAG_EINEN, {L"einen", L"eine", L"ein", nullptr}},
    {TAG_EINEM, {L"einem", L"einer", L"einem", nullptr}}, {TAG_EINES, {L"eines", L"einer", L"eines", nullptr}},
};

bool IsEnglishVowel(wchar_t c) {
    // The choice goes by the written character. The digit 8 is included because "eight" begins
    // with a vowel.
    return c && StrChrW(L"aeiou8", c);
}

// Italian classes of the next word.
enum ItalianClass { IT_NONE, IT_VOWEL, IT_IMPURE, IT_CONSONANT };

ItalianClass ItalianClassOf(wchar_t c0, wchar_t c1) {
    if (!c0)
        return IT_NONE;
    const bool iLike = c0 == L'i' || c0 == L'\u00EC' || c0 == L'\u00EF';
    // Tested before the plain vowels, or "iato" would count as IT_VOWEL. The check of `c1` keeps a
    // lone "s" out, since 0 is not a vowel either.
    if ((iLike && TextIsVowel(c1)) || (c0 == L'g' && c1 == L'n') || (c0 == L'p' && (c1 == L'n' || c1 == L's')) ||
        (c0 == L's' && c1 && !TextIsVowel(c1)) || c0 == L'x' || c0 == L'z')
        return IT_IMPURE;
    // "h" and "y" take the same forms as a vowel, as in "l'hotel". Digits and other characters
    // fall through to IT_CONSONANT.
    if (TextIsVowel(c0) || c0 == L'h' || c0 == L'y')
        return IT_VOWEL;
    return IT_CONSONANT;
}

// A Hangul syllable with a final consonant, or a digit read with one.
enum KoreanForm { KO_FIRST, KO_SECOND, KO_COMBINED };

KoreanForm KoreanFormOf(wchar_t last) {
    if (last >= 0xAC00 && last <= 0xD7A3)
        return (last - 0xAC00) % 28 ? KO_FIRST : KO_SECOND;
    if (last >= L'0' && last <= L'9')
        return StrChrW(L"013678", last) ? KO_FIRST : KO_SECOND;
    // Latin letters, and the 0 passed when there is no word, give the form that shows both
    // variants.
    return KO_COMBINED;
}

} // namespace IText

using namespace IText;

void CTextFixup::English(size_t t) {
    const TextTagName name = m_runs[t].name;
    if (name == TAG_AN || name == TAG_THE) {
        // These markers leave the noun without an article, and the space after the tag goes with
        // it.
        if (MarkerAhead(t, TAG_U) || MarkerAhead(t, TAG_PROPER))
            return DropArticle();
        if (name == TAG_THE)
            return Put(L"the");
        wchar_t c0, c1;
        NextWord(t, &c0, &c1);
        // Without a next word the choice is open, so both forms are shown.
        Put(!c0 ? L"a(n)" : IsEnglishVowel(c0) ? L"an" : L"a");
    } else if (name == TAG_S && m_pluralBack) {
        Put(L"s");
    }
}

// `u` ahead drops the article (TAG_OTHER); `proper` ahead makes the indefinite one definite.
TextTagName CTextFixup::RomanceArticle(size_t t, TextTagName definite) {
    if (MarkerAhead(t, TAG_U)) {
        DropArticle();
        return TAG_OTHER;
    }
    const TextTagName name = m_runs[t].name;
    // A proper noun turns `un` into the caller's definite article; a definite tag passes through
    // unchanged.
    return name == TAG_UN && MarkerAhead(t, TAG_PROPER) ? definite : name;
}

void CTextFixup::French(size_t t) {
    TextTagName name = m_runs[t].name;
    if (name == TAG_UN || name == TAG_LE) {
        name = RomanceArticle(t, TAG_LE);
        if (name == TAG_OTHER)
            return;
        // The plural is settled first because "des" and "les" depend neither on gender nor on the
        // next letter.
        if (PluralAhead(t))
            return Put(name == TAG_UN ? L"des" : L"les");
        const TextNoun noun = GenderAhead(t);
        if (name == TAG_UN)
            return Put(noun == NOUN_M ? L"un" : noun == NOUN_F ? L"une" : L"un(e)");
        wchar_t c0, c1;
        NextWord(t, &c0, &c1);
        // Elision comes before the gender, which "l'" does not show. DropArticle then removes the
        // space, so "l'" and " eau" join as "l'eau".
        if (c0 && StrChrW(L"aeiouy", c0)) {
            Put(L"l'");
            return DropArticle();
        }
        Put(noun == NOUN_M ? L"le" : noun == NOUN_F ? L"la" : L"le(la)");
    } else if (m_pluralBack) {
        if (name == TAG_S)
            Put(L"s");
        else if (name == TAG_X)
            Put(L"x");
        else if (name == TAG_AL && LastWritten() == L'l') {
            m_out->Truncate(m_out->Count() - 1);
            Put(L"ux");
        }
    }
}

void CTextFixup::German(size_t t) {
    TextTagName name = m_runs[t].name;
    for (const ArticleForms & article : GERMAN) {
        if (article.name != name)
            continue;
        if (MarkerAhead(t, TAG_U))
            return DropArticle();
        if (name >= TAG_EIN && MarkerAhead(t, TAG_PROPER))
            name = TextTagName(name - (TAG_EIN - TAG_DER));
        const ArticleForms & forms = GERMAN[name - TAG_DER];
        // Column 3 is the plural; the others match NOUN_M, NOUN_F and NOUN_N. The indefinite rows
        // have null there, which drops the article.
        const wchar_t * text = PluralAhead(t) ? forms.forms[3] : forms.forms[GenderAhead(t)];
        if (!text)
            return DropArticle();
        return Put(text);
    }
    // What is left are endings, which are added just after a plural marker.
    if (!m_pluralBack)
        return;
    switch (name) {
    case TAG_E: Put(L"e"); break;
    case TAG_S: Put(L"s"); break;
    case TAG_EN: Put(L"en"); break;
    case TAG_ER: Put(L"er"); break;
    case TAG_N: Put(L"n"); break;
    default: break;
    }
}

void CTextFixup::Italian(size_t t) {
    TextTagName name = m_runs[t].name;
    if (name == TAG_UN || name == TAG_IL) {
        name = RomanceArticle(t, TAG_IL);
        if (name == TAG_OTHER)
            return;
        wchar_t c0, c1;
        NextWord(t, &c0, &c1);
        const ItalianClass cls = ItalianClassOf(c0, c1);
        // The form depends on the next word, so without one nothing is written. The return also
        // keeps the row index below from becoming negative.
        if (cls == IT_NONE)
            return;
        // Columns m, f, pm, pf, neuter or pn; an apostrophe form drops the space after it.
        static const wchar_t * const UN[3][5] = {
            {L"un", L"un'", L"degli", L"delle", L"un"},
            {L"uno", L"una", L"degli", L"delle", L"uno"},
            {L"un", L"una", L"dei", L"delle", L"un"},
        };
        static const wchar_t * const IL[3][5] = {
            {L"l'", L"l'", L"gli", L"le", L"l'"},
            {L"lo", L"la", L"gli", L"le", L"lo"},
            {L"il", L"la", L"i", L"le", L"il"},
        };
        const TextNoun noun = NounAhead(t);
        const int column = noun == NOUN_M ? 0 : noun == NOUN_F ? 1 : noun == NOUN_PM ? 2 : noun == NOUN_PF ? 3 : 4;
        // The rows are vowel, impure and consonant, in the order of ItalianClass. A masculine
        // singular "scudo" is impure and gets "uno" or "lo".
        const wchar_t * text = (name == TAG_UN ? UN : IL)[cls - IT_VOWEL][column];
        Put(text);
        if (text[StrLenW(text) - 1] == L'\'')
            DropArticle();
        return;
    }
    const wchar_t last = LastWritten();
    // An ending replaces the vowel written last. Requiring one also ensures that there is a
    // character to cut.
    if (!m_pluralBack || !TextIsVowel(last))
        return;
    // The underscore has an empty ending, which just removes the vowel; null means that the tag is
    // no ending. With `hi`, "fuoco" loses its "o" and becomes "fuochi".
    const wchar_t * ending = name == TAG_E ? L"e" : name == TAG_A ? L"a" : name == TAG_I ? L"i"
                           : name == TAG_HI ? L"hi" : name == TAG_UNDERSCORE ? L"" : nullptr;
    if (!ending)
        return;
    m_out->Truncate(m_out->Count() - 1);
    Put(ending);
}

void CTextFixup::Spanish(size_t t) {
    TextTagName name = m_runs[t].name;
    if (name == TAG_UN || name == TAG_EL) {
        name = RomanceArticle(t, TAG_EL);
        if (name == TAG_OTHER)
            return;
        static const wchar_t * const UN[] = {L"un", L"una", L"un", L"unos", L"unas", L"un"};
        static const wchar_t * const EL[] = {L"el", L"la", L"el", L"los", L"las", L"el"};
        // Both arrays have one form for each TextNoun value, in its order; the neuter ones repeat
        // the masculine singular.
        return Put((name == TAG_UN ? UN : EL)[NounAhead(t)]);
    }
    // Spanish endings are added to the word as it stands, without cutting a letter.
    if (m_pluralBack && name == TAG_S)
        Put(L"s");
    else if (m_pluralBack && name == TAG_ES)
        Put(L"es");
}

void CTextFixup::Korean(size_t t) {
    static const wchar_t * const FORMS[][3] = {
        {L"\uC774", L"\uAC00", L"\uC774(\uAC00)"},
        {L"\uC740", L"\uB294", L"\uC740(\uB294)"},
        {L"\uC744", L"\uB97C", L"\uC744(\uB97C)"},
        {L"\uACFC", L"\uC640", L"\uACFC(\uC640)"},
        {L"\uC73C\uB85C", L"\uB85C", L"(\uC73C)\uB85C"},
    };
    const TextTagName name = m_runs[t].name;
    // The particles are the last names of the enum, so one comparison excludes the others and the
    // difference below gives the row of FORMS.
    if (name < TAG_KO_SUBJECT)
        return;
    // The last character comes from the source run, not from the output, so mark-up and spaces
    // written since do not matter. SIZE_MAX means that no word has come yet.
    const wchar_t last = m_lastWord == SIZE_MAX ? 0 : wchar_t(m_text[m_runs[m_lastWord].end - 1]);
    Put(FORMS[name - TAG_KO_SUBJECT][KoreanFormOf(last)]);
}
