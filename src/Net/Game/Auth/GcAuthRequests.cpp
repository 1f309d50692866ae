// The account requests of the authentication server: creating and editing the account, the
// character list, district counts and redirects to game servers.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Str.h"
#include "Net/Game/Auth/GcAccountInternal.h"
#include "Net/Game/Auth/GcPortal.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcAuthInternal.h"
#include "Net/Game/Auth/GcAuthPayloads.h"
#include "Net/Game/Auth/GcAuthRequest.h"
#include "Net/Game/Conn/GcConn.h"
#include "Net/Msg/GcIdentity.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

using IGcAccount::Fits;
using IGcAuth::As;
using IGcAuth::CAuthRequest;

namespace {

// Turns the client's account and character actions into requests to the authentication server.
// Each function checks its texts, builds a request with the fields to send and the payload to
// post, attaches the steps for its replies and queues it. Most changes to the shared account state
// wait for a successful completion, but the current character name is changed as soon as a
// redirect, selection or deletion is asked for. Requests that prove a password keep only digests
// and compute the proof when they are sent.
enum : uint32_t {
    MSG_CREATE_ACCOUNT  = 3,
    MSG_CHANGE_EMAIL    = 5,
    MSG_DELETE          = 7,
    MSG_PLAY            = 9,
    MSG_SELECT          = 10,
    MSG_DISTRICTS       = 11,
    MSG_REQUEST_23      = 23,
    MSG_EMAIL           = 24,
    MSG_CHANGE_PASSWORD = 25,
    MSG_REQUEST_34      = 34,
    MSG_REDIRECT_RECORD = 37,
    MSG_DETAILS         = 40,
    MSG_REDIRECT        = 41,
    MSG_RENAME          = 42,
    MSG_REQUEST_50      = 50,
    MSG_RENAME_PAID     = 55,
    // Replies.
    REPLY_DETAILS      = 5,
    REPLY_REDIRECT     = 9,
    REPLY_ACCOUNT_DATA = 17,
    REPLY_DISTRICTS    = 26,
};

// Passing this to a redirect leaves the territory setting alone at completion, unless an address
// reply has put another territory in the payload.
constexpr int32_t CURRENT_TERRITORY = -3;
// Marks the list entry of a character once its deletion has succeeded; a successful
// GcPlayCharacter sets the same field to 0.
constexpr uint32_t DELETED_VALUE = 3600;

#pragma pack(push, 1)
struct DetailsReply {
    uint32_t         code;
    uint32_t         sequence;
    GcAccountDetails details;
};

// The redirect's success: where the character goes; the travel takes these values.
struct RedirectReply {
    uint32_t code;
    uint32_t sequence;
    uint32_t value;
    uint32_t map;
    uint8_t  address[24];
    uint32_t valueE;
};

struct DistrictReply {
    uint32_t code;
    uint32_t sequence;
    uint32_t count;
    // There is room for one pair more than there are districts, but the reader stops after
    // GC_DISTRICTS pairs.
    uint32_t pairs[GC_DISTRICTS + 1][2];  // index, count
};
#pragma pack(pop)

// The caller owns the request until it is handed to AddRequest; a function that gives up before
// that has to delete it.
CAuthRequest * Make(uint32_t type, uint32_t message, uint32_t completion, uint32_t bytes, uint32_t flags = 0) {
    return new CAuthRequest(type, message, completion, bytes, flags);
}

// The password digest of the account's e-mail.
void AccountDigest(const wchar_t password[], uint8_t digest[GC_DIGEST_BYTES]) {
    // The e-mail is part of the digest, so the same password gives another digest under another
    // address. That is why an e-mail change needs two of them.
    GcPasswordDigest(GcGetAccountEmail(), password, digest);
}

// Sends {sequence, random word, proof of the password digest} and what `rest` adds.
void SendWithProof(CAuthRequest & r, const uint8_t digest[GC_DIGEST_BYTES], const uintptr_t rest[], uint32_t count) {
    // A new random word is drawn for each send, and the proof also covers the challenge of the
    // current connection. A proof therefore cannot be made when the request is created, as it may
    // go out on a later connection.
    uint32_t randomWord = 0;
    GcRandomBytes(sizeof randomWord, &randomWord);
    const IGcAuth::Record * connection = IGcAuth::TheLayer().current;
    ASSERT(connection);
    uint8_t proof[GC_DIGEST_BYTES];
    GcChallengeDigest(randomWord, connection->challenge, digest, proof);
    // Four of the eight words are used here, which is where the limit of four extra words comes
    // from. The proof lives on this stack frame, so its pointer is good only until this function
    // returns.
    uintptr_t words[8] = {r.message, r.sequence, randomWord, reinterpret_cast<uintptr_t>(proof)};
    ASSERT(count <= 4);
    std::copy(rest, rest + count, words + 4);
    GcAuthSend(words, 4 + count);
}

bool EqualIgnoringCase(const wchar_t a[], const wchar_t b[]) {
    for (;; ++a, ++b) {
        // Texts of different length part here too: for "ab" and "abc" the third step compares the
        // terminator with 'c'. The end test below therefore needs to look at one text only.
        if (std::towlower(*a) != std::towlower(*b))
            return false;
        if (!*a)
            return true;
    }
}

GcCharacterEntry * Character(const wchar_t name[]) {
    return IGcAccount::FindCharacter(name);
}

// A request sending one name, completing with the name.
CAuthRequest * NameRequest(uint32_t type, uint32_t message, uint32_t completion, const wchar_t name[]) {
    CAuthRequest * r = Make(type, message, completion, sizeof(GcNamePayload));
    r->Text(name);
    // Offset 4 is the name in GcNamePayload, right behind the result. The completion step finds
    // the character by this copy, since the caller's text may be gone by then.
    r->PutText(4, GC_NAME_UNITS, name);
    return r;
}

bool Rename(uint32_t message, uint32_t completion, const wchar_t name[], const wchar_t newName[]) {
    if (!Fits(name, GC_NAME_UNITS) || !Fits(newName, GC_NAME_UNITS))
        return false;
    CAuthRequest * r = Make(19, message, completion, sizeof(GcRenamePayload));
    r->Text(name).Text(newName);
    // Offset 0 gives the whole struct including the result; the default offset of 4 would start at
    // the name.
    auto * p = r->Payload<GcRenamePayload>(0);
    IGcAccount::CopyText(p->name, GC_NAME_UNITS, name);
    IGcAccount::CopyText(p->newName, GC_NAME_UNITS, newName);
    r->onComplete = [](CAuthRequest & q) {
        auto * done = q.Payload<GcRenamePayload>(0);
        if (q.result)
            return;
        // The list may have changed while the request was under way, so a character that is no
        // longer found is passed over.
        if (GcCharacterEntry * c = Character(done->name))
            IGcAccount::CopyText(c->name, GC_NAME_UNITS, done->newName);
    };
    IGcAuth::AddRequest(r);
    return true;
}

// Asks where a character should go and queues a travel request for it. The message has two forms,
// which differ in the code and the last field. The name, and the character record if given, enter
// the account state at once; the territory follows only on success.
bool Redirect(int32_t a, uint32_t b, uint32_t c, int32_t territory, const wchar_t name[],
              const uint8_t characterRecord[16], const uint8_t record[16], uint32_t last) {
    if (!Fits(name, GC_NAME_UNITS))
        return false;
    // This must come before the new request is queued, because that one carries the same flag and
    // would be cancelled with the others. Waiting district count requests carry it too.
    GcCancelRequests(GC_REQ_TRAVEL);
    IGcAccount::State & s = IGcAccount::TheState();
    IGcAccount::CopyText(s.characterName, GC_NAME_UNITS, name);
    if (characterRecord)
        std::memcpy(s.characterRecord, characterRecord, GC_RECORD_BYTES);
    // The low five bits of a choose the form: 34 & 31 is 2 and takes the record, while 11 does
    // not. The sign test is needed because a negative value can have the same low bits, as -30 &
    // 31 is also 2.
    const bool withRecord = a >= 0 && (a & 31) == 2;
    CAuthRequest * r = Make(15, withRecord ? MSG_REDIRECT_RECORD : MSG_REDIRECT, GC_APP_REDIRECT,
                            sizeof(GcRedirectPayload), GC_REQ_TRAVEL);
    // Signed values go through uint32_t first, so -3 becomes 0xFFFFFFFD and is not sign-extended
    // where a word has 64 bits.
    r->Word(uint32_t(a)).Word(b).Word(c).Word(uint32_t(territory));
    if (withRecord) {
        const uint8_t zero[GC_RECORD_BYTES] = {};
        // A null record still sends 16 bytes, so the message keeps its shape. Bytes copies them,
        // which lets the local array go out of scope. The last argument is not sent in this form.
        r->Bytes(record ? record : zero, GC_RECORD_BYTES);
    } else {
        r->Word(last);
    }
    auto * p = r->Payload<GcRedirectPayload>(0);
    p->territory = territory;
    IGcAccount::CopyText(p->name, GC_NAME_UNITS, name);
    r->onReply = [](CAuthRequest & q, uint32_t code, const void * record) {
        // Codes this request does not know go to the base class, called by name because a plain
        // OnReply would come back to this step.
        if (code != REPLY_REDIRECT)
            return q.CGcRequest::OnReply(code, record);
        const auto * reply = As<RedirectReply>(record);
        auto * out = q.Payload<GcRedirectPayload>(0);
        out->value = reply->value;
        out->map = reply->map;
        out->valueE = reply->valueE;
        std::memcpy(out->address, reply->address, sizeof out->address);
        // Answering comes after all fields are stored, so that the completion finds them in the
        // payload.
        q.Answer(0);
        return 1;
    };
    r->onAddress = [](CAuthRequest & q, const uint8_t address[24], int32_t t) {
        auto * out = q.Payload<GcRedirectPayload>(0);
        std::memcpy(out->address, address, sizeof out->address);
        // The server's territory replaces the one asked for, and the completion step below applies
        // this one.
        out->territory = t;
    };
    r->onComplete = [](CAuthRequest & q) {
        const int32_t territory = q.Payload<GcRedirectPayload>(0)->territory;
        if (!q.result && territory != CURRENT_TERRITORY)
            GcSetTerritory(territory);
    };
    IGcAuth::AddRequest(r);
    return true;
}

} // namespace

