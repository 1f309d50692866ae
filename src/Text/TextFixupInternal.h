// The fix-up stage's work: the text cut into runs and the tags looked up, written out in order.
#pragma once
#include "Const/ConstView.h"
#include "Text/Text.h"

#include <cstdint>
#include <vector>

// Run kinds.
enum : uint8_t {
    TEXT_RUN_TAG = 0,     // "[" to the next "]"
    TEXT_RUN_MARKUP = 1,  // "<" to the next ">"
    TEXT_RUN_WORD = 2,    // digits, ASCII letters, code units from 0xC0
    TEXT_RUN_OTHER = 3,   // separators, run markers, escaped characters
};

// Fix-up tag types of the table.
enum : uint32_t {
    TEXT_FIX_BOUNDARY = 0,
    TEXT_FIX_INSERT = 1,
    TEXT_FIX_GENDER = 2,
    TEXT_FIX_ENDING = 3,
    TEXT_FIX_MARKER = 4,
    TEXT_FIX_ARTICLE = 5,
    TEXT_FIX_PARTICLE = 6,
};

// The tag names the writer tells apart (a name may mean different tags by type and language).
enum TextTagName : uint8_t {
    TAG_OTHER, TAG_B, TAG_LBRACKET, TAG_RBRACKET, TAG_SEP, TAG_NULL, TAG_GENDER_VARIANT, TAG_QUOTE, TAG_PLURAL_VARIANT,
    TAG_M, TAG_F, TAG_N, TAG_PM, TAG_PF, TAG_PN, TAG_P, TAG_PLUR, TAG_SING, TAG_NOSEP, TAG_U, TAG_PROPER,
    TAG_MALE, TAG_FEMALE, TAG_AN, TAG_THE, TAG_S, TAG_UN, TAG_LE, TAG_X, TAG_AL,
    TAG_DER, TAG_DEN, TAG_DEM, TAG_DES, TAG_EIN, TAG_EINEN, TAG_EINEM, TAG_EINES, TAG_E, TAG_EN, TAG_ER,
    TAG_IL, TAG_A, TAG_I, TAG_HI, TAG_UNDERSCORE, TAG_EL, TAG_ES,
    TAG_KO_SUBJECT, TAG_KO_TOPIC, TAG_KO_OBJECT, TAG_KO_AND, TAG_KO_TOWARDS,
};

struct TextRun {
    uint32_t           first;  // index of the first character
    uint32_t           end;    // one past the last
    uint8_t            kind;
    TextTagName        name;
    const ConstFixup * entry;  // tags found in the table
};

// Gender and number of a noun ahead.
enum TextNoun : uint8_t { NOUN_M, NOUN_F, NOUN_N, NOUN_PM, NOUN_PF, NOUN_PN };

class CTextFixup {
public:
    CTextFixup(std::vector<TextRun> & runs, TextWords * out, const uint16_t * text, uint32_t language,
               uint32_t gender);
    void Run();

private:
    void Cut();
    void Look(TextRun & run, bool afterWord);
    void Write(const TextRun & run);
    void Tag(size_t t);
    void Independent(size_t t);
    void Noted(const TextRun & run);

    // The languages' rules (the entry's language).
    void English(size_t t);
    void French(size_t t);
    void German(size_t t);
    void Italian(size_t t);
    void Spanish(size_t t);
    void Korean(size_t t);
    TextTagName RomanceArticle(size_t t, TextTagName definite);

    bool IsTag(size_t r) const;
    bool IsMarker(size_t r, TextTagName name) const;
    bool IsStop(size_t r) const;
    bool PluralAhead(size_t t) const;
    TextNoun GenderAhead(size_t t) const;
    TextNoun NounAhead(size_t t) const;
    bool MarkerAhead(size_t t, TextTagName name) const;
    // The first two characters of the next word, lower-cased (0 where missing).
    void NextWord(size_t t, wchar_t * c0, wchar_t * c1) const;

    void Put(const wchar_t * text);
    void PutQuoted(const TextRun & run);
    void DropArticle();
    void RemoveWord();
    wchar_t LastWritten() const;

    std::vector<TextRun> & m_runs;
    TextWords *            m_out;
    const uint16_t *       m_text;
    uint32_t               m_language;
    uint32_t               m_gender;
    // What the tags written so far say to the tag being written.
    bool                   m_pluralBack = false;
    bool                   m_nosepBack = false;
    bool                   m_dropSpace = false;
    size_t                 m_lastWord = SIZE_MAX;
};

bool TextIsVowel(wchar_t c);
