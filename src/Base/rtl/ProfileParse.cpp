/*
 * Turns one ini-like UTF-16 text into ProfileSetValue calls with a state machine. Run walks the
 * characters after the leading mark and Step switches between white space, comments, headers, keys
 * and values, leaving the quoting and trimming of values to StepValue. Each item is stored as soon
 * as it is complete, so a repeated section or key adds to or overwrites what is already in the
 * profile. Keys before the first header go to a section with an empty name.
 */
#include "Base/rtl/Log.h"
#include "Base/rtl/Profile.h"

#include <string>

namespace IProfileParse {

constexpr wchar_t BOM = 0xFEFF;

bool IsSpace(wchar_t ch) {
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}

bool IsLineEnd(wchar_t ch) {
    return ch == '\r' || ch == '\n';
}

enum State { BETWEEN, COMMENT, SECTION, KEY, VALUE };

class CParser {
public:
    CParser(HProfile profile, const wchar_t text[], size_t chars) : m_profile(profile), m_text(text), m_chars(chars) {}

    void Run() {
        // Starting at 1 skips the mark and lets IsCommentStart look one character back.
        for (m_at = 1; m_at < m_chars; ++m_at)
            Step(m_text[m_at]);
        // The text may end without a line end. An open value is still stored, but an unfinished
        // header or a key without "=" is dropped.
        if (m_state == VALUE)
            EndValue(false);
    }

private:
    // ";" starts a comment only after white space (or at the very start).
    bool IsCommentStart(wchar_t ch) const {
        // So a;b is one value, while a ;b is the value a and a comment.
        wchar_t before = m_text[m_at - 1];
        return ch == ';' && (before == BOM || IsSpace(before));
    }

    void Step(wchar_t ch) {
        switch (m_state) {
        case BETWEEN:
            if (IsCommentStart(ch)) {
                m_state = COMMENT;
            } else if (ch == '[') {
                m_name.clear();
                m_state = SECTION;
            } else if (!IsSpace(ch)) {
                m_key.assign(1, ch);
                m_state = KEY;
            }
            break;
        case COMMENT:
            if (IsLineEnd(ch))
                m_state = BETWEEN;
            break;
        case SECTION:
            if (ch == ']' || IsLineEnd(ch)) {
                // A line end closes the header just as "]" does. The keys that follow belong to
                // this section until the next header.
                m_section = m_name;
                ProfileSetValue(m_profile, m_section.c_str(), nullptr, nullptr, 0);
                m_state = BETWEEN;
            } else {
                m_name.push_back(ch);
            }
            break;
        case KEY:
            if (ch == '=') {
                // Only the end needs trimming, as BETWEEN has skipped leading white space; spaces
                // inside the key stay.
                while (!m_key.empty() && IsSpace(m_key.back()))
                    m_key.pop_back();
                BeginValues();
            } else if (IsLineEnd(ch)) {
                m_state = BETWEEN;
            } else if (IsCommentStart(ch)) {
                m_state = COMMENT;
            } else {
                m_key.push_back(ch);
            }
            break;
        case VALUE:
            StepValue(ch);
            break;
        }
    }

    // The key exists from its "=" on, even with no value after it.
    void BeginValues() {
        ProfileSetValue(m_profile, m_section.c_str(), m_key.c_str(), nullptr, 0);
        m_index = 0;
        StartValue();
        m_state = VALUE;
    }

    void StartValue() {
        m_value.clear();
        m_kept = 0;
        m_started = false;
        m_quoted = false;
    }

    // Quotes can open and close anywhere in a value, so a" b "c reads as a b c. Between them,
    // commas, semicolons and line ends are plain text.
    void StepValue(wchar_t ch) {
        if (m_quoted) {
            if (ch != '"')
                Keep(ch);
            else if (m_at + 1 < m_chars && m_text[m_at + 1] == '"')
                Keep(m_text[++m_at]);  // a doubled quote is one quote character
            else
                m_quoted = false;
        } else if (ch == '"') {
            m_quoted = true;
            m_started = true;
        } else if (ch == ',') {
            EndValue(true);
            StartValue();
        } else if (IsLineEnd(ch) || IsCommentStart(ch)) {
            EndValue(false);
            m_state = IsLineEnd(ch) ? BETWEEN : COMMENT;
        } else if (!IsSpace(ch) || m_started) {
            // White space is added at once but counts only when something follows it. For "a b"
            // and two spaces, m_value has 5 characters and m_kept is 3, so EndValue cuts it back
            // to "a b".
            m_value.push_back(ch);
            m_started = true;
            if (!IsSpace(ch))
                m_kept = m_value.size();
        }
    }

    // Quoted characters, line ends included, are kept as they are and never trimmed.
    void Keep(wchar_t ch) {
        m_value.push_back(ch);
        m_kept = m_value.size();
        m_started = true;
    }

    // A comma stores even an empty value; the last one only when it was begun.
    void EndValue(bool always) {
        // So k=a, stores one value, but k=a,"" stores two, because the opening quote sets
        // m_started.
        if (!always && !m_started)
            return;
        m_value.resize(m_kept);
        ProfileSetValue(m_profile, m_section.c_str(), m_key.c_str(), m_value.c_str(), m_index++);
    }

    HProfile        m_profile;
    const wchar_t * m_text;
    size_t          m_chars;
    size_t          m_at = 0;
    State           m_state = BETWEEN;
    std::wstring    m_section;
    std::wstring    m_name;
    std::wstring    m_key;
    std::wstring    m_value;
    size_t          m_kept = 0;  // length without trailing unquoted white space
    bool            m_started = false;
    bool            m_quoted = false;
    uint32_t        m_index = 0;
};

}  // namespace IProfileParse

void ProfileParseText(HProfile profile, const wchar_t text[], size_t chars) {
    ASSERT(text || !chars);
    // The length is tested first, since text may be null when it is zero.
    if (!chars || text[0] != IProfileParse::BOM) {
        LogPrintA(LOG_LEVEL_ERROR, "Profile: Invalid unicode file");
        return;
    }
    IProfileParse::CParser(profile, text, chars).Run();
}