// Returns false, with nothing queued, if a text does not fit or the e-mail or password is null.
// True only says that the request was queued; its outcome comes with the posted payload.
bool GcCreateAccount(const wchar_t email[], const wchar_t password[], const wchar_t text[]) {
    if (!email || !Fits(email, GC_EMAIL_UNITS) || !Fits(text, 26) || !password)
        return false;
    // The server keeps addresses lower-cased, as the digest reads them.
    wchar_t lower[GC_EMAIL_UNITS];
    StrCopyLowerW(lower, email, GC_EMAIL_UNITS);
    uint8_t digest[GC_DIGEST_BYTES];
    GcPasswordDigest(lower, password, digest);
    CAuthRequest * r = Make(0, MSG_CREATE_ACCOUNT, GC_APP_CREATE_ACCOUNT, sizeof(GcCreateAccountPayload));
    r->Text(lower).Bytes(digest, sizeof digest).Text(text);
    // Makes Start connect to the remembered address in generation 0 and skip the base class's
    // start.
    r->startsFresh = true;
    auto * p = r->Payload<GcCreateAccountPayload>(0);
    IGcAccount::CopyText(p->email, GC_EMAIL_UNITS, lower);
    IGcAccount::CopyText(p->text, 26, text);
    r->onText = [](CAuthRequest & q, const wchar_t reply[]) {
        IGcAccount::CopyText(q.Payload<GcCreateAccountPayload>(0)->text, 26, reply);
    };
    r->onAddress = [](CAuthRequest & q, const uint8_t address[24], int32_t) {
        std::memcpy(q.Payload<GcCreateAccountPayload>(0)->address, address, 24);
    };
    r->onComplete = [](CAuthRequest & q) {
        // A cancelled creation also closes the authentication connection; any other result leaves
        // it open.
        if (q.result == GC_RESULT_CANCELLED)
            GcConnClose(GC_KIND_AUTH);
    };
    IGcAuth::AddRequest(r);
    return true;
}

