// markuptool: the mark-up parser's tokens, values and log lines for checks against the Python
// reference (tools/markup_ref.py).
//   markuptool IN OUT   IN holds one text a line as hexadecimal UTF-16 units (four digits each);
//                       OUT gets, per text, its tokens and log lines in order, then "END"
// Tokens: "TEXT s" (a run of plain text), "BADTAG" (no tag name matched), "TAG code given
// values..." with each given parameter's value. Texts are escaped: printable ASCII but "\" as
// it is, every other unit as \uXXXX. Text styles defined: "Body" 0, "Big" 5, "Title_Small" 9.
#include "Engine/Controls/Text/CtlTextMl.h"
#include "Engine/Controls/Text/CtlTextMlParse.h"
#include "Base/rtl/Log.h"
#include "../ToolHexText.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

std::FILE * g_out;

std::string Escape(const wchar_t * text, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        const unsigned unit = uint16_t(text[i]);
        if (unit >= 0x20 && unit < 0x7F && unit != '\\') {
            out += char(unit);
        } else {
            char code[8];
            std::snprintf(code, sizeof(code), "\\u%04X", unit);
            out += code;
        }
    }
    return out;
}

void KeepLog(uint32_t level, const wchar_t text[]) {
    size_t count = 0;
    while (text[count])
        ++count;
    std::fprintf(g_out, "LOG %u %s\n", unsigned(level), Escape(text, count).c_str());
}

void Pair(const char name[], const float values[2]) {
    std::fprintf(g_out, " %s=%.9g,%.9g", name, double(values[0]), double(values[1]));
}

void PrintTag(uint32_t code, const CtlTextMl::TagParam & p) {
    using namespace CtlTextMl;
    std::fprintf(g_out, "TAG %08X %03X", unsigned(code), unsigned(p.given));
    const auto given = [&](uint32_t bit) { return (p.given >> bit) & 1; };
    if (given(PARAM_HALIGN))
        std::fprintf(g_out, " halign=%u", unsigned(p.halign));
    if (given(PARAM_ART_SIZE))
        Pair("artSize", p.artSize);
    if (given(PARAM_CONSUME_V))
        std::fprintf(g_out, " consumeV=%u", unsigned(p.consumeV));
    if (given(PARAM_FILE_ID))
        std::fprintf(g_out, " fileId=%u", unsigned(p.fileId));
    if (given(PARAM_COLOR))
        std::fprintf(g_out, " color=%08X", unsigned(p.color));
    if (given(PARAM_SIZE))
        Pair("size", p.size);
    if (given(PARAM_HOVER_COLOR))
        std::fprintf(g_out, " hoverColor=%08X", unsigned(p.hoverColor));
    if (given(PARAM_TEXT_FLOW))
        std::fprintf(g_out, " textFlow=%u", unsigned(p.textFlow));
    if (given(PARAM_VIEW_POS))
        Pair("viewPos", p.viewPos);
    if (given(PARAM_VIEW_SIZE))
        Pair("viewSize", p.viewSize);
    if (given(PARAM_VALUE))
        std::fprintf(g_out, " value=%u", unsigned(p.value));
    if (given(PARAM_TEXT)) {
        size_t count = 0;
        while (p.text[count])
            ++count;
        std::fprintf(g_out, " text=%s", Escape(p.text, count).c_str());
    }
    std::fputc('\n', g_out);
}

// The pass's walk over tags and runs, without layout: "<quote>" makes units plain text.
void Tokens(const std::wstring & text) {
    const wchar_t * p = text.c_str();
    uint32_t skip = 0;
    while (*p) {
        if (*p == L'<' && !skip) {
            uint32_t code;
            if (!ICtlTextMl::MatchTag(&p, &code)) {
                std::fprintf(g_out, "BADTAG\n");
            } else {
                CtlTextMl::TagParam param;
                p = CtlTextMl::ConvertParamSeries(p, &param);
                PrintTag(code, param);
                if (code == ML_TAG_QUOTE)
                    skip = (param.given >> CtlTextMl::PARAM_VALUE) & 1 ? param.value : UINT32_MAX;
            }
            if (*p)
                ++p;
            continue;
        }
        size_t count = 0;
        if (skip) {
            while (count < skip && p[count])
                ++count;
            skip -= uint32_t(count);
        } else {
            while (p[count] && p[count] != L'<')
                ++count;
        }
        std::fprintf(g_out, "TEXT %s\n", Escape(p, count).c_str());
        p += count;
    }
}

} // namespace

int main(int argc, char ** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: markuptool IN OUT\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    g_out = std::fopen(argv[2], "wb");
    if (!in || !g_out) {
        std::fprintf(stderr, "markuptool: cannot open the files\n");
        return 2;
    }
    FrDefineTextStyle(0, 0, 0, 0xFFFFFFFF, L"Body");
    FrDefineTextStyle(5, 0, 0, 0xFFFFFFFF, L"Big");
    FrDefineTextStyle(9, 0, 0, 0xFFFFFFFF, L"Title_Small");
    LogAddHandler(KeepLog);
    std::string line;
    while (std::getline(in, line)) {
        Tokens(ToolTextFromHex(line));
        std::fprintf(g_out, "END\n");
    }
    LogRemoveHandler(KeepLog);
    std::fclose(g_out);
    return 0;
}
