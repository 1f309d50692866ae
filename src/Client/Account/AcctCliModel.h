// The account client's context record and what its files share.
#pragma once
#include "Client/Account/AcctCli.h"
#include "Client/Account/AcctCliTemplate.h"
#include "Engine/Frame/Frame.h"

#include <vector>

namespace AccountClient {

struct FeatureRow {
    uint32_t id;
    uint32_t value;
    uint32_t used;
};

struct UnlockRow {
    uint32_t upgrade;
    uint32_t first;   // index of the first modifier word
    uint32_t count;
};

using BitSet = std::vector<uint32_t>;

struct UnlockRecord {
    BitSet                 heroes;
    std::vector<uint32_t>  pvpWords;
    std::vector<UnlockRow> pvpRows;   // by upgrade
    BitSet                 pvpBits;
    std::vector<uint32_t>  pendingWords;
    std::vector<UnlockRow> pendingRows;   // in arrival order
    BitSet                 pendingBits;
    BitSet                 skills;
    uint32_t               flags = 0;   // bit 0: a pending table was committed
};

struct CContext {
    std::vector<FeatureRow> features;   // by id
    UnlockRecord            unlocks;
    TemplateStore           templates;
};

} // namespace AccountClient

AccountClient::CContext * AcctCliGetContext();

bool AcctCliBitTest(const AccountClient::BitSet & set, uint32_t bit);
void AcctCliBitSet(AccountClient::BitSet * set, uint32_t bit);
// Clears the bit; a last word left 0 is trimmed with every zero word before it.
void AcctCliBitClear(AccountClient::BitSet * set, uint32_t bit);

void AcctCliPvpAdd(uint32_t upgrade, bool quiet, uint32_t count, const uint32_t * words);
void AcctCliPvpRemove(uint32_t upgrade);
void AcctCliPvpPending(uint32_t upgrade, uint32_t count, const uint32_t * words);
void AcctCliPvpCommit();

template <class T>
void AcctCliPost(uint32_t message, const T & payload) {
    FrBroadcastMessage(message, &payload, 0);
}
