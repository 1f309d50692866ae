/*
 * Holds two stores that reports draw on: the replaceable texts of the report window, and the extra
 * sections, gathered in one growing string. Printing the sections does not empty them, so they
 * recur in later reports, and the log section asks for their size to leave them room. No lock
 * guards either store, so callers must keep changes apart from use on other threads.
 */
#include "Base/rtl/EdError.h"
#include "Base/rtl/EdReport.h"
#include "Base/rtl/Mem.h"

#include <cstring>
#include <string>

namespace IEdTexts {

const char * const DEFAULTS[OS_CRASH_TEXTS] = {
    "&Send report to Tallomer",
    "Don't send",
    "A serious error has occurred that prevents the program from continuing to run; however, your help can "
    "help prevent this error from occurring in the future by reporting the error to Tallomer. Please press the "
    "send button to report this error.",
    "Your assistance in tracking this error is greatly appreciated, and your email address will not be used for "
    "any purpose other than in relation to this error report.",
    "&Please enter any notes you think might be helpful to solving this problem.",
    "&Include email reply address",
    "Your error log has been sent to Tallomer. Your help is appreciated!",
    "An error prevented your email from being sent to Tallomer!",
    "Cancel send:%u",
    "Sho&w details >>",
};

// The local static is built on the first call, so EdSetText works even from a static initialiser
// that runs before s_textsBuilder.
std::string * Texts() {
    static std::string s_texts[OS_CRASH_TEXTS] = {
        DEFAULTS[0], DEFAULTS[1], DEFAULTS[2], DEFAULTS[3], DEFAULTS[4],
        DEFAULTS[5], DEFAULTS[6], DEFAULTS[7], DEFAULTS[8], DEFAULTS[9],
    };
    return s_texts;
}

// Built at start-up, so that a report never builds them on a broken heap.
const struct TextsBuilder {
    TextsBuilder() { Texts(); }
} s_textsBuilder;

// Sections modules deposit for every later report; grows 256 bytes at a time.
constexpr size_t SECTION_STEP = 256;
struct Sections {
    char * text = nullptr;
    size_t length = 0;
    size_t capacity = 0;
    ~Sections() {
        FREE(text);
        text = nullptr;
        length = capacity = 0;
    }
    void Append(const char part[]) {
        size_t size = std::strlen(part);
        if (length + size + 1 > capacity) {
            // Rounds up to a multiple of 256 with the terminator counted: a length of 250 plus a
            // part of 10 needs 261 bytes and gets 512.
            capacity = (length + size + 1 + SECTION_STEP - 1) / SECTION_STEP * SECTION_STEP;
            text = static_cast<char *>(REALLOC(text, capacity, 0));
        }
        // The extra byte is the terminator, which length leaves out; the next part overwrites it,
        // so the text stays a single string.
        std::memcpy(text + length, part, size + 1);
        length += size;
    }
} s_sections;

} // namespace IEdTexts

void EdSetText(unsigned index, const char text[]) {
    if (index >= OS_CRASH_TEXTS || !text)
        return;
    // The assignment copies the text and may move its storage, so a pointer from EdGetText holds
    // only until that index is set again.
    IEdTexts::Texts()[index] = text;
}

const char * EdGetText(unsigned index) {
    return index < OS_CRASH_TEXTS ? IEdTexts::Texts()[index].c_str() : "";
}

void EdWriteSection(const char title[], const char text[]) {
    auto & sections = IEdTexts::s_sections;
    sections.Append("*--> ");
    sections.Append(title);
    sections.Append(" <--*\r\n");
    sections.Append(text);
    sections.Append("\r\n");
}

size_t EdExtraSectionsSize() {
    return IEdTexts::s_sections.length;
}

void EdReportExtraSections(EdReport * report) {
    // The text is null until the first deposit. Passing it as an argument rather than as the
    // format keeps percent signs in it literal.
    if (IEdTexts::s_sections.text)
        EdReportPrintf(report, "%s", IEdTexts::s_sections.text);
}