bool GcChangeEmail(const wchar_t newEmail[], const wchar_t password[]) {
    if (!newEmail || !Fits(newEmail, GC_EMAIL_UNITS) || !password)
        return false;
    CAuthRequest * r = Make(2, MSG_CHANGE_EMAIL, GC_APP_CHANGE_EMAIL, sizeof(GcChangeEmailPayload));
    auto * p = r->Payload<GcChangeEmailPayload>(0);
    IGcAccount::CopyText(p->oldEmail, GC_EMAIL_UNITS, GcGetAccountEmail());
    IGcAccount::CopyText(p->newEmail, GC_EMAIL_UNITS, newEmail);
    // Only digests stay with the request: of the current e-mail, then of the new one.
    uint8_t digests[2][GC_DIGEST_BYTES];
    AccountDigest(password, digests[0]);
    GcPasswordDigest(newEmail, password, digests[1]);
    // sizeof digests covers both rows, so the blob holds the digest for the old address first and
    // the one for the new address GC_DIGEST_BYTES further on. The send step relies on this order.
    r->sentBlob.assign(digests[0], digests[0] + sizeof digests);
    r->onSend = [](CAuthRequest & q) {
        const auto * in = q.Payload<GcChangeEmailPayload>(0);
        // Addresses that differ only in letter case count as equal here, so "AB" and "ab" take the
        // first branch. The payload keeps the new spelling either way.
        const wchar_t * sent = EqualIgnoringCase(in->newEmail, in->oldEmail) ? L"" : in->newEmail;
        const uintptr_t rest[] = {reinterpret_cast<uintptr_t>(q.sentBlob.data() + GC_DIGEST_BYTES),
                                  reinterpret_cast<uintptr_t>(sent)};
        SendWithProof(q, q.sentBlob.data(), rest, 2);
    };
    r->onComplete = [](CAuthRequest & q) {
        const uint32_t status = GcGetAccountStatus();
        // The stored e-mail changes only on success and only while the account status is 2 or 3,
        // read at completion and not when the request was made.
        if (!q.result && (status == 2 || status == 3))
            IGcAccount::CopyText(IGcAccount::TheState().email, GC_EMAIL_UNITS,
                                 q.Payload<GcChangeEmailPayload>(0)->newEmail);
    };
    IGcAuth::AddRequest(r);
    return true;
}

