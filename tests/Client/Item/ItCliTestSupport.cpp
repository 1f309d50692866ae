/*
 * Renders item and trade notifications as short text lines, builds the byte fields of server
 * messages and records what the client sends, so that tests can compare plain strings and word
 * lists. The fixture gives ItCliTestFormat to its bench and installs OnSend as the send hook; from
 * then on each sent record gathers in the file-wide g_sent until Sent takes it. In the other
 * direction ItMsg joins a code with its encoded fields, and Feed strings such messages into one
 * stream for the message driver.
 */
#include "ItCliTestSupport.h"
#include "Net/Game/Session/GcGame.h"
#include "Support/TestAssert.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "Net/Game/Session/GcGame.h"

std::string ItCliTestFormat(uint32_t message, const void * record) {
    // The record comes in two forms: a pointer to 32-bit words, or a plain number carried in the
    // pointer itself. Both readings are prepared here, and each case picks the one that fits its
    // message; reading w for a message that carries a number would dereference that number as an
    // address.
    const auto * w = static_cast<const uint32_t *>(record);
    const auto value = uint32_t(reinterpret_cast<uintptr_t>(record));
    // Appends the first count words in decimal, each after a space: "COMPACTED" with the words 9
    // and 5 gives "COMPACTED 9 5". With a count of 0 the words are not touched, so the record may
    // then be null.
    auto line = [](const char name[], const uint32_t words[], uint32_t count) {
        std::string text = name;
        for (uint32_t i = 0; i < count; ++i) {
            text += ' ';
            text += std::to_string(words[i]);
        }
        return text;
    };
    switch (message) {
    // The last argument says how many words of the record are printed. It must not exceed what the
    // sender of that message provides, or the loop reads past the record.
    case UI_MSG_ITEM_BAG_ADDED: return line("BAG_ADDED", w, 3);
    case UI_MSG_ITEM_0E2: return line("COMPACTED", w, 2);
    case UI_MSG_ITEM_0E3: return line("BAGS_SWAPPED", w, 3);
    case UI_MSG_ITEM_BAG_REMOVED: return line("BAG_REMOVED", w, 2);
    case UI_MSG_ITEM_BAG_RESIZED: return line("BAG_RESIZED", w, 3);
    case UI_MSG_ITEM_ACTIVE_WEAPON_SET: return line("ACTIVE_SET", w, 2);
    case UI_MSG_ITEM_0E9: return line("SET_CHANGED", w, 2);
    case UI_MSG_ITEM_GOLD_CHANGED: return line("GOLD", w, 2);
    case UI_MSG_ITEM_STORAGE_GOLD_CHANGED: return line("STORAGE_GOLD", w, 2);
    case UI_MSG_ITEM_ADDED: return line("ADDED", w, 4);
    case UI_MSG_ITEM_EQUIPPED: return line("EQUIPPED", w, 4);
    case UI_MSG_ITEM_0EE: return line("MASK", w, 3);
    case UI_MSG_ITEM_REMOVED: return line("REMOVED", w, 4);
    case UI_MSG_ITEM_UNEQUIPPED: return line("UNEQUIPPED", w, 3);
    case UI_MSG_ITEM_MARKET_CHANGED: return line("MARKET", w, 2);
    // This case and the two after it print the pointer's own value, cut to 32 bits, and never read
    // through it.
    case UI_MSG_ITEM_S352: return line("TEMPLATE_READY", &value, 1);
    case UI_MSG_ITEM_CHANGED: return line("CHANGED", &value, 1);
    case UI_MSG_ITEM_FILES_READY: return line("FILES_READY", &value, 1);
    case UI_MSG_ITEM_S313: return line("S313", w, 1);
    case UI_MSG_ITEM_S314: return line("S314", w, 2);
    case UI_MSG_ITEM_S319: return line("S319", w, 2);
    case UI_MSG_ITEM_S344: return line("S344", w, 3);
    case UI_MSG_ITEM_S351: return line("S351", w, 1);
    case UI_MSG_ITEM_S353: return line("S353", w, 1);
    case UI_MSG_ITEM_S353_0F7: return line("DESTROYED", w, 1);
    case UI_MSG_ITEM_S353_0F9: return line("S353_0F9", w, 1);
    case UI_MSG_ITEM_S359: return line("S359", w, 5);
    case UI_MSG_ITEM_S366: return line("S366", w, 5);
    case UI_MSG_ITEM_S363: return line("S363", w, 1);
    case UI_MSG_ITEM_S365: return line("S365", w, 2);
    case UI_MSG_ITEM_S369: return line("S369", w, 1);
    case UI_MSG_ITEM_S360: return line("S360", w, 0);
    case UI_MSG_ITEM_S361: return line("S361", w, 0);
    case UI_MSG_ITEM_S362: return line("S362", w, 0);
    case UI_MSG_ITEM_S367: return line("S367", w, 0);
    case UI_MSG_ITEM_S368: return line("S368", w, 0);
    case UI_MSG_TRADE_SESSION_ITEMS: return line("TRADE_ADDED", w, 1);
    case UI_MSG_TRADE_OWN_ITEM: return line("TRADE_OWN_ITEM", w, 1);
    case UI_MSG_TRADE_ENDED: return line("TRADE_ENDED", w, 0);
    case UI_MSG_TRADE_S3: return line("TRADE_S3", w, 0);
    case UI_MSG_TRADE_S9: return line("TRADE_S9", w, 0);
    case UI_MSG_TRADE_160: return line("TRADE_OPEN", w, 2);
    case UI_MSG_TRADE_S6: return line("TRADE_S6", w, 0);
    case UI_MSG_TRADE_162: return line("TRADE_PARTNER_CLEARED", w, 0);
    case UI_MSG_TRADE_S1: return line("TRADE_S1", w, 0);
    case UI_MSG_TRADE_S2: return line("TRADE_S2", w, 1);
    case UI_MSG_TRADE_REQUEST_REFUSED: return line("TRADE_REFUSED", w, 0);
    case UI_MSG_TRADE_REQUEST_DONE: return line("TRADE_DONE", w, 0);
    default: return {};
    }
}

