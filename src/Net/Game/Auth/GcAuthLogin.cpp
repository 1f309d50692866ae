// The login: sends the portal's user identifier and game token, collects the account data,
// the character list, the status and the preference blob, and completes with message 14.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Net/Game/Auth/GcAccountInternal.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcAuthInternal.h"
#include "Net/Game/Conn/GcConn.h"
#include "Net/Game/Conn/GcRequest.h"

#include <algorithm>
#include <cstring>

namespace {

// Runs the login as one queued request. GcCreateLoginRequest checks and copies the input; Start
// connects, Send puts out the credentials, and OnReply gathers the answers until MSG_LOGIN_END
// supplies the result. Characters, status and preferences go into the shared account state as they
// arrive, while the account data, territory and type wait in the request until Complete. Complete
// moves them to the account state only on success, but posts GC_APP_LOGIN for any result.
enum : uint32_t {
    TYPE_LOGIN = 1,
    MSG_LOGIN  = 56,
    // Replies.
    MSG_CHARACTER    = 7,
    MSG_ACCOUNT_DATA = 17,
    MSG_STATUS       = 20,
    MSG_PREFS        = 22,
    MSG_LOGIN_END    = 27,
    MSG_CHALLENGE    = 34,
};

#pragma pack(push, 1)
// Laid directly over the decoded record, so the packing and the asserted size must hold. Nothing
// here reads length; the name is taken as a text.
struct CharacterRecord {
    uint32_t code;
    uint32_t sequence;
    uint8_t  record[GC_RECORD_BYTES];
    uint32_t length;
    wchar_t  name[GC_NAME_UNITS];
    uint32_t count;
    uint8_t  data[GC_CHARACTER_DATA_BYTES];
};
static_assert(sizeof(CharacterRecord) == 136);

struct ValueRecord {
    uint32_t code;
    uint32_t sequence;
    uint32_t value;
};

struct PrefsRecord {
    uint32_t code;
    uint32_t sequence;
    uint32_t count;
    uint8_t  bytes[2048];
};

struct LoginEnd {
    uint32_t code;
    uint32_t sequence;
    uint32_t territory;
    uint32_t type;
    uint32_t result;
};

// The matrix-card challenge: three cells.
struct ChallengeRecord {
    uint32_t code;
    uint32_t sequence;
    uint32_t cells[3];
};
#pragma pack(pop)

struct CLoginRequest : CGcRequest {
    CLoginRequest() : CGcRequest(TYPE_LOGIN, GC_SERVER_AUTH) {}

    // Prefers the server used last; the address is all zero when none is remembered or the stored
    // one is too old.
    int Start() override {
        GcConnConnect(0, IGcAuth::RememberedAddress());
        return 1;
    }

    void Send() override {
        // The last four words are pointers to the request's own arrays, not copies of the data.
        const uintptr_t words[] = {MSG_LOGIN, sequence, reinterpret_cast<uintptr_t>(userId),
                                   reinterpret_cast<uintptr_t>(token), reinterpret_cast<uintptr_t>(name),
                                   reinterpret_cast<uintptr_t>(secondName)};
        GcAuthSend(words, 6);
        // Runs as the login goes out, before replies start to fill the account state; done any
        // later, it could wipe what they had stored.
        IGcAccount::ClearLogin();
        kind |= GC_REQ_PORTAL;
    }

    int OnReply(uint32_t code, const void * record) override {
        IGcAccount::State & account = IGcAccount::TheState();
        switch (code) {
        case MSG_ACCOUNT_DATA:
            std::memcpy(&data, record, sizeof data);
            // Account data may never come, for instance when the login is refused, so later code
            // asks this flag before using data.
            hasData = true;
            return 1;
        case MSG_CHARACTER:
            AddCharacter(*static_cast<const CharacterRecord *>(record));
            return 1;
        case MSG_STATUS:
            account.status = static_cast<const ValueRecord *>(record)->value;
            GcConnPost(0, GC_APP_ACCOUNT_STATUS, sizeof account.status, &account.status);
            return 1;
        case MSG_PREFS: {
            const auto * prefs = static_cast<const PrefsRecord *>(record);
            // Replaces the old blob and holds the count to the array: a count of 3000 would copy
            // 2048 bytes.
            account.prefs.assign(prefs->bytes, prefs->bytes + std::min<uint32_t>(prefs->count, sizeof prefs->bytes));
            account.prefsState = 0;
            return 1;
        }
        case MSG_CHALLENGE:
            std::memcpy(challenge, static_cast<const ChallengeRecord *>(record)->cells, sizeof challenge);
            return 1;
        case MSG_LOGIN_END: {
            const auto * end = static_cast<const LoginEnd *>(record);
            // Territory and type are set before Answer supplies the result, so that Complete finds
            // them in place.
            territory = end->territory;
            type = end->type;
            Answer(end->result);
            return 1;
        }
        default:
            return CGcRequest::OnReply(code, record);
        }
    }

    // Only kept here; Complete passes both values on, and they stay zero when no address was
    // reported.
    void OnAddress(const uint8_t a[24], int32_t t) override {
        std::memcpy(address, a, sizeof address);
        addressTerritory = t;
    }

    static void AddCharacter(const CharacterRecord & c) {
        // The decoder holds the count to the field's maximum.
        IGcAccount::StoreCharacter(c.name, c.record, c.count, c.data);
    }

