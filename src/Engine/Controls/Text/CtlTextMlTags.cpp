// The mark-up language's token tables, built before the program runs. Names match by prefix,
// ASCII case ignored, the first in table order winning ("<brx" before "<br" before "<b").
#include "Engine/Controls/Text/CtlTextMl.h"
#include "Engine/Controls/Text/CtlTextMlParse.h"

namespace ICtlTextMl {
namespace {

// Maps the words of the mark-up to numbers for the code that reads it. Constant arrays list tags,
// parameters, alignments and colour names; Build turns each array into a TokenTable during static
// initialisation, and the accessors at the end hand out const references to those tables. A
// closing tag has the value of its opening tag with ML_TAG_CLOSE or-ed in, so both share one base
// value.
constexpr Token TAGS[] = {
    {L"<brx", ML_TAG_BRX},
    {L"<br", ML_TAG_BR},
    {L"<img", ML_TAG_IMG},
    {L"<p", ML_TAG_P},
    {L"<quote", ML_TAG_QUOTE},
    {L"<a", int32_t(ML_TAG_A)},
    {L"</a", int32_t(ML_TAG_A | ML_TAG_CLOSE)},
    {L"<b", int32_t(ML_TAG_B)},
    {L"</b", int32_t(ML_TAG_B | ML_TAG_CLOSE)},
    {L"<c", int32_t(ML_TAG_C)},
    {L"</c", int32_t(ML_TAG_C | ML_TAG_CLOSE)},
    {L"<font", int32_t(ML_TAG_FONT)},
    {L"</font", int32_t(ML_TAG_FONT | ML_TAG_CLOSE)},
    {L"<indent", int32_t(ML_TAG_INDENT)},
    {L"</indent", int32_t(ML_TAG_INDENT | ML_TAG_CLOSE)},
    {L"<li", int32_t(ML_TAG_LI)},
    {L"</li", int32_t(ML_TAG_LI | ML_TAG_CLOSE)},
    {L"<u", int32_t(ML_TAG_U)},
    {L"</u", int32_t(ML_TAG_U | ML_TAG_CLOSE)},
    {L"<s", int32_t(ML_TAG_S)},
    {L"</s", int32_t(ML_TAG_S | ML_TAG_CLOSE)},
};

// The equals sign is part of each name, so a bare "size" does not match. The lone "=" entry
// matches only where no name precedes the sign; "size=3" starts with "s" and cannot reach it.
constexpr Token PARAMS[] = {
    {L"halign=", CtlTextMl::PARAM_HALIGN},
    {L"artSize=", CtlTextMl::PARAM_ART_SIZE},
    {L"consumeV=", CtlTextMl::PARAM_CONSUME_V},
    {L"fileId=", CtlTextMl::PARAM_FILE_ID},
    {L"color=", CtlTextMl::PARAM_COLOR},
    {L"size=", CtlTextMl::PARAM_SIZE},
    {L"hoverColor=", CtlTextMl::PARAM_HOVER_COLOR},
    {L"textFlow=", CtlTextMl::PARAM_TEXT_FLOW},
    {L"viewPos=", CtlTextMl::PARAM_VIEW_POS},
    {L"viewSize=", CtlTextMl::PARAM_VIEW_SIZE},
    {L"=", CtlTextMl::PARAM_VALUE},
    {L"text=", CtlTextMl::PARAM_TEXT},
};

constexpr Token ALIGNS[] = {
    {L"center", CtlTextMl::HALIGN_CENTER},
    {L"left", CtlTextMl::HALIGN_LEFT},
    {L"right", CtlTextMl::HALIGN_RIGHT},
};

// These values lie above the int32_t range, so each is cast and keeps its bits as a negative
// number: 0xFFFFFFFF is stored as -1.
constexpr Token COLORS[] = {
    {L"CinName", int32_t(0xFFFFD373)},      {L"ItemCommon", int32_t(0xFFFFFFFF)},
    {L"ItemEnhance", int32_t(0xFFA0F5F8)},  {L"ItemUncommon", int32_t(0xFFB38AEC)},
    {L"ItemRare", int32_t(0xFFFFD24F)},     {L"ItemUnique", int32_t(0xFF00FF00)},
    {L"ItemUniquePvp", int32_t(0xFFED1C24)}, {L"ItemDull", int32_t(0xFFA0A0A0)},
    {L"ItemBasic", int32_t(0xFFFFFFFF)},    {L"ItemBonus", int32_t(0xFFA0F5F8)},
    {L"ItemAssign", int32_t(0xFF6CC16D)},   {L"ItemCustom", int32_t(0xFFA0A0A0)},
    {L"ItemRestrict", int32_t(0xFFF67D4D)}, {L"ItemSell", int32_t(0xFFFFFF00)},
    {L"Label", int32_t(0xFFFFEAB8)},        {L"Quest", int32_t(0xFF00FF00)},
    {L"SkillDull", int32_t(0xFFA0A0A0)},    {L"Warning", int32_t(0xFFED0002)},
};

// N is deduced from the array, so an added entry needs no count changed.
template <size_t N>
TokenTable Build(const Token (&tokens)[N]) {
    TokenTable table;
    TokenTableInit(&table, N, tokens);
    return table;
}

// Initialisers of statics in other source files must not use the accessors, since the order
// between files is unspecified.
const TokenTable s_tags = Build(TAGS);
const TokenTable s_params = Build(PARAMS);
const TokenTable s_aligns = Build(ALIGNS);
const TokenTable s_colors = Build(COLORS);

} // namespace

const TokenTable & TagTable() { return s_tags; }
const TokenTable & ParamTable() { return s_params; }
const TokenTable & AlignTable() { return s_aligns; }
const TokenTable & ColorTable() { return s_colors; }

} // namespace ICtlTextMl
