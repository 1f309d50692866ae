// The text of a failed reply: the kind's special texts, the login and store texts, and the
// server addresses to mention.
#include "Ui/Shell/Errors/UiError.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Str.h"
#include "Client/Mission/MsCli.h"
#include "Exe/ExeAddr.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcAuthPayloads.h"
#include "Net/Game/Session/GcGame.h"
#include "Text/Text.h"
#include "Ui/Shell/Services/UiServices.h"

#include <cstring>
#include <string>

namespace IUiError {
namespace {

enum : uint32_t {
    TEXT_TERRITORY_SERVER = 17,
    TEXT_ADDRESS = 1241,
    TEXT_TWO_ADDRESSES = 38864,
    TEXT_TERRITORY = 1295,
    TEXT_TERRITORY_ADDRESS = 1296,
    TEXT_NAMED = 1270,
    CODE_WRONG_TERRITORY = 8,
    CODE_RESUME = 7,
    CODE_SUSPENDED = 45,
    CODE_STORE_NUMBERED_A = 175,
    CODE_STORE_NUMBERED_B = 179,
};

// A text field of a reply, read within its size, as a literal the encoder accepts.
template <size_t N>
std::wstring Field(const wchar_t (&field)[N]) {
    // The field may fill its whole array without a terminator, so the scan stops at N and the copy
    // is made by length.
    size_t length = 0;
    while (length < N && field[length])
        ++length;
    return TextLiteralFrom(std::wstring(field, length).c_str());
}

const uint16_t * WithLiteral(TextId id, const std::wstring & literal) {
    return TextEncodeIdParams(id, TEXT_PARAM_STR1, literal.c_str(), TEXT_PARAM_END);
}

// All bytes zero stands for no address; one non-zero byte anywhere is enough to count as set.
bool IsSet(const uint8_t address[sizeof(NetAddress)]) {
    for (size_t i = 0; i < sizeof(NetAddress); ++i)
        if (address[i])
            return true;
    return false;
}

std::wstring AddressText(const uint8_t address[sizeof(NetAddress)]) {
    NetAddress a;
    // Copied out rather than cast, so the bytes need not be aligned as a NetAddress.
    std::memcpy(&a, address, sizeof a);
    wchar_t buffer[32];
    ExeAddrToString(&a, buffer, std::size(buffer), EXE_ADDR_FORMAT_IP_PORT);
    return buffer;
}

// The territory's name and where to play it: with the address when there is one.
const uint16_t * TerritoryText(int32_t territory, const uint8_t address[sizeof(NetAddress)], bool * namesAddress) {
    const uint16_t * name = TextEncodeId(UiGetTerritoryNameId(territory));
    const uint16_t * server = TextEncodeId(TEXT_TERRITORY_SERVER);
    *namesAddress = address && IsSet(address);
    // The flag set here also tells UiErrorGetText that the address is already in the text and must
    // not be added again.
    if (!*namesAddress)
        return TextEncodeIdParams(TEXT_TERRITORY, TEXT_PARAM_TEXT1, name, TEXT_PARAM_TEXT1 + 1, server, TEXT_PARAM_END);
    // The offsets 0, 1 and 2 are parameter positions shared by the text and string kinds, so
    // server moves from slot 1 to slot 2 once the address takes slot 1.
    return TextEncodeIdParams(TEXT_TERRITORY_ADDRESS, TEXT_PARAM_TEXT1, name, TEXT_PARAM_STR1 + 1,
                              AddressText(address).c_str(), TEXT_PARAM_TEXT1 + 2, server, TEXT_PARAM_END);
}

// Writes namesAddress in the wrong-territory case alone, so the caller has to start it at false.
// Results without a case of their own take the generic text.
const uint16_t * LoginText(const GcLoginResult & reply, bool * namesAddress) {
    switch (reply.result) {
    case CODE_WRONG_TERRITORY: return TerritoryText(reply.addressTerritory, reply.address, namesAddress);
    case 18: return TextEncodeId(1280);
    case 21: return WithLiteral(1277, Field(reply.email));
    case 32: return TextEncodeId(1261);
    case CODE_SUSPENDED: return BanText(reply.banMinutes, reply.banReason);
    case 128: return TextEncodeIdParams(81872, TEXT_PARAM_TEXT1, TextEncodeId(81862), TEXT_PARAM_END);
    case 224: return TextEncodeId(81871);
    case 225: return TextEncodeIdParams(81873, TEXT_PARAM_TEXT1, TextEncodeId(81864), TEXT_PARAM_END);
    case 226: return TextEncodeId(82873);
    case 227: return TextEncodeId(89055);
    case 244: return WithLiteral(99708, Field(reply.email));
    case 249: return TextEncodeId(1272);
    default: return UiErrorCodeText(reply.result, nullptr);
    }
}

// The portal's words after the login text, when it sent any.
const uint16_t * WithDiagnostics(const uint16_t * text, const GcLoginResult & reply) {
    const uint16_t * w = reply.portalWords;
    // The first word alone decides: when it is 0 nothing is added, even if the other three are
    // set.
    if (!w[0])
        return text;
    wchar_t suffix[64];
    // The first and last words are shown signed and the middle two unsigned: 0xFFFF reads -1 in
    // the former and 65535 in the latter. The longest result, 29 characters, fits the buffer.
    StrPrintfW(suffix, std::size(suffix), L"\n\n[%d:%u:%u:%d]", int(int16_t(w[0])), unsigned(w[1]), unsigned(w[2]),
               int(int16_t(w[3])));
    return TextConcat(text, TextEncodeIdParams(8, TEXT_PARAM_STR1, suffix, TEXT_PARAM_END));
}

const uint16_t * StoreText(const GcValuePayload & reply, uint32_t * code) {
    ASSERT(code);
    switch (reply.result) {
    case 173: return TextEncodeId(40825);
    case 174: return TextEncodeId(41252);
    // The number shown joins both codes: result 175 with value 1001 gives 1751001 and text 39379.
    // It is replaced even when the sub-code has no text, so the box still names the sub-code.
    case CODE_STORE_NUMBERED_A:
    case CODE_STORE_NUMBERED_B: {
        *code = reply.result * 10000 + reply.value;
        const uint32_t text = StoreSubCodeTextId(reply.value);
        if (text != TEXT_ID_NONE)
            return TextEncodeId(text);
        break;
    }
    default: break;
    }
    // Looks up the reply's own result, not the joined number; 175 and 179 are in no table and so
    // read as 1272.
    return UiErrorCodeText(reply.result, nullptr);
}

template <class T>
const T & As(const void * reply) {
    // Nothing checks the record's type: the kind passed to UiErrorGetText must be the message the
    // reply really came as.
    return *static_cast<const T *>(reply);
}

} // namespace

const uint16_t * WithAddresses(const uint16_t * text, const uint8_t * reply, const uint8_t * resume) {
    const bool hasReply = reply && IsSet(reply);
    // A resume address equal to the reply's is dropped, so that one is named once. Without a reply
    // address there is nothing to compare with.
    const bool hasResume = resume && IsSet(resume) && (!hasReply || std::memcmp(resume, reply, sizeof(NetAddress)) != 0);
    if (hasReply && hasResume)
        return TextEncodeIdParams(TEXT_TWO_ADDRESSES, TEXT_PARAM_TEXT1, text, TEXT_PARAM_STR1 + 1,
                                  AddressText(reply).c_str(), TEXT_PARAM_STR1 + 2, AddressText(resume).c_str(),
                                  TEXT_PARAM_END);
    if (!hasReply && !hasResume)
        return text;
    // Exactly one of the two is set at this point, and the same text serves for either.
    return TextEncodeIdParams(TEXT_ADDRESS, TEXT_PARAM_TEXT1, text, TEXT_PARAM_STR1 + 1,
                              AddressText(hasReply ? reply : resume).c_str(), TEXT_PARAM_END);
}

} // namespace IUiError

