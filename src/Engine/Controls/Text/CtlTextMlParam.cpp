// Tag parameters and their values: every fault is logged with the text where it was found and
// parsing goes on.
#include "Engine/Controls/Text/CtlTextMl.h"
#include "Engine/Controls/Text/CtlTextMlParse.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"

#include <algorithm>
#include <cstdarg>

namespace ICtlTextMl {
namespace {

// Units of a "@colour" or "$style" name that are kept.
constexpr size_t NAME_UNITS = 79;

// How a parameter's value is written. It picks the message for a value that fails; the parser
// itself is chosen by parameter number in ConvertParamSeries.
enum class Kind { Align, Pair, Unsigned, Color, Text };

// Indexed by the number ParamTable gives, so the entries must stay in the order of the parameter
// numbers.
constexpr Kind KINDS[CtlTextMl::PARAM_COUNT] = {
    Kind::Align, Kind::Pair, Kind::Unsigned, Kind::Unsigned, Kind::Color, Kind::Pair,
    Kind::Color, Kind::Unsigned, Kind::Pair, Kind::Pair, Kind::Unsigned, Kind::Text,
};

const wchar_t * FailureMessage(Kind kind) {
    switch (kind) {
        case Kind::Align:
            return L"CtlTextMl::ConvertParamSeries() ERROR: Unknown alignment name detected. Context: \"%ls\".";
        case Kind::Color:
            return L"CtlTextMl::ConvertParamSeries() ERROR: Invalid color detected. Context: \"%ls\".";
        case Kind::Pair:
            return L"CtlTextMl::ConvertParamSeries() ERROR: Invalid coordinate format detected. Context: \"%ls\".";
        case Kind::Unsigned:
            return L"CtlTextMl::ConvertParamSeries() ERROR: Invalid unsigned integer detected. Context: \"%ls\".";
        case Kind::Text:
            break;
    }
    return L"CtlTextMl::ConvertParamSeries() ERROR: Invalid text param. Context: \"%ls\".";
}

// Gives -1 for anything else, the terminating zero included, so loops over digits stop at the end
// of the text by themselves.
int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// A "@" or "$" name: up to a space, ">" or the end, of which NAME_UNITS are kept.
const wchar_t * ReadName(const wchar_t text[], wchar_t name[NAME_UNITS + 1]) {
    size_t kept = 0;
    for (; *text && *text != L' ' && *text != L'>'; ++text) {
        // A longer name is cut but still read to its end, so the caller goes on after the whole
        // name.
        if (kept < NAME_UNITS)
            name[kept++] = *text;
    }
    name[kept] = 0;
    return text;
}

// Everything up to the next ">" (which must come), of which the first units fill the buffer.
const wchar_t * ReadText(const wchar_t text[], wchar_t out[ML_TEXT_UNITS]) {
    // Spaces belong to the value, so a text parameter swallows whatever follows it in the tag and
    // has to come last.
    size_t kept = 0;
    for (; *text && *text != L'>'; ++text) {
        if (kept < ML_TEXT_UNITS - 1)
            out[kept++] = *text;
    }
    out[kept] = 0;
    return *text ? text : nullptr;
}

// Moves only its own copy of the pointer; after a failure the caller still stands at the value and
// can skip it.
const wchar_t * ReadAlign(const wchar_t text[], uint32_t * value) {
    int32_t found;
    if (!TokenTableMatch(&AlignTable(), &text, &found))
        return nullptr;
    *value = uint32_t(found);
    return text;
}

// Stops at ">" as well, so skipping a bad parameter cannot run out of its tag.
const wchar_t * SkipToSpace(const wchar_t text[]) {
    while (*text && *text != L'>' && !IsSpace(*text))
        ++text;
    return text;
}

} // namespace

void Log(const wchar_t format[], const wchar_t context[], ...) {
    // The context goes in as it stands (a "%" in it stays a "%"), after the numbers of the
    // message's head; a long context is cut with the line instead of failing the format.
    const wchar_t * mark = StrStrW(format, L"%ls");
    ASSERT(mark);
    wchar_t head[LOG_TEXT_CHARS];
    // The head is the format up to the "%ls", and the one unit more is for the terminator. Only
    // this part is formatted, so it must hold all the number fields.
    StrCopyW(head, format, std::min<size_t>(size_t(mark - format) + 1, LOG_TEXT_CHARS));
    wchar_t line[LOG_TEXT_CHARS];
    va_list args;
    va_start(args, context);
    size_t length = StrPrintfVW(line, LOG_TEXT_CHARS, head, args);
    va_end(args);
    // Adds the context and then whatever the format has after its three units of "%ls", keeping
    // one unit free for the terminator.
    for (const wchar_t * part : {context, mark + 3}) {
        for (; *part && length < LOG_TEXT_CHARS - 1; ++part)
            line[length++] = *part;
    }
    line[length] = 0;
    // The whole line is searched, so the closing quote and full stop of the format are dropped
    // whenever the context has a ">".
    if (const wchar_t * close = StrChrW(line, L'>', LOG_TEXT_CHARS))
        line[close - line + 1] = 0;
    LogPrintW(LOG_LEVEL_ERROR, L"%ls", line);
}

bool MatchTag(const wchar_t ** text, uint32_t * code) {
    const wchar_t * start = *text;
    int32_t found;
    if (TokenTableMatch(&TagTable(), text, &found)) {
        *code = uint32_t(found);
        return true;
    }
    Log(L"CtlTextMl::Markup() ERROR: Invalid tag name detected. Context: \"%ls\".", start);
    // Stays on the ">" itself; ReadTag steps over it, and the bad tag leaves nothing in the
    // output.
    while (**text && **text != L'>')
        ++*text;
    *code = ML_TAG_NONE;
    return false;
}

} // namespace ICtlTextMl