void GcAuthRequest23() {
    IGcAuth::AddRequest(Make(3, MSG_REQUEST_23, GC_APP_REQUEST_23, 4));
}

bool GcSendEmailRequest(const wchar_t email[]) {
    if (!email || !Fits(email, GC_EMAIL_UNITS))
        return false;
    CAuthRequest * r = Make(4, MSG_EMAIL, GC_APP_EMAIL_REQUEST, sizeof(GcEmailPayload));
    r->Text(email);
    r->PutText(4, GC_EMAIL_UNITS, email);
    IGcAuth::AddRequest(r);
    return true;
}

bool GcChangePassword(const wchar_t oldPassword[], const wchar_t newPassword[]) {
    if (!oldPassword || !newPassword)
        return false;
    CAuthRequest * r = Make(5, MSG_CHANGE_PASSWORD, GC_APP_CHANGE_PASSWORD, sizeof(GcEmailPayload));
    r->PutText(4, GC_EMAIL_UNITS, GcGetAccountEmail());
    // Only the digests leave the request; they are made when it is sent, against the
    // challenge of the connection it goes out on.
    uint8_t digests[2][GC_DIGEST_BYTES];
    AccountDigest(oldPassword, digests[0]);
    AccountDigest(newPassword, digests[1]);
    // The old password's digest comes first because SendWithProof uses it for the proof; the new
    // one follows and is sent as an extra field.
    r->sentBlob.assign(digests[0], digests[0] + sizeof digests);
    r->onSend = [](CAuthRequest & q) {
        const uintptr_t rest[] = {reinterpret_cast<uintptr_t>(q.sentBlob.data() + GC_DIGEST_BYTES)};
        SendWithProof(q, q.sentBlob.data(), rest, 1);
    };
    IGcAuth::AddRequest(r);
    return true;
}