// Works in two steps: the kind selects the record type, the special texts and the address, if the
// record has one; then the addresses are added around the text. A kind without a case gets the
// generic text of its code.
const uint16_t * UiErrorGetText(uint32_t kind, const void * reply, uint32_t * code) {
    using namespace IUiError;
    // Both pointers are required, because the first 32-bit word of the reply is read into *code
    // before the kind is looked at.
    ASSERT(reply && code);
    *code = *static_cast<const uint32_t *>(reply);
    const uint8_t * address = nullptr;
    bool namesAddress = false;
    const uint16_t * text = nullptr;
    switch (kind) {
    case GC_APP_CREATE_ACCOUNT: {
        const auto & r = As<GcCreateAccountPayload>(reply);
        text = *code == 22 ? WithLiteral(TEXT_NAMED, Field(r.text)) : UiErrorCodeText(*code, nullptr);
        address = r.address;
        break;
    }
    case GC_APP_LOGIN: {
        const auto & r = As<GcLoginResult>(reply);
        // LoginText sets namesAddress when it has put the address into the text; the address taken
        // below is then left unused.
        text = WithDiagnostics(LoginText(r, &namesAddress), r);
        address = r.address;
        break;
    }
    case GC_APP_CHANGE_EMAIL: {
        const auto & r = As<GcChangeEmailPayload>(reply);
        text = *code == 22   ? WithLiteral(TEXT_NAMED, Field(r.newEmail))
               : *code == 70 ? TextEncodeId(1252)
                             : UiErrorCodeText(*code, nullptr);
        // The address stays null for this kind, so just a resume address could still be added.
        break;
    }
    case GC_APP_EMAIL_REQUEST: {
        const auto & r = As<GcEmailPayload>(reply);
        text = *code == 21   ? WithLiteral(1277, Field(r.email))
               : *code == 67 ? WithLiteral(1278, Field(r.email))
               : *code == 68 ? TextEncodeId(1269)
                             : UiErrorCodeText(*code, nullptr);
        break;
    }
    case GC_APP_REDIRECT: {
        const auto & r = As<GcRedirectPayload>(reply);
        // Code 19 has two texts, chosen by the record's value: 1289 for 0 and 1290 for anything
        // else.
        text = *code == 19   ? TextEncodeId(r.value == 0 ? 1289 : 1290)
               : *code == 33 ? TextEncodeId(1291)
                             : UiErrorCodeText(*code, nullptr);
        address = r.address;
        break;
    }
    case GC_APP_TRAVEL: {
        const auto & r = As<GcTravelPayload>(reply);
        text = UiErrorCodeText(*code, nullptr);
        address = reinterpret_cast<const uint8_t *>(&r.address);
        break;
    }
    case GC_APP_SELECTED: {
        const auto & r = As<GcSelectPayload>(reply);
        // The territory comes from the account here, whereas the login reply carries its own.
        text = *code == CODE_WRONG_TERRITORY ? TerritoryText(GcGetAccountTerritory(), r.address, &namesAddress)
                                             : UiErrorCodeText(*code, nullptr);
        address = r.address;
        break;
    }
    case GC_APP_RENAMED:
    case GC_APP_RENAMED_PAID: {
        const auto & r = As<GcRenamePayload>(reply);
        const uint32_t c = *code;
        // Codes 25, 29 and 31 name the character text for both kinds, but 232 and 235 do so for
        // the paid kind alone; in the other they take the generic text.
        const TextId id = c == 25 ? 1273 : c == 29 ? 1274 : c == 31 ? 1275
                          : kind != GC_APP_RENAMED_PAID ? TEXT_ID_NONE
                          : c == 232 ? 88054 : c == 235 ? 87738 : TEXT_ID_NONE;
        text = id == TEXT_ID_NONE ? UiErrorCodeText(c, nullptr) : WithLiteral(id, Field(r.name));
        break;
    }
    // StoreText may overwrite *code with the joined number, so the checks after the switch and the
    // caller see that value.
    case GC_APP_STORE_SELECTION:
    case GC_APP_CHECKOUT:
    case GC_APP_PRICES:
        // Each record's word after the code is the store's sub-code.
        text = StoreText(As<GcValuePayload>(reply), code);
        break;
    default:
        text = UiErrorCodeText(*code, nullptr);
        break;
    }
    // Leaves before WithAddresses, which would name the same address a second time.
    if (namesAddress)
        return text;
    // A lost instance also names the address it can be resumed at.
    uint8_t resume[sizeof(NetAddress)] = {};
    // For other codes the buffer stays all zeros, which WithAddresses takes as no resume address.
    if (*code == CODE_RESUME)
        MsCliGetResumeMapInfo(resume);
    return WithAddresses(text, address, resume);
}