namespace CtlTextMl {

// Reads one number and returns the place after it, or null. It takes "#" with six hex digits, "@"
// with a colour name, "$" with a text style name, "0x" with hex digits, or plain decimal digits.
// There is no sign, so "-5" fails, and after a failure the value is UINT32_MAX.
const wchar_t * ConvertParamUnsigned(const wchar_t text[], uint32_t * value, bool warnSeparator) {
    using namespace ICtlTextMl;
    *value = UINT32_MAX;
    if (text[0] == L'#') {
        uint32_t rgb = 0;
        for (int i = 1; i <= 6; ++i) {
            const int digit = HexDigit(text[i]);
            // The terminator fails this test too, so a short number is never read past its end.
            if (digit < 0) {
                Log(L"CtlTextMl::ConvertParamUnsigned() ERROR: A non-hex character was found in some text that should "
                    L"be a set of six hex digits. Both upper and lower case letters are accepted. Example of a correct "
                    L"number: \"#32F00d\". Context: \"%ls\".",
                    text);
                return nullptr;
            }
            // Each digit pushes the earlier ones up by four bits; with full alpha added, "#32F00d"
            // becomes 0xFF32F00D.
            rgb = rgb << 4 | uint32_t(digit);
        }
        *value = 0xFF000000u | rgb;
        return text + 7;
    }
    if (text[0] == L'@' || text[0] == L'$') {
        wchar_t name[NAME_UNITS + 1];
        const wchar_t * end = ReadName(text + 1, name);
        int32_t found;
        // A colour is looked up in the table here, a style in the framework, where a negative
        // number means there is none.
        if (text[0] == L'@' ? !TokenTableFind(&ColorTable(), name, &found) : (found = FrFindTextStyle(name)) < 0)
            return nullptr;
        *value = uint32_t(found);
        return end;
    }
    if (text[0] == L'0' && text[1] == L'x') {
        const wchar_t * p = text + 2;
        uint32_t hex = 0;
        // Eight digits fill the 32 bits; a ninth is left unread. Unlike the "#" form no alpha is
        // added, and "0x" with no digit after it gives 0.
        for (int n = 0; n < 8 && HexDigit(*p) >= 0; ++n, ++p)
            hex = hex << 4 | uint32_t(HexDigit(*p));
        *value = hex;
        return p;
    }
    if (!IsDigit(text[0]))
        return nullptr;
    const wchar_t * p = text;
    // Unsigned arithmetic wraps: 4294967297 comes out as 1.
    uint32_t number = 0;
    for (; IsDigit(*p); ++p)
        number = number * 10 + uint32_t(*p - L'0');
    // For "1,234" the value is 1 and the returned place is the comma. Coordinates turn the warning
    // off, since a comma is their normal delimiter.
    if (warnSeparator && (*p == L',' || *p == L'.'))
        Log(L"CtlTextMl::ConvertParamUnsigned() WARNING: An unexpected digit separator was found inside of text for "
            L"an unsigned integer. If this is because of a numerical substitution being made during text decoding, "
            L"please use \"[nosep]\" to remove these digit serperators. Context: \"%ls\".",
            text);
    *value = number;
    return p;
}

// Reads `count` whole numbers between parentheses, with spaces allowed around each. For "(200,
// 100)" the first round stops at the comma and steps over it, the second stops at the parenthesis,
// and the place after that is returned. A fraction fails: in "(1.5, 2)" the point stands where a
// comma is due.
const wchar_t * ConvertParamCoordinateFloat(const wchar_t text[], uint32_t count, float values[]) {
    using namespace ICtlTextMl;
    if (*text != L'(') {
        Log(L"CtlTextMl::ConvertParamCoordinateFloat() ERROR: Coordinates must begin with a left parenthesis. "
            L"Example: \"(200, 100)\" Context: \"%ls\".",
            text);
        return nullptr;
    }
    const wchar_t * p = text + 1;
    for (uint32_t i = 0; i < count; ++i) {
        while (IsSpace(*p))
            ++p;
        const bool ended = !*p || *p == L')' || *p == L'>';
        uint32_t value;
        const wchar_t * next = ended ? nullptr : ConvertParamUnsigned(p, &value, false);
        if (!next) {
            // From the opening parenthesis on, values that could not be read are set to 0, so none
            // is left unset.
            for (uint32_t k = i; k < count; ++k)
                values[k] = 0;
            // A number that is present but malformed gets no line here; ConvertParamSeries reports
            // it when it sees the null.
            if (ended)
                Log(L"CtlTextMl::ConvertParamCoordinateFloat() ERROR: %u dimensions were expected, but only %u "
                    L"dimension(s) could be parsed out. Context: \"%ls\".",
                    text, count, i);
            return nullptr;
        }
        values[i] = float(value);
        p = next;
        while (IsSpace(*p))
            ++p;
        // No delimiter is due after the last number, so leave before the comma is asked for.
        if (i + 1 == count)
            break;
        if (*p != L',') {
            for (uint32_t k = i + 1; k < count; ++k)
                values[k] = 0;
            Log(L"CtlTextMl::ConvertParamCoordinateFloat() ERROR: A dimension delimeter was expected, but could not be "
                L"found. Context: \"%ls\".",
                p);
            return nullptr;
        }
        ++p;
    }
    if (*p == L')' || *p == L'>')
        return p + 1;
    // The end of the text serves as the closing parenthesis.
    if (!*p)
        return p;
    Log(L"CtlTextMl::ConvertParamCoordinateFloat() ERROR: %u dimensions were expected, but the coordinate's end was "
        L"not found after %u dimensions were parsed out. Context: \"%ls\".",
        text, count, count);
    return nullptr;
}

// Reads name and value pairs until ">" or the end and returns that place without passing it. A bad
// pair is logged and skipped, and the good ones around it still count.
const wchar_t * ConvertParamSeries(const wchar_t text[], TagParam * param) {
    using namespace ICtlTextMl;
    // Only the mask is cleared. The other fields keep what they held, so a reader must test a
    // parameter's bit before using its field.
    param->given = 0;
    const wchar_t * p = text;
    for (;;) {
        while (IsSpace(*p))
            ++p;
        if (!*p || *p == L'>')
            return p;
        const wchar_t * name = p;
        int32_t index;
        if (!TokenTableMatch(&ParamTable(), &p, &index)) {
            Log(L"CtlTextMl::ConvertParamSeries() ERROR: Invalid parameter name detected. Context: \"%ls\".", name);
            // The place is neither a space nor ">", so this moves at least one unit and the loop
            // cannot stall.
            p = SkipToSpace(p);
            continue;
        }
        const uint32_t bit = 1u << index;
        // The first value given stands; a repeat never overwrites it.
        if (param->given & bit) {
            Log(L"CtlTextMl::ConvertParamSeries() WARNING: Redundant tag parameter found and ignored. Full Context: "
                L"\"%ls\".",
                text);
            continue;
        }
        const Kind kind = KINDS[index];
        const wchar_t * end = nullptr;
        switch (index) {
            case PARAM_HALIGN: end = ReadAlign(p, &param->halign); break;
            case PARAM_ART_SIZE: end = ConvertParamCoordinateFloat(p, 2, param->artSize); break;
            case PARAM_CONSUME_V: end = ConvertParamUnsigned(p, &param->consumeV, true); break;
            case PARAM_FILE_ID: end = ConvertParamUnsigned(p, &param->fileId, true); break;
            case PARAM_COLOR: end = ConvertParamUnsigned(p, &param->color, true); break;
            case PARAM_SIZE: end = ConvertParamCoordinateFloat(p, 2, param->size); break;
            case PARAM_HOVER_COLOR: end = ConvertParamUnsigned(p, &param->hoverColor, true); break;
            case PARAM_TEXT_FLOW: end = ConvertParamUnsigned(p, &param->textFlow, true); break;
            case PARAM_VIEW_POS: end = ConvertParamCoordinateFloat(p, 2, param->viewPos); break;
            case PARAM_VIEW_SIZE: end = ConvertParamCoordinateFloat(p, 2, param->viewSize); break;
            case PARAM_VALUE: end = ConvertParamUnsigned(p, &param->value, true); break;
            default: end = ReadText(p, param->text); break;
        }
        // The field may be partly written by now, but its bit stays clear. Skipping ends at the
        // first space, so the second half of a bad pair may be taken for a name and logged again.
        if (!end) {
            Log(FailureMessage(kind), name);
            p = SkipToSpace(p);
            continue;
        }
        param->given |= bit;
        p = end;
    }
}

} // namespace CtlTextMl