bool GcSendAccountDetails(const wchar_t * const texts[7]) {
    static const uint32_t LIMITS[7] = {14, 14, 16, 16, 6, 14, 14};
    CAuthRequest * r = Make(9, MSG_DETAILS, GC_APP_DETAILS_SENT, 4);
    for (uint32_t i = 0; i < 7; ++i) {
        // The request exists before its texts are checked, so a text that does not fit must delete
        // it here. Nothing else holds it yet. The added unit makes a limit of 14 a buffer size of
        // 15.
        if (!Fits(texts[i], LIMITS[i] + 1)) {
            delete r;
            return false;
        }
        r->Text(texts[i]);
    }
    IGcAuth::AddRequest(r);
    return true;
}

void GcAuthRequest34() {
    CAuthRequest * r = Make(10, MSG_REQUEST_34, GC_APP_DETAILS, sizeof(GcAccountDetailsPayload));
    r->onReply = [](CAuthRequest & q, uint32_t code, const void * record) {
        if (code != REPLY_DETAILS)
            return q.CGcRequest::OnReply(code, record);
        // The block starts behind the result and fills the payload exactly: 4 + 376 bytes.
        q.PutBytes(4, &As<DetailsReply>(record)->details, sizeof(GcAccountDetails));
        q.Answer(0);
        return 1;
    };
    IGcAuth::AddRequest(r);
}

bool GcDeleteCharacter(const wchar_t name[]) {
    if (!name || !Fits(name, GC_NAME_UNITS))
        return false;
    IGcAccount::State & s = IGcAccount::TheState();
    // The stored current name is changed right here and not at completion, so it is not restored
    // if the server refuses the deletion.
    if (!std::wcsncmp(s.characterName, name, GC_NAME_UNITS))
        IGcAccount::CopyText(s.characterName, GC_NAME_UNITS, L"");
    CAuthRequest * r = NameRequest(12, MSG_DELETE, GC_APP_DELETED, name);
    r->onComplete = [](CAuthRequest & q) {
        if (q.result)
            return;
        if (GcCharacterEntry * c = Character(q.Payload<GcNamePayload>(0)->name))
            c->value = DELETED_VALUE;
    };
    IGcAuth::AddRequest(r);
    return true;
}

void GcRequestDistrictCounts(uint32_t a, uint32_t b, uint32_t callerValue) {
    // The travel flag lets a later redirect cancel this request, as its counts are then no longer
    // needed to choose a district.
    CAuthRequest * r = Make(14, MSG_DISTRICTS, GC_APP_DISTRICTS, sizeof(GcDistrictPayload), GC_REQ_TRAVEL);
    r->Word(a).Word(b).Word(callerValue);
    auto * p = r->Payload<GcDistrictPayload>(0);
    p->values[0] = a;
    p->values[1] = b;
    p->callerValue = callerValue;
    r->onReply = [](CAuthRequest & q, uint32_t code, const void * record) {
        if (code != REPLY_DISTRICTS)
            return q.CGcRequest::OnReply(code, record);
        const auto * reply = As<DistrictReply>(record);
        auto * out = q.Payload<GcDistrictPayload>(0);
        // The server's count is capped, so no more than 11 pairs are read whatever it says.
        for (uint32_t i = 0; i < std::min(reply->count, GC_DISTRICTS); ++i) {
            const uint32_t index = reply->pairs[i][0];
            if (index < GC_DISTRICTS)
                out->counts[index] = reply->pairs[i][1];
            // The total takes in every pair read, even one whose index has no slot. Pairs {2, 5}
            // and {11, 3} set counts[2] to 5 and total to 8.
            out->total += reply->pairs[i][1];
        }
        q.Answer(0);
        return 1;
    };
    IGcAuth::AddRequest(r);
}

bool GcRedirectMission(int32_t a, uint32_t b, uint32_t c, int32_t territory, const wchar_t name[],
                       const uint8_t characterRecord[16], const uint8_t record[16], uint32_t last) {
    return Redirect(a, b, c, territory, name, characterRecord, record, last);
}

void GcRedirectDefault() {
    // The value 11 selects the form without a record. The null character record keeps the one
    // already in the account state.
    Redirect(11, 0, 0, CURRENT_TERRITORY, GcGetLoginCharacterName(), nullptr, nullptr, 0);
}