    // The account state a successful login leaves.
    void StoreAccount() {
        IGcAccount::State & s = IGcAccount::TheState();
        // The account's own territory and the current one start out equal after a login.
        s.accountTerritory = int32_t(territory);
        s.territory = int32_t(territory);
        s.accountType = type;
        IGcAccount::CopyText(s.email, GC_EMAIL_UNITS, email);
        IGcAccount::CopyText(s.secondName, GC_NAME_UNITS, secondName);
        // Without account data the account's id, character record, slots and renames keep their
        // values.
        if (hasData) {
            std::memcpy(s.accountId, data.accountId, sizeof s.accountId);
            std::memcpy(s.characterRecord, data.characterRecord, sizeof s.characterRecord);
            s.extraSlots = data.extraSlots;
            s.renamesGranted = data.renames;
        }
        // Picks the current character. A requested name is taken as it is, with the record from
        // the account data. Without one, the first listed character supplies both name and record,
        // overwriting the record copied above. With neither, both stay as they are.
        if (name[0]) {
            IGcAccount::CopyText(s.characterName, GC_NAME_UNITS, name);
        } else if (!s.characters.empty()) {
            // No character asked for: the first of the list. A new account has none.
            IGcAccount::CopyText(s.characterName, GC_NAME_UNITS, s.characters[0].name);
            std::memcpy(s.characterRecord, s.characters[0].record, sizeof s.characterRecord);
        }
    }

    // Runs for success, failure and cancelling alike. A cancelled login closes the whole
    // authentication connection, not just this request.
    void Complete() override {
        if (result == GC_RESULT_CANCELLED)
            GcConnClose(GC_KIND_AUTH);
        GcLoginResult out{};
        out.result = result;
        if (result == GC_RESULT_OK) {
            // Must come before the result is filled, since the character name and record posted
            // below are read back from the account state.
            StoreAccount();
            if (storedName)
                GcFriendSetStatus(1);
        }
        const IGcAccount::State & s = IGcAccount::TheState();
        IGcAccount::CopyText(out.email, GC_EMAIL_UNITS, email);
        // After a failure the name stays empty, while the e-mail and second name are still
        // returned as entered.
        if (result == GC_RESULT_OK)
            IGcAccount::CopyText(out.characterName, GC_NAME_UNITS, s.characterName);
        IGcAccount::CopyText(out.secondName, GC_NAME_UNITS, secondName);
        out.accountTerritory = territory;
        out.accountType = type;
        out.accountStatus = s.status;
        // Counts the characters stored so far, whatever the result.
        out.characterCount = uint32_t(s.characters.size());
        if (hasData) {
            std::memcpy(out.accountId, data.accountId, sizeof out.accountId);
            out.licenceVersion = uint8_t(data.licence);
            out.matrixFlag = data.matrixFlag;
        }
        // Comes from the account state rather than from data, because StoreAccount may have chosen
        // the first character's record instead.
        if (result == GC_RESULT_OK)
            std::memcpy(out.characterRecord, s.characterRecord, sizeof out.characterRecord);
        std::memcpy(out.address, address, sizeof out.address);
        out.addressTerritory = addressTerritory;
        // Copied whatever the result, so a login that ends with a matrix-card challenge still
        // delivers its three cells; they are zero if none came.
        std::memcpy(out.matrixChallenge, challenge, sizeof out.matrixChallenge);
        GcConnPost(0, GC_APP_LOGIN, sizeof out, &out);
    }

    uint8_t     userId[GC_RECORD_BYTES] = {};
    uint8_t     token[GC_RECORD_BYTES] = {};
    wchar_t     name[GC_NAME_UNITS] = {};
    wchar_t     secondName[GC_NAME_UNITS] = {};
    wchar_t     email[GC_EMAIL_UNITS] = {};
    bool        storedName = false;
    // Replies.
    IGcAuth::AccountDataRecord data{};
    bool        hasData = false;
    uint32_t    territory = 0;
    uint32_t    type = 0;
    uint32_t    challenge[3] = {};
    uint8_t     address[24] = {};
    int32_t     addressTerritory = 0;
};

} // namespace

bool GcCreateLoginRequest(const uint8_t userId[GC_RECORD_BYTES], const uint8_t token[GC_RECORD_BYTES],
                          const wchar_t characterName[], const wchar_t secondName[], const wchar_t email[],
                          bool storedName) {
    using IGcAccount::Fits;
    // The identifier and token have no error path: passing null is a caller's mistake, whereas an
    // overlong text is refused with false.
    ASSERT(userId && token);
    // Checked before the copies below, so a text is refused whole and never sent cut short.
    if (!Fits(characterName, GC_NAME_UNITS) || !Fits(secondName, GC_NAME_UNITS) || !Fits(email, GC_EMAIL_UNITS)) {
        LogPrintA(2, "Login refused: a name is too long");
        return false;
    }
    auto * r = new CLoginRequest;
    std::memcpy(r->userId, userId, sizeof r->userId);
    std::memcpy(r->token, token, sizeof r->token);
    IGcAccount::CopyText(r->name, GC_NAME_UNITS, characterName);
    IGcAccount::CopyText(r->secondName, GC_NAME_UNITS, secondName);
    IGcAccount::CopyText(r->email, GC_EMAIL_UNITS, email);
    // Needs the name copied above: the flag holds only together with a character name, so a login
    // without one does not set the friend status in Complete.
    r->storedName = storedName && r->name[0];
    // Added last, once every field that Send reads is filled.
    GcRequestAdd(r);
    return true;
}
