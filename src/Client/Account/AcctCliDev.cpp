// The account client's model as text, for tests.
#ifdef OV_DEV
#include "Client/Account/AcctCliModel.h"

using namespace AccountClient;

namespace IAcctCliDev {

// Prints the context's features, unlock sets, PvP rows and commit state as labelled lines of text.
// Vectors are written in stored order, so the dump also shows sorting, arrival order and trailing
// zero words. Bit sets appear as decimal words, not bit numbers: bits 0 and 33 print as [1 2].
std::string Words(const std::vector<uint32_t> & words) {
    std::string out = "[";
    for (size_t i = 0; i < words.size(); ++i) {
        if (i)
            out += ' ';
        out += std::to_string(words[i]);
    }
    return out + ']';
}

std::string Rows(const std::vector<UnlockRow> & rows) {
    std::string out;
    // Upgrade 12 with two words from index 4 prints as " 12@4+2".
    for (const UnlockRow & r : rows)
        out += ' ' + std::to_string(r.upgrade) + '@' + std::to_string(r.first) + '+' + std::to_string(r.count);
    return out;
}

} // namespace IAcctCliDev

std::string AcctCliDevDump() {
    using namespace IAcctCliDev;
    const CContext * c = AcctCliGetContext();
    std::string out = "features";
    // Feature 9 with value 5 and 2 used prints as " 9=5/2".
    for (const FeatureRow & f : c->features)
        out += ' ' + std::to_string(f.id) + '=' + std::to_string(f.value) + '/' + std::to_string(f.used);
    const UnlockRecord & u = c->unlocks;
    out += "\nheroes " + Words(u.heroes) + "\nskills " + Words(u.skills) + "\npvp bits " + Words(u.pvpBits) +
           " words " + Words(u.pvpWords) + " rows" + Rows(u.pvpRows) + "\npending bits " + Words(u.pendingBits) +
           " words " + Words(u.pendingWords) + " rows" + Rows(u.pendingRows) + "\ncommitted " +
           std::to_string(u.flags & 1) + '\n';
    return out;
}
#endif
