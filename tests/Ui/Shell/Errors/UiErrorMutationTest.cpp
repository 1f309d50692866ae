// Seeded random replies through the error texts and dialogs: any kind, code, sub-code, duration,
// text and address a server may send gives a text that decodes, and no assertion.
#include "UiErrorSupport.h"

#include "Net/Game/Auth/GcAccount.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Session/GcGame.h"
#include "Text/Text.h"
#include "Ui/Shell/Errors/UiError.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

using UiErrorMutation = CUiErrorTest;

// Each round builds one reply, decodes its text and then opens its dialog. Purely random values
// would seldom hit a special case, so most rounds choose from known kinds and codes and then push
// single fields to their edges.
TEST_F(UiErrorMutation, RandomRepliesGiveTextsThatDecode) {
    const char * fixed = std::getenv("OV_TEST_SEED");
    // Base 0 lets the seed be given in decimal or, with 0x, in hexadecimal.
    const uint32_t seed = fixed ? uint32_t(std::strtoul(fixed, nullptr, 0))
                                : uint32_t(std::chrono::steady_clock::now().time_since_epoch().count());
    std::printf("UiErrorMutation seed %u (OV_TEST_SEED repeats it)\n", seed);
    std::mt19937 random(seed);
    const uint32_t kinds[] = {GC_APP_CREATE_ACCOUNT, GC_APP_LOGIN,   GC_APP_CHANGE_EMAIL, GC_APP_EMAIL_REQUEST,
                              GC_APP_REDIRECT,       GC_APP_TRAVEL,  GC_APP_SELECTED,     GC_APP_RENAMED,
                              GC_APP_RENAMED_PAID,   GC_APP_STORE_SELECTION, GC_APP_CHECKOUT, GC_APP_PRICES,
                              GC_APP_DELETED,        GC_APP_GAME_CLOSED, 0, 0xFFFFFFFF};
    const uint32_t codes[] = {7, 8, 14, 19, 21, 22, 25, 29, 31, 33, 45, 67, 68, 70, 104, 128, 167, 173, 174, 175,
                              176, 179, 224, 225, 226, 227, 232, 235, 244, 249, 0, 0xFFFFFFFF};
    const FrameId parent = Parent();
    for (int i = 0; i < 10000; ++i) {
        SCOPED_TRACE(i);
        // The largest record: the login's.
        alignas(8) uint8_t reply[sizeof(GcLoginResult)];
        for (uint8_t & byte : reply)
            byte = uint8_t(random());
        // Three rounds in four take a listed kind and the rest any 32-bit value; codes come from
        // their list seven times in eight.
        const uint32_t kind = random() % 4 ? kinds[random() % std::size(kinds)] : random();
        const uint32_t code = random() % 8 ? codes[random() % std::size(codes)] : random();
        std::memcpy(reply, &code, sizeof code);
        auto * login = reinterpret_cast<GcLoginResult *>(reply);
        // Half the rounds put the duration within 199,999 of the 32-bit maximum, where rounding up
        // could overflow.
        if (random() % 2)
            login->banMinutes = 0xFFFFFFFF - random() % 200000;
        // An all-zero address stands for none, which random bytes would practically never give.
        if (random() % 2)
            std::memset(login->address, 0, sizeof login->address);
        if (random() % 4 == 0)
            login->portalWords[0] = 0;
        if (kind == GC_APP_STORE_SELECTION || kind == GC_APP_CHECKOUT || kind == GC_APP_PRICES) {
            // 990 to 1359 covers the known sub-codes 1001 to 1346 and some unknown ones on either
            // side.
            const uint32_t sub = random() % 2 ? 990 + random() % 370 : random();
            std::memcpy(reply + 4, &sub, sizeof sub);
        }
        uint32_t shown = 0;
        const std::string text = Decode(UiErrorGetText(kind, reply, &shown));
        ASSERT_NE(text, "(none)") << kind << " " << code;
        const FrameId dialog = UiShowError(parent, 1, kind, reply);
        ASSERT_TRUE(FrIsValid(dialog));
        FrDestroy(dialog);
        // Comes last in the round, when the text has been copied into a string and the dialog is
        // destroyed.
        TextRecycleBuffers();
    }
}

} // namespace