namespace {

// Lives at file scope because the send hook is a plain function with no fixture to write to.
std::vector<Words> g_sent;

void OnSend(const Words & words) {
    g_sent.push_back(words);
}

} // namespace

// The code takes 16 bits and the fields follow without padding or a total length, so their order
// and widths must match what the receiving table expects.
Bytes ItMsg(uint32_t code, std::initializer_list<Bytes> fields) {
    Bytes out = GmdU16(code);
    for (const Bytes & field : fields)
        out.insert(out.end(), field.begin(), field.end());
    return out;
}

// Writes a 16-bit count and then one 16-bit unit per character, with no terminator: "ab" becomes
// the units 2, 'a', 'b'.
Bytes ItStr(const char text[]) {
    const size_t length = std::strlen(text);
    Bytes out = GmdU16(uint32_t(length));
    for (size_t i = 0; i < length; ++i) {
        // The cast to uint8_t keeps a character above 0x7F from being sign-extended.
        const Bytes unit = GmdU16(uint8_t(text[i]));
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}

// The encoded text ends at its first zero word. That word is neither counted nor sent, as the
// count in front already gives the length.
Bytes ItEncoded(uint32_t text) {
    const uint16_t * words = TextEncodeId(text);
    size_t length = 0;
    while (words[length])
        ++length;
    Bytes out = GmdU16(uint32_t(length));
    for (size_t i = 0; i < length; ++i) {
        const Bytes unit = GmdU16(words[i]);
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}

Bytes ItFloat(float value) {
    uint32_t bits = 0;
    // Copying the bytes keeps the bit pattern, where a cast would convert the number: 1.0f is sent
    // as 0x3F800000, not as 1.
    std::memcpy(&bits, &value, sizeof bits);
    return GmdU32(bits);
}

ItCliTest::ItCliTest() : m_bench(ItCliTestFormat) {
    g_sent.clear();
    GcGameTestSetSendHook(OnSend);
}

// Every test ends with the model's own consistency check, which must report nothing. It runs in
// the destructor body, while the bench and driver members still exist.
ItCliTest::~ItCliTest() {
    EXPECT_EQ(ItCliDevCheck(), "");
    GcGameTestSetSendHook(nullptr);
    g_sent.clear();
}

std::vector<Words> ItCliTest::Sent() {
    // Leaves an empty list behind, so the next call starts from nothing.
    return std::exchange(g_sent, {});
}

bool ItCliTest::Feed(std::initializer_list<Bytes> messages) {
    Bytes stream;
    for (const Bytes & message : messages)
        stream.insert(stream.end(), message.begin(), message.end());
    return m_driver.Feed(stream) == 1;
}

// The second word is derived from the id, so item 5 carries 105. An id the model already knows
// goes through the same call as an update, and the existed result is dropped here.
ItCliItem * ItCliTest::Item(uint32_t id, uint32_t type, uint32_t itemFlags) {
    ItCliUpdate update = {id, 100 + id, type, 0, 0, 0, 0, itemFlags, 0};
    bool existed = false;
    return ItCliItemUpdate(&update, &existed);
}

ItCliBag * ItCliTest::Bag(ItCliInventory * inventory, uint32_t kind, uint32_t index, uint32_t wire, uint32_t slots,
                          ItCliItem * provider) {
    ItCliBag * bag = ItCliBagAlloc();
    // Setup comes before the bag is added, so the inventory receives it with its kind, index and
    // slots already filled in.
    ItCliBagSetup(bag, kind, index, wire, slots, provider);
    ItCliInvAddBag(inventory, bag);
    return bag;
}
