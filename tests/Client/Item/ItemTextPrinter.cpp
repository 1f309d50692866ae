/*
 * Turns an encoded item text, a run of 16-bit words, into one readable line. The entry point hands
 * its pointer to a reader that walks the items up to an end word and calls itself for texts nested
 * in parameters. The helpers share that one read position by reference, and each leaves it just
 * past what it consumed, so reads must follow the order of the encoding.
 */
#include "ItemTextPrinter.h"
#include "Text/Text.h"

namespace {

uint64_t ReadNumber(const uint16_t *& p) {
    uint64_t value = 0;
    uint16_t word;
    do {
        word = *p++;
        // Each word is one digit in base TEXT_WORD_VALUE_RANGE, highest first, stored with
        // TEXT_WORD_VALUE_BASE added.
        value = value * TEXT_WORD_VALUE_RANGE + (word & 0x7FFF) - TEXT_WORD_VALUE_BASE;
    } while (word & TEXT_WORD_BIT_MORE);
    return value;
}

// Literal text in quotes.
void Chars(const uint16_t *& p, std::string * out) {
    out->push_back('"');
    while (*p != TEXT_TERM_INTERMEDIATE)
        out->push_back(char(*p++));
    out->push_back('"');
    ++p;
}

// Items up to the terminator (0 at the top, 1 in a nested body), which is consumed.
std::string Items(const uint16_t *& p, uint16_t end) {
    std::string out;
    while (*p != end) {
        if (*p == TEXT_SEPARATOR) {
            out += " + ";
            ++p;
        } else if (*p == TEXT_CONCAT_LITERAL) {
            ++p;
            Chars(p, &out);
        } else {
            out += std::to_string(ReadNumber(p));
            if (*p & TEXT_WORD_BIT_MORE)
                out.append("x").append(std::to_string(ReadNumber(p)));
            // Also records whether a parameter was printed: a comma here after the loop means a
            // bracket needs closing.
            const char * open = "(";
            while (*p > TEXT_WORD_VALUE_BASE && *p <= TEXT_WORD_VALUE_BASE + TEXT_PARAM_LAST) {
                const uint32_t kind = *p++ - TEXT_WORD_VALUE_BASE;
                out.append(open).append(std::to_string(kind)).append(":");
                open = ",";
                if (kind >= TEXT_PARAM_TEXT1 && kind < TEXT_PARAM_PLAYER1)
                    out.append("[").append(Items(p, TEXT_TERM_INTERMEDIATE)).append("]");
                else if (kind >= TEXT_PARAM_STR1 && kind < TEXT_PARAM_TEXT1)
                    Chars(p, &out);
                else
                    out += std::to_string(ReadNumber(p));
            }
            if (*open == ',')
                out += ")";
        }
    }
    ++p;
    return out;
}

} // namespace

std::string ItemPrint(const uint16_t * text) {
    if (!text)
        return "null";
    return Items(text, TEXT_WORD_END);
}
