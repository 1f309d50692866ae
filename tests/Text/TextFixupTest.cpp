// Grammatical fix-ups per language: articles, endings, digit groups, gender and plural variants,
// Korean particles, and tags the table does not hold.
#include "Base/rtl/Str.h"
#include "Support/TestText.h"
#include "Text/TextFixup.h"
#include "TextTestSupport.h"

#include <cstdio>

namespace {

// Runs marked-up text through TextFixup and compares the plain text that comes out, with one table
// of cases per language. Fix wraps a text as a literal run, calls TextFixup and strips the
// terminator; Check does this for a whole table with one player gender. The last test calls Fix
// directly, because a tag that cannot be resolved must leave the text as it was and write two log
// lines.
class TextFixupTest : public TextTest {};

// The text as one literal run, fixed up.
std::u16string Fix(uint32_t language, uint32_t gender, const std::u16string & text) {
    // TextFixup reads encoded words, not bare text, so the text needs the literal-run opener, its
    // end word and the string terminator.
    std::vector<uint16_t> input = {TEXT_CONCAT_LITERAL};
    input.insert(input.end(), text.begin(), text.end());
    input.push_back(TEXT_TERM_INTERMEDIATE);
    input.push_back(0);
    TextWords out;
    TextFixup(&out, input.data(), language, gender);
    EXPECT_EQ(out[out.Count() - 1], 0);
    return std::u16string(out.begin(), out.end() - 1);
}

struct Case {
    uint32_t             language;
    const char16_t *     input;
    const char16_t *     expected;
};

void Check(const std::vector<Case> & cases, uint32_t gender = 0) {
    for (const Case & c : cases) {
        SCOPED_TRACE(TestNarrow(std::wstring(c.input, c.input + std::char_traits<char16_t>::length(c.input))));
        EXPECT_EQ(Fix(c.language, gender, c.input), c.expected);
    }
}

TEST_F(TextFixupTest, English) {
    // [plur] and [sing] set the number that later endings follow. A quoted ending replaces the
    // whole word, so mouse becomes mice. [u] and [proper] remove the article together with its
    // space. [nosep] works only directly before the number: with a space between them the comma
    // stays. "8-ball" takes "an" because eight starts with a vowel sound, and an article with
    // nothing after it shows both forms, "a(n)".
    Check({
        {0, u"[an] [u]water", u"water"},
        {0, u"[an] 8-ball", u"an 8-ball"},
        {0, u"[an] Apple", u"an Apple"},
        {0, u"[an] pear", u"a pear"},
        {0, u"buy [an]", u"buy a(n)"},
        {0, u"[the] [proper]Quennmarsh", u"Quennmarsh"},
        {0, u"[the] sword", u"the sword"},
        {0, u"3[plur] sword[s]", u"3 swords"},
        {0, u"1[sing] sword[s]", u"1 sword"},
        {0, u"[pm]3 sword[s] and [an] axe[s]", u"3 swords and an axe"},
        {0, u"1[sep]000[plur]", u"1,000"},
        {0, u"[nosep]1[sep]000[plur]", u"1000"},
        {0, u"[nosep] 1[sep]000[plur]", u" 1,000"},
        {0, u"2[plur] mouse[\"mice\"]", u"2 mice"},
        {0, u"1[sing] mouse[\"mice\"]", u"1 mouse"},
        {0, u"2[plur] child[pl:\"children\"]", u"2 children"},
        {0, u"[lbracket]x[rbracket][null][b]", u"[x]"},
        {0, u"\\[an\\] \\\\", u"[an] \\"},
        {0, u"<c=#fff>[an] egg</c>", u"<c=#fff>an egg</c>"},
    });
}

TEST_F(TextFixupTest, GenderVariantsFollowThePlayerOrTheTextsMarker) {
    Check({{0, u"actor[f:\"actress\"]", u"actor"}, {0, u"[female]actor[f:\"actress\"]", u"actress"}}, 0);
    // With player gender 1 the text's own marker still wins, even when it stands after the word it
    // governs. Of two markers the first one counts.
    Check({{0, u"actor[f:\"actress\"]", u"actress"}, {0, u"actor[f:\"actress\"] [male]", u"actor "},
           {0, u"[male][female]actor[f:\"actress\"]", u"actor"}}, 1);
}

TEST_F(TextFixupTest, German) {
    // The tag names the case and the noun's marker the gender, so [dem] gives "der" before [f]. A
    // plural count overrides the gender: [dem] 2[plur] [m] gives "den". [ein] vanishes before a
    // plural, and before a proper name [eines] turns into the definite "des".
    Check({
        {3, u"1[sep]000[plur]", u"1.000"},
        {3, u"3[plur] Schwert[er]", u"3 Schwerter"},
        {3, u"1[sing] Schwert[er]", u"1 Schwert"},
        {3, u"[der] [f]Axt", u"die Axt"},
        {3, u"[der] [m]Hammer", u"der Hammer"},
        {3, u"[des] [n]Schwert[e]s", u"des Schwerts"},
        {3, u"[dem] [f]Axt", u"der Axt"},
        {3, u"[der] [pf]\u00C4xte", u"die \u00C4xte"},
        {3, u"[ein] [pf]\u00C4xte", u"\u00C4xte"},
        {3, u"[einen] [m]Hammer", u"einen Hammer"},
        {3, u"[eines] [proper][m]Vondrel", u"des Vondrel"},
        {3, u"[den] [u]Gold", u"Gold"},
        {3, u"[dem] 2[plur] [m]Hammer", u"den 2 Hammer"},
    });
}

TEST_F(TextFixupTest, French) {
    // Before a vowel the article becomes l' and takes the space with it, while the h of "hache"
    // counts as a consonant. Without a gender marker both forms appear, as in "le(la)". [al]
    // exchanges the ending, cheval to chevaux, where [s] and [x] only add a letter.
    Check({
        {2, u"[le] [m]arc", u"l'arc"},
        {2, u"[le] [f]arme", u"l'arme"},
        {2, u"[le] [m]bouclier", u"le bouclier"},
        {2, u"[le] [f]hache", u"la hache"},
        {2, u"[le] bouclier", u"le(la) bouclier"},
        {2, u"[le] [pm]arcs", u"les arcs"},
        {2, u"[un] 2[plur] [m]arcs", u"des 2 arcs"},
        {2, u"[un] [f]hache", u"une hache"},
        {2, u"[un] [m]arc", u"un arc"},
        {2, u"[un] arc", u"un(e) arc"},
        {2, u"[un] [proper][f]Marie", u"la Marie"},
        {2, u"[un] [u]eau", u"eau"},
        {2, u"2[plur] cheval[al]", u"2 chevaux"},
        {2, u"1[sing] cheval[al]", u"1 cheval"},
        {2, u"2[plur] arc[s]", u"2 arcs"},
        {2, u"2[plur] jeu[x]", u"2 jeux"},
        {2, u"1[sep]000[plur]", u"1.000"},
    });
}

TEST_F(TextFixupTest, Italian) {
    // The article depends on the sound that follows as well as on gender: "lo" before s with a
    // consonant or i with a vowel, "l'" before other vowels. Plural endings replace a final vowel,
    // so arco[hi] gives archi. [_] only removes it (bici to bic), and "bar", which has none, stays
    // as it is.
    Check({
        {4, u"[il] [m]scudo", u"lo scudo"},
        {4, u"[il] [pm]archi", u"gli archi"},
        {4, u"[il] [m]arco", u"l'arco"},
        {4, u"[il] [f]spada", u"la spada"},
        {4, u"[il] [m]martello", u"il martello"},
        {4, u"[il] [pm]martelli", u"i martelli"},
        {4, u"[il] [m]ieri", u"lo ieri"},
        {4, u"[il] [pf]spade", u"le spade"},
        {4, u"[un] [f]ascia", u"un'ascia"},
        {4, u"[un] [m]scudo", u"uno scudo"},
        {4, u"[un] [m]gnomo", u"uno gnomo"},
        {4, u"[un] [pm]martelli", u"dei martelli"},
        {4, u"[un] [pf]spade", u"delle spade"},
        {4, u"[un] [m]2[plur] archi", u"dei 2 archi"},
        {4, u"[un] [proper][m]Marco", u"il Marco"},
        {4, u"[un]", u""},
        {4, u"2[plur] spada[e]", u"2 spade"},
        {4, u"2[plur] arco[hi]", u"2 archi"},
        {4, u"2[plur] uovo[a]", u"2 uova"},
        {4, u"2[plur] bici[_]", u"2 bic"},
        {4, u"2[plur] bar[e]", u"2 bar"},
    });
}

TEST_F(TextFixupTest, Spanish) {
    // Without a marker the masculine form is used, not a double form as in French.
    Check({
        {5, u"[el] [f]espada", u"la espada"},
        {5, u"[el] [m]arco", u"el arco"},
        {5, u"[el] [pf]espadas", u"las espadas"},
        {5, u"[el] arco", u"el arco"},
        {5, u"[un] [pm]arcos", u"unos arcos"},
        {5, u"[un] [f]2[plur] espadas", u"unas 2 espadas"},
        {5, u"[un] [proper][m]Juan", u"el Juan"},
        {5, u"[un] [u]agua", u"agua"},
        {5, u"2[plur] arco[s]", u"2 arcos"},
        {5, u"2[plur] flor[es]", u"2 flores"},
        {5, u"1[sep]000[plur]", u"1.000"},
    });
}

TEST_F(TextFixupTest, KoreanParticlesFollowTheLastSound) {
    // The first form in a tag follows a final consonant, the second a vowel. U+AC80 is 128 places
    // into the Hangul syllables, and 128 % 28 = 16 means it has a final; U+B098 is 1176 places in,
    // and 1176 % 28 = 0 means none. Digits go by their Korean reading, even across a space. After
    // Latin letters or at the start of the text both forms are shown.
    Check({
        {1, u"\uAC80[\uC774\uAC00]", u"\uAC80\uC774"},
        {1, u"\uB098[\uC774\uAC00]", u"\uB098\uAC00"},
        {1, u"Bow[\uC744\uB97C]", u"Bow\uC744(\uB97C)"},
        {1, u"3[plur][\uC73C\uB85C\uB85C]", u"3\uC73C\uB85C"},
        {1, u"2[plur] [\uC73C\uB85C\uB85C]", u"2 \uB85C"},
        {1, u"[\uC740\uB294]", u"\uC740(\uB294)"},
        {1, u"\uB098[\uACFC\uC640]", u"\uB098\uC640"},
        {1, u"1[sep]000[plur]", u"1,000"},
    });
}

TEST_F(TextFixupTest, OtherLanguagesFallBackToEnglishTags) {
    Check({{7, u"[an] apple", u"an apple"}, {3, u"[the] Ding", u"the Ding"}, {7, u"1[sep]000[plur]", u"1,000"}});
}

TEST_F(TextFixupTest, AnUnknownTagIsLoggedAndKept) {
    struct Unknown {
        uint32_t         language;
        const char16_t * input;
        const char *     first;
    };
    // The third string is a printf format whose %u takes the hash. The long tag is logged with its
    // first 14 letters only.
    const Unknown cases[] = {
        {0, u"[zz] x", "Invalid text fixup [zz] hash %u language 0 position 1"},
        {3, u"word[un]", "Invalid text fixup [un] hash %u language 3 position 0"},
        {0, u"word[m]", "Invalid text fixup [m] hash %u language 0 position 0"},
        {0, u"[verylongtagname12345]", "Invalid text fixup [verylongtagnam hash %u language 0 position 1"},
    };
    for (const Unknown & c : cases) {
        SCOPED_TRACE(c.first);
        CTextLogLines log;
        EXPECT_EQ(Fix(c.language, 0, c.input), c.input);
        ASSERT_EQ(log.Lines().size(), 2u);
        const std::u16string text = c.input;
        // The hash covers the full name between the brackets, also where the log cuts it: for
        // "word[un]" these are the two units from index 5.
        const std::u16string name = text.substr(text.find(u'[') + 1, text.find(u']') - text.find(u'[') - 1);
        char expected[128];
        std::snprintf(expected, sizeof(expected), c.first,
                      StrHashIW(reinterpret_cast<const wchar_t *>(name.c_str()), name.size()));
        EXPECT_EQ(log.Lines()[0], expected);
        EXPECT_EQ(log.Lines()[1].rfind("in text string \"", 0), 0u);
    }
}

} // namespace