bool GcSelectCharacter(const wchar_t name[]) {
    if (!name || !Fits(name, GC_NAME_UNITS))
        return false;
    IGcAccount::CopyText(IGcAccount::TheState().characterName, GC_NAME_UNITS, L"");
    CAuthRequest * r = Make(17, MSG_SELECT, GC_APP_SELECTED, sizeof(GcSelectPayload));
    r->Text(name);
    r->PutText(4, GC_NAME_UNITS, name);
    r->onReply = [](CAuthRequest & q, uint32_t code, const void * record) {
        if (code != REPLY_ACCOUNT_DATA)
            return q.CGcRequest::OnReply(code, record);
        std::memcpy(q.Payload<GcSelectPayload>(0)->record, As<IGcAuth::AccountDataRecord>(record)->characterRecord,
                    GC_RECORD_BYTES);
        // Storing the record does not answer the request; it stays open until an address or result
        // message does.
        return 1;
    };
    r->onAddress = [](CAuthRequest & q, const uint8_t address[24], int32_t territory) {
        auto * out = q.Payload<GcSelectPayload>(0);
        std::memcpy(out->address, address, sizeof out->address);
        out->territory = territory;
    };
    r->onComplete = [](CAuthRequest & q) {
        // The character record in the state is replaced only on success, so a refused selection
        // keeps the earlier one.
        if (!q.result)
            std::memcpy(IGcAccount::TheState().characterRecord, q.Payload<GcSelectPayload>(0)->record,
                        GC_RECORD_BYTES);
    };
    IGcAuth::AddRequest(r);
    return true;
}

bool GcPlayCharacter(const wchar_t name[], const uint8_t record[16], uint32_t size, const uint8_t data[]) {
    ASSERTMSG(size <= GC_CHARACTER_DATA_BYTES, "character data too large");
    if (!name || !Fits(name, GC_NAME_UNITS))
        return false;
    CAuthRequest * r = Make(18, MSG_PLAY, GC_APP_PLAY, sizeof(GcPlayPayload));
    // With one-byte elements the count word equals the size in bytes, and the data is copied into
    // the request.
    r->Text(name).List(data, size, 1);
    auto * p = r->Payload<GcPlayPayload>(0);
    IGcAccount::CopyText(p->name, GC_NAME_UNITS, name);
    p->length = size;
    // With a size of 0 the data pointer may be null, and memcpy must not be given a null pointer
    // even for no bytes.
    if (size)
        std::memcpy(p->data, data, size);
    // The record is not sent. It waits here for the completion step, so the caller must always
    // pass 16 readable bytes.
    r->sentBlob.assign(record, record + GC_RECORD_BYTES);
    r->onComplete = [](CAuthRequest & q) {
        const auto * done = q.Payload<GcPlayPayload>(0);
        GcCharacterEntry * c = q.result ? nullptr : Character(done->name);
        if (!c)
            return;
        c->value = 0;
        std::memcpy(c->record, q.sentBlob.data(), GC_RECORD_BYTES);
        c->length = done->length;
        // The whole array is copied, not just length bytes. As the payload's tail is zero, nothing
        // of longer earlier data stays in the entry.
        std::memcpy(c->data, done->data, sizeof c->data);
    };
    IGcAuth::AddRequest(r);
    return true;
}

bool GcRenameCharacter(const wchar_t name[], const wchar_t newName[]) {
    return Rename(MSG_RENAME, GC_APP_RENAMED, name, newName);
}

bool GcRenameCharacterPaid(const wchar_t name[], const wchar_t newName[]) {
    // Differs from the plain rename only in message and completion code; the request type is the
    // same, so cancelling by type meets both.
    return Rename(MSG_RENAME_PAID, GC_APP_RENAMED_PAID, name, newName);
}

bool GcAuthRequest50(const wchar_t text[]) {
    if (!text || !Fits(text, 10))
        return false;
    CAuthRequest * r = Make(38, MSG_REQUEST_50, GC_APP_REQUEST_50, 4);
    r->Text(text);
    IGcAuth::AddRequest(r);
    return true;
}

void GcCancelAccountRequests(uint32_t type) {
    // The mask drops flag bits, so they cannot change which type is meant. Type 1 also has a
    // portal login to stop, which happens before the matching requests are cancelled.
    if ((type & GC_REQ_TYPE_MASK) == 1)
        GcPortalCancelLogin();
    GcCancelRequests(type & GC_REQ_TYPE_MASK);
    GcRunRequests();
}
